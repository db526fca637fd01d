#include "test_support.h"

#include "log/launch_summary.h"
#include "log/log_reader.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

// What the summary should say of one figure, worked out from the values directly.
struct Expected
{
    std::size_t count = 0;
    std::optional<double> median;
    std::optional<double> sd;
    std::optional<double> best;
};

// The median from the sorted values, the standard deviation from the squared differences
// of every pair (sum over i < j of (xi - xj)^2 equals n (n - 1) times the variance), in
// the figure's unit.
Expected byDefinition(std::vector<double> values, double unit, bool lowerIsBest)
{
    Expected e;
    e.count = values.size();
    if (values.empty())
        return e;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    e.median = (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0) / unit;
    if (lowerIsBest)
        e.best = values.front() / unit;
    if (n >= 2) {
        double pairs = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i + 1; j < n; ++j)
                pairs += (values[i] - values[j]) * (values[i] - values[j]);
        }
        e.sd = std::sqrt(pairs / double(n * (n - 1))) / unit;
    }
    return e;
}

bool near(const std::optional<double> &a, const std::optional<double> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || std::fabs(*a - *b) <= 1e-9 * std::max(1.0, std::fabs(*b));
}

// The logs one after the other as one series: the launches of each, and a stop between
// them, are the same as in each log alone.
cvtlog::LogSeries joined(const std::vector<std::shared_ptr<const cvtlog::LogSeries>> &logs)
{
    cvtlog::LogSeries all;
    for (const auto &log : logs) {
        for (std::size_t k = 0; k < log->size(); ++k) {
            all.x.push_back(double(all.x.size()) * 0.1);
            all.data_VSS.push_back(log->data_VSS[k]);
            all.data_RPM.push_back(log->data_RPM[k]);
            all.data_RR.push_back(log->data_RR[k]);
            all.data_TPS.push_back(log->data_TPS[k]);
        }
    }
    return all;
}

// The figures of the launches with a shift RPM, gathered by reading the rules literally:
// each mark's first sample at its speed, each distance summed afresh for every sample.
std::vector<std::vector<double>> figuresByTheRules(const cvtlog::LogSeries &series,
                                                   const std::vector<cvtlog::Launch> &launches,
                                                   const cvtlog::LaunchParameters &p)
{
    std::vector<std::vector<double>> values(3 + p.marks.size() + p.distanceMarks.size());
    const std::vector<double> &vss = series.data_VSS;
    for (const cvtlog::Launch &l : launches) {
        if (!l.shiftRpm)
            continue;
        if (l.engagementRpm)
            values[0].push_back(*l.engagementRpm);
        values[1].push_back(*l.shiftRpm);
        values[2].push_back(double(l.shiftingSamples));
        for (std::size_t m = 0; m < p.marks.size(); ++m) {
            for (std::size_t k = l.start; k <= l.end; ++k) {
                if (vss[k] >= p.marks[m]) {
                    values[3 + m].push_back(double(k - l.start));
                    break;
                }
            }
        }
        for (std::size_t d = 0; d < p.distanceMarks.size(); ++d) {
            for (std::size_t k = l.start + 1; k <= l.end; ++k) {
                double metres = 0.0;
                for (std::size_t j = l.start + 1; j <= k; ++j) {
                    if (!std::isnan(vss[j - 1]) && !std::isnan(vss[j]))
                        metres += (vss[j - 1] + vss[j]) / 2.0 / 3.6 * 0.1;
                }
                if (metres >= p.distanceMarks[d]) {
                    values[3 + p.marks.size() + d].push_back(double(k - l.start));
                    break;
                }
            }
        }
    }
    return values;
}

cvtlog::FigureSummary figure(std::size_t count, double median, double sd)
{
    cvtlog::FigureSummary f;
    f.count = count;
    f.countedMedian = median;
    f.median = median;
    f.countedSd = sd;
    f.sd = sd;
    return f;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<double>)
Q_DECLARE_METATYPE(cvtlog::FigureSummary)

class TestLaunchSummary : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void figuresFollowTheirDefinitions_data();
    void figuresFollowTheirDefinitions();
    void differenceJudgedAgainstSpread_data();
    void differenceJudgedAgainstSpread();
    void tableOfSeveralLogs();
    void exportedColumnsAndSummary_data();
    void exportedColumnsAndSummary();

private:
    std::shared_ptr<const cvtlog::LogSeries> generated(int engage, int seed);

    QTemporaryDir m_dir;
};

void TestLaunchSummary::initTestCase()
{
    failOnAnyWarning();
    QVERIFY(m_dir.isValid());
}

