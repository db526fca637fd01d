/*
 * Checks how vertical ranges and the time window answer to wheel, drag, keys, buttons and the
 * context menu. Most tests open a generated log with spikes and non-finite values, change the
 * window through one of these inputs, and compare each view's range with what it was before or
 * with extremes found by scanning the samples one by one. The helpers in the unnamed namespace
 * turn axis and scene positions into viewport pixels for the mouse events. Tests that press keys
 * must first make the window active, because shortcuts depend on it.
 */
#include "test_support.h"
#include "window_waits.h"
#include "chart_fixture.h"

#include "plot/auto_range_button.h"
#include "plot/axis_item.h"
#include "plot/linked_range.h"
#include "traces/trace_table.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGraphicsScene>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>

#include <cmath>
#include <limits>
#include <optional>

using namespace chart_fixture;

namespace {

using cvtlog::Trace;

// Taken from the plotting code and not repeated as a number, so the expected ranges follow if the
// margin changes. It is the share of the span added at each end.
constexpr double fitMargin = plot::LinkedRange::fitMargin;

// A log whose channels wander and spike, with NaN and infinities in VSS and TPS at a few
// known records: 10 to 12 in VSS, 30 in TPS (so around 1.0 s and 3.0 s).
QString writeSpikyLog(const QTemporaryDir &dir, int records)
{
    // The text is put together by hand because NaN and Infinity are written as bare words, which
    // strict JSON has no way to express. The values depend only on the record's index, so a
    // failure repeats exactly.
    QByteArray json = "[";
    for (int i = 0; i < records; ++i) {
        // Seventeen significant digits bring a double back unchanged from text, so rounding cannot
        // blur a comparison of extremes.
        const auto num = [](double v) { return QByteArray::number(v, 'g', 17); };
        // The sine keeps VSS between 10 and 90, and each 17th record is lifted by 300. Record 0 is
        // therefore 350, far outside the others, and a fit that misses a spike shows at once.
        QByteArray vss = num(50.0 + 40.0 * std::sin(i * 0.37) + (i % 17 == 0 ? 300.0 : 0.0));
        if (i == 10)
            vss = "NaN";
        else if (i == 11)
            vss = "Infinity";
        else if (i == 12)
            vss = "-Infinity";
        // TPS runs through 0 to just under 100 in steps of 7.3 that wrap round, with one infinity
        // at record 30.
        const QByteArray tps = i == 30 ? QByteArray("Infinity") : num(std::fmod(i * 7.3, 100.0));
        // The first object goes in without a comma. The modulo terms make neighbouring records
        // jump about: RPM goes 800, 1575, 2350, 3125 and then back to 1475, so extremes can lie
        // anywhere in a window and not just at its ends.
        json += (i ? ",{" : "{") + QByteArray("\"TIME\":") + num(i) + ",\"VSS\":" + vss
                + ",\"RPM\":" + num(800.0 + 25.0 * ((i * 31) % 97)) + ",\"RR\":" + num(0.5 + 0.01 * ((i * 13) % 41))
                + ",\"TPS\":" + tps + ",\"ALPHA\":" + num(std::cos(i * 0.11) * 30.0)
                + ",\"VBAT\":" + num(13.0 + 0.001 * ((i * 7) % 300)) + "}";
    }
    json += "]";
    const QString path = dir.filePath(QStringLiteral("spiky.json"));
    QFile file(path);
    // Stops the whole program on a short write, since tests on half a log would fail for
    // misleading reasons. On success the file is closed as the function returns, so the caller
    // finds it complete.
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The extremes of the finite values of a trace at the times in window, by looking at
// every sample.
std::optional<plot::Range> bruteForceExtremes(const cvtlog::LogSeries &series, const Trace &trace, plot::Range window)
{
    // The table holds a pointer to a member of the series, so one function serves all traces. The
    // values are indexed in step with x and must be as long.
    const std::vector<double> &values = series.*trace.series;
    std::optional<plot::Range> extremes;
    for (std::size_t i = 0; i < series.x.size(); ++i) {
        const double v = values[i];
        // Samples lying exactly on either end of the window count as visible. NaN and infinities
        // are passed over, because one of them would spoil the minimum or maximum.
        if (series.x[i] < window.min || series.x[i] > window.max || !std::isfinite(v))
            continue;
        // The first finite value sets both ends and later ones widen them. With no finite value in
        // the window the result stays empty, which callers must check.
        extremes = extremes ? plot::Range{std::min(extremes->min, v), std::max(extremes->max, v)} : plot::Range{v, v};
    }
    return extremes;
}

bool near(double a, double b, double scale)
{
    // The tolerance is relative: for a scale of 40 it is 4e-8. The tiny lower bound keeps it above
    // zero when the scale is 0.
    return std::abs(a - b) <= 1e-9 * std::max(std::abs(scale), 1e-300);
}

// Whether a view shows exactly the extremes with the fitting margin.
QString fitError(const plot::Range &shown, const plot::Range &extremes)
{
    const double span = extremes.max - extremes.min;
    // For extremes 10 and 90 the span is 80, and each end must lie fitMargin * 80 further out.
    // With a single value there is no span to take a share of, so the range need only enclose the
    // value and be centred on it: 4 to 6 passes for 5, as 4 + 6 = 2 * 5.
    if (span > 0.0) {
        if (near(shown.min, extremes.min - fitMargin * span, span) && near(shown.max, extremes.max + fitMargin * span, span))
            return {};
    } else if (shown.min < extremes.min && shown.max > extremes.max
               && near(shown.min + shown.max, 2.0 * extremes.min, shown.max - shown.min)) {
        return {};
    }
    // Any text returned means a mismatch; an empty string means the fit is right. Both ranges are
    // printed in full so that tiny differences can be seen.
    return QStringLiteral("shows %1 ... %2 for extremes %3 ... %4")
        .arg(shown.min, 0, 'g', 17)
        .arg(shown.max, 0, 'g', 17)
        .arg(extremes.min, 0, 'g', 17)
        .arg(extremes.max, 0, 'g', 17);
}

QPoint sceneToViewport(const LogPage *page, QPointF scenePos)
{
    // Mouse events are sent to the viewport, so positions must be in its pixels and not in scene
    // units. The result is rounded to whole pixels.
    return page->chart()->plotWidget()->mapFromScene(scenePos);
}

// A point on an axis, fraction of its height from the top.
QPoint onAxis(const LogPage *page, const Trace &trace, double fraction)
{
    // The horizontal position is the middle of the axis, but the height is measured on the view,
    // since that is the stretch the values are spread over. Fraction 0 is the top edge and 1 the
    // bottom.
    const QRectF axis = page->chart()->axis(trace)->sceneBoundingRect();
    const QRectF view = page->chart()->view(trace)->sceneBoundingRect();
    return sceneToViewport(page, QPointF(axis.center().x(), view.top() + fraction * view.height()));
}

void doubleClick(LogPage *page, QPoint pos)
{
    QWidget *viewport = page->chart()->plotWidget()->viewport();
    // Sends the full run of events that a user's double click produces. The first press and
    // release count as a single click, so anything that answers to one is put to the test as well.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, pos);
}

QList<plot::Range> yRanges(const LogPage *page)
{
    QList<plot::Range> ranges;
    // Views are numbered from 1 but the list from 0, so view n is found at n - 1.
    for (int n = 1; n <= cvtlog::traceCount; ++n)
        ranges.append(page->chart()->view(n)->yRange());
    return ranges;
}

plot::AutoRangeButton *autoRangeButton(const LogPage *page)
{
    // The button is found by type among the scene's items. The result is null if there is none,
    // and the caller checks that.
    for (QGraphicsItem *item : page->chart()->plotWidget()->scene()->items()) {
        if (auto *button = dynamic_cast<plot::AutoRangeButton *>(item))
            return button;
    }
    return nullptr;
}

} // namespace

// Works like other Qt Test classes: init() and cleanup() run around each data row, and the helpers
// below are not slots, so they are not taken for tests.
class TestChartRanges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void axisMouseChangesOnlyItsTrace_data();
    void axisMouseChangesOnlyItsTrace();
    void axisDoubleClickFitsAgain();
    void fitToViewGivesVisibleExtremes_data();
    void fitToViewGivesVisibleExtremes();
    void keepFittingFollowsPanAndZoom();
    void showWholeLogRestoresFits_data();
    void showWholeLogRestoresFits();
    void contextMenuOffersCommands();
    void keysZoomAndPanAboutMiddle_data();
    void keysZoomAndPanAboutMiddle();
    void minimumSizeKeepsPlotArea();

private:
    // At a tenth of a second a record, the default of 200 gives a log of 20 s. Returns null if the
    // log did not open, so callers check the page first.
    LogPage *openSpikyLog(int records = 200);
    void activate();
    // Checks that every shown data trace shows its samples in the time window.
    void verifyFittedToWindow(const LogPage *page);

