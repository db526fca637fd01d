/*
 * Checks the launch finder, its table writer and the cvt-log-export tool against launch rules
 * written out plainly a second time. Small logs built from records go to the tool as JSON files,
 * and its output is compared byte for byte with lines worked out by hand; rows with default
 * options also go through the library directly. Long generated drives are too big for that, so
 * launchesByTheRules(), marksByTheRules(), distancesByTheRules() and tableByTheRules() give the
 * expected result for them. The index arithmetic rests on samples 0.1 s apart: positions and
 * durations stay whole numbers of samples until they are written out as tenths.
 */
#include "test_support.h"

#include "log/launches.h"
#include "log/log_reader.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <type_traits>

namespace {

// One record of a hand-made log; ALPHA and VBAT play no part in a launch.
struct Record
{
    double vss;
    double rpm;
    double rr;
    double tps;
};

// Writes 17 significant digits, enough for a double to come back from the text unchanged. A NaN is
// written as a bare word.
QByteArray number(double value)
{
    if (std::isnan(value))
        return "NaN";
    return QByteArray::number(value, 'g', 17);
}

// The log as JSON: record i has TIME i. Sample 0 repeats record 0, so sample k holds
// record k - 1.
QByteArray logOf(const std::vector<Record> &records)
{
    QByteArray json = "[";
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record &r = records[i];
        json += (i ? ",\n" : "\n") + QByteArray("{\"TIME\":") + QByteArray::number(qulonglong(i)) + ",\"VSS\":"
                + number(r.vss) + ",\"RPM\":" + number(r.rpm) + ",\"RR\":" + number(r.rr) + ",\"TPS\":" + number(r.tps)
                + ",\"ALPHA\":0,\"VBAT\":12}";
    }
    return json + "]";
}

const double NaN = std::nan("");
// Kept without its line break so that a row with distance marks can append its own columns at the
// end.
const QByteArray columns = "launch,start,end,engagement_rpm,shift_rpm,shift_rpm_min,shift_rpm_max,shift_time,"
                           "t_30,t_60,t_90,peak_vss,peak_rpm,part_shift_rpm,part_shift_tps";
const QByteArray header = columns + '\n';

// A launch at TPS 50 and RR 2 from a stop through the given speeds, RPM 3000 + 100 per
// record, then a stop with the throttle lifted: sample k + 2 holds speeds[k].
std::vector<Record> pullThrough(const std::vector<double> &speeds)
{
    // The stop in front fills samples 0 and 1, so a launch from these speeds starts at sample 2,
    // written as 0.2. RR stays at 2.0 throughout, so no sample shifts and the shift columns stay
    // empty.
    std::vector<Record> records {{0, 900, 2.0, 0}};
    for (std::size_t i = 0; i < speeds.size(); ++i)
        records.push_back({speeds[i], 3000.0 + 100.0 * double(i), 2.0, 50});
    records.push_back({0, 900, 2.0, 5});
    return records;
}

// The median of values, the mean of the two middle ones for an even count.
double medianOf(std::vector<double> values)
{
    // The values must not be empty; both callers see to that before the call.
    std::sort(values.begin(), values.end());
    const std::size_t c = values.size();
    return c % 2 ? values[c / 2] : (values[c / 2 - 1] + values[c / 2]) / 2.0;
}

// A full-throttle pull whose RR falls from 3.0 to 0.8: the samples at RR 2.5 ... 1.0 are
// shifting (RR 2.96 lies too near the start, 0.8 and 0.82 too near the far end), so five
// of them at RPM 6400, 6500, 6550, 6450, 6600; tpsAt7 is the throttle of the sixth.
std::vector<Record> fullThrottlePull(double tpsAt7, bool rrRising = false)
{
    // One RR for each record below. The far end is 0.8, the value farthest from the 3.0 at the
    // start, and a shifting sample keeps at least 0.05 from both.
    const double rr[] = {3.0, 3.0, 2.96, 2.5, 2.0, 1.5, 1.2, 1.0, 0.8, 0.82, 0.9};
    std::vector<Record> records = {
        {0, 1000, 0, 0}, {2, 3000, 0, 90}, {10, 5000, 0, 90}, {20, 6400, 0, 90}, {30, 6500, 0, 90},
        {40, 6550, 0, 90}, {50, 6450, 0, 90}, {60, 6600, 0, tpsAt7}, {70, 7000, 0, 90}, {75, 7100, 0, 90},
        {70, 2000, 0, 5},
    };
    // Mirroring about 2 turns 3.0 into 1.0 and 0.8 into 3.2. All distances between RR values stay
    // as they were, so the rising pull has to give the same launch.
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i].rr = rrRising ? 4.0 - rr[i] : rr[i];
    return records;
}