// The sample drive of scripts/gen_log.py with its clutch engaging at `engage` RPM.
std::shared_ptr<const cvtlog::LogSeries> TestLaunchSummary::generated(int engage, int seed)
{
    const QString path = m_dir.filePath(QStringLiteral("drive-%1-%2.json").arg(engage).arg(seed));
    if (!QFile::exists(path)) {
        QProcess generator;
        generator.start(QStringLiteral("python3"),
                        {QStringLiteral(CVTLOG_SOURCE_DIR "/scripts/gen_log.py"), QStringLiteral("--sample"), path,
                         QStringLiteral("--engage"), QString::number(engage), QStringLiteral("--seed"),
                         QString::number(seed)});
        if (!generator.waitForFinished(60000) || generator.exitCode() != 0)
            return nullptr;
    }
    const cvtlog::LogReadResult read = cvtlog::read_log_file(path);
    return read ? read.series : nullptr;
}

void TestLaunchSummary::figuresFollowTheirDefinitions_data()
{
    QTest::addColumn<int>("engage");
    QTest::addColumn<int>("drives");
    QTest::addColumn<std::vector<double>>("marks");
    QTest::addColumn<std::vector<double>>("distances");
    QTest::newRow("one drive: two pulls") << 3000 << 1 << std::vector<double> {30, 60, 90} << std::vector<double> {};
    QTest::newRow("three drives at 3600: six pulls, an odd count of some figures")
        << 3600 << 3 << std::vector<double> {10, 60, 100} << std::vector<double> {20, 100};
    QTest::newRow("marks and distances no pull reaches")
        << 3300 << 2 << std::vector<double> {30, 300} << std::vector<double> {50, 100000};
}

// Guards a figure summed up wrongly (a median off the middle, a standard deviation over
// n instead of n - 1, a best from the wrong end, a pull not at full throttle counted),
// against the values read from generated drives whose clutch engages at a known RPM.
void TestLaunchSummary::figuresFollowTheirDefinitions()
{
    QFETCH(int, engage);
    QFETCH(int, drives);
    QFETCH(std::vector<double>, marks);
    QFETCH(std::vector<double>, distances);
    std::vector<std::shared_ptr<const cvtlog::LogSeries>> logs;
    for (int seed = 1; seed <= drives; ++seed) {
        logs.push_back(generated(engage, seed));
        QVERIFY(logs.back());
    }
    const cvtlog::LogSeries series = joined(logs);
    cvtlog::LaunchParameters parameters;
    parameters.marks = marks;
    parameters.distanceMarks = distances;
    const std::vector<cvtlog::Launch> launches = cvtlog::findLaunches(series, parameters);

    cvtlog::LaunchSummary summary(series, parameters);
    for (const cvtlog::Launch &launch : launches)
        summary.add(launch);
    const std::vector<cvtlog::FigureSummary> figures = summary.figures();
    const std::vector<std::vector<double>> values = figuresByTheRules(series, launches, parameters);
    QCOMPARE(figures.size(), values.size());
    QCOMPARE(summary.pulls(), std::size_t(2 * drives));
    for (std::size_t f = 0; f < figures.size(); ++f) {
        const bool time = f >= 2;
        const Expected e = byDefinition(values[f], time ? 10.0 : 1.0, time);
        const QByteArray name = QByteArray::number(qulonglong(f));
        QVERIFY2(figures[f].count == e.count, name);
        QVERIFY2(near(figures[f].median, e.median), name);
        QVERIFY2(near(figures[f].sd, e.sd), name);
        QVERIFY2(near(figures[f].best, e.best), name);
    }
    // The drive's clutch takes up at its engagement RPM, give or take its noise.
    QVERIFY(figures[0].median && std::fabs(*figures[0].median - engage) < 250.0);
    QVERIFY(figures[1].median && std::fabs(*figures[1].median - 6500.0) < 150.0);
}

