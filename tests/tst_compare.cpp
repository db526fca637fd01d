#include "test_support.h"
#include "window_waits.h"
#include "chart_fixture.h"

#include "chart/chart_legend.h"
#include "cursor/cursor_measurement.h"
#include "cursor/measurement_table.h"
#include "launches/launch_panel.h"
#include "log/comparison.h"
#include "log/number_text.h"
#include "page/compare_bar.h"
#include "page/page_picture.h"
#include "plot/linked_range.h"
#include "plot/plot_curve.h"
#include "plot/text_label.h"
#include "traces/trace_table.h"
#include "xy/shift_curve_view.h"

#include <QAbstractItemModel>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>

#include <cmath>
#include <map>
#include <optional>

using namespace chart_fixture;

namespace {

using cvtlog::Trace;

constexpr double fitMargin = plot::LinkedRange::fitMargin;

// The extremes of the finite values of a trace drawn within window, its sample k at
// k / 10 + offset, by looking at every sample.
std::optional<plot::Range> bruteForceExtremes(const cvtlog::LogSeries &series, const Trace &trace, plot::Range window,
                                              double offset)
{
    const std::vector<double> &values = series.*trace.series;
    std::optional<plot::Range> extremes;
    for (std::size_t i = 0; i < series.x.size(); ++i) {
        const double t = series.x[i] + offset;
        const double v = values[i];
        if (t < window.min || t > window.max || !std::isfinite(v))
            continue;
        extremes = extremes ? plot::Range{std::min(extremes->min, v), std::max(extremes->max, v)} : plot::Range{v, v};
    }
    return extremes;
}

// Empty where shown is extremes with the fitting margin.
QString fitError(const plot::Range &shown, const plot::Range &extremes)
{
    const double span = extremes.max - extremes.min;
    const auto near = [span](double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(span, 1e-300); };
    if (span > 0.0 && near(shown.min, extremes.min - fitMargin * span) && near(shown.max, extremes.max + fitMargin * span))
        return {};
    return QStringLiteral("shows %1 ... %2 for extremes %3 ... %4")
        .arg(shown.min, 0, 'g', 17)
        .arg(shown.max, 0, 'g', 17)
        .arg(extremes.min, 0, 'g', 17)
        .arg(extremes.max, 0, 'g', 17);
}

void closeMessageBoxes(QWidget *window)
{
    for (QMessageBox *box : window->findChildren<QMessageBox *>())
        box->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The export tool's output for a log and arguments: its CSV rows split at commas.
QList<QStringList> exportRows(const QString &log, const QStringList &arguments)
{
    QProcess process;
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/cvt-log-export"), QStringList{log} + arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("cvt-log-export %s failed", qPrintable(arguments.join(QLatin1Char(' '))));
    QList<QStringList> rows;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            rows.append(QString::fromUtf8(line).split(QLatin1Char(',')));
    }
    return rows;
}

// --stats between two times: per row name (time, VSS, ...) the values at_A ... mean.
std::map<QString, QStringList> exportStats(const QString &log, double t1, double t2)
{
    std::map<QString, QStringList> stats;
    const QList<QStringList> rows = exportRows(
        log, {QStringLiteral("--stats"), QString::number(t1, 'g', 17), QString::number(t2, 'g', 17)});
    for (qsizetype i = 1; i < rows.size(); ++i)
        stats[rows[i].first()] = rows[i].mid(1);
    return stats;
}

// A picture pixel's colour is a trace's within a little blending.
bool isColour(QRgb pixel, QRgb colour)
{
    return std::abs(qRed(pixel) - qRed(colour)) < 24 && std::abs(qGreen(pixel) - qGreen(colour)) < 24
           && std::abs(qBlue(pixel) - qBlue(colour)) < 24;
}

} // namespace

