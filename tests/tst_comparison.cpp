#include "test_support.h"

#include "log/comparison.h"
#include "plot/dashes.h"
#include "xy/xy_binning.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

// The arithmetic of laying a second log over a page, without any widget: the offset, the
// compared log's sample and span at a chart time, launch alignment and differences, the
// dashes of the compared curves and the outlines of its shift-curve points.
class TestComparison : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnAnyWarning(); }

    void offsetKeptInTenths_data();
    void offsetKeptInTenths();
    void comparedSample_data();
    void comparedSample();
    void comparedSampleAgreesWithBruteForce();
    void comparedSpan_data();
    void comparedSpan();
    void aligningOffsetLaysStartOnStart();
    void launchDifferences();
    void launchesTableNamesLogsAndDifferences();
    void dashesFollowThePattern();
    void dashesKeepRhythmAcrossRunsAndClip();
    void outlinesAreHollow();
};

void TestComparison::offsetKeptInTenths_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("kept");
    QTest::newRow("a tenth as typed") << 1.3 << 1.3;
    QTest::newRow("negative") << -2.7 << -2.7;
    QTest::newRow("hundredths round to the nearest tenth") << 1.26 << 1.3;
    QTest::newRow("half a tenth rounds away from zero") << -0.05 << -0.1;
    QTest::newRow("a sum of tenths off by an ulp") << 0.1 + 0.2 << 0.3;
    QTest::newRow("NaN is none") << std::nan("") << 0.0;
    QTest::newRow("infinity is none") << std::numeric_limits<double>::infinity() << 0.0;
    QTest::newRow("beyond three decades held") << 1e12 << 1e9;
    QTest::newRow("zero") << 0.0 << 0.0;
}

// Guards the offset drifting off the tenths it is set in: a drifted offset moves the
// compared samples off the chart's 0.1 s grid and the sample rule then reads a neighbour.
void TestComparison::offsetKeptInTenths()
{
    QFETCH(double, seconds);
    QFETCH(double, kept);
    QCOMPARE(cvtlog::compare_offset(seconds), kept);
}

void TestComparison::comparedSample_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("offset");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("sample"); // -1: none
    QTest::newRow("positive offset, on the grid") << 12.3 << 1.3 << 200 << 110;
    QTest::newRow("negative offset") << 5.0 << -4.1 << 200 << 91;
    QTest::newRow("fractional time between samples") << 12.37 << 1.3 << 200 << 110;
    QTest::newRow("before the compared log") << 1.0 << 1.3 << 200 << -1;
    QTest::newRow("a few hundredths before its start still reads sample 0") << 1.26 << 1.3 << 200 << 0;
    QTest::newRow("its last sample") << 20.0 << 0.1 << 200 << 199;
    QTest::newRow("just past its last sample") << 20.1 << 0.1 << 200 << -1;
    QTest::newRow("negative offset past its end") << 15.0 << -5.0 << 200 << -1;
    QTest::newRow("time before the page's own log") << -3.0 << -4.1 << 200 << 11;
    QTest::newRow("NaN time") << std::nan("") << 1.0 << 200 << -1;
    QTest::newRow("infinite time") << std::numeric_limits<double>::infinity() << 1.0 << 200 << -1;
    QTest::newRow("empty log") << 1.0 << 0.0 << 0 << -1;
}

// Guards the readout and the table reading the compared log at the wrong sample: the rule
// is the page's own (two decimals, then truncated toward zero), applied to t - offset.
void TestComparison::comparedSample()
{
    QFETCH(double, t);
    QFETCH(double, offset);
    QFETCH(int, size);
    QFETCH(int, sample);
    const std::optional<std::size_t> got = cvtlog::compared_sample(t, offset, std::size_t(size));
    QCOMPARE(got.has_value(), sample >= 0);
    if (got)
        QCOMPARE(*got, std::size_t(sample));
}

// Guards the sample at a chart time against drawing: every compared sample k drawn at
// k / 10 + offset reads back as k at that time, whatever the offset's tenths.
void TestComparison::comparedSampleAgreesWithBruteForce()
{
    constexpr std::size_t size = 400;
    for (long long tenths = -600; tenths <= 600; tenths += 7) {
        const double offset = cvtlog::offset_of_tenths(tenths);
        for (std::size_t k = 0; k < size; ++k) {
            const std::optional<std::size_t> read = cvtlog::compared_sample(cvtlog::compared_time(k, offset), offset, size);
            QVERIFY2(read && *read == k, qPrintable(QStringLiteral("offset %1, sample %2").arg(offset).arg(k)));
        }
    }
}

