/*
 * Drives the real application window through steps that change the page's layout and checks sizes
 * and positions after them. init() opens the window for a test and cleanup() closes it; in
 * between, most tests call openSample(), which brings the window to a size, opens the sample log
 * and returns its page. Layout changes take effect through the event loop, so measurements follow
 * settle_layout(), processEvents() or a QTRY wait. layoutFault() turns the page's geometry into a
 * message, empty while the rules hold, so that a failed check can say which rule broke.
 */
#include "test_support.h"
#include "window_waits.h"
#include "chart_fixture.h"

#include "cursor/cursor_measurement.h"
#include "cursor/measurement_table.h"
#include "launches/launch_panel.h"
#include "page/compare_bar.h"
#include "plot/infinite_line.h"
#include "xy/shift_curve_view.h"

#include <QScreen>
#include <QScrollArea>

using namespace chart_fixture;

namespace {

// The size a row asks for, within the screen's available area; empty for maximised.
QSize windowSizeFor(const QString &size, const QScreen *screen)
{
    // An empty QSize tells openSample() to maximise. Other rows must read width, x, height:
    // "1280x640" splits into 1280 and 640, and on a screen with 1280 x 600 available the window
    // gets 1280 x 600.
    if (size == QLatin1String("maximised"))
        return {};
    const QStringList parts = size.split(QLatin1Char('x'));
    return QSize(parts.at(0).toInt(), parts.at(1).toInt()).boundedTo(screen->availableGeometry().size());
}

// Empty where the page keeps its layout rules: the chart and the shift curve side by
// side without overlapping, the chart at least half of the page's height, nothing
// outside the page.
QString layoutFault(const LogPage *page)
{
    const QRect chart = page->chart()->plotWidget()->geometry();
    if (page->shiftCurveShown()) {
        const QRect curve = page->shiftCurveView()->geometry();
        // QRect::right() is the last column inside the rectangle: a chart 600 px wide at x 0 has
        // right() 599, so the curve may start at 600 but not at 599.
        if (curve.left() < chart.right() + 1)
            return QStringLiteral("the shift curve (from x %1) overlaps the chart (to x %2)")
                .arg(curve.left())
                .arg(chart.right());
        // Likewise the last column of a page 1280 px wide is 1279, so a right() of 1280 already
        // lies outside.
        if (curve.right() >= page->width())
            return QStringLiteral("the shift curve reaches past the page");
    }
    // Doubling the chart avoids halving an odd height, and the 1 px allowance lets rounding pass:
    // on a page of 601 px a chart of 300 px passes (600 against 600), one of 299 px does not (598
    // against 600).
    if (2 * chart.height() < page->height() - 1)
        return QStringLiteral("the chart has %1 of the page's %2 px in height (under it %3 px, the launches %4 px)")
            .arg(chart.height())
            .arg(page->height())
            .arg(page->widgetBelowChart()->isVisible() ? page->widgetBelowChart()->height() : 0)
            .arg(page->launchPanel()->isVisible() ? page->launchPanel()->height() : 0);
    // The launches panel scrolls in its area; the area is what the page lays out.
    const auto *launches = page->findChild<QScrollArea *>(QStringLiteral("launchPanelArea"));
    // The casts give the list one element type. findChild() returns null where it finds no such
    // area, and a hidden widget takes no room, so both cases are skipped.
    for (const QWidget *below : {static_cast<const QWidget *>(page->widgetBelowChart()), static_cast<const QWidget *>(launches)}) {
        if (below && below->isVisible() && below->geometry().bottom() >= page->height())
            return QStringLiteral("%1 reaches below the page").arg(below->metaObject()->className());
    }
    return {};
}

} // namespace

// The page's layout rules through the real window at several sizes: the window never
// changes its own size once shown, the views beside and below the chart take their room
// from it without overlapping it or crushing it, and lines just placed stay under the
// pointer when the table under the chart appears.
class TestPageLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowKeepsItsSizeAsViewsComeAndGo_data();
    void windowKeepsItsSizeAsViewsComeAndGo();
    void linesStayUnderThePointerWhenTheTableAppears_data();
    void linesStayUnderThePointerWhenTheTableAppears();
    void shiftCurveWidensWithTheWindow();
    void firstSizeFitsTheScreen();