// A second log laid over a page through the real window: read by the loader, drawn
// dashed with pair ranges, aligned, measured and compared launch by launch, and taken
// away again without a trace.
class TestCompare : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pairRangesAgainstBruteForce_data();
    void pairRangesAgainstBruteForce();
    void alignsLaunchesOfGeneratedDrives();
    void offsetBarSteps();
    void readoutAndTableAgainstExportStats_data();
    void readoutAndTableAgainstExportStats();
    void dashedCurvesInEachTracesColour();
    void stopComparingRestoresThePicture();
    void titleTooltipAndFailure();
    void shiftCurveCountsComparedSamples();

private:
    LogPage *openSynthetic(const QString &name, int records, double scale);
    LogPage *compareSynthetic(LogPage *page, const QString &name, int records, double scale);

    ChartWindow m_chart;
    QString m_before;
    QString m_after;
};

void TestCompare::initTestCase()
{
    qRegisterMetaType<LogPage *>();
    QVERIFY(m_chart.dir.isValid());
    // Two runs of the sample drive: the second idles 3.7 s longer before it sets off and
    // its clutch engages at 3,400 RPM instead of 3,000.
    m_before = m_chart.dir.filePath(QStringLiteral("before.json"));
    m_after = m_chart.dir.filePath(QStringLiteral("after.json"));
    for (const QStringList &arguments :
         {QStringList{QStringLiteral("--sample"), m_before, QStringLiteral("--seed"), QStringLiteral("7")},
          QStringList{QStringLiteral("--sample"), m_after, QStringLiteral("--seed"), QStringLiteral("11"),
                      QStringLiteral("--lead"), QStringLiteral("3.7"), QStringLiteral("--engage"), QStringLiteral("3400")}}) {
        QProcess generator;
        generator.start(QStringLiteral("python3"), QStringList{QStringLiteral(CVTLOG_SOURCE_DIR "/scripts/gen_log.py")} + arguments);
        QVERIFY(generator.waitForFinished(60000));
        QCOMPARE(generator.exitCode(), 0);
    }
}

void TestCompare::init()
{
    failOnAnyWarning();
    QVERIFY(m_chart.open());
}

void TestCompare::cleanup()
{
    m_chart.close();
}

// A log whose traces wander by a sine of its own; scale sets their swing, so that two
// such logs have different extremes.
LogPage *TestCompare::openSynthetic(const QString &name, int records, double scale)
{
    return m_chart.openPage(records, name, [scale](const char *member, int i) {
        if (std::string_view(member) == "TIME")
            return double(i);
        const double base = std::string_view(member) == "RPM" ? 3000.0 : std::string_view(member) == "VBAT" ? 13.0 : 40.0;
        return base * (1.0 + 0.5 * scale * std::sin(i * 0.13 + double(std::string_view(member).size())));
    });
}

LogPage *TestCompare::compareSynthetic(LogPage *page, const QString &name, int records, double scale)
{
    const QString path = writeLog(m_chart.dir, name, records, [scale](const char *member, int i) {
        if (std::string_view(member) == "TIME")
            return double(i);
        const double base = std::string_view(member) == "RPM" ? 3000.0 : std::string_view(member) == "VBAT" ? 13.0 : 40.0;
        return base * (1.0 + 0.5 * scale * std::cos(i * 0.07 + double(std::string_view(member).size())));
    });
    if (!compare_and_wait(*m_chart.window, page, path))
        return nullptr;
    QCoreApplication::processEvents();
    return page;
}

void TestCompare::pairRangesAgainstBruteForce_data()
{
    QTest::addColumn<double>("offset");
    QTest::addColumn<QString>("fitting"); // whole, window, keep
    QTest::newRow("whole logs, compared one later") << 13.4 << "whole";
    QTest::newRow("whole logs, compared one earlier") << -7.9 << "whole";
    QTest::newRow("fitted to a window across both") << 4.2 << "window";
    QTest::newRow("fitted to a window before the compared log") << 30.0 << "window";
    QTest::newRow("keep fitting through a pan") << -2.5 << "keep";
}

