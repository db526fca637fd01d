#include "test_support.h"
#include "window_waits.h"
#include "chart_fixture.h"

#include "chart/trace_toggles.h"
#include "cursor/cursor_measurement.h"
#include "launches/launch_panel.h"
#include "plot/infinite_line.h"
#include "traces/trace_table.h"

#include <QProcess>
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
    QProcess generator;
    generator.start(QStringLiteral("python3"),
                    {QStringLiteral(CVTLOG_SOURCE_DIR "/scripts/gen_log.py"), QStringLiteral("--sample"), m_second,
                     QStringLiteral("--engage"), QStringLiteral("3600"), QStringLiteral("--lead"), QStringLiteral("25")});
    QVERIFY(generator.waitForFinished(60000));
    QCOMPARE(generator.exitCode(), 0);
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
    if (all || setup == QLatin1String("zoomed in"))
        page->chart()->mainView()->setXRange(101.3, 104.9, 0.0);
    QCoreApplication::processEvents();
}

void TestPageStates::stateSurvivesComparingReloadAndClose_data()
{
    QTest::addColumn<QString>("setup");
    for (const char *setup : {"as opened", "keep fitting", "hand-set vertical range", "hidden traces", "LABEL off",
                              "lines with A and B", "shift curve and launches shown", "zoomed in", "all at once"})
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

QTEST_MAIN(TestPageStates)
#include "tst_page_states.moc"
