#include "test_support.h"
#include "window_waits.h"
#include "chart_fixture.h"

#include "app/log_loader.h"
#include "chart/trace_toggles.h"
#include "cursor/cursor_measurement.h"
#include "launches/launch_panel.h"
#include "plot/infinite_line.h"
#include "log/comparison.h"
#include "log/launches.h"
#include "traces/trace_table.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QMessageBox>
#include <QDir>
#include <QRadioButton>
#include <QSignalSpy>

using namespace chart_fixture;

namespace {

const cvtlog::Trace &traceNamed(const char *stem)
{
    for (const cvtlog::Trace &trace : cvtlog::traceTable) {
        if (std::string_view(trace.stem) == stem)
            return trace;
    }
    qFatal("no trace %s", stem);
}

// The page's state while a second log lies over it, without what follows both logs'
// data: the vertical ranges where keep fitting sets them, and the time window where it
// still shows the whole log (it shows both logs whole then).
PageState whileComparing(PageState state, bool wholeLog)
{
    // The page's own log stays the first; the compared one is what comparing adds.
    if (state.logs.size() > 1)
        state.logs.resize(1);
    if (state.keepFitting)
        state.verticalRanges = {};
    if (wholeLog)
        state.timeWindow = {};
    return state;
}

} // namespace

// A page taken through each of the states a user leaves it in, then through comparing,
// stopping, reloading (alone and while comparing) and closing: nothing crashes, no Qt
// warning is printed, and what the user made of the page comes back as it was.
class TestPageStates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stateSurvivesComparingReloadAndClose_data();
    void stateSurvivesComparingReloadAndClose();
    void keepFittingByKeyThenCompare();
    void launchParametersSetBeforeComparingAlignFirstLaunches();
    void reloadWithUnreadableComparedLogLeavesTheTab();
    void compareAskedDuringReloadReachesTheNewPage();
    void stopComparingOutsideOwnLogShowsWholeLog();
    void logsOfTheSameNameToldApart();
    void closingTabStopsItsReads();

private:
    void bringPageInto(LogPage *page, const QString &setup);

    ChartWindow m_chart;
    QString m_own;
    QString m_second;
};

void TestPageStates::initTestCase()
{
    QVERIFY(m_chart.dir.isValid());
    // The sample drive, and a second ride of it with a stiffer clutch that sets off later.
    m_own = QStringLiteral(CVTLOG_SOURCE_DIR "/examples/drive.json");
    m_second = m_chart.dir.filePath(QStringLiteral("stiffer.json"));
    QVERIFY(writeStifferDrive(m_second));
}

void TestPageStates::init()
{
    failOnAnyWarning();
    QVERIFY(m_chart.open());
}

void TestPageStates::cleanup()
{
    m_chart.close();
}

void TestPageStates::bringPageInto(LogPage *page, const QString &setup)
{
    const bool all = setup == QLatin1String("all at once");
    if (all || setup == QLatin1String("keep fitting")) {
        page->chart()->mainView()->setXRange(40.0, 130.0, 0.0);
        page->chart()->setKeepFitting(true);
    }
    if (all || setup == QLatin1String("hand-set vertical range"))
        page->chart()->view(traceNamed("RPM"))->setYRange(1500.0, 7200.0, 0.0);
    if (all || setup == QLatin1String("hidden traces")) {
        page->toggles()->toggle(traceNamed("VBAT"))->click();
        page->toggles()->toggle(traceNamed("ALPHA"))->click();
    }
    if (all || setup == QLatin1String("LABEL off"))
        page->toggles()->toggle(cvtlog::traceTable.back())->click();
    if (all || setup == QLatin1String("lines with A and B")) {
        QVERIFY(page->cursorLines()->place(QPointF(62.0, 2.0)));
        QVERIFY(page->cursorLines()->place(QPointF(75.5, -1.0)));
        plot::InfiniteLine *third = page->cursorLines()->place(QPointF(90.0, 0.0));
        QVERIFY(third);
        page->measurement()->setRoles(page->cursorLines()->lines().at(1), third, true);
        page->cursorLines()->select(page->cursorLines()->lines().at(0));
    }
    if (all || setup == QLatin1String("shift curve and launches shown")) {
        page->setShiftCurveShown(true);
        page->setLaunchesShown(true);
    }
    if (all || setup == QLatin1String("launch parameters set")) {
        cvtlog::LaunchParameters parameters;
        parameters.launchThrottle = 50.0;
        parameters.settle = 1.5;
        parameters.marks = {20.0, 40.0};
        parameters.distanceMarks = {50.0};
        page->launchPanel()->setParameters(parameters, {"20", "40"}, {"50"});
        QCOMPARE(page->launchPanel()->parameters(), parameters);
    }
    if (all || setup == QLatin1String("zoomed in"))
        page->chart()->mainView()->setXRange(101.3, 104.9, 0.0);
    QCoreApplication::processEvents();
}

