#include "log/formula/formula_parser.h"
#include "log/formula/formula_program.h"
#include "log/table/channel_table.h"
#include "log/table/table_axis_text.h"
#include "log/table/table_bins.h"
#include "log/table/table_channels.h"
#include "test_support.h"

#include <QObject>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

using namespace cvtlog::table;

namespace {

constexpr double qnan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The bin of v by the rule itself: at least the lower edge and below the upper one, the
// last bin also holding its upper edge; each edge first + i * width in double.
int referenceBin(double v, double first, double width, int count)
{
    for (int i = 0; i < count; ++i) {
        const double lo = first + double(i) * width;
        const double hi = first + double(i + 1) * width;
        if (v >= lo && (v < hi || (i == count - 1 && v <= hi)))
            return i;
    }
    return -1;
}

// A cell worked out with plain loops: the values gathered, then two passes in long double.
struct ReferenceCell
{
    std::size_t count = 0;
    std::vector<double> values;
};

struct Inputs
{
    std::vector<double> a, b, c; // X, Y and the value channel
};

// The statistic of a cell by two passes over its values (infinities by their sum).
struct ReferenceStats
{
    double mean = qnan, min = qnan, max = qnan, sd = qnan;
};

ReferenceStats referenceStats(const std::vector<double> &values)
{
    ReferenceStats s;
    if (values.empty())
        return s;
    long double sum = 0;
    s.min = s.max = values.front();
    for (const double v : values) {
        sum += v;
        s.min = std::min(s.min, v);
        s.max = std::max(s.max, v);
    }
    // Corrected two passes: the first mean's error, summed about it, taken off.
    long double mean = sum / (long double)(values.size());
    if (std::isfinite(mean)) {
        long double error = 0;
        for (const double v : values)
            error += v - mean;
        mean += error / (long double)(values.size());
    }
    s.mean = double(mean);
    if (values.size() >= 2) {
        long double squares = 0;
        for (const double v : values)
            squares += (v - mean) * (v - mean);
        s.sd = double(std::sqrt(squares / (long double)(values.size() - 1)));
    }
    return s;
}

// The filters the rows use, each as a formula over a, b, c and as the same test in C++.
struct Filter
{
    QString formula; // empty: none
    std::function<bool(const Inputs &, std::size_t)> holds;
};

Filter filterNamed(const QString &name)
{
    if (name.isEmpty())
        return {QString(), [](const Inputs &, std::size_t) { return true; }};
    if (name == QLatin1String("nowhere"))
        return {QStringLiteral("0"), [](const Inputs &, std::size_t) { return false; }};
    if (name == QLatin1String("everywhere"))
        return {QStringLiteral("1"), [](const Inputs &, std::size_t) { return true; }};
    if (name == QLatin1String("c above 0.5"))
        return {QStringLiteral("c > 0.5"), [](const Inputs &in, std::size_t k) { return in.c[k] > 0.5; }};
    if (name == QLatin1String("c itself")) // NaN false, 0 false, anything else true
        return {QStringLiteral("c"), [](const Inputs &in, std::size_t k) { return in.c[k] < 0 || in.c[k] > 0; }};
    if (name == QLatin1String("a sample earlier")) // reads across the parts' edges
        return {QStringLiteral("a[-1] > 0"),
                [](const Inputs &in, std::size_t k) { return k > 0 && in.a[k - 1] > 0; }};
    // integral(b) > 5: worked out in order by the test itself.
    return {QStringLiteral("integral(b) > 5"), nullptr};
}

std::optional<int> abcLookup(std::string_view name)
{
    if (name == "a")
        return 0;
    if (name == "b")
        return 1;
    if (name == "c")
        return 2;
    return std::nullopt;
}

// Values on the bins' edges and off them, with NaN and infinities at the given share.
std::vector<double> values(std::mt19937_64 &random, std::size_t n, const BinAxis &bins, double oddShare)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> edge(-1, bins.count + 1);
    std::vector<double> out(n);
    const double odd[] = {qnan, inf, -inf};
    for (double &v : out) {
        const double pick = unit(random);
        if (pick < oddShare)
            v = odd[std::size_t(unit(random) * 3) % 3];
        else if (pick < 0.5)
            v = bins.edge(edge(random)); // exactly an edge, the last and beyond included
        else
            v = bins.first + (unit(random) * (bins.count + 2) - 1) * bins.width;
    }
    return out;
}

} // namespace