void TestLaunchSummary::differenceJudgedAgainstSpread_data()
{
    QTest::addColumn<cvtlog::FigureSummary>("first");
    QTest::addColumn<cvtlog::FigureSummary>("other");
    QTest::addColumn<double>("difference");
    QTest::addColumn<int>("judgement");
    using J = cvtlog::Judgement;
    // Four pulls each at sd 2: the spread is 2 sqrt(4/4 + 4/4) = 2.83.
    QTest::newRow("the same medians") << figure(5, 100, 10) << figure(5, 100, 10) << 0.0 << int(J::withinSpread);
    QTest::newRow("3 above, spread 2.83") << figure(4, 100, 2) << figure(4, 103, 2) << 3.0 << int(J::beyondSpread);
    QTest::newRow("2.5 above, spread 2.83") << figure(4, 100, 2) << figure(4, 102.5, 2) << 2.5 << int(J::withinSpread);
    QTest::newRow("3 below, spread 2.83") << figure(4, 100, 2) << figure(4, 97, 2) << -3.0 << int(J::beyondSpread);
    // Nine pulls at sd 3 and four at sd 4: 2 sqrt(1 + 4) = 4.47.
    QTest::newRow("unequal counts, 4.5 below, spread 4.47")
        << figure(9, 10, 3) << figure(4, 5.5, 4) << -4.5 << int(J::beyondSpread);
    QTest::newRow("unequal counts, 4.4 below, spread 4.47")
        << figure(9, 10, 3) << figure(4, 5.6, 4) << -4.4 << int(J::withinSpread);
    QTest::newRow("a wide spread hides a large difference")
        << figure(3, 3000, 400) << figure(3, 3600, 400) << 600.0 << int(J::withinSpread);
    QTest::newRow("no spread at all: any difference is beyond it")
        << figure(3, 20, 0) << figure(3, 21, 0) << 1.0 << int(J::beyondSpread);
    QTest::newRow("two pulls in the other log are too few")
        << figure(10, 3000, 1) << figure(2, 3600, 1) << 600.0 << int(J::tooFew);
    QTest::newRow("two pulls in the first log are too few")
        << figure(2, 3000, 1) << figure(10, 3600, 1) << 600.0 << int(J::tooFew);
}

// Guards the judgement of a log's difference to the first: the spread's formula, the
// strict comparison, and logs with too few pulls never judged.
void TestLaunchSummary::differenceJudgedAgainstSpread()
{
    QFETCH(cvtlog::FigureSummary, first);
    QFETCH(cvtlog::FigureSummary, other);
    QFETCH(double, difference);
    QFETCH(int, judgement);
    const cvtlog::FigureComparison comparison = cvtlog::compareFigure(first, other);
    QVERIFY(comparison.difference);
    QVERIFY(std::fabs(*comparison.difference - difference) < 1e-9);
    QCOMPARE(int(comparison.judgement), judgement);

    cvtlog::FigureSummary none;
    QCOMPARE(int(cvtlog::compareFigure(first, none).judgement), int(cvtlog::Judgement::none));
    QVERIFY(!cvtlog::compareFigure(none, other).difference);
}

// Guards the CSV of several logs: a row per log per figure, the first log's comparison
// empty, the others' differences of medians as written in their rows, and a log's name
// with a comma quoted.
void TestLaunchSummary::tableOfSeveralLogs()
{
    std::vector<std::vector<cvtlog::FigureSummary>> summaries(2);
    summaries[0] = {cvtlog::summarizeFigure({3000, 3010, 3020}, 1.0, false),
                    cvtlog::summarizeFigure({23, 24}, 10.0, true)};
    summaries[1] = {cvtlog::summarizeFigure({3600, 3610, 3620, 3630}, 1.0, false),
                    cvtlog::summarizeFigure({21, 22, 22}, 10.0, true)};
    const std::string table =
        cvtlog::launchSummaryTable({"a.json", "b,\"2\".json"}, summaries, {"engagement_rpm", "t_30"});
    QCOMPARE(QByteArray::fromStdString(table),
             QByteArray("log,figure,count,median,sd,best,diff_to_first,judgement\n"
                        "a.json,engagement_rpm,3,3010,10,,,\n"
                        "a.json,t_30,2,2.35,0.07071067811865475,2.3,,\n"
                        "\"b,\"\"2\"\".json\",engagement_rpm,4,3615,12.909944487358056,,605,beyond spread\n"
                        "\"b,\"\"2\"\".json\",t_30,3,2.2,0.05773502691896258,2.1,-0.15,too few pulls\n"));
    QCOMPARE(QByteArray::fromStdString(cvtlog::launchSummaryTable({"a.json"}, {summaries[0]}, {"engagement_rpm", "t_30"})),
             QByteArray("figure,count,median,sd,best\n"
                        "engagement_rpm,3,3010,10,\n"
                        "t_30,2,2.35,0.07071067811865475,2.3\n"));
}

