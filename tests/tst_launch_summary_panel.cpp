/*
 * Checks the launch summary table against figures worked out a second time by brute force.
 * drives() has a script generate logs, reads them and joins them into one series, which goes to a
 * LogPage; expectedFigures() then works out the same series' figures straight from the launch
 * rules, readCell() turns the table's text back into numbers, and compareRow() holds the two
 * against each other. Both sides share one column order: log name, pulls, engagement RPM, shift
 * RPM, shifting time, then the marks and the distances. Tests that go through a page wait for
 * summaryReady() before they read a cell, while the judgement test sets its figures on a bare
 * panel by hand.
 */
#include "test_support.h"

#include "launches/launch_panel.h"
#include "launches/launch_summary_table.h"
#include "log/launches.h"
#include "log/log_reader.h"
#include "page/log_page.h"

#include <QClipboard>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

// One figure over a log's pulls, worked out from the values directly: the median from the
// sorted values, the standard deviation from the squared differences of every pair (their
// sum over i < j is n (n - 1) times the variance).
struct Expected
{
    // Can be below the number of pulls: a pull that never reaches a mark, or has no engagement
    // RPM, gives that figure no value.
    std::size_t count = 0;
    // Empty when no pull gave a value.
    std::optional<double> median;
    // Empty below two values, as one value has no spread.
    std::optional<double> sd;
    // Set for times alone, where the smallest value is the best; an RPM has no best.
    std::optional<double> best;
};

// Takes the values by copy because it sorts them. Times come in as counts of 0.1 s samples and
// leave in seconds: 96, 103 and 110 give a median of 10.3 and a best of 9.6.
Expected byDefinition(std::vector<double> values, bool time)
{
    Expected e;
    e.count = values.size();
    if (values.empty())
        return e;
    const double unit = time ? 10.0 : 1.0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // An odd count takes the middle value and an even one the mean of the two around the middle,
    // so 96 and 103 give 99.5 samples, which is 9.95 s.
    e.median = (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0) / unit;
    if (time)
        e.best = values.front() / unit;
    if (n >= 2) {
        // Needs no mean: for 2, 4 and 9 the squared differences are 4, 49 and 25, together 78, and
        // 78 / (3 * 2) = 13 is the variance over n - 1. With n at least 2 the divisor is not zero.
        double pairs = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i + 1; j < n; ++j)
                pairs += (values[i] - values[j]) * (values[i] - values[j]);
        }
        e.sd = std::sqrt(pairs / double(n * (n - 1))) / unit;
    }
    return e;
}