    // Also owns the directory that the generated log is written to.
    ChartWindow m_chart;
};

void TestChartRanges::initTestCase()
{
    failOnAnyWarning();
}

void TestChartRanges::init()
{
    failOnAnyWarning();
    QVERIFY(m_chart.open());
}

void TestChartRanges::cleanup()
{
    m_chart.close();
}

LogPage *TestChartRanges::openSpikyLog(int records)
{
    LogPage *page = open_log_and_wait(*m_chart.window, writeSpikyLog(m_chart.dir, records));
    if (page) {
        // The page must be the current tab before the events are processed, so that it is laid out
        // and can take mouse input when the test goes on.
        m_chart.window->tabs()->setCurrentWidget(page);
        QCoreApplication::processEvents();
    }
    return page;
}

// Shortcuts act in the active window only.
void TestChartRanges::activate()
{
    m_chart.window->activateWindow();
    // A failed check in a helper returns from the helper alone. The test is marked as failed, but
    // its remaining lines still run.
    QVERIFY(QTest::qWaitForWindowActive(m_chart.window));
}

void TestChartRanges::verifyFittedToWindow(const LogPage *page)
{
    // The window is read back from the view and not passed in, so whatever range the chart settled
    // on is the one the samples are judged against.
    const plot::Range window = page->chart()->mainView()->xRange();
    for (const Trace &trace : cvtlog::traceTable) {
        // Hidden traces are passed over because fitting leaves them alone, and the label has no
        // values to fit.
        if (trace.isLabel() || !page->chart()->view(trace)->isVisible())
            continue;
        const std::optional<plot::Range> extremes = bruteForceExtremes(page->data(), trace, window);
        // A shown trace without a finite sample in the window counts as a failure here, so test
        // windows must hold at least one for each trace.
        QVERIFY2(extremes, trace.stem);
        const QString error = fitError(page->chart()->view(trace)->yRange(), *extremes);
        QVERIFY2(error.isEmpty(), qPrintable(QString::fromLatin1(trace.stem) + QLatin1Char(' ') + error));
    }
}