// Guards a pair fitted to one log alone (the compared curve cut off, or unequal values at
// unequal heights) and the whole-log window missing either log's ends.
void TestCompare::pairRangesAgainstBruteForce()
{
    QFETCH(double, offset);
    QFETCH(QString, fitting);
    LogPage *page = openSynthetic(QStringLiteral("own.json"), 300, 0.6);
    QVERIFY(page);
    QVERIFY(compareSynthetic(page, QStringLiteral("other.json"), 250, 1.4));
    page->setCompareOffset(offset);
    QCOMPARE(page->compareOffset(), offset);
    const cvtlog::LogSeries &own = page->data();
    const cvtlog::LogSeries &compared = *page->comparedLog()->data.series;
    TraceChart *chart = page->chart();

    plot::Range window;
    if (fitting == QLatin1String("whole")) {
        chart->showWholeLog();
        const plot::Range both{std::min(0.0, offset), std::max(own.x.back(), compared.x.back() + offset)};
        const QString error = fitError(chart->mainView()->xRange(), both);
        QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("time window ") + error));
        window = plot::Range{-1e300, 1e300};
    } else if (fitting == QLatin1String("window")) {
        // Edges between samples: which side a sample on the edge falls is rounding's choice.
        chart->mainView()->setXRange(offset - 3.03, offset + 6.03, 0.0);
        chart->fitToViewAction()->trigger();
        window = chart->mainView()->xRange();
    } else {
        chart->setKeepFitting(true);
        chart->mainView()->setXRange(5.0, 15.0, 0.0);
        chart->panTime(0.5);
        window = chart->mainView()->xRange();
        QCOMPARE(window.min, 10.0);
    }
    for (const Trace &trace : cvtlog::traceTable) {
        if (trace.isLabel())
            continue;
        const std::optional<plot::Range> both = plot::united(bruteForceExtremes(own, trace, window, 0.0),
                                                             bruteForceExtremes(compared, trace, window, offset));
        QVERIFY2(both, trace.stem);
        const QString error = fitError(chart->view(trace)->yRange(), *both);
        QVERIFY2(error.isEmpty(), qPrintable(QString::fromLatin1(trace.stem) + QLatin1Char(' ') + error));
    }

    // Without the compared log the pairs fit the page's own log alone again.
    page->stopComparing();
    if (fitting != QLatin1String("window")) {
        for (const Trace &trace : cvtlog::traceTable) {
            if (trace.isLabel())
                continue;
            const std::optional<plot::Range> alone = bruteForceExtremes(own, trace, window, 0.0);
            const QString error = fitError(chart->view(trace)->yRange(), *alone);
            QVERIFY2(error.isEmpty(), qPrintable(QString::fromLatin1(trace.stem) + QStringLiteral(" alone ") + error));
        }
    }
}