void TestLaunchSummary::exportedColumnsAndSummary_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("twoLogs");
    QTest::addColumn<QByteArray>("expected"); // FIRST and SECOND stand for the logs' paths

    // A full-throttle pull from sample 2: five shifting samples at RPM 6400 ... 6600
    // (median 6500, TPS 90), 30 km/h at sample 5, 60 at sample 8; 0.58 m after sample 4
    // and 1.28 m after sample 5 (at 2, 10, 20, 30 km/h: the steps (2 + 10) / 72,
    // (10 + 20) / 72 and (20 + 30) / 72 m).
    const QByteArray columns = "launch,start,end,engagement_rpm,shift_rpm,shift_rpm_min,shift_rpm_max,shift_time,"
                               "t_30,t_60,t_90,peak_vss,peak_rpm,part_shift_rpm,part_shift_tps";
    const QByteArray row = "1,0.2,1.0,3000,6500,6400,6600,0.5,0.3,0.6,,75,7100,6500,90";
    QTest::newRow("distance marks, one reached, one not")
        << QStringList{"--distance-marks", "1, 1e3"} << false << columns + ",d_1,d_1e3\n" + row + ",0.3,\n";
    QTest::newRow("two logs in one list, named, the one with a comma quoted")
        << QStringList() << true
        << "log," + columns + "\nFIRST," + row + "\n\"SECOND\"," + QByteArray(row).replace("1,0.2,1.0,3000,", "1,0.2,1.0,3200,") + "\n";
    QTest::newRow("the summary of one log")
        << QStringList{"--summary", "--distance-marks", "1"} << false
        << QByteArray("figure,count,median,sd,best\nengagement_rpm,1,3000,,\nshift_rpm,1,6500,,\nshift_time,1,0.5,,0.5\n"
                      "t_30,1,0.3,,0.3\nt_60,1,0.6,,0.6\nt_90,0,,,\nd_1,1,0.3,,0.3\n");
    QTest::newRow("the summary of two logs: one pull each is too few to judge")
        << QStringList{"--summary"} << true
        << QByteArray("log,figure,count,median,sd,best,diff_to_first,judgement\n"
                      "FIRST,engagement_rpm,1,3000,,,,\nFIRST,shift_rpm,1,6500,,,,\nFIRST,shift_time,1,0.5,,0.5,,\n"
                      "FIRST,t_30,1,0.3,,0.3,,\nFIRST,t_60,1,0.6,,0.6,,\nFIRST,t_90,0,,,,,\n"
                      "\"SECOND\",engagement_rpm,1,3200,,,200,too few pulls\n\"SECOND\",shift_rpm,1,6500,,,0,too few pulls\n"
                      "\"SECOND\",shift_time,1,0.5,,0.5,0,too few pulls\n\"SECOND\",t_30,1,0.3,,0.3,0,too few pulls\n"
                      "\"SECOND\",t_60,1,0.6,,0.6,0,too few pulls\n\"SECOND\",t_90,0,,,,,\n");
}

// Guards cvt-log-export's launch table with its part-throttle and distance columns, and
// the per-log summary, byte for byte: several logs in one list or summary, each named as
// given on the command line.
void TestLaunchSummary::exportedColumnsAndSummary()
{
    QFETCH(QStringList, options);
    QFETCH(bool, twoLogs);
    QFETCH(QByteArray, expected);
    const auto pull = [](int engagement) {
        const double records[][4] = {{0, 1000, 3.0, 0},   {2, 0, 3.0, 90},     {10, 5000, 2.96, 90}, {20, 6400, 2.5, 90},
                                     {30, 6500, 2.0, 90}, {40, 6550, 1.5, 90}, {50, 6450, 1.2, 90},  {60, 6600, 1.0, 90},
                                     {70, 7000, 0.8, 90}, {75, 7100, 0.82, 90}, {70, 2000, 0.9, 5}};
        QByteArray json = "[";
        for (int i = 0; i < 11; ++i) {
            const double *r = records[i];
            json += QStringLiteral("%1{\"TIME\":%2,\"VSS\":%3,\"RPM\":%4,\"RR\":%5,\"TPS\":%6,\"ALPHA\":0,\"VBAT\":12}")
                        .arg(i ? "," : "")
                        .arg(i)
                        .arg(r[0])
                        .arg(i == 1 ? engagement : r[1])
                        .arg(r[2])
                        .arg(r[3])
                        .toUtf8();
        }
        return json + "]";
    };
    const QString first = m_dir.filePath(QStringLiteral("pull.json"));
    const QString second = m_dir.filePath(QStringLiteral("pull,3200.json"));
    for (const auto &[path, engagement] : {std::pair(first, 3000), std::pair(second, 3200)}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(pull(engagement)) > 0);
    }
    QProcess tool;
    tool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/cvt-log-export"),
               QStringList{first} + (twoLogs ? QStringList{second} : QStringList()) + QStringList{"--launches"} + options);
    QVERIFY(tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit);
    QCOMPARE(tool.readAllStandardError(), QByteArray());
    QCOMPARE(tool.exitCode(), 0);
    QCOMPARE(tool.readAllStandardOutput(),
             QByteArray(expected).replace("FIRST", first.toUtf8()).replace("SECOND", second.toUtf8()));
}

QTEST_MAIN(TestLaunchSummary)
#include "tst_launch_summary.moc"