// The rules read literally, one launch at a time, with no shortcut: the oracle for a long
// log, which the finder searches in parts side by side.
std::vector<cvtlog::Launch> launchesByTheRules(const cvtlog::LogSeries &series, const cvtlog::LaunchParameters &p)
{
    const std::vector<double> &vss = series.data_VSS, &tps = series.data_TPS, &rpm = series.data_RPM, &rr = series.data_RR;
    const std::size_t n = vss.size();
    std::vector<cvtlog::Launch> launches;
    // Starts at sample 1, since a launch needs a sample before it to have stood still in.
    for (std::size_t s = 1; s < n; ++s) {
        // Written as a negated condition so that a NaN in speed or throttle fails it: such a
        // sample starts no launch.
        if (!(vss[s] > p.moving && tps[s] >= p.launchThrottle))
            continue;
        // Steps back over unknown speeds to the last known one. If there is none, the walk stops
        // at sample 0, whose NaN fails the next test.
        std::size_t before = s - 1;
        while (before > 0 && std::isnan(vss[before]))
            --before;
        // Without a standstill before it, the car was already rolling and this is no launch.
        if (!(vss[before] <= p.moving))
            continue;
        cvtlog::Launch launch;
        launch.start = s;
        std::size_t e = s + 1;
        // Here a NaN compares false and does not end the run, the reverse of its effect at the
        // start: a gap in the data must not cut a pull in two.
        while (e < n && !(tps[e] < p.launchThrottle || vss[e] <= p.moving))
            ++e;
        // The loop stops one past the run, so this steps back to its last sample; it is never
        // before s.
        const std::size_t runEnd = --e;
        const std::size_t settle = std::size_t(std::llround(p.settle * 10.0));
        // Looks for the first sample that no sample of the following window beats by the moving
        // speed. The window has to fit into the run as a whole, otherwise the run's end stands.
        // With a settling time of 0 the loop does not start.
        for (std::size_t k = s; settle > 0 && k + settle <= runEnd; ++k) {
            bool faster = false;
            // A NaN in the window is not faster than anything, so it does not keep the pull going.
            for (std::size_t j = k + 1; j <= k + settle; ++j)
                faster = faster || vss[j] >= vss[k] + p.moving;
            // A NaN at k would pass as settled, since no comparison with it is true, and therefore
            // has to be ruled out by itself.
            if (!std::isnan(vss[k]) && !faster) {
                e = k;
                break;
            }
        }
        launch.end = e;
        if (!std::isnan(rpm[s]))
            launch.engagementRpm = rpm[s];
        // The RR farthest from the one at the start. It is needed in full before a single sample
        // can be judged as shifting, hence the separate loops below.
        double far = NaN;
        for (std::size_t k = s; k <= e; ++k) {
            if (!std::isnan(rr[k]) && (std::isnan(far) || std::fabs(rr[k] - rr[s]) > std::fabs(far - rr[s])))
                far = rr[k];
            if (!std::isnan(vss[k]) && (!launch.peakVss || vss[k] > *launch.peakVss))
                launch.peakVss = vss[k];
            if (!std::isnan(rpm[k]) && (!launch.peakRpm || rpm[k] > *launch.peakRpm))
                launch.peakRpm = rpm[k];
        }
        // The shift at any throttle: the rule for the full-throttle shift further down, without
        // its condition on TPS. A NaN RR at the start leaves nothing to measure from, so both
        // loops are then skipped.
        std::vector<double> partRpm, partTps;
        for (std::size_t k = s; k <= e && !std::isnan(rr[s]); ++k) {
            // A NaN in rr[k] fails both comparisons, so the sample is left out without a test of
            // its own.
            if (!std::isnan(rpm[k]) && std::fabs(rr[k] - rr[s]) >= 0.05 && std::fabs(rr[k] - far) >= 0.05) {
                partRpm.push_back(rpm[k]);
                // A sample with an unknown throttle still counts for the RPM, so partTps can be
                // the shorter list, or empty.
                if (!std::isnan(tps[k]))
                    partTps.push_back(tps[k]);
            }
        }
        // Fewer than five samples are too few for a shift, and both values stay unset.
        if (partRpm.size() >= 5) {
            launch.partShiftRpm = medianOf(partRpm);
            if (!partTps.empty())
                launch.partShiftTps = medianOf(partTps);
        }
        std::vector<double> shifting;
        for (std::size_t k = s; k <= e && !std::isnan(rr[s]); ++k) {
            if (tps[k] >= p.fullThrottle && !std::isnan(rpm[k]) && std::fabs(rr[k] - rr[s]) >= 0.05
                && std::fabs(rr[k] - far) >= 0.05) {
                // Marks the outermost shifting samples; others that do not shift may lie between
                // them.
                if (shifting.empty())
                    launch.firstShifting = k;
                launch.lastShifting = k;
                shifting.push_back(rpm[k]);
            }
        }
        // Stored below five samples as well, although tableByTheRules() writes a shift time only
        // where there is a shift RPM.
        launch.shiftingSamples = shifting.size();
        if (shifting.size() >= 5) {
            std::sort(shifting.begin(), shifting.end());
            const std::size_t c = shifting.size();
            launch.shiftRpm = c % 2 ? shifting[c / 2] : (shifting[c / 2 - 1] + shifting[c / 2]) / 2.0;
            launch.shiftRpmMin = shifting.front();
            launch.shiftRpmMax = shifting.back();
        } else {
            // The span was recorded while counting and is taken back, so that it is set exactly
            // when shiftRpm is.
            launch.firstShifting.reset();
            launch.lastShifting.reset();
        }
        launches.push_back(launch);
        // Goes on from the end of the run, not from the settled end. Within the run the last known
        // speed is above the moving speed throughout, so no other launch could start there.
        s = runEnd;
    }
    return launches;
}

// Each mark's samples from the launch's start, by the rule read literally: the first
// sample of the launch at VSS >= mark.
cvtlog::MarkSamples marksByTheRules(const cvtlog::LogSeries &series, const cvtlog::Launch &launch,
                                    const std::vector<double> &marks)
{
    // One entry for each mark, in their order, empty where the launch does not reach it.
    cvtlog::MarkSamples toMark;
    for (const double mark : marks) {
        std::optional<std::size_t> at;
        // Starts at the launch's own first sample, so a mark can be reached after 0 samples, which
        // is an answer and not a gap.
        for (std::size_t k = launch.start; k <= launch.end && !at; ++k) {
            if (series.data_VSS[k] >= mark)
                at = k - launch.start;
        }
        toMark.push_back(at);
    }
    return toMark;
}