void TestComparison::comparedSpan_data()
{
    QTest::addColumn<double>("t1");
    QTest::addColumn<double>("t2");
    QTest::addColumn<double>("offset");
    QTest::addColumn<int>("a"); // -1: no span
    QTest::addColumn<int>("b");
    QTest::addColumn<bool>("aClamped");
    QTest::addColumn<bool>("bClamped");
    // A log of 100 samples, 0 ... 9.9 s of its own.
    QTest::newRow("inside, moved by the offset") << 5.0 << 8.0 << 2.0 << 30 << 60 << false << false;
    QTest::newRow("either order") << 8.0 << 5.0 << 2.0 << 30 << 60 << false << false;
    QTest::newRow("negative offset") << 1.0 << 2.5 << -0.7 << 17 << 32 << false << false;
    QTest::newRow("starts before the log") << 0.5 << 4.0 << 2.0 << 0 << 20 << true << false;
    QTest::newRow("ends after the log") << 5.0 << 30.0 << 2.0 << 30 << 99 << false << true;
    QTest::newRow("round the whole log") << -50.0 << 50.0 << 2.0 << 0 << 99 << true << true;
    QTest::newRow("wholly before the log") << 0.0 << 1.5 << 2.0 << -1 << -1 << false << false;
    QTest::newRow("wholly after the log") << 13.0 << 20.0 << 2.0 << -1 << -1 << false << false;
}

// Guards the compared log's measurement spanning samples the two times do not cover, and
// measuring a span that lies outside it.
void TestComparison::comparedSpan()
{
    QFETCH(double, t1);
    QFETCH(double, t2);
    QFETCH(double, offset);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(bool, aClamped);
    QFETCH(bool, bClamped);
    const std::optional<cvtlog::SampleSpan> span = cvtlog::compared_span(t1, t2, offset, 100);
    QCOMPARE(span.has_value(), a >= 0);
    if (!span)
        return;
    QCOMPARE(span->a, std::size_t(a));
    QCOMPARE(span->b, std::size_t(b));
    QCOMPARE(span->aClamped, aClamped);
    QCOMPARE(span->bClamped, bClamped);
}

// Guards aligning a launch one sample off: the compared launch's start must stand at the
// own launch's start time exactly, either way round.
void TestComparison::aligningOffsetLaysStartOnStart()
{
    for (const auto &[own, compared] : {std::pair<std::size_t, std::size_t>{136, 177}, {905, 44}, {17, 17}}) {
        const double offset = cvtlog::aligning_offset(own, compared);
        QCOMPARE(cvtlog::compare_offset(offset), offset);
        QCOMPARE(cvtlog::compared_sample(double(own) * 0.1, offset, 10000), std::optional<std::size_t>(compared));
    }
    QCOMPARE(cvtlog::aligning_offset(136, 177), -4.1);
    QVERIFY(!cvtlog::default_aligned_launches(0, 3));
    QVERIFY(!cvtlog::default_aligned_launches(2, 0));
    QCOMPARE(cvtlog::default_aligned_launches(2, 3), (std::optional<std::pair<std::size_t, std::size_t>>({0, 0})));
}

// Guards the difference row: compared less own, field by field, a field empty where either
// side has no value, times in whole tenths.
void TestComparison::launchDifferences()
{
    cvtlog::Launch own;
    own.engagementRpm = 3068;
    own.shiftRpm = 6492;
    own.shiftingSamples = 109;
    const cvtlog::MarkSamples ownToMark = {58, 67, std::nullopt};
    cvtlog::Launch compared;
    compared.engagementRpm = 3502;
    compared.shiftRpm = 6505.5;
    compared.shiftingSamples = 107;
    const cvtlog::MarkSamples comparedToMark = {57, std::nullopt, 124};
    const cvtlog::LaunchDifference d = cvtlog::launch_difference(own, ownToMark, compared, comparedToMark);
    QCOMPARE(d.engagementRpm, std::optional(434.0));
    QCOMPARE(d.shiftRpm, std::optional(13.5));
    QCOMPARE(d.shiftTenths, std::optional(-2LL));
    QCOMPARE(d.toMarkTenths, (std::vector<std::optional<long long>>{-1LL, std::nullopt, std::nullopt}));

    // Without a shift RPM on one side there is no shift time to compare either.
    compared.shiftRpm.reset();
    const cvtlog::LaunchDifference noShift = cvtlog::launch_difference(own, ownToMark, compared, comparedToMark);
    QVERIFY(!noShift.shiftRpm);
    QVERIFY(!noShift.shiftTenths);
}