// The figures of the launches with a shift RPM, by reading the rules literally: each
// mark's first sample at its speed, each distance summed afresh for every sample.
std::vector<Expected> expectedFigures(const cvtlog::LogSeries &series, const cvtlog::LaunchParameters &p,
                                      std::size_t *pulls)
{
    // One list for each figure in the table's column order: engagement RPM, shift RPM, shifting
    // samples, then the marks, then the distances. Index 2 and up are therefore times.
    std::vector<std::vector<double>> values(3 + p.marks.size() + p.distanceMarks.size());
    const std::vector<double> &vss = series.data_VSS;
    *pulls = 0;
    for (const cvtlog::Launch &l : cvtlog::findLaunches(series, p)) {
        // A launch without a shift RPM is no pull: it adds to neither the count nor any figure.
        if (!l.shiftRpm)
            continue;
        ++*pulls;
        if (l.engagementRpm)
            values[0].push_back(*l.engagementRpm);
        values[1].push_back(*l.shiftRpm);
        // A number of samples is already a time in tenths of a second, so it goes through the same
        // division by 10 as the marks.
        values[2].push_back(double(l.shiftingSamples));
        for (std::size_t m = 0; m < p.marks.size(); ++m) {
            for (std::size_t k = l.start; k <= l.end; ++k) {
                // A NaN speed compares false and so reaches no mark. If no sample reaches it,
                // nothing is pushed and the figure's count falls behind the pulls.
                if (vss[k] >= p.marks[m]) {
                    values[3 + m].push_back(double(k - l.start));
                    break;
                }
            }
        }
        for (std::size_t d = 0; d < p.distanceMarks.size(); ++d) {
            // Starts one sample after the launch's start, since a distance is covered between two
            // samples.
            for (std::size_t k = l.start + 1; k <= l.end; ++k) {
                double metres = 0.0;
                for (std::size_t j = l.start + 1; j <= k; ++j) {
                    // A step with NaN at either end adds nothing. Otherwise km/h become m/s and
                    // count for 0.1 s: from 36 to 72 km/h the mean is 54, or 15 m/s, which is 1.5
                    // m.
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
    std::vector<Expected> figures;
    for (std::size_t f = 0; f < values.size(); ++f)
        figures.push_back(byDefinition(values[f], f >= 2));
    return figures;
}

// What a summary cell shows, read back: "10.30 ±0.61, best 9.6, n=4   Δ −0.05 noise".
struct ShownFigure
{
    // The cell holds just a dash, the sign of a figure without values. Text that fits neither the
    // dash nor the pattern leaves this false and the median unset, so compareRow() fails on it in
    // either case.
    bool empty = false;
    std::optional<double> median;
    std::optional<double> sd;
    std::optional<double> best;
    // Set only where the cell spells out "n="; otherwise the figure counts as having a value from
    // each pull.
    std::optional<std::size_t> count;
    // The signed difference to the first log's median, present together with word or not at all.
    std::optional<double> difference;
    QString word;
};

// Anchored at both ends, the pattern makes an unexpected addition to a cell fail the whole match
// instead of being passed over.
ShownFigure readCell(QString text)
{
    ShownFigure shown;
    text.replace(QChar(0x2212), QLatin1Char('-'));
    if (text == QStringLiteral("\u2014")) {
        shown.empty = true;
        return shown;
    }
    static const QRegularExpression cell(QStringLiteral(
        "^([0-9.]+)(?: \u00b1([0-9.]+))?(?:, best ([0-9.]+))?(?:, n=([0-9]+))?(?:   \u0394 ([-+]?[0-9.]+) (.+))?$"));
    const QRegularExpressionMatch match = cell.match(text);
    if (!match.hasMatch())
        return shown;
    // An optional part that is absent from the cell has a captured length of 0 and becomes
    // nullopt, not 0.0, so that a missing spread is told from a spread of zero.
    const auto number = [&match](int i) -> std::optional<double> {
        return match.capturedLength(i) ? std::optional(match.captured(i).toDouble()) : std::nullopt;
    };
    shown.median = number(1);
    shown.sd = number(2);
    shown.best = number(3);
    if (match.capturedLength(4))
        shown.count = match.captured(4).toULongLong();
    shown.difference = number(5);
    shown.word = match.captured(6);
    return shown;
}

// Whether a value shown with `decimals` places is the expected one rounded.
bool shownAs(const std::optional<double> &shown, const std::optional<double> &expected, int decimals)
{
    // A value shown where none is expected is as wrong as one missing.
    if (shown.has_value() != expected.has_value())
        return false;
    // Half a unit of the last place is the most that rounding can move a value: with two decimals
    // 10.304 may be shown as 10.30, but not as 10.31. The 1e-9 leaves room for a value that lies
    // on the half.
    return !shown || std::fabs(*shown - *expected) <= 0.5 * std::pow(10.0, -decimals) + 1e-9;
}

// Relative to b above 1 and absolute below it, so that a value near zero does not ask for an
// impossible precision.
bool near(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
}

QPixmap blankWatermark()
{
    QPixmap pixmap(40, 20);
    pixmap.fill(Qt::white);
    return pixmap;
}

// The log's name and its number of pulls stand in the two columns before the figures.
constexpr int firstFigureColumn = 2;

// Gives the counted and the plain variant of median and sd the same value, so the expected cell
// does not depend on which of the two is shown.
cvtlog::FigureSummary handFigure(std::size_t count, double median, double sd)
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

// Lets a vector of doubles be a column of test data. The macro has to stand outside any namespace,
// hence below the anonymous one.
Q_DECLARE_METATYPE(std::vector<double>)

class TestLaunchSummaryPanel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // QtTest calls this before each data row, so the check covers every row anew.
    void init() { failOnAnyWarning(); }

    void summaryShowsEachLogsPulls_data();
    void summaryShowsEachLogsPulls();
    void judgementShownAtAGlance_data();
    void judgementShownAtAGlance();
    void summaryFollowsTheComparedLog_data();
    void summaryFollowsTheComparedLog();

private:
    // Drives of scripts/gen_log.py's sample, their clutch engaging at `engage` RPM, one
    // after the other: two full-throttle pulls each.
    std::shared_ptr<const cvtlog::LogSeries> drives(int engage, int firstSeed, int count);
    // Polled with QTRY_VERIFY, as the figures may come in after the call that asks for them has
    // returned.
    static bool summaryReady(LaunchPanel *panel) { return !panel->summaryTable()->text().isEmpty(); }
    // Every cell of log row `row` against the brute-force figures of series.
    static void compareRow(LaunchPanel *panel, int row, const cvtlog::LogSeries &series);

    // Holds the generated drives for the whole run and removes them with the test object.
    QTemporaryDir m_dir;
};

void TestLaunchSummaryPanel::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// Returns null when the script fails, runs longer than a minute or writes a log that cannot be
// read; callers have to check before they use the series.
std::shared_ptr<const cvtlog::LogSeries> TestLaunchSummaryPanel::drives(int engage, int firstSeed, int count)
{
    auto all = std::make_shared<cvtlog::LogSeries>();
    for (int seed = firstSeed; seed < firstSeed + count; ++seed) {
        const QString path = m_dir.filePath(QStringLiteral("drive-%1-%2.json").arg(engage).arg(seed));
        // The name carries both the engagement RPM and the seed, so a later row that needs the
        // same drive reads the file instead of starting the script again.
        if (!QFile::exists(path)) {
            QProcess generator;
            generator.start(QStringLiteral("python3"),
                            {QStringLiteral(CVTLOG_SOURCE_DIR "/scripts/gen_log.py"), QStringLiteral("--sample"),
                             path, QStringLiteral("--engage"), QString::number(engage), QStringLiteral("--seed"),
                             QString::number(seed)});
            if (!generator.waitForFinished(60000) || generator.exitCode() != 0)
                return nullptr;
        }
        const cvtlog::LogReadResult read = cvtlog::read_log_file(path);
        if (!read)
            return nullptr;
        // Each drive starts and ends standing: joined, their launches are each drive's.
        const cvtlog::LogSeries &log = *read.series;
        for (std::size_t k = 0; k < log.size(); ++k) {
            // Time is counted on from the samples joined so far, not copied: each drive's own
            // times start over, and the joined series needs steps of 0.1 s across the seam.
            all->x.push_back(double(all->x.size()) * 0.1);
            for (const auto &channel : cvtlog::seriesChannels) {
                // Time has its value from the line above; copying it too would make it longer than
                // the other channels.
                if (channel.kind != cvtlog::SeriesChannel::Time)
                    ((*all).*channel.values).push_back((log.*channel.values)[k]);
            }
        }
    }
    return all;
}

// A failed check returns from this helper alone: the test is marked as failed, but the caller
// carries on with its next line.
void TestLaunchSummaryPanel::compareRow(LaunchPanel *panel, int row, const cvtlog::LogSeries &series)
{
    std::size_t pulls = 0;
    const std::vector<Expected> expected = expectedFigures(series, panel->parameters(), &pulls);
    const QAbstractItemModel *model = panel->summaryTable()->model();
    // Checked before the cells are read, as each figure's column is found by its position.
    QCOMPARE(model->columnCount(), firstFigureColumn + int(expected.size()));
    QCOMPARE(model->index(row, 1).data().toString(), QString::number(pulls));
    for (std::size_t f = 0; f < expected.size(); ++f) {
        const Expected &e = expected[f];
        const QString text = model->index(row, firstFigureColumn + int(f)).data().toString();
        const ShownFigure shown = readCell(text);
        // The column's title and the cell's text, so that a failure names the figure and what was
        // shown for it.
        const QByteArray what = model->headerData(firstFigureColumn + int(f), Qt::Horizontal).toString().toUtf8()
                                + ": " + text.toUtf8();
        if (e.count == 0) {
            QVERIFY2(shown.empty, what);
            continue;
        }
        // RPM figures are shown whole and times with two decimals, though the best time has one.
        const int decimals = f >= 2 ? 2 : 0;
        QVERIFY2(shownAs(shown.median, e.median, decimals), what);
        QVERIFY2(shownAs(shown.sd, e.sd, decimals), what);
        QVERIFY2(shownAs(shown.best, e.best, 1), what);
        // A cell without "n=" claims that the figure has a value from each pull, so a mark reached
        // by 3 of 4 pulls has to show its count.
        QVERIFY2(shown.count.value_or(pulls) == e.count, what);
    }
}

void TestLaunchSummaryPanel::summaryShowsEachLogsPulls_data()
{
    QTest::addColumn<int>("engage");
    QTest::addColumn<int>("drives");
    QTest::addColumn<bool>("launchesKnown");
    QTest::addColumn<std::vector<double>>("marks");
    QTest::addColumn<std::vector<double>>("distances");
    QTest::newRow("three drives, launches found by the page")
        << 3000 << 3 << false << std::vector<double> {30, 60, 90} << std::vector<double> {};
    QTest::newRow("three drives, launches found while reading")
        << 3000 << 3 << true << std::vector<double> {30, 60, 90} << std::vector<double> {};
    // A mark that no pull reaches has no values, so its cell has to be the dash and its line in
    // the copy has to have a count of 0.
    QTest::newRow("two drives, marks and distances of the panel, some never reached")
        << 3400 << 2 << false << std::vector<double> {10, 100, 400} << std::vector<double> {20, 150, 100000};
    // Two pulls are the fewest that have a standard deviation.
    QTest::newRow("one drive: two pulls") << 3600 << 1 << true << std::vector<double> {30} << std::vector<double> {50};
}

// Guards a summary that shows other figures than the log's pulls have (a median off the
// middle, a standard deviation over n, a best from the wrong end, a pull not at full
// throttle counted, the marks of other parameters than the panel's), on drives whose
// clutch engages at a known RPM, and its copy as tab-separated text.
void TestLaunchSummaryPanel::summaryShowsEachLogsPulls()
{
    QFETCH(int, engage);
    QFETCH(int, drives);
    QFETCH(bool, launchesKnown);
    QFETCH(std::vector<double>, marks);
    QFETCH(std::vector<double>, distances);
    // The fetched column "drives" hides the method of that name, so the call needs this->.
    const std::shared_ptr<const cvtlog::LogSeries> series = this->drives(engage, 1, drives);
    QVERIFY(series);
    PageData data(series);
    // With launches handed over, the page has no need to find them itself; both ways have to end
    // in the same figures.
    if (launchesKnown)
        data.launches = std::make_shared<const std::vector<cvtlog::Launch>>(cvtlog::findLaunches(*series));
    LogPage page(data, blankWatermark());
    page.resize(1200, 800);
    page.show();
    page.setLaunchesShown(true);
    LaunchPanel *panel = page.launchPanel();
    QTRY_VERIFY(summaryReady(panel));
    compareRow(panel, 0, *series);
    const std::vector<Expected> before = [&] {
        std::size_t pulls = 0;
        return expectedFigures(*series, panel->parameters(), &pulls);
    }();
    // Each drive holds two full-throttle pulls, so three drives have to give 6. This checks the
    // brute-force side itself: a comparison of two empty summaries would pass for nothing.
    QCOMPARE(before[0].count, std::size_t(2 * drives));
    QVERIFY(std::fabs(*before[0].median - engage) < 250.0);

    cvtlog::LaunchParameters parameters = panel->parameters();
    parameters.marks = marks;
    parameters.distanceMarks = distances;
    // The texts name the marks in the panel and have to stand in the same order as the numbers.
    std::vector<std::string> markTexts;
    for (const double mark : marks)
        markTexts.push_back(QString::number(mark).toStdString());
    std::vector<std::string> distanceTexts;
    for (const double distance : distances)
        distanceTexts.push_back(QString::number(distance).toStdString());
    panel->setParameters(parameters, markTexts, distanceTexts);
    QTRY_VERIFY(summaryReady(panel));
    compareRow(panel, 0, *series);

    // The copy: a line per figure, its numbers to the last digit.
    panel->summaryTable()->copy();
    // Skipping empty parts drops the piece after a closing line break, which would otherwise count
    // as one more line.
    const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::size_t pulls = 0;
    const std::vector<Expected> expected = expectedFigures(*series, parameters, &pulls);
    QCOMPARE(lines.size(), 1 + qsizetype(expected.size()));
    QCOMPARE(lines[0], QStringLiteral("figure\tcount\tmedian\tsd\tbest"));
    for (std::size_t f = 0; f < expected.size(); ++f) {
        const QStringList fields = lines[qsizetype(f) + 1].split(QLatin1Char('\t'));
        QCOMPARE(fields.size(), 5);
        QCOMPARE(fields[1].toULongLong(), qulonglong(expected[f].count));
        const std::optional<double> *values[] = {&expected[f].median, &expected[f].sd, &expected[f].best};
        for (int i = 0; i < 3; ++i) {
            // A missing value is an empty field between its tabs, as for the best of an RPM
            // figure, so a line keeps its five fields.
            QCOMPARE(fields[2 + i].isEmpty(), !values[i]->has_value());
            if (values[i]->has_value())
                QVERIFY2(near(fields[2 + i].toDouble(), **values[i]), qPrintable(lines[qsizetype(f) + 1]));
        }
    }
}

void TestLaunchSummaryPanel::judgementShownAtAGlance_data()
{
    QTest::addColumn<int>("firstCount");
    QTest::addColumn<int>("otherCount");
    QTest::addColumn<double>("otherMedian");
    QTest::addColumn<QString>("difference");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("spread");
    // Five pulls each at sd 40 around 3000 RPM: the spread is 2 sqrt(1600/5 + 1600/5) =
    // 50.6 RPM.
    QTest::newRow("100 above a spread of 51: clear") << 5 << 5 << 3100.0 << "+100" << "clear" << "51 RPM";
    // This row and the next lie on either side of the limit of 50.6, at 51 and 50, while the
    // tooltip shows the rounded 51 in both.
    QTest::newRow("51 below a spread of 50.6: clear") << 5 << 5 << 2949.0 << "\u221251" << "clear" << "51 RPM";
    QTest::newRow("50 above a spread of 50.6: noise") << 5 << 5 << 3050.0 << "+50" << "noise" << "51 RPM";
    QTest::newRow("the same median: noise") << 5 << 5 << 3000.0 << "0" << "noise" << "51 RPM";
    // Below three pulls on either side no judgement is made, however large the difference; the
    // difference itself is still shown.
    QTest::newRow("two pulls in the compared log: too few") << 5 << 2 << 3600.0 << "+600" << "too few" << "";
    QTest::newRow("two pulls in the first log: too few") << 2 << 5 << 3600.0 << "+600" << "too few" << "";
}

// Guards the marks a tuner reads the comparison by: the difference with its word, bold
// on a tinted cell where it is larger than the pulls' spread, grey italic where the pulls
// are too few, and the tooltip saying so with the spread it was held against.
void TestLaunchSummaryPanel::judgementShownAtAGlance()
{
    QFETCH(int, firstCount);
    QFETCH(int, otherCount);
    QFETCH(double, otherMedian);
    QFETCH(QString, difference);
    QFETCH(QString, word);
    QFETCH(QString, spread);
    LaunchPanel panel;
    panel.setComparedLaunches(std::vector<cvtlog::Launch> {}, QStringLiteral("before"), QStringLiteral("after"),
                              std::nullopt);
    // Sizes the hand-made figures to the marks and distances the panel has now, so that each
    // column has its figure.
    const std::size_t figures = cvtlog::summaryFigureNames(panel.markTexts(), panel.distanceTexts()).size();
    // Only the first figure, the engagement RPM, is given values; the others keep a count of 0,
    // which the last check of the test relies on.
    const auto log = [&](int count, double median) {
        LaunchFigures f;
        f.parameters = panel.parameters();
        f.pulls = std::size_t(count);
        f.figures.resize(figures);
        f.figures[0] = handFigure(std::size_t(count), median, 40.0);
        return f;
    };
    // Index 0 is the page's own log, which the differences start from, and index 1 the compared
    // one.
    panel.setLogFigures(0, log(firstCount, 3000.0));
    panel.setLogFigures(1, log(otherCount, otherMedian));

    const QAbstractItemModel *model = panel.summaryTable()->model();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("before"));
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("after"));
    const QModelIndex first = model->index(0, firstFigureColumn);
    const QModelIndex other = model->index(1, firstFigureColumn);
    // The first log is what the other is measured against, so it carries no difference.
    QVERIFY2(!first.data().toString().contains(QStringLiteral("\u0394")), qPrintable(first.data().toString()));
    QVERIFY2(other.data().toString().endsWith(QStringLiteral("\u0394 %1 %2").arg(difference, word)),
             qPrintable(other.data().toString()));
    const QFont font = other.data(Qt::FontRole).value<QFont>();
    QCOMPARE(font.bold(), word == QStringLiteral("clear"));
    QCOMPARE(font.italic(), word == QStringLiteral("too few"));
    // The tint marks a clear difference and nothing else: noise and too few pulls leave the
    // background unset.
    QCOMPARE(other.data(Qt::BackgroundRole).isValid(), word == QStringLiteral("clear"));
    QVERIFY(!first.data(Qt::BackgroundRole).isValid());
    const QString tip = other.data(Qt::ToolTipRole).toString();
    // The tooltip spells the third case out at more length than the cell's two words.
    QVERIFY2(tip.contains(word == QStringLiteral("too few") ? QStringLiteral("too few pulls to judge") : word), qPrintable(tip));
    if (!spread.isEmpty())
        QVERIFY2(tip.contains(spread), qPrintable(tip));
    // A figure neither log has is left empty, with no judgement.
    QCOMPARE(model->index(1, firstFigureColumn + 1).data().toString(), QStringLiteral("\u2014"));
}

void TestLaunchSummaryPanel::summaryFollowsTheComparedLog_data()
{
    QTest::addColumn<bool>("launchesKnown");
    QTest::newRow("compared log's launches found by the page") << false;
    QTest::newRow("compared log's launches found while reading") << true;
}

// Guards the summary's rows following the logs on the page: a compared log adds its row
// with its own figures and its differences to the page's log judged as the pulls' spread
// says, a change of marks reaches both rows, and stopping takes the row away.
void TestLaunchSummaryPanel::summaryFollowsTheComparedLog()
{
    QFETCH(bool, launchesKnown);
    // The two logs use different seeds as well as different engagement RPMs, and their three
    // drives give six pulls each, enough for a judgement.
    const std::shared_ptr<const cvtlog::LogSeries> own = drives(3000, 1, 3);
    const std::shared_ptr<const cvtlog::LogSeries> other = drives(3500, 4, 3);
    QVERIFY(own && other);
    LogPage page(PageData(own), blankWatermark());
    page.setLogName(QStringLiteral("before"));
    page.resize(1200, 800);
    page.show();
    page.setLaunchesShown(true);
    LaunchPanel *panel = page.launchPanel();
    QTRY_VERIFY(summaryReady(panel));
    const QAbstractItemModel *model = panel->summaryTable()->model();
    QCOMPARE(model->rowCount(), 1);

    ComparedLog compared;
    compared.data = PageData(other);
    if (launchesKnown)
        compared.data.launches = std::make_shared<const std::vector<cvtlog::Launch>>(cvtlog::findLaunches(*other));
    compared.name = QStringLiteral("after");
    page.compareWith(std::move(compared));
    // The row count belongs in the wait: the table of one row was ready before, so summaryReady()
    // alone could hold before the second row is there.
    QTRY_VERIFY(summaryReady(panel) && model->rowCount() == 2);
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("after"));
    compareRow(panel, 0, *own);
    compareRow(panel, 1, *other);

    // Each difference and its word against the medians and spreads worked out by hand.
    std::size_t pulls = 0;
    const std::vector<Expected> a = expectedFigures(*own, panel->parameters(), &pulls);
    const std::vector<Expected> b = expectedFigures(*other, panel->parameters(), &pulls);
    for (std::size_t f = 0; f < a.size(); ++f) {
        const QString text = model->index(1, firstFigureColumn + int(f)).data().toString();
        const ShownFigure shown = readCell(text);
        // A difference needs a median on both sides; with one missing the cell may show none.
        if (!a[f].median || !b[f].median) {
            QVERIFY2(!shown.difference, qPrintable(text));
            continue;
        }
        const double difference = *b[f].median - *a[f].median;
        // Taken from the unrounded medians, so it need not match the cells' own difference: 10.304
        // and 10.256 are shown as 10.30 and 10.26, yet differ by -0.05 when rounded once.
        QVERIFY2(shownAs(shown.difference, difference, f >= 2 ? 2 : 0), qPrintable(text));
        QString word = QStringLiteral("too few");
        if (a[f].count >= 3 && b[f].count >= 3) {
            // Both spreads exist here, since three values always have one. The limit is twice the
            // root of the summed variances, each divided by its own count.
            const double limit = 2.0 * std::sqrt(*a[f].sd * *a[f].sd / double(a[f].count)
                                                 + *b[f].sd * *b[f].sd / double(b[f].count));
            // A difference equal to the limit is still noise, and the 1e-9 keeps rounding errors
            // from tipping it over.
            word = std::fabs(difference) > limit + 1e-9 ? QStringLiteral("clear") : QStringLiteral("noise");
        }
        QVERIFY2(shown.word == word, qPrintable(text));
    }
    // The clutch engages 500 RPM later in the compared drives: more than their spread.
    QVERIFY(readCell(model->index(1, firstFigureColumn).data().toString()).word == QStringLiteral("clear"));

    cvtlog::LaunchParameters parameters = panel->parameters();
    parameters.marks = {20, 50};
    panel->setParameters(parameters, {"20", "50"});
    QTRY_VERIFY(summaryReady(panel));
    // Three fixed figures come before the marks, so the second mark stands four columns after the
    // first figure.
    QCOMPARE(model->headerData(firstFigureColumn + 4, Qt::Horizontal).toString(), QStringLiteral("to 50 km/h\ns"));
    compareRow(panel, 0, *own);
    compareRow(panel, 1, *other);

    page.stopComparing();
    // Checked without a wait: the row has to be gone when stopComparing() returns, and the page's
    // own figures must still be there.
    QCOMPARE(model->rowCount(), 1);
    QVERIFY(summaryReady(panel));
    compareRow(panel, 0, *own);
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// below it.
QTEST_MAIN(TestLaunchSummaryPanel)
#include "tst_launch_summary_panel.moc"
