/*
 * Compares a span index's minimum, maximum, sum, mean and gap count with a plain pass over the
 * same samples, then checks the step from two times to a sample span and the CSV text of a
 * measurement. QtTest calls each _data() function to fill a table of rows, then runs the test of
 * the same name once per row. spanStats() holds the index and bruteForce() to answers worked out
 * by hand; randomSpansMatchBruteForce() can then lean on bruteForce() alone for thousands of
 * spans. Numbers are compared through same(), without tolerance, wherever exact sums matter.
 */
#include "test_support.h"

#include "log/measurement.h"
#include "log/span_index.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double qnan = std::numeric_limits<double>::quiet_NaN();

// The plain definition, one sample after the other: a Neumaier sum of the finite values,
// infinities and NaN by hand.
struct Reference
{
    double min;
    double max;
    double sum;
    double mean;
    std::size_t gaps;
};

// Both ends are inclusive and must lie inside values. The low bits a plain sum would drop are
// gathered in c: for 1e16, 1, -1e16 the 1 vanishes from s but lands in c, so s + c is 0 + 1 and
// the mean is 1/3.
Reference bruteForce(const std::vector<double> &values, std::size_t first, std::size_t last)
{
    // The loop and the unsigned count below need first <= last; otherwise no sample would be read
    // and the subtraction would wrap.
    if (first > last)
        std::swap(first, last);
    double s = 0.0;
    double c = 0.0;
    double min = qnan;
    double max = qnan;
    std::size_t gaps = 0;
    bool plusInf = false;
    bool minusInf = false;
    for (std::size_t k = first; k <= last; ++k) {
        const double x = values[k];
        if (std::isnan(x)) {
            ++gaps;
            continue;
        }
        // NaN marks "nothing seen yet", so the first real value replaces it, and a span of gaps
        // alone returns NaN for both ends. Infinities do take part here, ahead of the test that
        // keeps them out of the sum.
        min = std::isnan(min) || x < min ? x : min;
        max = std::isnan(max) || x > max ? x : max;
        // An infinity in s would make (x - t) + s into inf - inf, which is NaN. Only its sign is
        // noted, and the sum is settled after the loop.
        if (std::isinf(x)) {
            (x > 0 ? plusInf : minusInf) = true;
            continue;
        }
        const double t = s + x;
        if (std::fabs(s) >= std::fabs(x))
            c += (s - t) + x;
        else
            c += (x - t) + s;
        s = t;
    }
    // Infinities count as samples, NaN does not.
    const std::size_t count = last - first + 1 - gaps;
    double sum = s + c;
    // Infinities of both signs have no defined sum, so that case comes before the two single-sign
    // ones.
    if (plusInf && minusInf)
        sum = qnan;
    else if (plusInf)
        sum = inf;
    else if (minusInf)
        sum = -inf;
    // With no countable sample the sum stays 0 while the mean is NaN, which avoids 0 / 0.
    return {min, max, sum, count ? sum / double(count) : qnan, gaps};
}