namespace {

// A log standing still but for ramps: from each (start, samples) VSS rises by equal steps
// to 30 km/h at start + samples, then on to 50.7 km/h, and never reaches 60.
cvtlog::LogSeries ramps(std::size_t size, std::initializer_list<std::pair<std::size_t, std::size_t>> starts)
{
    cvtlog::LogSeries series;
    for (std::size_t k = 0; k < size; ++k)
        series.x.push_back(double(k) * 0.1);
    series.data_VSS.assign(size, 0.0);
    for (const auto &[start, samples] : starts) {
        for (std::size_t i = 0; i < 100; ++i)
            series.data_VSS[start + i] = std::min(50.7, 30.0 * double(i) / double(samples));
    }
    series.data_TPS.assign(size, 50.0);
    series.data_RPM.assign(size, 3000.0);
    series.data_RR.assign(size, 2.0);
    return series;
}

} // namespace

// Guards the launches panel's text: the aligned pair's differences first, named by both
// launches, in the columns they belong to, then both logs' rows named, numbered within
// their log, their times to the marks read from their own log.
void TestComparison::launchesTableNamesLogsAndDifferences()
{
    const cvtlog::LogSeries before = ramps(1000, {{136, 58}});
    const cvtlog::LogSeries after = ramps(1000, {{177, 57}, {800, 20}});
    cvtlog::Launch a;
    a.start = 136;
    a.end = 695;
    a.engagementRpm = 3068;
    a.peakVss = 50.7;
    a.peakRpm = 4772;
    cvtlog::Launch b = a;
    b.start = 177;
    b.end = 734;
    b.engagementRpm = 3502;
    cvtlog::Launch c = a;
    c.start = 800;
    c.end = 900;
    const std::vector<double> marks {30, 60, 90};
    const std::string table = cvtlog::compared_launches_table(before, {a}, after, {b, c}, marks, {"30", "60", "90"},
                                                              "before", "after", std::pair(0, 0));
    QCOMPARE(QString::fromStdString(table),
             QString::fromUtf8("log\tlaunch\tstart\tend\tengagement_rpm\tshift_rpm\tshift_rpm_min\tshift_rpm_max\t"
                               "shift_time\tt_30\tt_60\tt_90\tpeak_vss\tpeak_rpm\tpart_shift_rpm\tpart_shift_tps\n"
                               "launch 1 of after \xE2\x88\x92 launch 1 of before\t\t\t\t434\t\t\t\t\t-0.1\t\t\t\t\t\t\n"
                               "before\t1\t13.6\t69.5\t3068\t\t\t\t\t5.8\t\t\t50.7\t4772\t\t\n"
                               "after\t1\t17.7\t73.4\t3502\t\t\t\t\t5.7\t\t\t50.7\t4772\t\t\n"
                               "after\t2\t80.0\t90.0\t3068\t\t\t\t\t2.0\t\t\t50.7\t4772\t\t\n"));
    QCOMPARE(cvtlog::launch_difference_name("x", "y", {4, 1}), std::string("launch 2 of y \u2212 launch 5 of x"));
    // No aligned pair, or one out of range: no difference row.
    const std::string plain =
        cvtlog::compared_launches_table(before, {a}, after, {b}, {30}, {"30"}, "x", "y", std::pair(1, 0));
    QCOMPARE(std::count(plain.begin(), plain.end(), '\n'), 3);
}