void TestChartRanges::axisMouseChangesOnlyItsTrace_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("wheelDelta");   // 0: a drag instead
    QTest::addColumn<int>("dragPixels");   // down when positive
    // A wheel notch is 120 units, so 240 is two notches in and -120 is one notch out.
    QTest::newRow("wheel zooms VSS in") << 1 << 240 << 0;
    QTest::newRow("wheel zooms irr out") << 9 << -120 << 0;
    QTest::newRow("drag down pans RPM") << 2 << 0 << 60;
    QTest::newRow("drag up pans m/s^2") << 7 << 0 << -45;
}

// Guards the wheel and drag on an axis missing its trace, moving other traces, the time or cursor lines.
void TestChartRanges::axisMouseChangesOnlyItsTrace()
{
    QFETCH(int, row);
    QFETCH(int, wheelDelta);
    QFETCH(int, dragPixels);
    LogPage *page = openSpikyLog();
    QVERIFY(page);
    // Triggered before any mouse input, so the count of cursor lines at the end is taken with this
    // action in effect.
    m_chart.window->mouseClickAction()->trigger();
    const Trace &trace = cvtlog::trace(row);
    const QList<plot::Range> yBefore = yRanges(page);
    const plot::Range xBefore = page->chart()->mainView()->xRange();
    const plot::Range before = page->chart()->view(trace)->yRange();
    const double height = page->chart()->view(trace)->size().height();

    // Off the middle on purpose: zooming about the centre instead of the pointer would give the
    // same answer at 0.5.
    const QPoint pos = onAxis(page, trace, 0.3);
    if (wheelDelta != 0)
        wheel(page, pos, wheelDelta);
    else
        drag(page, pos, pos + QPoint(0, dragPixels));

    const plot::Range after = page->chart()->view(trace)->yRange();
    const double spanBefore = before.max - before.min;
    if (wheelDelta != 0) {
        // The value under the pointer stays there; the span scales by 0.85 a notch.
        const double at = 1.0 - (pos.y() - sceneToViewport(page, page->chart()->view(trace)->sceneBoundingRect().topLeft()).y()) / height;
        // The share is counted from the bottom, so a pointer 0.3 down from the top gives about
        // 0.7. It is worked out from the rounded pixel that was really used. The scale factor
        // loosens the tolerance to a millionth of the span.
        QVERIFY(near(after.min + at * (after.max - after.min), before.min + at * spanBefore, spanBefore * 1e3));
        // Two notches in leave 0.85 * 0.85 = 0.7225 of the span; one notch out gives 1 / 0.85,
        // about 1.18 times as much.
        QVERIFY(near(after.max - after.min, spanBefore * std::pow(0.85, wheelDelta / 120.0), spanBefore));
    } else {
        // Dragged data follows the pointer.
        const double shift = dragPixels * spanBefore / height;
        // With a span of 100 over 600 pixels, dragging down by 60 raises both ends by 10, which
        // moves the drawn data down by the same 60 pixels.
        QVERIFY(near(after.min, before.min + shift, spanBefore));
        QVERIFY(near(after.max, before.max + shift, spanBefore));
    }
    // Auto range has to be off after a change by hand, or the next fit would undo it.
    QVERIFY(!page->chart()->view(trace)->autoRangeEnabled(plot::ViewBox::YAxis));
    for (int n = 1; n <= cvtlog::traceCount; ++n) {
        QCOMPARE(page->chart()->view(n)->xRange(), xBefore);
        if (n != trace.view)
            QCOMPARE(page->chart()->view(n)->yRange(), yBefore.at(n - 1));
    }
    QCOMPARE(page->cursorLines()->lines().size(), 0);
}