private:
    LogPage *openSample(const QString &size);

    // The window is open from init() to cleanup(), while the folder is in use from initTestCase()
    // on and holds the second log for the comparison.
    ChartWindow m_chart;
    QString m_second;
};

void TestPageLayout::initTestCase()
{
    QVERIFY(m_chart.dir.isValid());
    m_second = m_chart.dir.filePath(QStringLiteral("stiffer.json"));
    QVERIFY(writeStifferDrive(m_second));
}

void TestPageLayout::init()
{
    // Comes before open(), so that warnings given while the window opens count as well.
    failOnAnyWarning();
    QVERIFY(m_chart.open());
}

void TestPageLayout::cleanup()
{
    m_chart.close();
}

// The size is set before the log opens, so the page is first laid out in a window of the row's
// size. Returns null if the log does not open, which callers must check before using the page.
LogPage *TestPageLayout::openSample(const QString &size)
{
    JSONPLOT &window = *m_chart.window;
    const QSize wanted = windowSizeFor(size, window.screen());
    if (wanted.isEmpty())
        window.showMaximized();
    else
        window.resize(wanted);
    QCoreApplication::processEvents();
    LogPage *page = open_log_and_wait(window, QStringLiteral(CVTLOG_SOURCE_DIR "/examples/drive.json"));
    if (page) {
        window.tabs()->setCurrentWidget(page);
        QCoreApplication::processEvents();
    }
    return page;
}

void TestPageLayout::windowKeepsItsSizeAsViewsComeAndGo_data()
{
    QTest::addColumn<QString>("size");
    QTest::newRow("1280 x 640") << QStringLiteral("1280x640");
    QTest::newRow("1024 x 600") << QStringLiteral("1024x600");
    QTest::newRow("maximised") << QStringLiteral("maximised");
}

void TestPageLayout::windowKeepsItsSizeAsViewsComeAndGo()
{
    QFETCH(QString, size);
    JSONPLOT &window = *m_chart.window;
    LogPage *page = openSample(size);
    QVERIFY(page);
    // Measured once the page is up, because a minimum size may have made the window larger than
    // the row asked for. From here on the size must not change.
    const QSize shown = window.size();

    // A failed QVERIFY2 returns from the lambda and not from the test, so the later steps still
    // run and report under their own names.
    const auto check = [&](const char *step) {
        settle_layout();
        QVERIFY2(window.size() == shown, qPrintable(QStringLiteral("%1: the window is %2 x %3, was %4 x %5")
                                                        .arg(QLatin1String(step))
                                                        .arg(window.width())
                                                        .arg(window.height())
                                                        .arg(shown.width())
                                                        .arg(shown.height())));
        const QString fault = layoutFault(page);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(step), fault)));
    };
    window.shiftCurveAction()->trigger();
    QVERIFY(page->shiftCurveShown());
    check("shift curve shown");
    window.launchesAction()->trigger();
    QVERIFY(page->launchesShown());
    check("launches shown");
    QVERIFY(page->cursorLines()->place(QPointF(62.0, 2.0)));
    QVERIFY(page->cursorLines()->place(QPointF(75.0, -1.0)));
    // The table need not be visible as soon as place() returns, hence the wait before the layout
    // is judged.
    QTRY_VERIFY(page->measurementTable()->isVisible());
    check("two lines and their table");
    QVERIFY(compare_and_wait(window, page, m_second));
    check("comparing");
    window.stopComparingAction()->trigger();
    check("comparing stopped");
    // Both actions toggle: this second trigger hides what the first one showed, and the window
    // must not shrink with it.
    window.shiftCurveAction()->trigger();
    window.launchesAction()->trigger();
    check("views hidden again");
}

void TestPageLayout::linesStayUnderThePointerWhenTheTableAppears_data()
{
    QTest::addColumn<QString>("size");
    QTest::newRow("1280 x 640") << QStringLiteral("1280x640");
    QTest::newRow("maximised") << QStringLiteral("maximised");
}