// Guards the dashes against Qt's own pattern: on 7 px, off 5 px for a 2 px pen of
// {3.5, 2.5}, measured along the line.
void TestComparison::dashesFollowThePattern()
{
    const plot::DashPattern pattern({3.5, 2.5}, 2.0);
    QVERIFY(!pattern.isSolid());
    QCOMPARE(pattern.period(), 12.0);
    QVERIFY(pattern.isOn(0.0));
    QVERIFY(pattern.isOn(6.9));
    QVERIFY(!pattern.isOn(7.1));
    QVERIFY(pattern.isOn(12.5));
    QVERIFY(!pattern.isOn(-1.0));

    const QPointF line[] = {{0, 0}, {30, 0}};
    QList<QLineF> dashes;
    double phase = 0.0;
    pattern.dashPolyline(line, 2, &phase, QRectF(-100, -100, 200, 200), dashes);
    QCOMPARE(dashes, (QList<QLineF>{{0, 0, 7, 0}, {12, 0, 19, 0}, {24, 0, 30, 0}}));
    QCOMPARE(phase, 30.0);

    // An unusable pattern draws solid.
    QVERIFY(plot::DashPattern({3.0}, 2.0).isSolid());
    QVERIFY(plot::DashPattern({3.0, 0.0}, 2.0).isSolid());
}

// Guards the rhythm restarting at every corner or gap (dots instead of dashes on a jagged
// trace), and a segment thousands of periods long costing more than its visible part.
void TestComparison::dashesKeepRhythmAcrossRunsAndClip()
{
    const plot::DashPattern pattern({3.5, 2.5}, 2.0);
    // A corner at 5 px: the dash that began on the first segment goes on 2 px round it.
    const QPointF corner[] = {{0, 0}, {5, 0}, {5, 10}};
    QList<QLineF> dashes;
    double phase = 0.0;
    pattern.dashPolyline(corner, 3, &phase, QRectF(-100, -100, 200, 200), dashes);
    QCOMPARE(dashes, (QList<QLineF>{{0, 0, 5, 0}, {5, 0, 5, 2}, {5, 7, 5, 10}}));
    // A second run goes on where the first left the pattern: 15 px in, 3 px into a dash,
    // so 4 px more of it, 5 off, and the next dash.
    const QPointF next[] = {{50, 0}, {60, 0}};
    dashes.clear();
    pattern.dashPolyline(next, 2, &phase, QRectF(-100, -100, 200, 200), dashes);
    QCOMPARE(dashes, (QList<QLineF>{{50, 0, 54, 0}, {59, 0, 60, 0}}));

    // A million pixels across, a hundred of them visible: only their dashes, on the
    // pattern as it stands that far along.
    const QPointF far[] = {{-1.0e6, 0}, {1.0e6, 0}};
    dashes.clear();
    phase = 0.0;
    pattern.dashPolyline(far, 2, &phase, QRectF(0, -1, 100, 2), dashes);
    QVERIFY(dashes.size() >= 8 && dashes.size() <= 10);
    for (const QLineF &dash : dashes) {
        QVERIFY(dash.x1() >= 0.0 && dash.x2() <= 100.0);
        QVERIFY(pattern.isOn(dash.x1() + 1.0e6 + 0.01));
        QVERIFY(pattern.isOn(dash.x2() + 1.0e6 - 0.01));
    }
}

// Guards the compared points of the shift curve: a lone sample is a hollow square, and
// samples side by side share one outline instead of drawing over each other's hole.
void TestComparison::outlinesAreHollow()
{
    xy::XyBins bins;
    bins.grid.width = 20;
    bins.grid.height = 12;
    bins.occupied = {3 * 20 + 4, 8 * 20 + 14, 8 * 20 + 15};
    const std::vector<std::uint8_t> mask = xy::outlineMask(bins, 2, 1);
    const auto at = [&](int column, int row) { return mask[std::size_t(row) * 20 + std::size_t(column)] != 0; };
    // The lone sample at (4, 3): the ring two pixels out is set, the pixel and its
    // neighbours are not.
    for (int dx = -2; dx <= 2; ++dx) {
        for (int dy = -2; dy <= 2; ++dy) {
            const bool ring = std::max(std::abs(dx), std::abs(dy)) == 2;
            QCOMPARE(at(4 + dx, 3 + dy), ring);
        }
    }
    // The pair at (14, 8) and (15, 8): one ring round both, nothing between them.
    QVERIFY(!at(14, 8) && !at(15, 8));
    QVERIFY(at(12, 8) && at(17, 8) && at(14, 6) && at(15, 10));
    QVERIFY(!at(16, 8) && !at(13, 8));
    // Far from every sample: nothing.
    QVERIFY(!at(0, 11) && !at(19, 0));
}

QTEST_GUILESS_MAIN(TestComparison)
#include "tst_comparison.moc"