// Guards a double click on an axis not bringing its trace's full fit back, or placing a line.
void TestChartRanges::axisDoubleClickFitsAgain()
{
    LogPage *page = openSpikyLog();
    QVERIFY(page);
    m_chart.window->mouseClickAction()->trigger();
    const Trace &vss = cvtlog::trace(1);
    const QList<plot::Range> initial = yRanges(page);
    wheel(page, onAxis(page, vss, 0.5), 360);
    // A second trace is disturbed too, so the test can tell resetting one axis from resetting them
    // all.
    drag(page, onAxis(page, cvtlog::trace(2), 0.5), onAxis(page, cvtlog::trace(2), 0.7));
    QVERIFY(page->chart()->view(vss)->yRange() != initial.at(vss.view - 1));

    doubleClick(page, onAxis(page, vss, 0.6));
    QCOMPARE(page->chart()->view(vss)->yRange(), initial.at(vss.view - 1));
    // RPM must keep its dragged range, since only the axis under the pointer is fitted again.
    QVERIFY(page->chart()->view(cvtlog::trace(2))->yRange() != initial.at(cvtlog::trace(2).view - 1));
    QCOMPARE(page->cursorLines()->lines().size(), 0);
}

void TestChartRanges::fitToViewGivesVisibleExtremes_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    // Wider than the log's 0 to 20 s at both ends, so empty stretches must not affect the fit.
    QTest::newRow("whole log") << -1.0 << 21.0;
    QTest::newRow("middle stretch") << 5.05 << 7.33;
    // Records 10 to 12 lie in this window, so VSS has to be fitted to what is left beside them.
    QTest::newRow("NaN and infinities inside") << 0.95 << 1.35;
    QTest::newRow("an infinity at the window's end") << 2.5 << 3.0;
    // Both ends fall on sample times, which tests that the ends are counted in.
    QTest::newRow("window ends on samples") << 4.0 << 4.4;
    // With one value per trace the minimum equals the maximum, so fitError() takes its branch for
    // a zero span.
    QTest::newRow("one sample") << 2.95 << 3.05;
    // Record 170 is a multiple of 17 and belongs to the sample at 17.1 s, so VSS has its spike
    // inside this window.
    QTest::newRow("a spike of 300 inside") << 16.9 << 17.2;
}