void TestPageStates::stateSurvivesComparingReloadAndClose_data()
{
    QTest::addColumn<QString>("setup");
    for (const char *setup : {"as opened", "keep fitting", "hand-set vertical range", "hidden traces", "LABEL off",
                              "lines with A and B", "shift curve and launches shown", "launch parameters set",
                              "zoomed in", "all at once"})
        QTest::newRow(setup) << QString::fromLatin1(setup);
}

void TestPageStates::stateSurvivesComparingReloadAndClose()
{
    QFETCH(QString, setup);
    JSONPLOT &window = *m_chart.window;
    LogPage *page = open_log_and_wait(window, m_own);
    QVERIFY(page);
    window.tabs()->setCurrentWidget(page);
    const plot::Range whole = page->chart()->mainView()->xRange();
    bringPageInto(page, setup);
    const PageState state = page->state();
    const bool wholeLog = state.timeWindow == whole;

    QVERIFY(compare_and_wait(window, page, m_second));
    QCoreApplication::processEvents();
    QVERIFY(page->comparing());
    QCOMPARE(whileComparing(page->state(), wholeLog), whileComparing(state, wholeLog));

    page->stopComparing();
    QCoreApplication::processEvents();
    QCOMPARE(page->state(), state);

    page = reload_and_wait(window, page);
    QVERIFY(page);
    QCoreApplication::processEvents();
    QCOMPARE(page->state(), state);

    // Reloaded while comparing, the page comes back compared, at the same offset.
    QVERIFY(compare_and_wait(window, page, m_second));
    page->setCompareOffset(-7.3);
    const double offset = page->compareOffset();
    QSignalSpy compared(&window, &JSONPLOT::comparisonOpened);
    page = reload_and_wait(window, page);
    QVERIFY(page);
    QTRY_VERIFY(page->comparing());
    QCOMPARE(page->compareOffset(), offset);
    QCOMPARE(whileComparing(page->state(), wholeLog), whileComparing(state, wholeLog));

    window.close_tab(page);
    QCoreApplication::processEvents();
    QCOMPARE(window.tabs()->count(), 0);
}

// Keep fitting switched on by its key with the pointer over the chart, then a second log
// laid over the page: every view fits both logs' curves.
void TestPageStates::keepFittingByKeyThenCompare()
{
    JSONPLOT &window = *m_chart.window;
    LogPage *page = open_log_and_wait(window, m_own);
    QVERIFY(page);
    window.tabs()->setCurrentWidget(page);
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QWidget *viewport = page->chart()->plotWidget()->viewport();
    QTest::mouseMove(viewport, viewport->rect().center());
    page->chart()->plotWidget()->setFocus();
    QTest::keyClick(page->chart()->plotWidget(), Qt::Key_F, Qt::ShiftModifier);
    QVERIFY(page->chart()->keepFitting());

    QVERIFY(compare_and_wait(window, page, m_second));
    QCoreApplication::processEvents();
    QVERIFY(page->comparing());
    QVERIFY(page->chart()->keepFitting());
    page->stopComparing();
    QVERIFY(!page->comparing());
    QVERIFY(page->chart()->keepFitting());
}

// Guards the first launches aligned by the compared log's launches found with the
// default parameters while the panel's differ (the offset came from another launch).
void TestPageStates::launchParametersSetBeforeComparingAlignFirstLaunches()
{
    JSONPLOT &window = *m_chart.window;
    LogPage *page = open_log_and_wait(window, m_own);
    QVERIFY(page);
    page->setLaunchesShown(true);
    auto *throttle = page->launchPanel()->findChild<QDoubleSpinBox *>(QStringLiteral("launchThrottle"));
    QVERIFY(throttle);
    throttle->setValue(50.0);
    const cvtlog::LaunchParameters parameters = page->launchPanel()->parameters();
    QCOMPARE(parameters.launchThrottle, 50.0);
    const std::vector<cvtlog::Launch> own = cvtlog::findLaunches(page->data(), parameters);
    QTRY_VERIFY(page->launchPanel()->launches() == own);

    QVERIFY(compare_and_wait(window, page, m_second));
    const std::vector<cvtlog::Launch> compared = cvtlog::findLaunches(*page->comparedLog()->data.series, parameters);
    QVERIFY(!own.empty() && !compared.empty());
    QTRY_VERIFY(page->alignedLaunches().has_value());
    const auto firstOfEach = std::pair<std::size_t, std::size_t>(0, 0);
    QCOMPARE(*page->alignedLaunches(), firstOfEach);
    QCOMPARE(page->compareOffset(), (double(own.front().start) - double(compared.front().start)) / 10.0);
}