// Exact on purpose: one wrong last bit fails. NaN needs its own test because it never equals
// itself.
bool same(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Each value equals its index, so over an ascending span the minimum is the first index, the
// maximum the last and the mean their midpoint.
std::vector<double> ramp(std::size_t size)
{
    std::vector<double> values(size);
    for (std::size_t k = 0; k < size; ++k)
        values[k] = double(k);
    return values;
}

// Works on its own copy, so a caller's vector can serve several rows. The indexes are not checked
// and must lie inside values.
std::vector<double> with(std::vector<double> values, std::initializer_list<std::pair<std::size_t, double>> changes)
{
    for (const auto &[index, value] : changes)
        values[index] = value;
    return values;
}

// The end is exclusive: 100, 300 blanks the 200 samples from 100 to 299.
std::vector<double> withNanRun(std::vector<double> values, std::size_t first, std::size_t end)
{
    std::fill(values.begin() + first, values.begin() + end, qnan);
    return values;
}

enum class Kind { Readings, WideMagnitudes, GapsAndInfinities };

// Values of the given kind; WideMagnitudes mixes magnitudes from 1e-12 to 1e18 with
// random signs and plants cancelling pairs, so spans sum far below their largest value.
std::vector<double> randomValues(Kind kind, std::size_t size, quint32 seed)
{
    // A fixed seed gives the same values on each run, so a failing span can be reproduced.
    QRandomGenerator random(seed);
    std::vector<double> values(size);
    for (double &value : values) {
        switch (kind) {
        case Kind::Readings:
        case Kind::GapsAndInfinities:
            // Two decimals between 0 and 200, few of which a double holds exactly, so rounding
            // errors in the sum do arise.
            value = std::round(random.bounded(20000.0)) / 100.0;
            break;
        case Kind::WideMagnitudes:
            value = (random.bounded(2) ? 1.0 : -1.0) * (1.0 + random.generateDouble())
                    * std::pow(10.0, random.bounded(-12, 19));
            break;
        }
    }
    if (kind == Kind::WideMagnitudes) {
        // 8315 samples get 166 pairs. The halves land at independent places, so a span may hold
        // both, one or neither, and a later write may replace an earlier one.
        for (std::size_t pair = 0; pair < size / 50; ++pair) {
            const double big = std::pow(10.0, random.bounded(14, 20)) * (1.0 + random.generateDouble());
            values[random.bounded(quint64(size))] = big;
            values[random.bounded(quint64(size))] = -big;
        }
    }
    if (kind == Kind::GapsAndInfinities) {
        for (std::size_t run = 0; run < size / 1000; ++run) {
            const std::size_t first = random.bounded(quint64(size));
            // A run is 1 to 299 samples long and is cut at the end of the log; without the min a
            // late start would write past the vector.
            const std::size_t end = std::min(size, first + std::size_t(random.bounded(1, 300)));
            std::fill(values.begin() + first, values.begin() + end, qnan);
        }
        // Written after the NaN runs, so an infinity may land inside one and split it.
        for (std::size_t k = 0; k < size / 3000; ++k)
            values[random.bounded(quint64(size))] = random.bounded(2) ? inf : -inf;
    }
    return values;
}

cvtlog::LogSeries handWorkedLog()
{
    cvtlog::LogSeries log;
    // Sample times are index * 0.1, and 3 * 0.1 is 0.30000000000000004 in doubles, not 0.3.
    log.x = {0.0, 0.1, 0.2, 3 * 0.1, 0.4, 0.5};
    // measurementText() measures samples 1 to 4. The values at 0 and 5 lie outside, and many of
    // them would shift a minimum, maximum or mean if the span were one sample too wide.
    log.data_VSS = {0, 10, 20, 30, 40, 50};
    log.data_RPM = {1000, 1500, qnan, 2500, 3000, 0};
    log.data_RR = {1, qnan, qnan, qnan, qnan, 2};
    log.data_TPS = {0, 0.1, 0.2, 0.3, 0.4, 1};
    log.data_ALPHA = {0, 1, 2, inf, 3, 0};
    log.data_VBAT = {0, 12.5, 12.25, -inf, inf, 0};
    // Samples 1 to 4 add up to exactly 1, so the mean is 0.25; a plain running sum would lose the
    // 1 and give 0.
    log.data_ms2 = {0, 0, 1e16, 1, -1e16, 0};
    log.data_revs2 = {0, 0, -0.5, 0.25, 0.125, 0};
    log.data_irr = {0, 3, 3, 3, 3, 0};
    log.WHITEforLabel.assign(6, 0.0);
    return log;
}

} // namespace

// QtTest keeps row values through Qt's meta-type system. The macro specialises a Qt template, so
// it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(std::vector<double>)
Q_DECLARE_METATYPE(Kind)

class TestMeasurement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void spanStats_data();
    void spanStats();
    void randomSpansMatchBruteForce_data();
    void randomSpansMatchBruteForce();
    void sampleSpan_data();
    void sampleSpan();
    void measurementText();
};

void TestMeasurement::initTestCase()
{
    // Runs once, before the first init(), so it needs its own call; init() repeats it ahead of
    // each data row.
    failOnAnyWarning();
}

void TestMeasurement::init()
{
    failOnAnyWarning();
}