// Guards the fit missing a visible extreme, counting samples outside the window, or taking in NaN or inf.
void TestChartRanges::fitToViewGivesVisibleExtremes()
{
    QFETCH(double, from);
    QFETCH(double, to);
    LogPage *page = openSpikyLog();
    QVERIFY(page);
    activate();
    // The window is set before the key is pressed, because the fit works on the samples visible at
    // that moment.
    page->chart()->mainView()->setXRange(from, to);
    QTest::keyClick(m_chart.window, Qt::Key_F);
    verifyFittedToWindow(page);
}

// Guards keep fitting not following the mouse, fitting hidden traces, or going on once switched off.
void TestChartRanges::keepFittingFollowsPanAndZoom()
{
    LogPage *page = openSpikyLog(2000);
    QVERIFY(page);
    activate();
    const Trace &rr = cvtlog::trace(3);
    // Hidden before keep fitting is switched on, so its range must stay as it was through the zoom
    // and the pan.
    page->chart()->setTraceVisible(rr, false);
    const plot::Range rrBefore = page->chart()->view(rr)->yRange();
    QTest::keyClick(m_chart.window, Qt::Key_F, Qt::ShiftModifier);
    QVERIFY(page->chart()->keepFittingAction()->isChecked());

    const QPoint centre = viewportPos(page, page->chart()->mainView(), QPointF(100.0, 0.0));
    // Six notches leave 0.85 to the sixth power, about 0.38, of the window. That is some 75 s of
    // the 200 s log, so the drag afterwards brings new samples in and takes others out.
    wheel(page, centre, 720);
    verifyFittedToWindow(page);
    drag(page, centre, centre + QPoint(150, 0));
    verifyFittedToWindow(page);
    QCOMPARE(page->chart()->view(rr)->yRange(), rrBefore);
    // Showing the trace again must fit it straight away, without waiting for the next mouse move.
    page->chart()->setTraceVisible(rr, true);
    verifyFittedToWindow(page);

    QTest::keyClick(m_chart.window, Qt::Key_F, Qt::ShiftModifier);
    QVERIFY(!page->chart()->keepFittingAction()->isChecked());
    const QList<plot::Range> fitted = yRanges(page);
    // The time window changes while keep fitting is off, so the vertical ranges must stay exactly
    // where the last fit left them.
    wheel(page, centre, -240);
    QCOMPARE(yRanges(page), fitted);
}

void TestChartRanges::showWholeLogRestoresFits_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("labelShown");
    QTest::newRow("A key") << "key" << true;
    QTest::newRow("context menu") << "menu" << true;
    QTest::newRow("auto-range button") << "button" << true;
    // Switching LABEL off hides the main view, and the button still has to be visible and work.
    QTest::newRow("auto-range button, LABEL off") << "button" << false;
}

// Guards "Show whole log" leaving traces zoomed or fitted to a window, and the "A" button vanishing with LABEL.
void TestChartRanges::showWholeLogRestoresFits()
{
    QFETCH(QString, how);
    QFETCH(bool, labelShown);
    LogPage *page = openSpikyLog();
    QVERIFY(page);
    activate();
    const QList<plot::Range> initialY = yRanges(page);
    const plot::Range initialX = page->chart()->mainView()->xRange();
    if (!labelShown) {
        page->toggles()->toggle(cvtlog::trace(cvtlog::traceCount))->click();
        QVERIFY(!page->chart()->mainView()->isVisible());
    }
    page->chart()->mainView()->setXRange(5.0, 7.0);
    // The views are disturbed in three ways: the time window is narrowed, the traces are fitted to
    // it, and one axis is zoomed by itself. The command has to undo all of them.
    page->chart()->fitToView();
    wheel(page, onAxis(page, cvtlog::trace(4), 0.5), 240);
    // Makes sure there is something to restore, otherwise the final comparison would prove
    // nothing.
    QVERIFY(yRanges(page) != initialY);

    if (how == QLatin1String("key")) {
        QTest::keyClick(m_chart.window, Qt::Key_A);
    } else if (how == QLatin1String("menu")) {
        page->chart()->showWholeLogAction()->trigger();
    } else {
        plot::AutoRangeButton *button = autoRangeButton(page);
        QVERIFY(button);
        QVERIFY(button->isVisible());
        // The zoomed axis has grown: the plot moves once the layout has taken that in.
        QCoreApplication::processEvents();
        // The position is worked out only now, after the layout has settled, since a point taken
        // earlier could miss the button.
        click(page, sceneToViewport(page, button->mapToScene(button->boundingRect().center())));
    }
    // Ranges must match the opening state exactly, not just hold the whole log.
    QCOMPARE(page->chart()->mainView()->xRange(), initialX);
    QCOMPARE(yRanges(page), initialY);
}

