/*
 * Drives the pair choice and the copied measurement table through data rows and compares plain
 * text. The first test replays a short script of steps on one LinePair and writes the resulting
 * roles back as line numbers. The second builds a six-sample log, indexes it, measures samples 1
 * to 4, assigns the A and B ends and compares the tab-separated result. Each _data slot fills the
 * table that the slot of the same name fetches, so column names and types must agree between the
 * two.
 */
#include "test_support.h"

#include "cursor/line_pair.h"
#include "cursor/measurement_text.h"
#include "log/measurement.h"

#include <QList>

#include <cmath>
#include <limits>
#include <memory>

namespace {

constexpr double qnan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

} // namespace

// The measurement's pure parts, without a scene: which two lines are A and B, and the
// measurement as the copied text.
class TestMeasurementText : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row, so the warning check is set up again for every one
    // of them.
    void init() { failOnAnyWarning(); }

    void linePair_data();
    void linePair();
    void copiedText_data();
    void copiedText();
};

void TestMeasurementText::linePair_data()
{
    QTest::addColumn<QList<double>>("times");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("roles");

    // Lines are numbered from 1; t touches a line, r removes it, a and b give it a role.
    QTest::newRow("one line: no pair") << QList<double> {1} << "t1" << "-";
    QTest::newRow("two lines: A the earlier in time") << QList<double> {5, 2} << "t1 t2" << "2,1";
    QTest::newRow("the two touched last") << QList<double> {1, 2, 3} << "t1 t2 t3 t1" << "1,3";
    QTest::newRow("one of two removed: the next most recent") << QList<double> {1, 2, 3} << "t1 t2 t3 r3" << "1,2";
    QTest::newRow("the later line made A") << QList<double> {1, 2} << "t1 t2 a2" << "2,1";
    QTest::newRow("given roles outlast touches") << QList<double> {1, 2} << "t1 t2 a2 t1 t2" << "2,1";
    QTest::newRow("A made B swaps") << QList<double> {1, 2} << "t1 t2 b1" << "2,1";
    QTest::newRow("a third line made A keeps B") << QList<double> {1, 2, 3} << "t1 t2 t3 a1" << "1,3";
    QTest::newRow("a third line made B keeps A") << QList<double> {1, 2, 3} << "t1 t2 t3 b1" << "2,1";
    QTest::newRow("a new line takes the older role") << QList<double> {1, 2, 3} << "t1 t2 a2 t3" << "2,3";
    QTest::newRow("a given line removed: back to the default") << QList<double> {1, 2, 3} << "t1 t2 t3 a1 r1" << "2,3";
    QTest::newRow("a role for the only line: nothing") << QList<double> {1, 2} << "t1 a1 t2" << "1,2";
    QTest::newRow("a role for a removed line: nothing") << QList<double> {1, 2, 3} << "t1 t2 t3 r1 a1" << "2,3";
}

// Guards the choice of the measured pair: recency, time order, given roles and removals.
void TestMeasurementText::linePair()
{
    QFETCH(QList<double>, times);
    QFETCH(QString, script);
    QFETCH(QString, roles);

    // Ids are addresses inside the list of times; a line's time is the element it points at.
    const auto id = [&](int n) -> LinePair::Line { return &times.at(n - 1); };
    const LinePair::TimeOf timeOf = [](LinePair::Line line) { return *static_cast<const double *>(line); };
    // Inverse of id: the distance from the first element plus 1, so the address of the third time
    // gives 3 again.
    const auto number = [&](LinePair::Line line) { return int(static_cast<const double *>(line) - times.constData()) + 1; };
    LinePair pair;
    // Steps are parted by single blanks. An empty step would break at(0), which needs at least one
    // character.
    for (const QString &step : script.split(QLatin1Char(' '))) {
        const int n = step.mid(1).toInt();
        switch (step.at(0).toLatin1()) {
        case 't': pair.touch(id(n)); break;
        case 'r': pair.remove(id(n)); break;
        case 'a': pair.makeA(id(n), timeOf); break;
        case 'b': pair.makeB(id(n), timeOf); break;
        default: QFAIL("unknown step");
        }
    }
    const LinePair::Roles result = pair.roles(timeOf);
    QCOMPARE(result ? QStringLiteral("%1,%2").arg(number(result.a)).arg(number(result.b)) : QStringLiteral("-"), roles);
}