// Each distance's samples from the launch's start, by the rule read literally: the sum of
// the steps' mean speeds in m/s times 0.1 s, summed afresh for every sample.
cvtlog::MarkSamples distancesByTheRules(const cvtlog::LogSeries &series, const cvtlog::Launch &launch,
                                        const std::vector<double> &distances)
{
    const std::vector<double> &vss = series.data_VSS;
    cvtlog::MarkSamples toDistance;
    for (const double distance : distances) {
        std::optional<std::size_t> at;
        // Starts one step in, so that a distance above zero takes at least one sample.
        for (std::size_t k = launch.start + 1; k <= launch.end && !at; ++k) {
            double metres = 0.0;
            for (std::size_t j = launch.start + 1; j <= k; ++j) {
                // Both ends of a step have to be known; a single NaN therefore costs two steps.
                if (!std::isnan(vss[j - 1]) && !std::isnan(vss[j]))
                    metres += (vss[j - 1] + vss[j]) / 2.0 / 3.6 * 0.1;
            }
            if (metres >= distance)
                at = k - launch.start;
        }
        toDistance.push_back(at);
    }
    return toDistance;
}

// A count of tenths with one decimal, worked out digit by digit.
std::string tenthsText(std::size_t tenths)
{
    // Whole-number arithmetic keeps binary fractions out of the text: 3 gives "0.3" and 10 gives
    // "1.0".
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// A missing value becomes an empty field. to_chars() writes the shortest text that reads back as
// the same double, so 6500.0 becomes "6500" and not "6500.0".
std::string valueText(const std::optional<double> &value)
{
    if (!value)
        return {};
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, *value);
    return std::string(text, result.ptr);
}

// The table as its columns are documented, written field by field from launches and marks
// worked out by the rules.
std::string tableByTheRules(const cvtlog::LogSeries &series, const std::vector<cvtlog::Launch> &launches,
                            const std::vector<double> &marks, const std::vector<std::string> &markTexts,
                            const std::vector<double> &distances = {}, const std::vector<std::string> &distanceTexts = {})
{
    std::string out = "launch,start,end,engagement_rpm,shift_rpm,shift_rpm_min,shift_rpm_max,shift_time";
    // Columns are named by the mark's text as given, so a mark typed as "30.0" is headed t_30.0.
    for (const std::string &mark : markTexts)
        out += ",t_" + mark;
    out += ",peak_vss,peak_rpm,part_shift_rpm,part_shift_tps";
    for (const std::string &distance : distanceTexts)
        out += ",d_" + distance;
    out += '\n';
    // Puts the comma before the field, so an empty field still takes its place and a row does not
    // end in a stray comma unless its last field is empty.
    const auto field = [&out](const std::string &text) {
        out += ',';
        out += text;
    };
    for (std::size_t i = 0; i < launches.size(); ++i) {
        const cvtlog::Launch &l = launches[i];
        out += std::to_string(i + 1);
        field(tenthsText(l.start));
        field(tenthsText(l.end));
        field(valueText(l.engagementRpm));
        field(valueText(l.shiftRpm));
        field(valueText(l.shiftRpmMin));
        field(valueText(l.shiftRpmMax));
        // The time is the number of shifting samples, not the span from the first to the last of
        // them.
        field(l.shiftRpm ? tenthsText(l.shiftingSamples) : std::string());
        for (const std::optional<std::size_t> &at : marksByTheRules(series, l, marks))
            field(at ? tenthsText(*at) : std::string());
        field(valueText(l.peakVss));
        field(valueText(l.peakRpm));
        field(valueText(l.partShiftRpm));
        field(valueText(l.partShiftTps));
        for (const std::optional<std::size_t> &at : distancesByTheRules(series, l, distances))
            field(at ? tenthsText(*at) : std::string());
        out += '\n';
    }
    return out;
}

// A long drive of stops, pulls with RR falling under full throttle, coasting and
// cruising under a light throttle; NaN now and then.
std::shared_ptr<const cvtlog::LogSeries> randomDrive(std::size_t samples, quint32 seed, int nanPerMille, int nanRun)
{
    // The seed fixes the whole drive, so a failing launch can be found again by its row.
    QRandomGenerator random(seed);
    auto series = std::make_shared<cvtlog::LogSeries>();
    double speed = 0.0, ratio = 3.0, throttle = 0.0;
    int phase = 0;
    for (std::size_t k = 0; k < samples; ++k) {
        // Drawn once in 200 samples on average, so a phase lasts about 20 s. The draw can give the
        // same phase again.
        if (random.bounded(200) == 0)
            phase = int(random.bounded(4)); // 0 stop, 1 pull, 2 coast, 3 cruise
        if (phase == 0) {
            speed = std::max(0.0, speed - 3.0);
            throttle = random.bounded(15.0);
            ratio = 3.0;
        } else if (phase == 1) {
            // From 60 up to 100, so that samples at full and at part throttle mix within one pull.
            throttle = 60.0 + random.bounded(40.0);
            speed += random.bounded(2.0);
            // Only a stop sets the ratio back to 3.0. A pull out of a coast goes on from where the
            // last one left it, and at 0.8 it falls no further.
            ratio = std::max(0.8, ratio - random.bounded(0.05));
        } else if (phase == 2) {
            throttle = random.bounded(30.0);
            speed = std::max(0.0, speed - random.bounded(1.0));
        } else {
            throttle = 15.0 + random.bounded(20.0);
            speed += random.bounded(0.2) - 0.1;
        }
        const double rpm = 1500.0 + 60.0 * speed / ratio + random.bounded(100.0);
        series->x.push_back(double(k) * 0.1);
        series->data_VSS.push_back(speed);
        series->data_TPS.push_back(throttle);
        series->data_RPM.push_back(rpm);
        series->data_RR.push_back(ratio);
    }
    // Gaps are laid in after the drive is complete and separately for each channel, so a NaN speed
    // can stand beside a known throttle.
    for (std::vector<double> *values : {&series->data_VSS, &series->data_TPS, &series->data_RPM, &series->data_RR}) {
        for (std::size_t k = 0; k < samples; ++k) {
            // With nanPerMille at 0 no draw is below it, and the drive stays whole.
            if (int(random.bounded(1000)) < nanPerMille) {
                // A run that would pass the end of the log is cut off there; runs may also
                // overlap.
                for (std::size_t j = k; j < std::min(samples, k + std::size_t(nanRun)); ++j)
                    (*values)[j] = NaN;
            }
        }
    }
    return series;
}

} // namespace