// Guards a reload that dropped the comparison and its offset when the compared file no
// longer read, while its message said the tab was left as it was.
void TestPageStates::reloadWithUnreadableComparedLogLeavesTheTab()
{
    JSONPLOT &window = *m_chart.window;
    const QString copy = m_chart.dir.filePath(QStringLiteral("second-copy.json"));
    QFile::remove(copy);
    QVERIFY(QFile::copy(m_second, copy));
    LogPage *page = open_log_and_wait(window, m_own);
    QVERIFY(page);
    QVERIFY(compare_and_wait(window, page, copy));
    page->setCompareOffset(4.2);
    QFile broken(copy);
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("[{\"TIME\": 1,");
    broken.close();

    QSignalSpy failed(&window, &JSONPLOT::logFailed);
    QCOMPARE(reload_and_wait(window, page), nullptr);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(window.tabs()->indexOf(page), 0);
    QVERIFY(page->comparing());
    QCOMPARE(page->compareOffset(), 4.2);
    for (QMessageBox *box : window.findChildren<QMessageBox *>()) {
        QVERIFY(box->text().contains(QLatin1String("as they were read before")));
        box->close();
    }
}

// Guards "Compare with…" asked for while the page was being reloaded, dropped without a
// word when the reload replaced the page.
void TestPageStates::compareAskedDuringReloadReachesTheNewPage()
{
    JSONPLOT &window = *m_chart.window;
    LogPage *page = open_log_and_wait(window, m_own);
    QVERIFY(page);
    QSignalSpy reloaded(&window, &JSONPLOT::logReloaded);
    QSignalSpy compared(&window, &JSONPLOT::comparisonOpened);
    window.reload(page);
    window.compare_page_with(page, m_second);
    QTRY_COMPARE(compared.size(), 1);
    QCOMPARE(reloaded.size(), 1);
    auto *fresh = qobject_cast<LogPage *>(window.tabs()->widget(0));
    QVERIFY(fresh && fresh != page);
    QVERIFY(fresh->comparing());
    QCOMPARE(compared.at(0).at(0).value<LogPage *>(), fresh);
}

// Guards a blank chart after Stop comparing when the time window showed the compared log
// alone.
void TestPageStates::stopComparingOutsideOwnLogShowsWholeLog()
{
    JSONPLOT &window = *m_chart.window;
    LogPage *page = open_log_and_wait(window, m_own);
    QVERIFY(page);
    QVERIFY(compare_and_wait(window, page, m_second));
    page->setCompareOffset(1000.0);
    page->chart()->mainView()->setXRange(1050.0, 1150.0, 0.0);
    page->stopComparing();
    QCoreApplication::processEvents();
    const plot::Range shown = page->chart()->mainView()->xRange();
    QVERIFY(shown.min <= page->data().x.front() && shown.max >= page->data().x.back());
}

// Guards two logs called "drive" in the legend, the table and the tab.
void TestPageStates::logsOfTheSameNameToldApart()
{
    JSONPLOT &window = *m_chart.window;
    QDir dir(m_chart.dir.path());
    QVERIFY(dir.mkpath(QStringLiteral("before")) && dir.mkpath(QStringLiteral("after")));
    const QString before = dir.filePath(QStringLiteral("before/drive.json"));
    const QString after = dir.filePath(QStringLiteral("after/drive.json"));
    QFile::remove(before);
    QFile::remove(after);
    QVERIFY(QFile::copy(m_own, before) && QFile::copy(m_second, after));
    LogPage *page = open_log_and_wait(window, before);
    QVERIFY(page);
    QVERIFY(compare_and_wait(window, page, after));
    QCOMPARE(page->logName(), QStringLiteral("drive (before)"));
    QCOMPARE(page->comparedLog()->name, QStringLiteral("drive (after)"));
    QCOMPARE(window.tabs()->tabText(0), QStringLiteral("drive (before) vs drive (after)"));
    page->stopComparing();
    QCOMPARE(window.tabs()->tabText(0), QStringLiteral("drive"));
}

// Guards a compared log's read running on, its progress shown, after its tab closed.
void TestPageStates::closingTabStopsItsReads()
{
    JSONPLOT &window = *m_chart.window;
    LogPage *page = open_log_and_wait(window, m_own);
    QVERIFY(page);
    QSignalSpy compared(&window, &JSONPLOT::comparisonOpened);
    QSignalSpy failed(&window, &JSONPLOT::logFailed);
    window.compare_page_with(page, m_second);
    window.compare_page_with(page, m_own);
    QVERIFY(window.loader()->isBusy());
    window.close_tab(page);
    QTRY_VERIFY(!window.loader()->isBusy());
    QCoreApplication::processEvents();
    QCOMPARE(compared.size(), 0);
    QCOMPARE(failed.size(), 0);
    QVERIFY(!window.loader()->progressDialog());
}

QTEST_MAIN(TestPageStates)
#include "tst_page_states.moc"