// Guards alignment by launches against the export tool's launches of two drives whose
// launches differ by a known lead: the default offset aligns the first launches, "Align
// launches" any two chosen, and the panel's difference row is the tool's values less.
void TestCompare::alignsLaunchesOfGeneratedDrives()
{
    const QList<QStringList> ownLaunches = exportRows(m_before, {QStringLiteral("--launches")});
    const QList<QStringList> comparedLaunches = exportRows(m_after, {QStringLiteral("--launches")});
    QVERIFY(ownLaunches.size() >= 4 && comparedLaunches.size() >= 4);
    const auto tenths = [](const QString &seconds) { return std::llround(seconds.toDouble() * 10.0); };

    LogPage *page = open_log_and_wait(*m_chart.window, m_before);
    QVERIFY(page);
    QVERIFY(compare_and_wait(*m_chart.window, page, m_after));
    // The second drive set off later: its first launch is laid that much earlier.
    QVERIFY(page->compareOffset() < -3.0);
    QCOMPARE(page->compareOffset(),
             cvtlog::offset_of_tenths(tenths(ownLaunches[1][1]) - tenths(comparedLaunches[1][1])));
    QCOMPARE(page->alignedLaunches(), (std::optional<std::pair<std::size_t, std::size_t>>({0, 0})));

    // The second launch of the page's log with the third of the compared one, by the bar.
    CompareBar *bar = page->compareBar();
    QVERIFY(bar->isVisible());
    bar->ownLaunches()->setCurrentIndex(1);
    bar->comparedLaunches()->setCurrentIndex(2);
    QTest::mouseClick(bar->alignButton(), Qt::LeftButton);
    const long long ownStart = tenths(ownLaunches[2][1]);
    const long long comparedStart = tenths(comparedLaunches[3][1]);
    QCOMPARE(page->compareOffset(), cvtlog::offset_of_tenths(ownStart - comparedStart));
    QCOMPARE(bar->offsetBox()->value(), page->compareOffset());
    // The compared launch's first sample now reads at the page's launch start.
    QCOMPARE(cvtlog::compared_sample(double(ownStart) / 10.0, page->compareOffset(), page->comparedLog()->data.series->size()),
             std::optional(std::size_t(comparedStart)));

    // The panel: both logs' launches, and above them the aligned pair's differences, named
    // by the two launches; the copied table has them after its header.
    page->setLaunchesShown(true);
    const QAbstractItemModel *model = page->launchPanel()->table()->model();
    QCOMPARE(model->rowCount(), int(ownLaunches.size() - 1 + comparedLaunches.size() - 1));
    const int last = model->rowCount() - 1;
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("before"));
    QCOMPARE(model->index(last, 0).data().toString(), QStringLiteral("after"));
    const QString name = QString::fromUtf8("launch 3 of after \xE2\x88\x92 launch 2 of before");
    QVERIFY2(page->launchPanel()->differenceText().startsWith(name + QStringLiteral(": ")),
             qPrintable(page->launchPanel()->differenceText()));
    const QStringList difference = page->launchPanel()->tableText().split(QLatin1Char('\n')).at(1).split(QLatin1Char('\t'));
    QCOMPARE(difference.at(0), name);
    // Columns past "log": launch, start, end, engagement_rpm, shift_rpm, min, max, shift_time, t_30 ...
    const QStringList &own = ownLaunches[2];
    const QStringList &other = comparedLaunches[3];
    const auto cell = [&](int column) { return difference.at(column + 1); };
    QCOMPARE(cell(3).toDouble(), other[3].toDouble() - own[3].toDouble());
    QCOMPARE(cell(4).toDouble(), other[4].toDouble() - own[4].toDouble());
    QCOMPARE(tenths(cell(7)), tenths(other[7]) - tenths(own[7]));
    for (int mark = 8; mark <= 10; ++mark)
        QCOMPARE(tenths(cell(mark)), tenths(other[mark]) - tenths(own[mark]));
    QVERIFY(cell(0).isEmpty() && cell(1).isEmpty() && cell(11).isEmpty());
    // The clutch engages some 400 RPM later: the difference says so.
    QVERIFY(cell(3).toDouble() > 150.0);

    // A compared launch's row brings it into view, at its place on the chart.
    page->launchPanel()->table()->selectRow(int(ownLaunches.size() - 1) + 2);
    const plot::Range shown = page->chart()->mainView()->xRange();
    QCOMPARE(shown.min, cvtlog::compared_time(std::size_t(comparedStart), page->compareOffset()) - 2.0);
}

// Guards the step buttons and the spin box drifting off tenths or moving the curves by
// another amount than they say.
void TestCompare::offsetBarSteps()
{
    LogPage *page = openSynthetic(QStringLiteral("own.json"), 200, 0.5);
    QVERIFY(page);
    QVERIFY(compareSynthetic(page, QStringLiteral("other.json"), 200, 1.0));
    // Synthetic logs have no launches: nothing to align, and the offset starts at 0.
    QCOMPARE(page->compareOffset(), 0.0);
    QVERIFY(!page->compareBar()->alignButton()->isEnabled());
    CompareBar *bar = page->compareBar();
    const double steps[] = {-1.0, -0.1, 0.1, 1.0};
    double expected = 0.0;
    for (int press : {3, 3, 2, 0, 1, 1, 1, 2}) {
        QTest::mouseClick(bar->stepButton(press), Qt::LeftButton);
        expected = cvtlog::compare_offset(expected + steps[press]);
        QCOMPARE(page->compareOffset(), expected);
    }
    QCOMPARE(page->compareOffset(), 0.9);
    for (const Trace &trace : cvtlog::traceTable)
        QCOMPARE(page->chart()->comparedCurve(trace)->xOffset(), 0.9);

    bar->offsetBox()->setValue(-12.34);
    QCOMPARE(page->compareOffset(), -12.3);
    QCOMPARE(page->chart()->comparedCurve(cvtlog::traceTable.front())->xOffset(), -12.3);
}