void TestMeasurement::spanStats_data()
{
    QTest::addColumn<std::vector<double>>("values");
    QTest::addColumn<qulonglong>("first");
    QTest::addColumn<qulonglong>("last");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("mean");
    QTest::addColumn<qulonglong>("gaps");

    // 4101 samples: two whole levels of blocks and a ragged end.
    const std::vector<double> ramp4101 = ramp(64 * 64 + 5);
    // With blocks of 64, the blocks 128 to 191 and 192 to 255 hold nothing but NaN, while those at
    // 64 and 256 are NaN in part.
    const std::vector<double> gapped = withNanRun(ramp(1000), 100, 300);
    std::vector<double> ones(10000, 1.0);
    std::vector<double> tenths(5000, 0.1);

    QTest::newRow("one sample") << ramp4101 << 130ull << 130ull << 130.0 << 130.0 << 130.0 << 0ull;
    QTest::newRow("whole log") << ramp4101 << 0ull << 4100ull << 0.0 << 4100.0 << 2050.0 << 0ull;
    QTest::newRow("whole log shorter than a block") << ramp(10) << 0ull << 9ull << 0.0 << 9.0 << 4.5 << 0ull;
    QTest::newRow("reversed ends") << ramp4101 << 3000ull << 10ull << 10.0 << 3000.0 << 1505.0 << 0ull;
    QTest::newRow("exactly one block") << ramp4101 << 64ull << 127ull << 64.0 << 127.0 << 95.5 << 0ull;
    QTest::newRow("NaN run over whole blocks inside")
        << gapped << 50ull << 349ull << 50.0 << 349.0 << 199.5 << 200ull;
    // All 171 samples from 120 to 290 are gaps, so minimum, maximum and mean have to be NaN rather
    // than 0 or a starting value.
    QTest::newRow("NaN only") << gapped << 120ull << 290ull << qnan << qnan << qnan << 171ull;
    // The samples 6 to 149 remain, with the mean (6 + 149) / 2 = 77.5.
    QTest::newRow("NaN at both ends") << with(ramp(200), {{5, qnan}, {150, qnan}}) << 5ull << 150ull << 6.0
                                      << 149.0 << 77.5 << 2ull;
    QTest::newRow("+inf inside a whole block") << with(ramp(1000), {{200, inf}}) << 0ull << 999ull << 0.0 << inf
                                               << inf << 0ull;
    QTest::newRow("+inf and -inf") << with(ramp(1000), {{200, inf}, {700, -inf}}) << 0ull << 999ull << -inf
                                   << inf << qnan << 0ull;
    QTest::newRow("-inf at a ragged end") << with(ramp(1000), {{5, -inf}}) << 5ull << 500ull << -inf << 500.0
                                          << -inf << 0ull;
    QTest::newRow("+inf beside a NaN-only block") << withNanRun(with(ramp(300), {{130, inf}}), 64, 128)
                                                  << 0ull << 299ull << 0.0 << inf << inf << 64ull;
    QTest::newRow("1e16, 1, -1e16 in one block") << with(ones, {{10, 1e16}, {12, -1e16}}) << 10ull << 12ull
                                                 << -1e16 << 1e16 << 1.0 / 3.0 << 0ull;
    // A running double sum gives 0.5099: every 1 after 1e16 is lost until -1e16.
    QTest::newRow("1e16 and -1e16 blocks apart among ones")
        << with(ones, {{100, 1e16}, {5000, -1e16}}) << 0ull << 9999ull << -1e16 << 1e16 << 0.9998 << 0ull;
    // A prefix sum would carry 1e300 into every later span.
    tenths[0] = 1e300;
    QTest::newRow("huge first value, span after it") << tenths << 1ull << 4999ull << 0.1 << 0.1 << 0.1 << 0ull;
    // 1e300 / 5000 is 2e296; the 499.9 from the other samples is far too small to change a double
    // of that size.
    QTest::newRow("huge first value, span with it") << tenths << 0ull << 4999ull << 0.1 << 1e300 << 2e296 << 0ull;
}

// Guards wrong minimum, maximum, mean or gap count at block edges, for NaN, infinities
// and cancelling values.
void TestMeasurement::spanStats()
{
    QFETCH(std::vector<double>, values);
    QFETCH(qulonglong, first);
    QFETCH(qulonglong, last);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, mean);
    QFETCH(qulonglong, gaps);

    const cvtlog::SpanIndex index(values);
    // The ends go in as the row gives them, so the index has to put a reversed pair in order
    // itself.
    const cvtlog::SpanStats stats = index.stats(first, last);
    const Reference reference = bruteForce(values, first, last);
    // 17 significant digits tell any two doubles apart, so the message shows even a last-bit
    // difference.
    QVERIFY2(same(stats.min, min), qPrintable(QString::number(stats.min, 'g', 17)));
    QVERIFY2(same(stats.max, max), qPrintable(QString::number(stats.max, 'g', 17)));
    QVERIFY2(same(stats.mean, mean), qPrintable(QString::number(stats.mean, 'g', 17)));
    QCOMPARE(stats.gaps, gaps);
    // Holds bruteForce() to the hand-worked mean as well, since the random test has no other
    // authority.
    QVERIFY(same(reference.mean, mean));
    QVERIFY(same(stats.sum, reference.sum));
    // For the row with NaN at both ends: 150 - 5 + 1 - 2 = 144 samples.
    QCOMPARE(stats.count, std::max(first, last) - std::min(first, last) + 1 - gaps);
}