class TestLaunches : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void handWorkedLogs_data();
    void handWorkedLogs();
    void badOptions_data();
    void badOptions();
    void longLogsFollowTheRules_data();
    void longLogsFollowTheRules();
    void tableWrittenAsFound_data();
    void tableWrittenAsFound();
    void launchesHoldNothingPerMark();
    void sampleDriveLaunches();

private:
    QString write(const QByteArray &content);
    bool run(const QStringList &arguments, int *exitCode, QByteArray *out, QByteArray *err);

    QTemporaryDir m_dir;
    QString m_program;
    // Numbers the logs written, so that no row reuses the file of an earlier one.
    int m_files = 0;
};

void TestLaunches::initTestCase()
{
    failOnAnyWarning();
    QVERIFY(m_dir.isValid());
    // The tool is looked for beside the test program. Without the check below, its absence would
    // show up as a failed run in each row instead of once here.
    m_program = QCoreApplication::applicationDirPath() + QStringLiteral("/cvt-log-export");
    QVERIFY(QFile::exists(m_program));
}

// Returns an empty path if the file cannot be opened or takes less than the whole content; callers
// check for it or fail at the run.
QString TestLaunches::write(const QByteArray &content)
{
    const QString path = m_dir.filePath(QStringLiteral("log%1.json").arg(++m_files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return path;
}

// False means that the tool did not start, took over a minute or crashed. An exit code other than
// 0 is still true, since badOptions() is after exactly that. The three results are set only on
// true.
bool TestLaunches::run(const QStringList &arguments, int *exitCode, QByteArray *out, QByteArray *err)
{
    QProcess process;
    process.start(m_program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return false;
    *exitCode = process.exitCode();
    *out = process.readAllStandardOutput();
    *err = process.readAllStandardError();
    return true;
}

void TestLaunches::handWorkedLogs_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("expected");

    // The first speed above standstill is in the third record, which is sample 3. The log ends at
    // sample 5, still under throttle.
    const std::vector<Record> rolling = {{0, 900, 3.0, 0}, {0, 1200, 3.0, 15}, {5, 2000, 2.9, 20}, {12, 2500, 2.5, 30},
                                         {35, 3000, 2.0, 40}};

    // The car already moves in the first sample, so the rule of a standstill before the start is
    // not met.
    QTest::newRow("a log that starts moving has no launch")
        << logOf({{5, 2000, 2, 20}, {6, 2100, 2, 20}, {7, 2200, 2, 20}}) << QStringList() << header;
    // The launch ends with the log, at 0.5. 35 km/h comes two samples after the start, hence 0.2
    // for the mark of 30, and the sole sample between the two RR ends is too few for a shift.
    QTest::newRow("a launch that never ends, no full throttle")
        << logOf(rolling) << QStringList() << header + "1,0.3,0.5,2000,,,,,0.2,,,35,3000,,\n";
    QTest::newRow("marks of our own, written as given")
        << logOf(rolling) << QStringList {QStringLiteral("--marks"), QStringLiteral("10,30.0")}
        << QByteArray("launch,start,end,engagement_rpm,shift_rpm,shift_rpm_min,shift_rpm_max,shift_time,t_10,t_30.0,"
                      "peak_vss,peak_rpm,part_shift_rpm,part_shift_tps\n1,0.3,0.5,2000,,,,,0.1,0.2,35,3000,,\n");
    // At a moving speed of 6 the sample at 5 km/h counts as standing, so the start moves to 12
    // km/h at sample 4, and 30 is passed one sample later.
    QTest::newRow("a moving speed above the first speeds moves the start")
        << logOf(rolling) << QStringList {QStringLiteral("--moving"), QStringLiteral("6")}
        << header + "1,0.4,0.5,2500,,,,,0.1,,,35,3000,,\n";
    // The start is the 2 km/h record at sample 2, with 30 reached at sample 5 and 60 at sample 8.
    // The five RPMs sorted are 6400, 6450, 6500, 6550 and 6600, so the median is 6500.
    QTest::newRow("five shifting samples, RR falling")
        << logOf(fullThrottlePull(85)) << QStringList() << header + "1,0.2,1.0,3000,6500,6400,6600,0.5,0.3,0.6,,75,7100,6500,90\n";
    QTest::newRow("five shifting samples, RR rising")
        << logOf(fullThrottlePull(85, true)) << QStringList()
        << header + "1,0.2,1.0,3000,6500,6400,6600,0.5,0.3,0.6,,75,7100,6500,90\n";
    // The throttle of 70 drops the sample at 6600 RPM from the full-throttle shift alone. The
    // part-throttle columns still see all five, and the median of four times 90 and one 70 is 90.
    QTest::newRow("four shifting samples give no shift speed, five at part throttle do")
        << logOf(fullThrottlePull(70)) << QStringList() << header + "1,0.2,1.0,3000,,,,,0.3,0.6,,75,7100,6500,90\n";
    // The limit is inclusive: samples at exactly 90 count and the one at 85 does not.
    QTest::newRow("a full throttle of 90 leaves four shifting samples, five at any throttle")
        << logOf(fullThrottlePull(85)) << QStringList {QStringLiteral("--full-throttle"), QStringLiteral("90")}
        << header + "1,0.2,1.0,3000,,,,,0.3,0.6,,75,7100,6500,90\n";
    {
        std::vector<Record> six = fullThrottlePull(85);
        six[2].rr = 2.9; // 0.1 from the start: shifting, at RPM 5000
        // Sorted, the middle two are 6450 and 6500, so the median is 6475, a value that no sample
        // has.
        QTest::newRow("six shifting samples: the mean of the middle two")
            << logOf(six) << QStringList() << header + "1,0.2,1.0,3000,6475,5000,6600,0.6,0.3,0.6,,75,7100,6475,90\n";
    }
    // Both NaN records are passed over on the way back to the standstill, while the NaN record
    // with its throttle at 20 starts nothing. The launch is one sample long, so start and end are
    // equal.
    QTest::newRow("NaN in VSS before the start")
        << logOf({{0, 900, 3, 0}, {NaN, 900, 3, 0}, {NaN, 1000, 3, 20}, {5, 2000, 2.9, 20}, {0, 900, 3, 0}})
        << QStringList() << header + "1,0.4,0.4,2000,,,,,,,,5,2000,,\n";
    // The gap lies inside one launch and does not split it. The launch ends where the speed falls
    // to 0.5, under the moving speed though not zero, even with the throttle still at 50.
    QTest::newRow("NaN in VSS, RPM and RR inside a launch")
        << logOf({{0, 900, 3, 0}, {5, 2000, 2.9, 50}, {NaN, NaN, NaN, 50}, {40, 4000, 2.0, 50}, {0.5, 1000, 3, 50}})
        << QStringList() << header + "1,0.2,0.4,2000,,,,,0.2,,,40,4000,,\n";
    // Expects 0.0 for the mark of 30, which has to stay apart from the empty field of a mark not
    // reached.
    QTest::newRow("a mark reached at the start sample")
        << logOf({{0, 900, 3, 0}, {35, 2500, 2.5, 30}, {0, 900, 3, 0}}) << QStringList()
        << header + "1,0.2,0.2,2500,,,,,0.0,,,35,2500,,\n";
    // The first launch ends by its throttle while the speed still rises; the second can start
    // because 0.5 km/h counts as a standstill.
    QTest::newRow("two launches back to back")
        << logOf({{0, 900, 3, 0}, {5, 2000, 2.9, 20}, {10, 2500, 2.8, 5}, {0.5, 1000, 3, 0}, {4, 1800, 2.9, 30},
                  {8, 2200, 2.8, 30}})
        << QStringList() << header + "1,0.2,0.2,2000,,,,,,,,5,2000,,\n2,0.5,0.6,1800,,,,,,,,8,2200,,\n";

    // A pull ends at its peak: with --settle 0.3, at the first sample whose next three
    // samples all stay below its speed plus the moving speed (1 km/h).
    const QStringList settle3 {QStringLiteral("--settle"), QStringLiteral("0.3")};
    // From the first 20 at sample 3 the window covers 20, 20 and 25, and 25 is above the 21 that
    // would end the pull.
    QTest::newRow("a plateau shorter than the settling time, then faster again")
        << logOf(pullThrough({10, 20, 20, 20, 25, 30})) << settle3 << header + "1,0.2,0.7,3000,,,,,0.5,,,30,3500,,\n";
    // One more 20 makes the window from sample 3 read 20, 20, 20, so the pull ends at 0.3 and the
    // later 30 km/h are not part of it: the mark of 30 stays empty.
    QTest::newRow("a plateau as long as the settling time ends the pull at its start")
        << logOf(pullThrough({10, 20, 20, 20, 20, 25, 30, 30})) << settle3
        << header + "1,0.2,0.3,3000,,,,,,,,20,3100,,\n";
    QTest::newRow("the same plateau with a settling time of 0 runs to the throttle's lift")
        << logOf(pullThrough({10, 20, 20, 20, 20, 25, 30, 30})) << QStringList {QStringLiteral("--settle"), QStringLiteral("0")}
        << header + "1,0.2,0.9,3000,,,,,0.6,,,30,3700,,\n";
    // The window from sample 3 is NaN, 20, 20: none of them is faster, so the pull has settled
    // there.
    QTest::newRow("a NaN in the window reaches no speed")
        << logOf(pullThrough({10, 20, NaN, 20, 20, 30, 30})) << settle3 << header + "1,0.2,0.3,3000,,,,,,,,20,3100,,\n";
    // Sample 3 is the NaN and cannot be the end, although nothing after it compares as faster. The
    // pull ends at sample 4, where the RPM is 3200.
    QTest::newRow("a NaN speed is no peak")
        << logOf(pullThrough({10, NaN, 20, 20, 20, 20, 30})) << settle3 << header + "1,0.2,0.4,3000,,,,,,,,20,3200,,\n";
    // The window from sample 3 ends at sample 6, the run's last, and just fits.
    QTest::newRow("settled exactly the settling time before the old end")
        << logOf(pullThrough({10, 20, 20, 20, 20})) << settle3 << header + "1,0.2,0.3,3000,,,,,,,,20,3100,,\n";
    // With one sample less the window would need sample 6 while the run ends at 5, so the end of
    // the run is kept.
    QTest::newRow("the old end comes before the settling time runs out")
        << logOf(pullThrough({10, 20, 20, 20})) << settle3 << header + "1,0.2,0.5,3000,,,,,,,,20,3300,,\n";
    {
        // The default of three seconds: up to 50 km/h in ten samples, then 40 at 50.
        std::vector<double> speeds;
        for (int i = 1; i <= 10; ++i)
            speeds.push_back(5.0 * i);
        speeds.resize(50, 50.0);
        // The first 50 km/h comes at sample 11, and the thirty samples after it are no faster, so
        // the peak RPM is 3900. Without settling, the run goes on to sample 51 and 7900 RPM.
        QTest::newRow("three seconds of cruising after the pull by default")
            << logOf(pullThrough(speeds)) << QStringList() << header + "1,0.2,1.1,3000,,,,,0.5,,,50,3900,,\n";
        QTest::newRow("the cruise kept with a settling time of 0")
            << logOf(pullThrough(speeds)) << QStringList {QStringLiteral("--settle"), QStringLiteral("0")}
            << header + "1,0.2,5.1,3000,,,,,0.5,,,50,7900,,\n";
    }
    {
        // Four samples shift at any throttle: no part-throttle shift either.
        std::vector<Record> four = fullThrottlePull(85);
        // Takes the 6550 out. An RPM that is not known cannot shift, at full throttle or at any
        // other.
        four[5].rpm = NaN;
        QTest::newRow("four shifting samples at any throttle give no part-throttle shift")
            << logOf(four) << QStringList() << header + "1,0.2,1.0,3000,,,,,0.3,0.6,,75,7100,,\n";
        // Five at any throttle, two at full; the throttles with a number 30, 90, 90, 70.
        std::vector<Record> part = fullThrottlePull(70);
        // The throttles that are known sort to 30, 70, 90, 90, with 80 as the mean of the middle
        // two. The sample without a throttle still gives its 6500 RPM, and does not end the
        // launch.
        part[3].tps = 30;
        part[4].tps = NaN;
        QTest::newRow("a part-throttle shift: the median RPM and the median of the throttles given")
            << logOf(part) << QStringList() << header + "1,0.2,1.0,3000,,,,,0.3,0.6,,75,7100,6500,80\n";
    }
    // 1 m a step at 36 km/h, 1.5 m from 36 to 72, 2 m at 72; the steps into and out of
    // the NaN add nothing: 1, 1, 1, 2, 3.5, 5.5 m after samples 3 ... 8.
    QTest::newRow("distance marks across NaN steps, the last not reached")
        << logOf(pullThrough({36, 36, NaN, 36, 36, 72, 72}))
        << QStringList {QStringLiteral("--distance-marks"), QStringLiteral("1.5, 3,5,6")}
        << columns + ",d_1.5,d_3,d_5,d_6\n1,0.2,0.8,3000,,,,,0.0,0.5,,72,3600,,,0.4,0.5,0.6,\n";
}

// Guards each rule of a launch, checked against values worked out by hand, and the export
// tool's CSV of them byte for byte.
void TestLaunches::handWorkedLogs()
{
    QFETCH(QByteArray, log);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, expected);

    const QString path = write(log);
    QVERIFY(!path.isEmpty());
    int exitCode = -1;
    QByteArray out, err;
    QVERIFY(run(QStringList {path, QStringLiteral("--launches")} + options, &exitCode, &out, &err));
    // Checked before the exit code, so that a message from the tool is what a failure shows.
    QCOMPARE(err, QByteArray());
    QCOMPARE(exitCode, 0);
    QCOMPARE(out, expected);

    // The library calls below use default parameters, so rows with options end here.
    if (!options.isEmpty())
        return;
    const cvtlog::LogReadResult read = cvtlog::read_log_json(std::string_view(log.constData(), std::size_t(log.size())));
    QVERIFY2(read, qPrintable(read.error));
    const std::vector<cvtlog::Launch> launches = cvtlog::findLaunches(*read.series);
    // The table made in memory has to match the tool's output to the byte.
    QCOMPARE(QByteArray::fromStdString(cvtlog::launchesTable(*read.series, launches, {30, 60, 90}, {"30", "60", "90"})),
             expected);
    for (const cvtlog::Launch &launch : launches) {
        QCOMPARE(launch.firstShifting.has_value(), launch.shiftRpm.has_value());
        if (launch.firstShifting) {
            QVERIFY(*launch.firstShifting >= launch.start && *launch.lastShifting <= launch.end);
            // The span may hold samples that do not shift, so it is at least as long as their
            // count, not equal to it.
            QVERIFY(*launch.lastShifting - *launch.firstShifting + 1 >= launch.shiftingSamples);
        }
    }
}

void TestLaunches::badOptions_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("a mark of zero") << QStringList {"--launches", "--marks", "0,30"};
    QTest::newRow("a negative mark") << QStringList {"--launches", "--marks", "-30"};
    QTest::newRow("a mark that is not a number") << QStringList {"--launches", "--marks", "30,fast"};
    QTest::newRow("marks not increasing") << QStringList {"--launches", "--marks", "30,30"};
    QTest::newRow("an empty mark") << QStringList {"--launches", "--marks", "30,,60"};
    QTest::newRow("marks missing") << QStringList {"--launches", "--marks"};
    QTest::newRow("a throttle missing") << QStringList {"--launches", "--full-throttle"};
    QTest::newRow("a throttle that is not a number") << QStringList {"--launches", "--launch-throttle", "ten"};
    // A shortened --launches is not taken for the full name.
    QTest::newRow("an unknown option") << QStringList {"--launches", "--launch"};
    QTest::newRow("launch options without --launches") << QStringList {"--moving", "2"};
    // A launch is looked for in the whole log, so a span beside it is refused rather than passed
    // over.
    QTest::newRow("launches of a span") << QStringList {"--launches", "--from", "1", "--to", "2"};
    QTest::newRow("launches twice") << QStringList {"--launches", "--launches"};
    QTest::newRow("a negative settling time") << QStringList {"--launches", "--settle", "-1"};
    QTest::newRow("a settling time beyond a minute") << QStringList {"--launches", "--settle", "60.5"};
    QTest::newRow("a distance mark of zero") << QStringList {"--launches", "--distance-marks", "0,100"};
    QTest::newRow("distance marks not increasing") << QStringList {"--launches", "--distance-marks", "100,20"};
    QTest::newRow("a summary without --launches") << QStringList {"--summary"};
}