void TestMeasurementText::copiedText_data()
{
    QTest::addColumn<bool>("aAfterB");
    QTest::addColumn<QString>("expected");

    QTest::newRow("A before B")
        << false
        << QStringLiteral("trace\tunit\tat A\tat B\tdelta\tmin\tmax\tmean\tgaps\n"
                          "time\ts\t0.1\t0.4\t0.3\t\t\t\t\n"
                          "VSS\tkm/h\t10\t40\t30\t10\t40\t25\t0\n"
                          "RPM\tRPM\t1500\t3000\t1500\t1500\t3000\t2333.3333333333335\t1\n"
                          "RR\tRR\tnan\tnan\tnan\tnan\tnan\tnan\t4\n"
                          "TPS\t%\t0.1\t0.4\t0.30000000000000004\t0.1\t0.4\t0.25\t0\n"
                          "ALPHA\tALPHA\t1\t3\t2\t1\tinf\tinf\t0\n"
                          "VBAT\tV\t12.5\tinf\tinf\t-inf\tinf\tnan\t0\n"
                          "ms2\tm/s2\t0\t-1e+16\t-1e+16\t-1e+16\t1e+16\t0.25\t0\n"
                          "revs2\trev/s2\t0\t0.125\t0.125\t-0.5\t0.25\t-0.03125\t0\n"
                          "irr\tirr/s2\t3\t3\t0\t3\t3\t3\t0\n");
    // Only the ends and the deltas turn round; min, max, mean and gaps describe the same samples
    // in either direction and match the first row.
    QTest::newRow("A after B: ends, times and changes run from A to B")
        << true
        << QStringLiteral("trace\tunit\tat A\tat B\tdelta\tmin\tmax\tmean\tgaps\n"
                          "time\ts\t0.4\t0.1\t-0.3\t\t\t\t\n"
                          "VSS\tkm/h\t40\t10\t-30\t10\t40\t25\t0\n"
                          "RPM\tRPM\t3000\t1500\t-1500\t1500\t3000\t2333.3333333333335\t1\n"
                          "RR\tRR\tnan\tnan\tnan\tnan\tnan\tnan\t4\n"
                          "TPS\t%\t0.4\t0.1\t-0.30000000000000004\t0.1\t0.4\t0.25\t0\n"
                          "ALPHA\tALPHA\t3\t1\t-2\t1\tinf\tinf\t0\n"
                          "VBAT\tV\tinf\t12.5\t-inf\t-inf\tinf\tnan\t0\n"
                          "ms2\tm/s2\t-1e+16\t0\t1e+16\t-1e+16\t1e+16\t0.25\t0\n"
                          "revs2\trev/s2\t0.125\t0\t-0.125\t-0.5\t0.25\t-0.03125\t0\n"
                          "irr\tirr/s2\t3\t3\t0\t3\t3\t3\t0\n");
}

// Guards the copied table: header, order, names, units, full precision, gaps, and the
// ends and signs when A lies after B (a change of nothing stays 0, not -0).
void TestMeasurementText::copiedText()
{
    QFETCH(bool, aAfterB);
    QFETCH(QString, expected);

    auto log = std::make_shared<cvtlog::LogSeries>();
    // 3 * 0.1 is 0.30000000000000004, a time with the float noise of a computed grid.
    log->x = {0.0, 0.1, 0.2, 3 * 0.1, 0.4, 0.5};
    log->data_VSS = {0, 10, 20, 30, 40, 50};
    // The nan is a gap: the mean covers the other three samples, 7000 / 3, and gaps is 1.
    log->data_RPM = {1000, 1500, qnan, 2500, 3000, 0};
    log->data_RR = {1, qnan, qnan, qnan, qnan, 2};
    log->data_TPS = {0, 0.1, 0.2, 0.3, 0.4, 1};
    log->data_ALPHA = {0, 1, 2, inf, 3, 0};
    // Infinities count as samples, so gaps stays 0, and -inf plus inf makes the mean nan.
    log->data_VBAT = {0, 12.5, 12.25, -inf, inf, 0};
    // Adding from left to right would lose the 1 beside 1e16 and give a mean of 0; the expected
    // 0.25 needs a sum that keeps it.
    log->data_ms2 = {0, 0, 1e16, 1, -1e16, 0};
    log->data_revs2 = {0, 0, -0.5, 0.25, 0.125, 0};
    log->data_irr = {0, 3, 3, 3, 3, 0};
    log->WHITEforLabel.assign(6, 0.0);
    const cvtlog::MeasurementIndex index(log);
    // Dereferenced without a test because both times lie inside the six samples; the span covers
    // samples 1 to 4, both ends included.
    const cvtlog::Measurement measurement = index.measure(*cvtlog::sampleSpan(0.1, 0.4, index.size()));

    QCOMPARE(measurementTsv(abMeasurement(measurement, aAfterB)), expected);
}

QTEST_MAIN(TestMeasurementText)
#include "tst_measurement_text.moc"