void TestMeasurement::randomSpansMatchBruteForce_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<qulonglong>("size");
    QTest::addColumn<int>("spans");

    // 8315 is 2 * 4096 + 64 + 59, so the log ends in a part-filled block. The larger size, 64
    // cubed plus 777, gets fewer spans because bruteForce() may walk up to 262921 samples for
    // each.
    QTest::newRow("readings, two levels") << Kind::Readings << 8315ull << 3000;
    QTest::newRow("wide magnitudes, two levels") << Kind::WideMagnitudes << 8315ull << 3000;
    QTest::newRow("gaps and infinities, two levels") << Kind::GapsAndInfinities << 8315ull << 3000;
    QTest::newRow("wide magnitudes, three levels") << Kind::WideMagnitudes << 64ull * 64 * 64 + 777 << 200;
    QTest::newRow("gaps and infinities, three levels") << Kind::GapsAndInfinities << 64ull * 64 * 64 + 777 << 200;
}

// Guards any span whose statistics differ from the sample-by-sample definition.
void TestMeasurement::randomSpansMatchBruteForce()
{
    QFETCH(Kind, kind);
    QFETCH(qulonglong, size);
    QFETCH(int, spans);

    // Adding the kind to the size gives each row its own seed and so its own values.
    const std::vector<double> values = randomValues(kind, size, quint32(size) + quint32(kind));
    const cvtlog::SpanIndex index(values);
    QRandomGenerator random(42);
    for (int i = 0; i < spans; ++i) {
        // Half the spans short, so that both ends often share or touch a block.
        const std::size_t first = random.bounded(quint64(size));
        // Odd rounds take any two samples, often in reverse order; even rounds reach at most 199
        // samples on, cut at the last one.
        const std::size_t last = i % 2 ? random.bounded(quint64(size))
                                       : std::min<std::size_t>(size - 1, first + random.bounded(200));
        const cvtlog::SpanStats stats = index.stats(first, last);
        const Reference reference = bruteForce(values, first, last);
        const QByteArray where = QByteArray::number(quint64(first)) + " ... " + QByteArray::number(quint64(last));
        QVERIFY2(same(stats.min, reference.min), where);
        QVERIFY2(same(stats.max, reference.max), where);
        QVERIFY2(same(stats.sum, reference.sum), where);
        QVERIFY2(same(stats.mean, reference.mean), where);
        QVERIFY2(stats.gaps == reference.gaps, where);
    }
}