// Guards a bad launch option being taken, or answered with anything but the usage and 2.
void TestLaunches::badOptions()
{
    QFETCH(QStringList, options);
    // A log that would be accepted, so that the refusal has to come from the options.
    const QString path = write(logOf({{0, 900, 3, 0}, {5, 2000, 2.9, 20}}));
    int exitCode = -1;
    QByteArray out, err;
    QVERIFY(run(QStringList {path} + options, &exitCode, &out, &err));
    QCOMPARE(exitCode, 2);
    // Nothing may have reached the standard output: a script that reads it must not get half a
    // table.
    QCOMPARE(out, QByteArray());
    // The usage, after a line naming the argument refused where there is one.
    QVERIFY2(err.startsWith("usage: cvt-log-export") || err.contains("\nusage: cvt-log-export"), err.constData());
}

void TestLaunches::longLogsFollowTheRules_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("nanPerMille");
    QTest::addColumn<int>("nanRun");
    QTest::addColumn<double>("settle");
    // Each value's type has to match its column exactly, which is why the seeds are written as 1u
    // and the settling times as 3.0.
    QTest::newRow("no NaN") << 1u << 0 << 1 << 3.0;
    QTest::newRow("no NaN, a pull held to the throttle's lift") << 1u << 0 << 1 << 0.0;
    QTest::newRow("a NaN in one sample of a hundred") << 2u << 10 << 1 << 3.0;
    // One start in a thousand samples with forty NaN each gives gaps that can hide a whole stop or
    // a start.
    QTest::newRow("runs of forty NaN") << 3u << 1 << 40 << 3.0;
    QTest::newRow("runs of forty NaN, a settling time of a second") << 3u << 1 << 40 << 1.0;
}