void TestPageLayout::linesStayUnderThePointerWhenTheTableAppears()
{
    QFETCH(QString, size);
    JSONPLOT &window = *m_chart.window;
    LogPage *page = openSample(size);
    QVERIFY(page);
    window.mouseClickAction()->trigger();
    QVERIFY(page->cursorMode());
    // Takes the main view's rectangle from scene to plot widget coordinates, the same in which
    // lineX() measures the lines below.
    const QRect plot = page->chart()->plotWidget()->mapFromScene(page->chart()->mainView()->sceneBoundingRect()).boundingRect();
    const int y = plot.center().y();
    // Multiplying before dividing matters in whole numbers: in a plot 1000 px wide the clicks fall
    // 400 and 600 px from its left edge, whereas 2 / 5 by itself would be 0.
    const QPoint first(plot.left() + plot.width() * 2 / 5, y);
    const QPoint second(plot.left() + plot.width() * 3 / 5, y);
    click(page, first);
    click(page, second);
    QTRY_VERIFY(page->measurementTable()->isVisible());
    QCoreApplication::processEvents();
    const QList<plot::InfiniteLine *> lines = page->cursorLines()->lines();
    QCOMPARE(lines.size(), 2);
    // Maps the line's position afresh at each call, so it gives the place after the table has
    // taken its room from the chart.
    const auto lineX = [&](const plot::InfiniteLine *line) {
        return page->chart()->plotWidget()->mapFromScene(line->scenePos()).x();
    };
    // One pixel either way allows for rounding to whole pixels. The lines are expected in the
    // order of the clicks.
    QVERIFY2(std::abs(lineX(lines.at(0)) - first.x()) <= 1, qPrintable(QString::number(lineX(lines.at(0)))));
    QVERIFY2(std::abs(lineX(lines.at(1)) - second.x()) <= 1, qPrintable(QString::number(lineX(lines.at(1)))));

    // A drag that starts on the line just placed moves that line, not the chart.
    const plot::Range timeWindow = page->chart()->mainView()->xRange();
    const double before = lines.at(1)->value();
    // Runs a tenth of the plot's width to the right. It starts in the column of the second click
    // but 40 px higher, so the line has to be caught away from the point where it was placed.
    drag(page, QPoint(second.x(), y - 40), QPoint(second.x() + plot.width() / 10, y - 40));
    QCOMPARE(page->chart()->mainView()->xRange(), timeWindow);
    QVERIFY(lines.at(1)->value() > before);
}

// Maximised after it was shown beside a narrower chart, the shift curve keeps its share
// of the row instead of its width.
void TestPageLayout::shiftCurveWidensWithTheWindow()
{
    JSONPLOT &window = *m_chart.window;
    LogPage *page = openSample(QStringLiteral("800x500"));
    QVERIFY(page);
    const int before = window.width();
    window.shiftCurveAction()->trigger();
    settle_layout();
    QCOMPARE(window.width(), before);
    const int narrow = page->shiftCurveView()->width();
    QVERIFY(narrow > 0);
    QVERIFY2(layoutFault(page).isEmpty(), qPrintable(layoutFault(page)));
    window.showMaximized();
    // Maximising is left to the window system and may take effect later. The screen must offer
    // more width than the window started with.
    QTRY_VERIFY(window.width() > before);
    settle_layout();
    // Checks that the curve has grown, not its exact share of the row.
    QVERIFY2(page->shiftCurveView()->width() > narrow,
             qPrintable(QStringLiteral("%1 px, was %2").arg(page->shiftCurveView()->width()).arg(narrow)));
    QVERIFY(layoutFault(page).isEmpty());
}

// The window's first and minimum sizes, with its frame, fit the screen's available area.
void TestPageLayout::firstSizeFitsTheScreen()
{
    JSONPLOT &window = *m_chart.window;
    // Opened without openSample(), because a resize there would replace the first size that is
    // being tested.
    QVERIFY(open_log_and_wait(window, QStringLiteral(CVTLOG_SOURCE_DIR "/examples/drive.json")));
    QCoreApplication::processEvents();
    const QSize available = window.screen()->availableGeometry().size();
    // What the frame adds on both sides together: a frame geometry of 1288 x 672 around a window
    // of 1280 x 640 gives 8 x 32. Without a frame it is 0 x 0.
    const QSize frame = window.frameGeometry().size() - window.size();
    QVERIFY(window.size().width() + frame.width() <= available.width());
    QVERIFY(window.size().height() + frame.height() <= available.height());
    QVERIFY(window.minimumSize().width() + frame.width() <= available.width());
    QVERIFY(window.minimumSize().height() + frame.height() <= available.height());
}

// The class is declared with Q_OBJECT in a source file, so its moc output has to be included here,
// after the class.
QTEST_MAIN(TestPageLayout)
#include "tst_page_layout.moc"