// Bins, counts and statistics of a table against plain loops over the samples.
class TestTable : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnAnyWarning(); }

    void binsFollowTheirEdges_data();
    void binsFollowTheirEdges();
    void tableMatchesLoops_data();
    void tableMatchesLoops();
    void sdOfValuesNear1e9_data();
    void sdOfValuesNear1e9();
    void automaticBinsCoverTheSamples_data();
    void automaticBinsCoverTheSamples();
    void usedRangesOfCountedSamples();
    void badBinsRefused_data();
    void badBinsRefused();
    void channelsByName();
    void samplesOfATimeSpan_data();
    void samplesOfATimeSpan();
};

void TestTable::binsFollowTheirEdges_data()
{
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("count");

    QTest::newRow("tenths from -1, edges that round") << -1.0 << 0.1 << 37;
    QTest::newRow("whole RPM bins") << 0.0 << 250.0 << 32;
    QTest::newRow("one bin") << 3.0 << 2.0 << 1;
    QTest::newRow("256 bins of a third") << -50.0 << 1.0 / 3.0 << 256;
    QTest::newRow("near 1e9, width at the last digits") << 1e9 << 1e-7 << 64;
    QTest::newRow("width below the first edge's spacing") << 1e16 << 0.5 << 8;
}

// Guards against a bin found by division alone, which misplaces values on edges that
// round, and against the last edge left out or a value beyond it let in.
void TestTable::binsFollowTheirEdges()
{
    QFETCH(double, first);
    QFETCH(double, width);
    QFETCH(int, count);
    const BinAxis bins {first, width, count};
    std::vector<double> probes {qnan, inf, -inf};
    for (int i = -1; i <= count + 1; ++i) {
        const double e = bins.edge(i);
        probes.insert(probes.end(), {e, std::nextafter(e, -inf), std::nextafter(e, inf), e + width / 2});
    }
    for (const double v : probes)
        QVERIFY2(bins.binOf(v) == referenceBin(v, first, width, count), qPrintable(QString::number(v, 'g', 17)));
}

void TestTable::tableMatchesLoops_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("xCount");
    QTest::addColumn<int>("yCount"); // 0: a 1-D table
    QTest::addColumn<bool>("withValue");
    QTest::addColumn<double>("oddShare"); // of NaN and infinities in every input
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to"); // -1: the end
    QTest::addColumn<int>("threads");

    QTest::newRow("1-D, counts only") << 500 << 12 << 0 << false << 0.0 << "" << 0 << -1 << 1;
    QTest::newRow("1-D with NaN and infinities") << 2000 << 12 << 0 << true << 0.1 << "" << 0 << -1 << 1;
    QTest::newRow("2-D with NaN and infinities") << 3000 << 7 << 5 << true << 0.1 << "c above 0.5" << 0 << -1 << 1;
    QTest::newRow("filter true nowhere") << 1000 << 6 << 4 << true << 0.05 << "nowhere" << 0 << -1 << 2;
    QTest::newRow("filter true everywhere") << 1000 << 6 << 4 << true << 0.05 << "everywhere" << 0 << -1 << 2;
    QTest::newRow("filter the value itself, NaN false") << 1000 << 6 << 0 << true << 0.2 << "c itself" << 0 << -1 << 1;
    QTest::newRow("empty selection") << 1000 << 6 << 4 << true << 0.0 << "" << 400 << 400 << 2;
    QTest::newRow("one sample") << 1000 << 6 << 4 << true << 0.0 << "" << 17 << 18 << 1;
    QTest::newRow("a range inside the log") << 5000 << 9 << 3 << true << 0.05 << "c above 0.5" << 1234 << 4321 << 1;
    QTest::newRow("1 x 1") << 800 << 1 << 1 << true << 0.1 << "" << 0 << -1 << 1;
    QTest::newRow("256 x 256") << 300000 << 256 << 256 << true << 0.02 << "" << 0 << -1 << 2;
    QTest::newRow("parts merged, 2-D") << 400000 << 64 << 64 << true << 0.05 << "c above 0.5" << 0 << -1 << 4;
    QTest::newRow("parts merged, filter across their edges") << 300000 << 16 << 0 << true << 0.05 << "a sample earlier" << 3 << 299990 << 4;
    QTest::newRow("integral filter from a range's start") << 3000 << 8 << 0 << true << 0.05 << "integral" << 700 << 2900 << 4;
}