// Guards the log searched in parts side by side (long logs) finding other launches than
// the rules give, at the parts' seams above all.
void TestLaunches::longLogsFollowTheRules()
{
    QFETCH(quint32, seed);
    QFETCH(int, nanPerMille);
    QFETCH(int, nanRun);
    QFETCH(double, settle);
    // About 2.6 million samples, or some 73 hours of driving.
    const auto series = randomDrive(std::size_t(5) << 19, seed, nanPerMille, nanRun);
    cvtlog::LaunchParameters parameters;
    parameters.settle = settle;
    const std::vector<cvtlog::Launch> expected = launchesByTheRules(*series, parameters);
    QVERIFY(expected.size() > 1000);
    const std::vector<cvtlog::Launch> found = cvtlog::findLaunches(*series, parameters);
    // Has to hold before the loop, which reads both lists by the same index.
    QCOMPARE(found.size(), expected.size());
    const std::vector<double> marks {5, 10, 20, 30, 45, 60};
    const std::vector<double> distances {0.5, 2, 10, 40, 100};
    // Counts the launches whose next sample would have carried the run on, so that settling alone
    // can have ended them.
    std::size_t peakEnded = 0;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (found[i].end + 1 < series->size() && series->data_TPS[found[i].end + 1] >= parameters.launchThrottle
            && series->data_VSS[found[i].end + 1] > parameters.moving)
            ++peakEnded;
        // Limited to the first 200 launches, because the oracle sums each distance again from the
        // start for every sample.
        if (i < 200 && cvtlog::samplesToDistances(*series, found[i], distances)
                           != distancesByTheRules(*series, expected[i], distances))
            QFAIL(qPrintable(QStringLiteral("launch %1 (start %2): the times to the distances differ").arg(i + 1).arg(expected[i].start)));
        // The oracle fills in the part-throttle shift as well, so withPartShift() has to add it to
        // the launch found before the two can be equal.
        if (!(cvtlog::withPartShift(*series, found[i]) == expected[i]))
            QFAIL(qPrintable(QStringLiteral("launch %1 (start %2) differs").arg(i + 1).arg(expected[i].start)));
        if (cvtlog::samplesToMarks(*series, found[i], marks) != marksByTheRules(*series, expected[i], marks))
            QFAIL(qPrintable(QStringLiteral("launch %1 (start %2): the times to the marks differ").arg(i + 1).arg(expected[i].start)));
    }
    // The drive's coasting under a light throttle holds pulls past their peak.
    QCOMPARE(peakEnded > found.size() / 10, settle > 0);
}