// Guards the menu's commands, their order and shortcuts, the room it leaves for others, and right clicks placing lines.
void TestChartRanges::contextMenuOffersCommands()
{
    LogPage *page = openSpikyLog();
    QVERIFY(page);
    m_chart.window->mouseClickAction()->trigger();
    QPointF extraAt;
    // The handler gets the menu before it is shown, so its entry has to appear after the built-in
    // ones. The position is kept for comparison with the click.
    connect(page->chart(), &TraceChart::contextMenuAboutToShow, page, [&extraAt](QMenu *menu, const QPointF &scenePos) {
        menu->addAction(QStringLiteral("Extra"));
        extraAt = scenePos;
    });
    const QPoint pos = viewportPos(page, page->chart()->mainView(), QPointF(10.0, 1.0));
    QWidget *viewport = page->chart()->plotWidget()->viewport();
    // The click tests that the right button places no line. The menu is asked for by the separate
    // event sent further down.
    QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, pos);
    // The offscreen platform's notes on a popup it cannot raise or give the keyboard.
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
    // Both messages must be announced before the event that causes them. Qt Test also fails the
    // test if an announced message never comes.
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support grabbing the keyboard");
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
    QCoreApplication::sendEvent(viewport, &event);

    QMenu *menu = page->chart()->openContextMenu();
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QStringList texts;
    QStringList shortcuts;
    for (QAction *action : menu->actions()) {
        // Separators have neither text nor shortcut and would put the two lists out of step with
        // the expected ones.
        if (action->isSeparator())
            continue;
        texts << action->text();
        shortcuts << action->shortcut().toString();
    }
    // The chart's commands, the page's, the window's, then what others add.
    QCOMPARE(texts, (QStringList{"Show whole log", "Fit vertical ranges to view", "Keep fitting while panning and zooming",
                                 "Zoom in on the middle", "Zoom out from the middle", "Back half a window",
                                 "Forward half a window", "Place a cursor line in the middle",
                                 "Remove all cursor lines", QString::fromUtf8("Compare with\xE2\x80\xA6"), "Shift Curve", "Launches", "Pulls", QString::fromUtf8("New channel\xE2\x80\xA6"), "Reload", "Copy image", QString::fromUtf8("Save image\xE2\x80\xA6"),
                                 "Extra"}));
    // Position by position these belong to the texts above, and the three empty ones at the end
    // are entries without a key. The portable spelling used here is the same on each platform,
    // while the tooltips below use the native one.
    QCOMPARE(shortcuts, (QStringList{"A", "F", "Shift+F", "+", "-", "PgUp", "PgDown", "Ins", "Ctrl+Del", "Ctrl+Shift+O", "Ctrl+K", "Ctrl+L", "Ctrl+P", "Ctrl+Shift+N", "F5", "", "", ""}));
    // Each command's tooltip names its key too.
    for (QAction *action : menu->actions()) {
        if (!action->shortcut().isEmpty())
            QVERIFY2(action->toolTip().endsWith(QStringLiteral("(%1)").arg(action->shortcut().toString(QKeySequence::NativeText))),
                     qPrintable(action->toolTip()));
    }
    // The index counts separators too, so this finds "Keep fitting" only while none stands before
    // it.
    QVERIFY(menu->actions().at(2)->isCheckable());
    // Others are told the point that was clicked, so the time under it must agree with the one
    // worked out from the pixel.
    QCOMPARE(page->chart()->mainView()->mapSceneToView(extraAt).x(),
             page->chart()->mainView()->mapSceneToView(page->chart()->plotWidget()->mapToScene(pos)).x());
    QCOMPARE(page->cursorLines()->lines().size(), 0);
    menu->close();
}