void TestCompare::readoutAndTableAgainstExportStats_data()
{
    QTest::addColumn<double>("offset"); // NaN: as aligned by launches
    QTest::addColumn<double>("t1");
    QTest::addColumn<double>("t2");
    QTest::newRow("aligned launches, lines across the first") << std::nan("") << 12.0 << 31.4;
    QTest::newRow("positive offset, B before A") << 1.3 << 97.25 << 50.0;
    QTest::newRow("A before the compared log starts") << 20.0 << 5.0 << 44.4;
    QTest::newRow("B after the compared log ends, negative offset") << -40.7 << 150.0 << 230.1;
}

// Guards the compared readout values and measurement rows against the export tool's
// --stats run on each file with the times moved by the offset: a value read a sample
// off, the offset taken the wrong way, a mean over the wrong span or a difference of
// means the wrong way round.
void TestCompare::readoutAndTableAgainstExportStats()
{
    QFETCH(double, offset);
    QFETCH(double, t1);
    QFETCH(double, t2);
    LogPage *page = open_log_and_wait(*m_chart.window, m_before);
    QVERIFY(page);
    m_chart.window->tabs()->setCurrentWidget(page);
    QVERIFY(compare_and_wait(*m_chart.window, page, m_after));
    if (!std::isnan(offset))
        page->setCompareOffset(offset);
    offset = page->compareOffset();
    const std::size_t comparedSize = page->comparedLog()->data.series->size();

    CursorLines *lines = page->cursorLines();
    plot::InfiniteLine *first = lines->place(QPointF(t1, 2.0));
    plot::InfiniteLine *second = lines->place(QPointF(t2, -2.0));
    QVERIFY(first && second);
    // A is the earlier line; rows run from A to B as the user gave them.
    page->measurement()->setRoles(first, second, true);

    // The tool takes its two times in either order and gives the earlier one first.
    const std::map<QString, QStringList> own = exportStats(m_before, t1, t2);
    const std::map<QString, QStringList> compared = exportStats(m_after, t1 - offset, t2 - offset);
    const int atA = t1 <= t2 ? 0 : 1;
    const int atB = 1 - atA;
    const bool aInside = cvtlog::compared_sample(t1, offset, comparedSize).has_value();
    const bool bInside = cvtlog::compared_sample(t2, offset, comparedSize).has_value();
    const QString none = QString::fromUtf8("\xE2\x80\x93");

    // Each readout: the page's value, " | ", the compared log's at the same chart time.
    const QString readout = lines->readout(first)->toPlainText();
    QVERIFY2(readout.contains(QStringLiteral("before | after")), qPrintable(readout));
    const MeasurementTable *table = page->measurementTable();
    const auto text = [table](int row, int column) { return table->table()->item(row, column)->text(); };
    for (std::size_t i = 0; i < cvtlog::dataChannels.size(); ++i) {
        const Trace &trace = cvtlog::traceOfChannel(i);
        const QStringList &mine = own.at(QString::fromLatin1(trace.stem));
        const QStringList &theirs = compared.at(QString::fromLatin1(trace.stem));
        const auto shown = [&trace](const QString &value) { return number_text(value.toDouble(), trace.decimals); };
        const QString unit = QString::fromLatin1(trace.unit);
        const QString expectedLine = shown(mine[atA]) + QLatin1Char(' ') + unit + QStringLiteral(" | ")
                                     + (aInside ? shown(theirs[atA]) + QLatin1Char(' ') + unit : none);
        QVERIFY2(readout.contains(expectedLine), qPrintable(trace.stem + QStringLiteral(": ") + expectedLine + '\n' + readout));

        const int row = table->comparedRow(i);
        QVERIFY2(text(row, MeasurementTable::TraceColumn).contains(QStringLiteral("after")), trace.stem);
        QCOMPARE(text(row, MeasurementTable::AtAColumn), aInside ? shown(theirs[atA]) : none);
        QCOMPARE(text(row, MeasurementTable::AtBColumn), bInside ? shown(theirs[atB]) : none);
        QCOMPARE(text(row, MeasurementTable::DeltaColumn),
                 aInside && bInside ? number_text(theirs[atB].toDouble() - theirs[atA].toDouble(), trace.decimals) : none);
        QCOMPARE(text(row, MeasurementTable::MinColumn), shown(theirs[3]));
        QCOMPARE(text(row, MeasurementTable::MaxColumn), shown(theirs[4]));
        QCOMPARE(text(row, MeasurementTable::MeanColumn), shown(theirs[5]));
        QCOMPARE(text(table->ownRow(i), MeasurementTable::MeanColumn), shown(mine[5]));
        QCOMPARE(text(table->differenceRow(i), MeasurementTable::MeanColumn),
                 number_text(theirs[5].toDouble() - mine[5].toDouble(), trace.decimals));
    }
    // The compared log's own times of the samples read.
    if (aInside)
        QCOMPARE(text(table->comparedTimeRow(), MeasurementTable::AtAColumn),
                 number_text(compared.at("time")[atA].toDouble(), 2));

    // The copied table carries the compared rows, in the tool's full precision.
    page->measurementTable()->copyMeasurements();
    const QStringList copied = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
    for (std::size_t i = 0; i < cvtlog::dataChannels.size(); ++i) {
        const Trace &trace = cvtlog::traceOfChannel(i);
        const QString name = QString::fromUtf8(trace.toggleCaption) + QStringLiteral(" after");
        const auto row = std::find_if(copied.begin(), copied.end(),
                                      [&name](const QString &line) { return line.startsWith(name + QLatin1Char('\t')); });
        QVERIFY2(row != copied.end(), qPrintable(name));
        const QStringList fields = row->split(QLatin1Char('\t'));
        const QStringList &theirs = compared.at(QString::fromLatin1(trace.stem));
        QCOMPARE(fields.value(2), aInside ? theirs[atA] : QString());
        QCOMPARE(fields.value(7), theirs[5]);
    }

    // Without the comparison the readout is exactly the page's own again.
    const QString withComparison = lines->readout(first)->toHtml();
    page->stopComparing();
    QVERIFY(lines->readout(first)->toHtml() != withComparison);
    QVERIFY(!lines->readout(first)->toPlainText().contains(QLatin1Char('|')));
    QCOMPARE(table->comparedRow(0), -1);
    QCOMPARE(table->table()->rowCount(), 1 + int(cvtlog::dataChannels.size()));
}