void TestMeasurement::sampleSpan_data()
{
    QTest::addColumn<double>("t1");
    QTest::addColumn<double>("t2");
    QTest::addColumn<qulonglong>("size");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qulonglong>("a");
    QTest::addColumn<qulonglong>("b");
    QTest::addColumn<bool>("aClamped");
    QTest::addColumn<bool>("bClamped");

    QTest::newRow("on the grid") << 0.3 << 1.3 << 100ull << true << 3ull << 13ull << false << false;
    QTest::newRow("reversed") << 1.3 << 0.3 << 100ull << true << 3ull << 13ull << false << false;
    // 0.26 belongs to sample 2 although 3 is nearer, so a change to nearest-sample rounding fails
    // here.
    QTest::newRow("off the grid: 0.149 rounds to 0.15") << 0.149 << 0.26 << 100ull << true << 1ull << 2ull
                                                         << false << false;
    QTest::newRow("one sample") << 0.5 << 0.5 << 100ull << true << 5ull << 5ull << false << false;
    QTest::newRow("last sample") << 0.0 << 9.9 << 100ull << true << 0ull << 99ull << false << false;
    QTest::newRow("before the log") << -0.1 << 2.0 << 100ull << true << 0ull << 20ull << true << false;
    QTest::newRow("just before the log still rounds to 0") << -0.04 << 2.0 << 100ull << true << 0ull << 20ull
                                                            << false << false;
    // 10.0 would be sample 100, one past the end; it becomes 99 and raises the flag.
    QTest::newRow("after the log") << 2.0 << 10.0 << 100ull << true << 20ull << 99ull << false << true;
    // The flag follows the ordered end, not the argument: 10.0 comes first, yet bClamped is set.
    QTest::newRow("reversed, after the log") << 10.0 << 2.0 << 100ull << true << 20ull << 99ull << false << true;
    QTest::newRow("both after the log") << 20.0 << 30.0 << 100ull << true << 99ull << 99ull << true << true;
    QTest::newRow("both before the log") << -5.0 << -3.0 << 100ull << true << 0ull << 0ull << true << true;
    QTest::newRow("infinities") << inf << -inf << 100ull << true << 0ull << 99ull << true << true;
    // The value has to be limited while still a double, as converting 1e300 to an integer is
    // undefined.
    QTest::newRow("too large for an index") << 1e300 << 0.0 << 100ull << true << 0ull << 99ull << false << true;
    // The a and b of an invalid row are fillers; sampleSpan() returns before it reads them.
    QTest::newRow("NaN") << qnan << 1.0 << 100ull << false << 0ull << 0ull << false << false;
    QTest::newRow("empty log") << 0.0 << 0.0 << 0ull << false << 0ull << 0ull << false << false;
}

// Guards wrong ends, a lost clamp flag, B before A, or a span made up for a NaN time.
void TestMeasurement::sampleSpan()
{
    QFETCH(double, t1);
    QFETCH(double, t2);
    QFETCH(qulonglong, size);
    QFETCH(bool, valid);

    const std::optional<cvtlog::SampleSpan> span = cvtlog::sampleSpan(t1, t2, size);
    QCOMPARE(span.has_value(), valid);
    if (!valid)
        return;
    QTEST(qulonglong(span->a), "a");
    QTEST(qulonglong(span->b), "b");
    QTEST(span->aClamped, "aClamped");
    QTEST(span->bClamped, "bClamped");
    // Times come from the sample's index, not from t1: 0.149 measures from 0.1. QCOMPARE allows
    // doubles a tiny relative difference.
    QCOMPARE(span->tA(), double(span->a) * 0.1);
    QCOMPARE(span->dt(), double(span->b) * 0.1 - double(span->a) * 0.1);
}

// Guards a wrong value, order, name or number text in the --stats CSV.
void TestMeasurement::measurementText()
{
    const cvtlog::MeasurementIndex index(std::make_shared<const cvtlog::LogSeries>(handWorkedLog()));
    // The later time goes first, so the text also shows that the ends were put in order, to
    // samples 1 and 4.
    const std::optional<cvtlog::SampleSpan> span = cvtlog::sampleSpan(0.4, 0.1, index.size());
    QVERIFY(span);
    const cvtlog::Measurement measurement = index.measure(*span);

    // One comparison of the whole text catches order, names and digits together. RPM leaves out
    // its gap: 7000 / 3. TPS shows the raw difference 0.30000000000000004, while the time row has
    // 0.3 for its delta.
    QCOMPARE(QString::fromStdString(cvtlog::measurementCsv(measurement)),
             QStringLiteral("trace,at_A,at_B,delta,min,max,mean\n"
                            "time,0.1,0.4,0.3,,,\n"
                            "VSS,10,40,30,10,40,25\n"
                            "RPM,1500,3000,1500,1500,3000,2333.3333333333335\n"
                            "RR,nan,nan,nan,nan,nan,nan\n"
                            "TPS,0.1,0.4,0.30000000000000004,0.1,0.4,0.25\n"
                            "ALPHA,1,3,2,1,inf,inf\n"
                            "VBAT,12.5,inf,inf,-inf,inf,nan\n"
                            "ms2,0,-1e+16,-1e+16,-1e+16,1e+16,0.25\n"
                            "revs2,0,0.125,0.125,-0.5,0.25,-0.03125\n"
                            "irr,3,3,0,3,3,3\n"));
}

// Starts a QCoreApplication only, so the test needs no display.
QTEST_GUILESS_MAIN(TestMeasurement)
#include "tst_measurement.moc"