// Guards against samples lost or counted twice where parts meet, values on edges in the
// wrong bin, NaN or infinities counted as binned, the filter's NaN taken as true, the
// range's ends off by one, and statistics taken over NaN or merged wrongly.
void TestTable::tableMatchesLoops()
{
    QFETCH(int, samples);
    QFETCH(int, xCount);
    QFETCH(int, yCount);
    QFETCH(bool, withValue);
    QFETCH(double, oddShare);
    QFETCH(QString, filter);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, threads);

    std::mt19937_64 random(std::uint64_t(samples) * 31 + std::uint64_t(xCount));
    const BinAxis xBins {-1.0, 0.1, xCount};
    const BinAxis yBins {1000.0, 250.0, std::max(yCount, 1)};
    Inputs in;
    in.a = values(random, std::size_t(samples), xBins, oddShare);
    in.b = values(random, std::size_t(samples), yBins, oddShare);
    in.c = values(random, std::size_t(samples), BinAxis {-2.0, 0.5, 8}, oddShare);
    const std::size_t end = to < 0 ? std::size_t(samples) : std::size_t(to);

    const Filter chosen = filterNamed(filter);
    TableRequest request;
    request.x = in.a;
    request.xBins = xBins;
    if (yCount > 0) {
        request.y = in.b;
        request.yBins = yBins;
    }
    if (withValue)
        request.value = in.c;
    const std::vector<std::span<const double>> inputs {in.a, in.b, in.c};
    cvtlog::formula::Program program;
    if (!chosen.formula.isEmpty()) {
        const cvtlog::formula::ParseResult parsed = cvtlog::formula::parseFormula(chosen.formula.toStdString(), abcLookup);
        QVERIFY(parsed);
        program = cvtlog::formula::compileFormula(*parsed.formula);
        request.filter = &program;
        request.filterInputs = inputs;
    }
    request.from = std::size_t(from);
    request.to = end;
    const Table table = computeTable(request, threads);

    const int ny = std::max(yCount, 1);
    std::vector<ReferenceCell> reference(std::size_t(xCount * ny));
    // The integral filter is worked out once, in order, rather than from the start at
    // every sample.
    std::vector<char> holds(static_cast<std::size_t>(samples));
    if (filter == QLatin1String("integral")) {
        double sum = 0;
        for (std::size_t k = 0; k < holds.size(); ++k) {
            const double add = k == 0 ? 0.0 : (in.b[k - 1] + in.b[k]) / 2 * 0.1;
            if (!std::isnan(add))
                sum += add;
            holds[k] = sum > 5;
        }
    } else {
        for (std::size_t k = 0; k < holds.size(); ++k)
            holds[k] = chosen.holds(in, k);
    }
    for (std::size_t k = std::size_t(from); k < end; ++k) {
        if (!holds[k])
            continue;
        const int i = referenceBin(in.a[k], xBins.first, xBins.width, xBins.count);
        const int j = yCount > 0 ? referenceBin(in.b[k], yBins.first, yBins.width, yBins.count) : 0;
        if (i < 0 || j < 0)
            continue;
        ReferenceCell &cell = reference[std::size_t(i * ny + j)];
        ++cell.count;
        if (withValue && !std::isnan(in.c[k]))
            cell.values.push_back(in.c[k]);
    }

    QCOMPARE(table.cells.size(), reference.size());
    for (std::size_t c = 0; c < reference.size(); ++c) {
        const TableCell &got = table.cells[c];
        const ReferenceCell &want = reference[c];
        const QByteArray where = "cell " + QByteArray::number(qulonglong(c));
        QVERIFY2(got.count == want.count, where.constData());
        QCOMPARE(got.seconds(), double(want.count) / 10.0);
        if (!withValue)
            continue;
        QVERIFY2(got.values == want.values.size(), where.constData());
        const ReferenceStats s = referenceStats(want.values);
        const auto same = [](double a, double b) {
            if (std::isnan(a) || std::isnan(b) || std::isinf(a) || std::isinf(b))
                return std::isnan(a) == std::isnan(b) && (std::isnan(a) || a == b);
            return std::fabs(a - b) <= 1e-12 * std::max(1.0, std::fabs(b));
        };
        QVERIFY2(same(got.mean, s.mean), where + " mean " + QByteArray::number(got.mean) + " " + QByteArray::number(s.mean));
        QVERIFY2(same(got.min, s.min) && same(got.max, s.max), where.constData());
        QVERIFY2(same(got.sd, s.sd), where + " sd " + QByteArray::number(got.sd) + " " + QByteArray::number(s.sd));
    }
}