// Guards the compared curves drawn solid, in another colour, or not at all: with one
// trace shown at a time, the stretch where only the compared log lies is that trace's
// colour in dashes, and the page's own stretch is unbroken.
void TestCompare::dashedCurvesInEachTracesColour()
{
    LogPage *page = openSynthetic(QStringLiteral("own.json"), 150, 0.5);
    QVERIFY(page);
    QVERIFY(compareSynthetic(page, QStringLiteral("other.json"), 150, 0.0));
    page->setCompareOffset(20.0);
    page->chart()->showWholeLog();
    QCoreApplication::processEvents();
    const plot::Range window = page->chart()->mainView()->xRange();
    QVERIFY(window.min <= 0.0 && window.max >= 34.9);

    const QRect area = page_picture_area(*page);
    const int caption = page->fontMetrics().height() + 8;
    const auto imageX = [&](double t) {
        const QPointF scene = page->chart()->mainView()->mapViewToScene(QPointF(t, 0.0));
        const QPoint inPage = page->chart()->plotWidget()->viewport()->mapTo(page, page->chart()->plotWidget()->mapFromScene(scene));
        return inPage.x() - area.left();
    };
    const auto imageY = [&](const Trace &trace, double value) {
        const QPointF scene = page->chart()->view(trace)->mapViewToScene(QPointF(25.0, value));
        const QPoint inPage = page->chart()->plotWidget()->viewport()->mapTo(page, page->chart()->plotWidget()->mapFromScene(scene));
        return inPage.y() - area.top() + caption;
    };
    const cvtlog::LogSeries &compared = *page->comparedLog()->data.series;
    for (const Trace &shown : cvtlog::traceTable) {
        if (shown.isLabel())
            continue;
        for (const Trace &trace : cvtlog::traceTable) {
            QRadioButton *toggle = page->toggles()->toggle(trace);
            if (!trace.isLabel() && toggle->isChecked() != (&trace == &shown))
                toggle->click();
        }
        QCoreApplication::processEvents();
        const QImage image = page_image(*page, false).convertToFormat(QImage::Format_RGB32);
        const double ratio = image.devicePixelRatio();
        // The compared trace is constant from its third sample on: one row of pixels.
        const double level = (compared.*shown.series)[10];
        const int y = int(std::lround(imageY(shown, level) * ratio));
        const int from = int(std::lround(imageX(23.0) * ratio));
        const int to = int(std::lround(imageX(33.0) * ratio));
        int coloured = 0;
        int runs = 0;
        bool inRun = false;
        for (int x = from; x <= to; ++x) {
            bool hit = false;
            for (int dy = -2; dy <= 2; ++dy)
                hit = hit || isColour(image.pixel(x, y + dy), shown.colour);
            coloured += hit;
            runs += hit && !inRun;
            inRun = hit;
        }
        const QString what = QStringLiteral("%1: %2 of %3 px coloured in %4 dashes").arg(shown.stem).arg(coloured).arg(to - from + 1).arg(runs);
        // Dashes of 7 px and gaps of 5: about 7 / 12 of the stretch, one dash per 12 px.
        QVERIFY2(coloured > (to - from) * 0.4 && coloured < (to - from) * 0.8, qPrintable(what));
        QVERIFY2(runs >= (to - from) / 12 / ratio - 2, qPrintable(what));
    }
}