void TestChartRanges::keysZoomAndPanAboutMiddle_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("labelShown");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    // From the window 40 ... 80 s; a wheel notch shows 0.85 of the span.
    QTest::newRow("+ zooms in by a notch about 60 s") << int(Qt::Key_Plus) << true << 60.0 - 17.0 << 60.0 + 17.0;
    QTest::newRow("= is + without Shift") << int(Qt::Key_Equal) << true << 60.0 - 17.0 << 60.0 + 17.0;
    // Half the window is 20 s, and 20 / 0.85 is about 23.5, so the window becomes roughly 36.5 to
    // 83.5 s.
    QTest::newRow("- zooms out by a notch about 60 s")
        << int(Qt::Key_Minus) << true << 60.0 - 20.0 / 0.85 << 60.0 + 20.0 / 0.85;
    // The window is 40 s wide, so half of it moves 40 ... 80 to 20 ... 60 without changing its
    // width.
    QTest::newRow("Page Up goes back half a window") << int(Qt::Key_PageUp) << true << 20.0 << 60.0;
    QTest::newRow("Page Down goes forward half a window") << int(Qt::Key_PageDown) << true << 60.0 << 100.0;
    // The commands act on the time window of the main view, which has to go on working while that
    // view is hidden.
    QTest::newRow("+ while LABEL hides the main view") << int(Qt::Key_Plus) << false << 60.0 - 17.0 << 60.0 + 17.0;
    QTest::newRow("Page Down while LABEL hides the main view") << int(Qt::Key_PageDown) << false << 60.0 << 100.0;
}

// Guards the keys that stand in for the wheel and a drag: another step than the wheel's,
// another anchor than the middle, another share of the window, or every view not moving.
void TestChartRanges::keysZoomAndPanAboutMiddle()
{
    QFETCH(int, key);
    QFETCH(bool, labelShown);
    QFETCH(double, min);
    QFETCH(double, max);
    // The log is 200 s long, so each expected window lies inside it.
    LogPage *page = openSpikyLog(2000);
    QVERIFY(page);
    activate();
    // Done before the window is set, so both the range and the key reach a main view that is
    // already hidden.
    if (!labelShown)
        page->chart()->setTraceVisible(cvtlog::trace(cvtlog::traceCount), false);
    page->chart()->mainView()->setXRange(40.0, 80.0);
    QTest::keyClick(m_chart.window, Qt::Key(key));
    // View 1 is included, so the hidden main view is held to the same numbers as the overlays
    // linked to it.
    for (int n = 1; n <= cvtlog::traceCount; ++n) {
        const plot::Range x = page->chart()->view(n)->xRange();
        QCOMPARE(x.min, min);
        QCOMPARE(x.max, max);
    }
}

// Guards the plotting rectangle shrinking to nothing in a small window, and the side column being squeezed.
void TestChartRanges::minimumSizeKeepsPlotArea()
{
    LogPage *page = openSpikyLog();
    QVERIFY(page);
    // The window's minimum follows the page once laid out; a resize asks for less.
    settle_layout();
    m_chart.window->resize(600, 400);
    QCoreApplication::processEvents();
    QTRY_VERIFY(page->chart()->mainView()->size().width() >= 300.0);
    QVERIFY(page->chart()->mainView()->size().height() >= 200.0);
    // The request for 600 must have been raised to the window's minimum; a width of 600 would mean
    // that no minimum was in force.
    QVERIFY(m_chart.window->width() > 600);
    const QRect pageRect = page->rect();
    QVERIFY(pageRect.contains(page->chart()->plotWidget()->geometry()));
    QWidget *side[] = {page->toggles()->lengthLabel(), page->toggles()->toggle(cvtlog::trace(1))};
    for (QWidget *widget : side) {
        // Width must reach the full size hint so that texts are not cut off, while height may
        // shrink as far as the minimum hint.
        QVERIFY2(widget->width() >= widget->sizeHint().width(), qPrintable(widget->objectName()));
        QVERIFY(widget->height() >= widget->minimumSizeHint().height());
        QVERIFY(pageRect.contains(widget->geometry()));
    }
}

// Defines main(), so this source is built as a test program of its own.
QTEST_MAIN(TestChartRanges)
#include "tst_chart_ranges.moc"