void TestLaunches::tableWrittenAsFound_data()
{
    QTest::addColumn<int>("markCount");
    QTest::addColumn<int>("stopAfter"); // writes accepted before the sink refuses; -1 never
    QTest::newRow("no marks") << 0 << -1;
    QTest::newRow("three marks") << 3 << -1;
    QTest::newRow("a thousand marks") << 1000 << -1;
    // Two hundred marks widen the rows, so that the table is long enough to come in at least three
    // pieces.
    QTest::newRow("the sink refuses its third piece") << 200 << 2;
}

// Guards the table written as the launches are found: byte for byte the table worked out
// by the rules on a generated drive, in pieces of bounded size whatever the number of
// launches or marks, and no write after the sink refused one.
void TestLaunches::tableWrittenAsFound()
{
    QFETCH(int, markCount);
    QFETCH(int, stopAfter);
    const auto series = randomDrive(std::size_t(1) << 18, 7, 10, 3);
    cvtlog::LaunchParameters parameters;
    parameters.marks.clear();
    std::vector<std::string> texts;
    for (int i = 1; i <= markCount; ++i) {
        parameters.marks.push_back(i * 0.1);
        // Texts such as "3/10", and "5e1" for the distance of 50, differ from the way the numbers
        // would print, so a header made from the values instead of the texts fails.
        texts.push_back(std::to_string(i) + "/10");
    }
    parameters.distanceMarks = {10, 50};
    const std::vector<std::string> distanceTexts {"10", "5e1"};
    const std::vector<cvtlog::Launch> launches = launchesByTheRules(*series, parameters);
    QVERIFY2(launches.size() > 100, qPrintable(QString::number(launches.size())));
    const std::string expected =
        tableByTheRules(*series, launches, parameters.marks, texts, parameters.distanceMarks, distanceTexts);

    std::string written;
    int writes = 0;
    std::size_t largest = 0;
    const bool ok = cvtlog::writeLaunchesTable(
        *series, parameters, texts,
        [&](std::string_view piece) {
            // Compares before it counts: with stopAfter at 2 the calls numbered 0 and 1 are taken
            // and the third is refused. At -1 the two never meet.
            if (writes++ == stopAfter)
                return false;
            written += piece;
            largest = std::max(largest, piece.size());
            return true;
        },
        ',', distanceTexts);
    if (stopAfter >= 0) {
        QVERIFY(!ok);
        // The refused call is the last one; a further write would raise the count.
        QCOMPARE(writes, stopAfter + 1);
        // What was taken before the refusal has to be the table's beginning, without gaps.
        QVERIFY(expected.starts_with(written));
        return;
    }
    QVERIFY(ok);
    QCOMPARE(written.size(), expected.size());
    QVERIFY(written == expected);
    // A piece holds at most one row more than 64 KiB: the table is never held whole.
    const std::size_t longestRow = 300 + std::size_t(markCount) * 8;
    QVERIFY2(largest <= (std::size_t(64) << 10) + longestRow, qPrintable(QString::number(largest)));
    // A table under 64 KiB may come in one piece, a longer one may not.
    QVERIFY(expected.size() < (std::size_t(64) << 10) || writes > 1);
    // The table made in one go from launches already found has to be the same text as the one
    // written in pieces.
    QCOMPARE(cvtlog::launchesTable(*series, launches, parameters.marks, texts, ',', parameters.distanceMarks,
                                   distanceTexts),
             expected);
}