// Guards "Stop comparing" leaving anything behind: the legend, a dashed curve, a row of
// the table, the bar, a readout's compared values, a vertical range of the pairs, the
// tab's title. The page's picture before and after is the same to the pixel.
void TestCompare::stopComparingRestoresThePicture()
{
    LogPage *page = open_log_and_wait(*m_chart.window, m_before);
    QVERIFY(page);
    m_chart.window->tabs()->setCurrentWidget(page);
    page->setShiftCurveShown(true);
    page->setLaunchesShown(true);
    QVERIFY(page->cursorLines()->place(QPointF(80.0, 2.5)));
    QVERIFY(page->cursorLines()->place(QPointF(120.0, -1.0)));
    page->chart()->mainView()->setXRange(60.0, 160.0, 0.0);
    page->chart()->setKeepFitting(true);
    // The chart's right-most pixel column is drawn partly from what its paint at another
    // height left: the picture to match is taken once the chart has given the bar its
    // room and taken it back, as it will have after the comparison.
    page->compareBar()->show();
    settle_layout();
    page->compareBar()->hide();
    settle_layout();
    const QImage before = page_image(*page, true);
    const PageState state = page->state();
    const int index = m_chart.window->tabs()->indexOf(page);
    const QString title = m_chart.window->tabs()->tabText(index);

    QVERIFY(compare_and_wait(*m_chart.window, page, m_after));
    settle_layout();
    QVERIFY(page->chart()->legend());
    const QImage comparing = page_image(*page, true);
    QVERIFY(comparing.size() != before.size() || comparing != before);
    QVERIFY(m_chart.window->stopComparingAction()->isEnabled());

    m_chart.window->stopComparingAction()->trigger();
    settle_layout();
    QVERIFY(!page->comparing());
    QVERIFY(!page->chart()->legend());
    QVERIFY(!page->compareBar()->isVisible());
    QCOMPARE(page->state(), state);
    QCOMPARE(m_chart.window->tabs()->tabText(index), title);
    const QImage after = page_image(*page, true);
    QCOMPARE(after.size(), before.size());
    QVERIFY(after == before);
}