void TestTable::sdOfValuesNear1e9_data()
{
    QTest::addColumn<double>("base");
    QTest::addColumn<double>("spread");
    QTest::addColumn<int>("threads");

    QTest::newRow("1e9 give or take a millionth, one part") << 1e9 << 1e-6 << 1;
    QTest::newRow("1e9 give or take a millionth, parts merged") << 1e9 << 1e-6 << 4;
    QTest::newRow("-1e9 give or take a thousandth, parts merged") << -1e9 << 1e-3 << 4;
}

// Guards against a sum of squares about zero, which at 1e9 leaves nothing of a spread
// below a thousandth, and against a merge of parts that loses it.
void TestTable::sdOfValuesNear1e9()
{
    QFETCH(double, base);
    QFETCH(double, spread);
    QFETCH(int, threads);
    const std::size_t n = 300000;
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> noise(-spread, spread);
    std::vector<double> x(n, 0.5), value(n);
    for (double &v : value)
        v = base + noise(random);
    TableRequest request;
    request.x = x;
    request.xBins = {0.0, 1.0, 1};
    request.value = value;
    request.to = n;
    const Table table = computeTable(request, threads);
    const ReferenceStats s = referenceStats(value);
    QCOMPARE(table.at(0).values, n);
    QVERIFY2(std::fabs(table.at(0).sd - s.sd) <= 1e-6 * s.sd,
             qPrintable(QStringLiteral("%1 against %2").arg(table.at(0).sd, 0, 'g', 17).arg(s.sd, 0, 'g', 17)));
    QVERIFY(std::fabs(table.at(0).mean - s.mean) <= 1e-15 * std::fabs(base));
}

void TestTable::automaticBinsCoverTheSamples_data()
{
    QTest::addColumn<double>("lowest");
    QTest::addColumn<double>("highest");

    QTest::newRow("RPM from idle to the limiter") << 812.5 << 6123.0;
    QTest::newRow("across zero") << -3.7 << 12.01;
    QTest::newRow("one value") << 42.0 << 42.0;
    QTest::newRow("zero alone") << 0.0 << 0.0;
    QTest::newRow("negative only") << -0.031 << -0.0002;
    QTest::newRow("tiny") << 1e-300 << 3e-300;
    QTest::newRow("huge") << -1e300 << 1e305;
    QTest::newRow("most of the doubles") << -1e307 << 1.5e307;
    QTest::newRow("1e9 and a hair") << 1e9 << 1e9 + 1e-6;
    QTest::newRow("a third to two thirds") << 1.0 / 3.0 << 2.0 / 3.0;
}