// Guards a launch holding anything per mark: its memory is its size, the same for any
// number of marks, and the launches found do not depend on the marks.
void TestLaunches::launchesHoldNothingPerMark()
{
    // Settled when compiling: a vector or string inside a launch would make it not trivially
    // copyable.
    static_assert(std::is_trivially_copyable_v<cvtlog::Launch>, "a launch owns no memory of its own");
    const auto series = randomDrive(std::size_t(1) << 16, 11, 0, 1);
    cvtlog::LaunchParameters few;
    few.marks = {30};
    cvtlog::LaunchParameters many;
    many.marks.clear();
    for (int i = 1; i <= 1000; ++i)
        many.marks.push_back(i * 0.5);
    const std::vector<cvtlog::Launch> a = cvtlog::findLaunches(*series, few);
    // Two empty lists would be equal without showing anything.
    QVERIFY(!a.empty());
    QVERIFY(a == cvtlog::findLaunches(*series, many));
}

// Guards the sample drive losing its pull-aways, or their shift speed leaving the plateau
// the drive holds at full throttle (about 6,500 RPM, within 150).
void TestLaunches::sampleDriveLaunches()
{
    const cvtlog::LogReadResult read = cvtlog::read_log_file(QStringLiteral(CVTLOG_SOURCE_DIR "/examples/drive.json"));
    QVERIFY2(read, qPrintable(read.error));
    const cvtlog::LogSeries &series = *read.series;
    const std::vector<cvtlog::Launch> launches = cvtlog::findLaunches(series);
    // Four launches in all, of which the last check expects two to be at full throttle.
    QCOMPARE(launches.size(), std::size_t(4));
    int fullThrottlePulls = 0;
    for (const cvtlog::Launch &launch : launches) {
        QVERIFY(launch.engagementRpm && std::fabs(*launch.engagementRpm - 3000.0) < 400.0);
        // The end of a launch is its last sample, so the range needs one more to include it.
        const bool fullThrottle = std::any_of(series.data_TPS.begin() + std::ptrdiff_t(launch.start),
                                              series.data_TPS.begin() + std::ptrdiff_t(launch.end) + 1,
                                              [](double tps) { return tps >= 80.0; });
        if (!fullThrottle)
            continue;
        ++fullThrottlePulls;
        // Stands before the comparisons that read the value, which must not be empty there.
        QVERIFY(launch.shiftRpm);
        QVERIFY2(std::fabs(*launch.shiftRpm - 6500.0) <= 150.0, qPrintable(QString::number(*launch.shiftRpm)));
        // Both extremes within 150 of the same plateau are at most 300 apart.
        QVERIFY(*launch.shiftRpmMax - *launch.shiftRpmMin <= 300.0);
        // The plateau, read off the samples: every shifting sample's RPM lies within it.
        for (std::size_t k = *launch.firstShifting; k <= *launch.lastShifting; ++k) {
            // Picks the samples whose RR has left the start by more than 0.05 and is not yet
            // within 0.05 of its value at the last shifting sample. This relies on RR falling
            // during the pull.
            if (series.data_TPS[k] >= 80.0 && series.data_RR[k] < series.data_RR[launch.start] - 0.05
                && series.data_RR[k] > series.data_RR[*launch.lastShifting] + 0.05)
                QVERIFY(std::fabs(series.data_RPM[k] - 6500.0) <= 150.0);
        }
    }
    QCOMPARE(fullThrottlePulls, 2);
}

// Creates the application object that initTestCase() asks for the program's directory.
QTEST_MAIN(TestLaunches)
#include "tst_launches.moc"