// Guards the tab naming one log while two are shown, and a compared file that fails to
// read changing the page.
void TestCompare::titleTooltipAndFailure()
{
    LogPage *page = open_log_and_wait(*m_chart.window, m_before);
    QVERIFY(page);
    m_chart.window->tabs()->setCurrentWidget(page);
    ClosableTabWidget *tabs = m_chart.window->tabs();
    const int index = tabs->indexOf(page);

    const QString broken = m_chart.dir.filePath(QStringLiteral("broken.json"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("[{\"TIME\":0,\"VSS\":\"abc\"}]") > 0);
    file.close();
    QSignalSpy failed(m_chart.window, &JSONPLOT::logFailed);
    QVERIFY(!compare_and_wait(*m_chart.window, page, broken));
    QCOMPARE(failed.size(), 1);
    QVERIFY(!page->comparing());
    QCOMPARE(tabs->tabText(index), QStringLiteral("before"));
    QVERIFY(!m_chart.window->findChildren<QMessageBox *>().isEmpty());
    closeMessageBoxes(m_chart.window);

    QVERIFY(compare_and_wait(*m_chart.window, page, m_after));
    QCOMPARE(tabs->tabText(index), QStringLiteral("before vs after"));
    QVERIFY(tabs->tabToolTip(index).contains(QFileInfo(m_before).absoluteFilePath()));
    QVERIFY(tabs->tabToolTip(index).contains(QFileInfo(m_after).absoluteFilePath()));
    QCOMPARE(page->chart()->legend()->ownName(), QStringLiteral("before"));
    QCOMPARE(page->chart()->legend()->comparedName(), QStringLiteral("after"));
    QCOMPARE(page->compareCaption(), QStringLiteral("compared with after.json, offset %1 s").arg(number_text(page->compareOffset(), 1)));
    // A failure now leaves the comparison as it was.
    QVERIFY(!compare_and_wait(*m_chart.window, page, broken));
    QVERIFY(page->comparing());
    QCOMPARE(tabs->tabText(index), QStringLiteral("before vs after"));
    closeMessageBoxes(m_chart.window);

    // A reload reads both logs again and keeps the offset.
    page->setCompareOffset(2.5);
    LogPage *fresh = reload_and_wait(*m_chart.window, page);
    QVERIFY(fresh);
    QTRY_VERIFY(fresh->comparing());
    QCOMPARE(fresh->compareOffset(), 2.5);
    QCOMPARE(tabs->tabText(tabs->indexOf(fresh)), QStringLiteral("before vs after"));
}

// Guards the shift curve's compared samples: the same time window moved by the offset,
// counted against every sample.
void TestCompare::shiftCurveCountsComparedSamples()
{
    LogPage *page = open_log_and_wait(*m_chart.window, m_before);
    QVERIFY(page);
    m_chart.window->tabs()->setCurrentWidget(page);
    QVERIFY(compare_and_wait(*m_chart.window, page, m_after));
    page->setShiftCurveShown(true);
    page->setCompareOffset(-12.6);
    page->chart()->mainView()->setXRange(80.0, 130.0, 0.0);
    xy::ShiftCurveView *view = page->shiftCurveView();
    const cvtlog::LogSeries &compared = *page->comparedLog()->data.series;
    std::size_t expected = 0;
    for (std::size_t k = 0; k < compared.size(); ++k) {
        const double t = cvtlog::compared_time(k, -12.6);
        if (t >= 80.0 - 1e-9 && t <= 130.0 + 1e-9 && std::isfinite(compared.data_VSS[k]) && std::isfinite(compared.data_RPM[k]))
            ++expected;
    }
    QTRY_VERIFY_WITH_TIMEOUT(view->pictureCurrent(), 60000);
    QCOMPARE(view->comparedSummary().shown, expected);
    page->stopComparing();
    QCOMPARE(view->comparedSummary().shown, std::size_t(0));
    QTRY_VERIFY_WITH_TIMEOUT(view->pictureCurrent(), 60000);
    QCOMPARE(view->comparedSummary().shown, std::size_t(0));
}

QTEST_MAIN(TestCompare)
#include "tst_compare.moc"