// Guards against a first edge above the lowest value or a last one below the highest,
// which rounding of the edges can bring about, and against widths that are not round or
// counts far from about 20.
void TestTable::automaticBinsCoverTheSamples()
{
    QFETCH(double, lowest);
    QFETCH(double, highest);
    const BinAxis bins = automaticAxis(lowest, highest);
    QVERIFY(!binProblem(bins));
    QVERIFY(bins.count <= 25);
    std::vector<double> samples {lowest, highest};
    for (int i = 1; i < 100; ++i)
        samples.push_back(lowest + (highest - lowest) / 100 * i);
    for (const double v : samples) {
        if (v >= lowest && v <= highest)
            QVERIFY2(referenceBin(v, bins.first, bins.width, bins.count) >= 0, qPrintable(QString::number(v, 'g', 17)));
    }
    if (highest - lowest > std::fabs(highest) * 1e-9 && std::isfinite(highest - lowest)) {
        QVERIFY(bins.count >= 8);
        // A round width: 1, 2, 2.5 or 5 times a power of ten.
        const double mantissa = bins.width / std::pow(10.0, std::floor(std::log10(bins.width)));
        bool round = false;
        for (const double step : {1.0, 2.0, 2.5, 5.0, 10.0})
            round = round || std::fabs(mantissa - step) < 1e-9;
        QVERIFY2(round, qPrintable(QString::number(bins.width, 'g', 17)));
    }
}

// Guards against automatic bins made over samples the table leaves out: those the filter
// or the range drops, NaN and infinities, and those outside the other axis's bins.
void TestTable::usedRangesOfCountedSamples()
{
    const std::vector<double> a {5, -7, qnan, 3, 100, inf, 2, 9, -50, 4};
    const std::vector<double> b {1, 1, 1, 1, 0, 1, 1, 1, 1, 1};
    const std::vector<double> c {0, 10, 0, 20, 30, 0, 40, 0, qnan, 0};
    const std::vector<std::span<const double>> inputs {a, b, c};
    const cvtlog::formula::Program filter = cvtlog::formula::compileFormula(*cvtlog::formula::parseFormula("b", abcLookup).formula);
    TableRequest request;
    request.x = a;
    request.y = c;
    request.yBins = {0.0, 10.0, 3}; // holds 0 to 30
    request.filter = &filter;
    request.filterInputs = inputs;
    request.from = 1;
    request.to = 9;
    // Samples 1 ... 8 where b holds (not 4): -7, 3, 2, 9 with c in the bins; sample 6's
    // c of 40 and sample 8's NaN are outside, sample 2's a NaN, sample 5's infinite.
    const UsedRanges given = usedRanges(request, false, true, 1);
    QVERIFY(given.x && given.y);
    QCOMPARE(given.x->lowest, -7.0);
    QCOMPARE(given.x->highest, 9.0);
    QCOMPARE(given.y->lowest, 0.0);
    QCOMPARE(given.y->highest, 20.0);
    // Both automatic: sample 6 counts too.
    const UsedRanges both = usedRanges(request, false, false, 1);
    QCOMPARE(both.x->highest, 9.0);
    QCOMPARE(both.y->highest, 40.0);
    request.to = 1;
    QVERIFY(!usedRanges(request, false, false, 1).x);
}

void TestTable::badBinsRefused_data()
{
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("refused");

    QTest::newRow("256 bins") << 0.0 << 1.0 << 256 << false;
    QTest::newRow("257 bins") << 0.0 << 1.0 << 257 << true;
    QTest::newRow("no bins") << 0.0 << 1.0 << 0 << true;
    QTest::newRow("width 0") << 0.0 << 0.0 << 4 << true;
    QTest::newRow("negative width") << 0.0 << -1.0 << 4 << true;
    QTest::newRow("NaN width") << 0.0 << qnan << 4 << true;
    QTest::newRow("infinite width") << 0.0 << inf << 4 << true;
    QTest::newRow("infinite first edge") << -inf << 1.0 << 4 << true;
    QTest::newRow("last edge beyond a double") << 1e308 << 1e307 << 100 << true;
}

void TestTable::badBinsRefused()
{
    QFETCH(double, first);
    QFETCH(double, width);
    QFETCH(int, count);
    QFETCH(bool, refused);
    QCOMPARE(bool(binProblem(BinAxis {first, width, count})), refused);
}

// Guards against an extra channel or the time axis not found by name, a name reaching
// the wrong series, and a filter's inputs numbered otherwise than its lookup names them.
void TestTable::channelsByName()
{
    cvtlog::LogSeries series;
    series.x = {0.0, 0.1, 0.2};
    series.data_RPM = {900, 1200, 1500};
    series.data_VSS = {1, 2, 3};
    series.extra.push_back({"slip ratio", cvtlog::SeriesColumn::Recorded, "", 2, {7, 8, 9}});
    const TableChannels channels = tableChannels(series);
    const auto values = [&](std::string_view name) {
        const std::optional<std::size_t> i = channels.find(name);
        return i ? std::vector<double>(channels.values[*i].begin(), channels.values[*i].end()) : std::vector<double> {};
    };
    QCOMPARE(values("RPM"), series.data_RPM);
    QCOMPARE(values("time"), series.x);
    QCOMPARE(values("slip ratio"), (std::vector<double> {7, 8, 9}));
    QVERIFY(!channels.find("rpm"));
    const cvtlog::formula::ParseResult parsed = cvtlog::formula::parseFormula("\"slip ratio\" > 7 && RPM < 1500",
                                                                              channels.lookup());
    QVERIFY(parsed);
    const cvtlog::formula::Program filter = cvtlog::formula::compileFormula(*parsed.formula);
    TableRequest request;
    request.x = channels.values[*channels.find("VSS")];
    request.xBins = {0.0, 1.0, 3};
    request.filter = &filter;
    request.filterInputs = channels.values;
    request.to = 3;
    const Table table = computeTable(request, 1);
    // Only sample 1: slip 8, RPM 1200, VSS 2.
    QCOMPARE(table.at(0).count + table.at(1).count + table.at(2).count, std::size_t(1));
    QCOMPARE(table.at(2).count, std::size_t(1));
}

void TestTable::samplesOfATimeSpan_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");

    QTest::newRow("tenths on both ends") << 0.1 << 0.6;
    QTest::newRow("0.3, whose k * 0.1 is above it") << 0.3 << 0.7;
    QTest::newRow("between samples") << 0.55 << 1.01;
    QTest::newRow("before the log to after it") << -5.0 << 1e9;
    QTest::newRow("infinite ends") << -inf << inf;
    QTest::newRow("one sample") << 2.0 << 2.0;
    QTest::newRow("none between two samples") << 2.01 << 2.09;
    QTest::newRow("after the log") << 500.0 << 600.0;
}

// Guards against a span's end sample left out where k * 0.1 rounds above the time
// typed, and against ends off by one between samples or outside the log.
void TestTable::samplesOfATimeSpan()
{
    QFETCH(double, from);
    QFETCH(double, to);
    const std::size_t size = 300;
    std::size_t first = size, end = 0;
    for (std::size_t k = 0; k < size; ++k) {
        const double t = double(k) / 10.0;
        if (t >= from && t <= to) {
            first = std::min(first, k);
            end = k + 1;
        }
    }
    const SampleRange range = samplesInTime(from, to, size);
    if (end == 0) {
        QCOMPARE(range.end - range.first, std::size_t(0));
        return;
    }
    QCOMPARE(range.first, first);
    QCOMPARE(range.end, end);
}

QTEST_GUILESS_MAIN(TestTable)
#include "tst_table.moc"
