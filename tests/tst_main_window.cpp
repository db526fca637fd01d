/*
 * Runs the viewer's main window through a Qt Test suite: nearly every test builds a fresh window,
 * opens small generated logs with open_log_and_wait, and checks tabs, titles, sizes and cursor
 * state from outside. Size, tab title and resource path rules are also checked as plain functions,
 * with tables of worked rows. The tests share one temporary directory and the process's working
 * directory, which is set once before the first test, so a test that moves it has to put it back.
 * Started with a special first argument, the same program skips the suite and acts as a child
 * process whose standard output has no reader.
 */
#include "test_support.h"
#include "window_waits.h"

#include "app/closable_tab_widget.h"
#include "app/diagnostics.h"
#include "app/jsonplot.h"
#include "app/resource_path.h"
#include "app/tab_title.h"
#include "app/window_size.h"
#include "chart/trace_chart.h"
#include "chart/trace_toggles.h"
#include "cursor/cursor_lines.h"
#include "cursor/measurement_table.h"
#include "plot/plot_widget.h"
#include "plot/view_box.h"
#include "traces/trace_table.h"
#include "page/log_page.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QKeySequence>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

// Record i gets TIME i, VSS i / 2 and RPM 900 + 10 i, so record 1 is 1, 0.5, 910 and record 2 is
// 2, 1, 920; the other fields are constant. A count of 0 writes "[]", which the window refuses as
// a log without records.
QString writeLog(const QTemporaryDir &dir, const QString &name, int records)
{
    QString json = QStringLiteral("[");
    for (int i = 0; i < records; ++i) {
        // JSON allows no trailing comma, so the comma goes before every record but the first.
        if (i)
            json += QLatin1Char(',');
        // Each arg() call fills the lowest-numbered marker still left, so the order of the three
        // calls has to match TIME, VSS, RPM.
        json += QStringLiteral(R"({"TIME":%1,"VSS":%2,"RPM":%3,"RR":1.5,"TPS":20,"ALPHA":1,"VBAT":13.1})")
                    .arg(i)
                    .arg(i * 0.5)
                    .arg(900 + i * 10);
    }
    json += QLatin1Char(']');
    const QString path = dir.filePath(name);
    QFile file(path);
    // A test cannot go on without its log, so a failed write ends the whole run. An existing file
    // of the same name is truncated, which lets tests reuse names such as a.json.
    if (!file.open(QIODevice::WriteOnly) || file.write(json.toUtf8()) < 0)
        qFatal("cannot write %s", qPrintable(path));
    // The QFile is closed, and its buffer flushed, as it goes out of scope here, so the caller can
    // open the path at once.
    return path;
}

// The bytes go out untouched, which is what lets the tests write broken JSON and image data. A
// subdirectory in the name has to exist already.
QString writeText(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// For tests that provoke an error box: closes every box under the window, then runs the pending
// deletions so that none lingers into later checks.
void closeMessageBoxes(QWidget *window)
{
    // findChildren returns a list of its own, so closing a box does not disturb the loop.
    for (QMessageBox *box : window->findChildren<QMessageBox *>())
        box->close();
    // deleteLater() normally waits for the event loop to take over again, which does not happen
    // inside a test function. Sending the DeferredDelete events by hand, with a null receiver for
    // all objects, carries the deletions out now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The argument that makes this program the child of survivesClosedStandardOutput.
const char *const closedOutputChild = "--closed-output-child";

} // namespace

// Qt Test calls the private slots in the order declared here and feeds each test from the slot of
// the same name ending in _data, one call per row. Q_OBJECT in a .cpp file needs the .moc include
// at the end, without which the slots would have no meta-object code.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs this before every test function, and before every data row of one.
    void init();

    void windowShell();
    void firstWindowSize_data();
    void firstWindowSize();
    void minimumSizeLimit_data();
    void minimumSizeLimit();
    void windowFitsItsScreen();
    void measurementTableTakesRoomFromChart_data();
    void measurementTableTakesRoomFromChart();
    void cursorModeFlips();
    void mouseClickToolTipSaysWhatItDoes();
    void titleNamesCurrentTabsFile();
    void tabTitle_data();
    void tabTitle();
    void openedTabsKeepOrderAndCurrent();
    void closeButtonClosesItsOwnTab();
    void containerCloseRequestDeletesPage();
    void badLogLeavesNoTab_data();
    void badLogLeavesNoTab();
    void resourcePathJoinsBase_data();
    void resourcePathJoinsBase();
    void imagesFromAnyDirectory_data();
    void imagesFromAnyDirectory();
    void tabShowsFileNameAsItIs_data();
    void tabShowsFileNameAsItIs();
    void closedTabsLeaveNoButtons();
    void survivesClosedStandardOutput();

private:
    // Lives as long as the test object and is removed with its contents afterwards. Files written
    // by one test stay there for the later ones.
    QTemporaryDir m_dir;
};

void TestMainWindow::initTestCase()
{
    // init() does not run ahead of initTestCase(), so the warning check has to be switched on here
    // as well.
    failOnAnyWarning();
    QVERIFY(m_dir.isValid());
    // The window loads its images from ./image/, as when started from the repository.
    QVERIFY(QDir::setCurrent(QStringLiteral(CVTLOG_SOURCE_DIR)));
}

void TestMainWindow::init()
{
    failOnAnyWarning();
}

// Guards the window's fixed shell: title with its en dash, size, toolbar and its two actions.
void TestMainWindow::windowShell()
{
    JSONPLOT window;
    QCOMPARE(window.windowTitle(), QString::fromUtf8("Ostrel \xE2\x80\x93 CVT Log Viewer"));
    // Holds only where the screen has room for 1280 x 640 plus the window frame; on a smaller one
    // the window starts smaller, as windowFitsItsScreen checks.
    QCOMPARE(window.size(), QSize(1280, 640));
    QCOMPARE(window.central_layout()->parentWidget(), window.centralWidget());
    QCOMPARE(window.central_layout()->contentsMargins(), QMargins(10, 10, 10, 10));
    // The tabs have to be the first item of the central layout, not merely somewhere in the
    // window.
    QCOMPARE(window.central_layout()->indexOf(window.tabs()), 0);
    QVERIFY(window.tabs()->tabsClosable());
    QCOMPARE(window.tabs()->count(), 0);

    const QList<QToolBar *> bars = window.findChildren<QToolBar *>();
    QCOMPARE(bars.size(), 1);
    QCOMPARE(bars.first()->windowTitle(), QStringLiteral("Tool Box"));
    const QList<QAction *> actions = bars.first()->actions();
    // The actions are checked by position below, so adding or moving a toolbar button means
    // changing these indexes too.
    QCOMPARE(actions.size(), 5);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("Open File"));
    QCOMPARE(actions.at(1)->text(), QStringLiteral("Mouse Click"));
    QCOMPARE(actions.at(2)->text(), QString::fromUtf8("Compare with\xE2\x80\xA6"));
    QCOMPARE(actions.at(3)->text(), QStringLiteral("Shift Curve"));
    QCOMPARE(actions.at(4)->text(), QStringLiteral("Launches"));
    QVERIFY(actions.at(4)->isCheckable());
    QCOMPARE(actions.at(4)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    QVERIFY(!actions.at(0)->isCheckable());
    QVERIFY(actions.at(1)->isCheckable());
    QVERIFY(!actions.at(1)->isChecked());
    QVERIFY(!actions.at(2)->isCheckable());
    QCOMPARE(actions.at(2)->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    QVERIFY(!actions.at(2)->icon().isNull());
    QVERIFY(actions.at(3)->isCheckable());
    QVERIFY(!actions.at(3)->isChecked());
    // Flag 0 goes with the unchecked "Mouse Click" action above; cursorModeFlips checks that the
    // two change together.
    QCOMPARE(window.current_cursor_flag(), 0);
}

// The expected size is the smaller of 1280 x 640 and the available room less the frame, each
// direction on its own. Margins are left, top, right, bottom.
void TestMainWindow::firstWindowSize_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QSize>("size");
    QTest::newRow("room to spare") << QSize(1920, 1160) << QMargins() << QSize(1280, 640);
    // Room is 1366 - 2 = 1364 by 740 - 31 = 709, so the full size still fits.
    QTest::newRow("1366 x 768 with a panel") << QSize(1366, 740) << QMargins(1, 30, 1, 1) << QSize(1280, 640);
    QTest::newRow("1600 x 1000 at scale 2") << QSize(800, 500) << QMargins() << QSize(800, 500);
    // Only the width is cut: 1024 - 4 = 1020, while 768 - 4 = 764 leaves the height at 640.
    QTest::newRow("narrow, tall enough") << QSize(1024, 768) << QMargins(2, 2, 2, 2) << QSize(1020, 640);
    // 20 - 30 would give a height of -10; the result has to stop at 0.
    QTest::newRow("frame taller than the room") << QSize(800, 20) << QMargins(0, 30, 0, 0) << QSize(800, 0);
}

// Guards the first size overrunning a small screen, or being cut where it fits.
void TestMainWindow::firstWindowSize()
{
    QFETCH(QSize, available);
    QFETCH(QMargins, frame);
    QTEST(first_window_size(QSize(1280, 640), available, frame), "size");
}

// The limit is nine tenths of the available size, rounded down, and the frame is taken off after
// that, not before.
void TestMainWindow::minimumSizeLimit_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QSize>("limit");
    QTest::newRow("1600 x 1000 at scale 2") << QSize(800, 500) << QMargins() << QSize(720, 450);
    // Width: 1366 * 9 / 10 = 1229, less 2 is 1227. Height: 768 * 9 / 10 = 691, less 31 is 660.
    QTest::newRow("1366 x 768, framed") << QSize(1366, 768) << QMargins(1, 30, 1, 1) << QSize(1227, 660);
    // 900.9 becomes 900 and 899.1 becomes 899; rounding to nearest would give 901 for the width.
    QTest::newRow("odd sizes round down") << QSize(1001, 999) << QMargins() << QSize(900, 899);
}

// Guards a minimum size that leaves a maximised window's frame or side column off screen.
void TestMainWindow::minimumSizeLimit()
{
    QFETCH(QSize, available);
    QFETCH(QMargins, frame);
    QTEST(minimum_size_limit(available, frame), "limit");
}

// Guards the window on the screen it opens on (run on a 1366 x 768 screen, and at scale 2
// on a 1600 x 1000 one, too): a first size larger than the screen, a minimum that does not
// fit in 90 % of it, or a side column out of the window.
void TestMainWindow::windowFitsItsScreen()
{
    JSONPLOT window;
    const QSize available = window.screen()->availableGeometry().size();
    // Before the window is shown it has no real frame to measure, so the expected size uses an
    // estimate made from the style.
    const QSize first = first_window_size(QSize(1280, 640), available, estimated_frame(*window.style()));
    QCOMPARE(window.size(), first);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    LogPage *page = open_log_and_wait(window, writeLog(m_dir, QStringLiteral("fits.json"), 600));
    QVERIFY(page);
    page->placeCursorLineInMiddle();
    // Moving the visible range between the two calls gives the second cursor line a different
    // middle from the first. The measurement table is expected once both lines are in place.
    page->chart()->mainView()->setXRange(10.0, 40.0);
    QVERIFY(page->placeCursorLineInMiddle());
    QTRY_VERIFY(page->measurementTable()->isVisible());
    QCoreApplication::processEvents();

    // The window is on screen now, so its real frame can be measured. minimumSize() leaves the
    // frame out, and it has to be added before comparing with a share of the screen.
    const QSize frame = window.frameGeometry().size() - window.size();
    const QSize limit(available.width() * 9 / 10, available.height() * 9 / 10);
    const QSize minimum = window.minimumSize() + frame;
    QVERIFY2(minimum.width() <= limit.width() && minimum.height() <= limit.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(minimum.width()).arg(minimum.height())));
    // A minimum of 0 would pass the limit check above without any minimum being in force.
    QVERIFY(window.minimumSize().width() > 0 && window.minimumSize().height() > 0);
    // Neither the loaded page nor the measurement table may have made the window grow.
    QCOMPARE(window.size(), first);
    QVERIFY(page->chart()->mainView()->size().width() >= 100.0);
    const QRect inWindow = window.rect();
    for (const cvtlog::Trace &trace : cvtlog::traceTable) {
        QRadioButton *toggle = page->toggles()->toggle(trace);
        // A toggle's own position is relative to its parent, so it is mapped to window coordinates
        // first. contains() needs the whole button inside; a partly cut one fails and is reported
        // by its trace's stem.
        const QRect shown(toggle->mapTo(&window, QPoint(0, 0)), toggle->size());
        QVERIFY2(inWindow.contains(shown), trace.stem);
    }
}

// Both rows keep the width at 1280. wholeTable tells which side gives way: the chart alone, or the
// chart down to its minimum and then the table.
void TestMainWindow::measurementTableTakesRoomFromChart_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("wholeTable");
    QTest::newRow("640 high: the chart makes room for every row") << 640 << true;
    QTest::newRow("420 high: the chart at its minimum, the table scrolls") << 420 << false;
}

// Guards the measurement table making the window taller (1280 x 640 became 1280 x 797),
// squeezing the chart below its minimum, or showing fewer rows than there is room for.
void TestMainWindow::measurementTableTakesRoomFromChart()
{
    QFETCH(int, height);
    QFETCH(bool, wholeTable);
    JSONPLOT window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(1280, height);
    LogPage *page = open_log_and_wait(window, writeLog(m_dir, QStringLiteral("room.json"), 600));
    QVERIFY(page);
    QCoreApplication::processEvents();
    // Checked before any cursor line exists, so a window that grew just from loading the log is
    // told apart from one that grew for the table.
    QCOMPARE(window.size(), QSize(1280, height));
    // The minimum follows the layout once the page is in it.
    QTRY_VERIFY(window.minimumSize().height() > 200);
    const int minimumHeight = window.minimumSize().height();
    // The heights with the table still hidden are the baseline for the checks after it appears.
    const double plotHeight = page->chart()->mainView()->size().height();

    QVERIFY(page->placeCursorLineInMiddle());
    page->chart()->mainView()->setXRange(10.0, 40.0);
    QVERIFY(page->placeCursorLineInMiddle());
    MeasurementTable *table = page->measurementTable();
    QTRY_VERIFY(table->isVisible());
    // The table can count as visible before the layout has settled, so the event loop gets some
    // time before sizes are read.
    QTest::qWait(50);

    QCOMPARE(window.size(), QSize(1280, height));
    // Showing the table may not raise the window's minimum height either, as that would force a
    // short window to grow.
    QCOMPARE(window.minimumSize().height(), minimumHeight);
    const double minimumPlot = page->chart()->minimumPlotSize().height();
    const double plotNow = page->chart()->mainView()->size().height();
    QVERIFY(plotNow >= minimumPlot);
    // The table's room has to come out of the plot, which is therefore lower than before but not
    // below its minimum.
    QVERIFY(plotNow < plotHeight);
    QVERIFY(table->geometry().bottom() < page->height());
    QVERIFY(table->geometry().top() > page->chart()->plotWidget()->geometry().bottom());
    QScrollBar *scroll = table->table()->verticalScrollBar();
    if (wholeTable) {
        QCOMPARE(table->height(), table->sizeHint().height());
        // A scroll bar maximum of 0 means there is nothing to scroll, so every row is in view.
        QCOMPARE(scroll->maximum(), 0);
    } else {
        // The table may scroll only once the plot has given all it can. The margin of one pixel
        // allows for fractional plot heights.
        QVERIFY(plotNow < minimumPlot + 1.0);
        QVERIFY(table->height() < table->sizeHint().height());
        QVERIFY(scroll->maximum() > 0);
    }
}

// Guards cursor mode drifting out of step with the "Mouse Click" action's checked state.
void TestMainWindow::cursorModeFlips()
{
    JSONPLOT window;
    window.mouseClickAction()->trigger();
    QCOMPARE(window.current_cursor_flag(), 1);
    QVERIFY(window.mouseClickAction()->isChecked());
    // A bitmap shape shows that the cursor image was loaded; without a usable one the window falls
    // back to a crosshair, as imagesFromAnyDirectory checks.
    QCOMPARE(window.tabs()->cursor().shape(), Qt::BitmapCursor);

    window.mouseClickAction()->trigger();
    QCOMPARE(window.current_cursor_flag(), 0);
    QVERIFY(!window.mouseClickAction()->isChecked());
    QCOMPARE(window.tabs()->cursor().shape(), Qt::ArrowCursor);
}

// Guards the toolbar's cursor-mode button telling only its name, not what it does.
void TestMainWindow::mouseClickToolTipSaysWhatItDoes()
{
    JSONPLOT window;
    QCOMPARE(window.mouseClickAction()->toolTip(), QStringLiteral("Cursor mode: clicks place cursor lines (Ctrl+M)"));
}

// Guards the window title missing the file of the tab on display, or keeping a file name
// after that tab went.
void TestMainWindow::titleNamesCurrentTabsFile()
{
    const QString program = QString::fromUtf8("Ostrel \xE2\x80\x93 CVT Log Viewer");
    const QString dash = QString::fromUtf8(" \xE2\x80\x93 ");
    JSONPLOT window;
    LogPage *first = open_log_and_wait(window, writeLog(m_dir, QStringLiteral("drive.json"), 3));
    LogPage *second = open_log_and_wait(window, writeLog(m_dir, QStringLiteral("second.run.json"), 3));
    QVERIFY(first && second);
    // Opening the second log leaves the first tab current, so the title still names the first
    // file.
    QCOMPARE(window.windowTitle(), QStringLiteral("drive.json") + dash + program);
    window.tabs()->setCurrentWidget(second);
    QCOMPARE(window.windowTitle(), QStringLiteral("second.run.json") + dash + program);
    // The test goes on with the page returned by the reload and no longer uses the old pointer.
    LogPage *reloaded = reload_and_wait(window, second);
    QVERIFY(reloaded);
    QCOMPARE(window.windowTitle(), QStringLiteral("second.run.json") + dash + program);
    // Closing the current tab makes the remaining one current, and the title has to follow without
    // any click.
    window.close_tab(reloaded);
    QCOMPARE(window.windowTitle(), QStringLiteral("drive.json") + dash + program);
    window.close_tab(first);
    QCOMPARE(window.windowTitle(), program);
}

void TestMainWindow::tabTitle_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("dots after the name") << "C:/logs/run.05.json" << "run";
    QTest::newRow("no dot") << "/data/drive" << "drive";
    // The first dot is the first character of the name, so nothing is left before it and the title
    // is empty.
    QTest::newRow("leading dot") << "/data/.hidden.json" << "";
    // The name is 26 letters and 4 digits; the first 22 characters run from a to v.
    QTest::newRow("30 characters cut to 22") << "/d/abcdefghijklmnopqrstuvwxyz0123.json"
                                              << "abcdefghijklmnopqrstuv";
    QTest::newRow("dot in a folder name only") << "/my.logs/drive" << "drive";
    // Each of the two symbols takes two UTF-16 units in a QString. Two symbols and 20 letters, a
    // to t, make 22 characters but 24 units, so a cut by QString length would lose two letters.
    // The literals are split before "abc" because those letters would otherwise be read as part of
    // the hex escape.
    QTest::newRow("characters outside the BMP count once")
        << QString::fromUtf8("/d/\xF0\x9F\x9A\x97\xF0\x9F\x9A\x97" "abcdefghijklmnopqrstuvwxyz.json")
        << QString::fromUtf8("\xF0\x9F\x9A\x97\xF0\x9F\x9A\x97" "abcdefghijklmnopqrst");
}

// Guards the tab title cut: after the last "/", before the first ".", at most 22 characters.
void TestMainWindow::tabTitle()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(tab_title(path), title);
}

// Guards a new log stealing the current tab, or landing anywhere but at the end.
void TestMainWindow::openedTabsKeepOrderAndCurrent()
{
    JSONPLOT window;
    LogPage *first = open_log_and_wait(window, writeLog(m_dir, QStringLiteral("first.json"), 5));
    QVERIFY(first);
    QCOMPARE(window.tabs()->currentWidget(), first);
    LogPage *second = open_log_and_wait(window, writeLog(m_dir, QStringLiteral("second.run.json"), 3));
    QVERIFY(second);
    QCOMPARE(window.tabs()->count(), 2);
    QCOMPARE(window.tabs()->currentWidget(), first);
    QCOMPARE(window.tabs()->widget(1), second);
    QCOMPARE(window.tabs()->tabText(1), QStringLiteral("second"));
    // The log was written with 3 records, yet the expected size is 4, so size() is not the plain
    // record count.
    QCOMPARE(second->data().size(), std::size_t(4));

    // The cast gives null for a button of another class, so this also checks that the tab carries
    // a QPushButton on its right side.
    auto *button = qobject_cast<QPushButton *>(window.tabs()->tabBar()->tabButton(1, QTabBar::RightSide));
    QVERIFY(button);
    QCOMPARE(button->size(), QSize(20, 20));
    QVERIFY(button->text().isEmpty());
}

// Guards a close button that closes the current tab instead of its own.
void TestMainWindow::closeButtonClosesItsOwnTab()
{
    JSONPLOT window;
    window.show();
    LogPage *a = open_log_and_wait(window, writeLog(m_dir, QStringLiteral("a.json"), 2));
    LogPage *b = open_log_and_wait(window, writeLog(m_dir, QStringLiteral("b.json"), 2));
    LogPage *c = open_log_and_wait(window, writeLog(m_dir, QStringLiteral("c.json"), 2));
    QVERIFY(a && b && c);
    // The current tab is made a different one from the tab whose button is clicked; otherwise
    // closing the wrong one would go unnoticed.
    window.tabs()->setCurrentWidget(c);

    // A QPointer turns null when its object is destroyed, so the test can ask about the page
    // without touching freed memory.
    QPointer<LogPage> closed(b);
    auto *button = qobject_cast<QPushButton *>(window.tabs()->tabBar()->tabButton(1, QTabBar::RightSide));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(window.tabs()->count(), 2);
    QCOMPARE(window.tabs()->widget(0), a);
    QCOMPARE(window.tabs()->widget(1), c);
    QCOMPARE(window.tabs()->currentWidget(), c);
    // The page's deletion may still be queued after the click; it is carried out here before the
    // pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(closed.isNull());

    window.close_tab(a);
    QCOMPARE(window.tabs()->count(), 1);
    QCOMPARE(window.tabs()->widget(0), c);
}

// Guards the container's own close path leaving the page alive or removing the wrong tab.
void TestMainWindow::containerCloseRequestDeletesPage()
{
    JSONPLOT window;
    LogPage *a = open_log_and_wait(window, writeLog(m_dir, QStringLiteral("a.json"), 2));
    LogPage *b = open_log_and_wait(window, writeLog(m_dir, QStringLiteral("b.json"), 2));
    QVERIFY(a && b);
    QPointer<LogPage> closed(a);
    // Signals are public functions, so the test can raise the tab widget's own close request
    // directly, without a button. Index 0 is page a, which is also the current tab.
    emit window.tabs()->tabCloseRequested(0);
    QCOMPARE(window.tabs()->count(), 1);
    QCOMPARE(window.tabs()->widget(0), b);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(closed.isNull());
}

// error is a part of the expected message, not all of it. Record numbers in messages count from 1.
void TestMainWindow::badLogLeavesNoTab_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::newRow("not JSON") << QByteArray("[{\"TIME\":") << "not JSON";
    QTest::newRow("empty list") << QByteArray("[]") << "no records";
    QTest::newRow("object at the top") << QByteArray("{}") << "not a list of records";
    QTest::newRow("record without RPM")
        << QByteArray(R"([{"TIME":0,"VSS":0,"RR":1,"TPS":2,"ALPHA":3,"VBAT":12}])") << "record 1 has no \"RPM\"";
    QTest::newRow("value not a number")
        << QByteArray(R"([{"TIME":0,"VSS":0,"RPM":0,"RR":1,"TPS":2,"ALPHA":3,"VBAT":12},
                         {"TIME":1,"VSS":"abc","RPM":0,"RR":1,"TPS":2,"ALPHA":3,"VBAT":12}])")
        << "record 2: \"VSS\" is not a number (\"abc\")";
    // A null array, unlike an empty one, tells the test to write no file at all.
    QTest::newRow("missing file") << QByteArray() << "cannot open";
}

// Guards a bad log leaving a half-built tab behind, ending the process or touching other tabs.
void TestMainWindow::badLogLeavesNoTab()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);

    JSONPLOT window;
    LogPage *good = open_log_and_wait(window, writeLog(m_dir, QStringLiteral("good.json"), 4));
    QVERIFY(good);
    // A copy, so the comparison at the end is with the values from before the failed load.
    const std::vector<double> vss = good->data().data_VSS;

    const QString path = bytes.isNull() ? m_dir.filePath(QStringLiteral("missing.json"))
                                        : writeText(m_dir, QStringLiteral("bad.json"), bytes);
    // Created after the good log is open, so that just the bad one is counted.
    QSignalSpy failed(&window, &JSONPLOT::logFailed);
    QVERIFY(!open_log_and_wait(window, path));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), path);
    QVERIFY2(failed.at(0).at(1).toString().contains(error), qPrintable(failed.at(0).at(1).toString()));

    const QList<QMessageBox *> boxes = window.findChildren<QMessageBox *>();
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.first()->text().contains(QFileInfo(path).fileName()));
    QVERIFY(boxes.first()->text().contains(error));
    closeMessageBoxes(&window);

    QCOMPARE(window.tabs()->count(), 1);
    QCOMPARE(window.tabs()->widget(0), good);
    QCOMPARE(good->data().data_VSS, vss);
}

void TestMainWindow::resourcePathJoinsBase_data()
{
    QTest::addColumn<QString>("appDir");
    QTest::addColumn<bool>("useAppDir");
    QTest::newRow("no package: working directory") << QString() << false;
    QTest::newRow("package directory exists") << QStringLiteral("<tmp>") << true;
    QTest::newRow("package directory missing") << QStringLiteral("/no/such/unpack/dir") << false;
}

// Guards the resource base: the package's unpack directory when there is one, else the working directory.
void TestMainWindow::resourcePathJoinsBase()
{
    QFETCH(QString, appDir);
    QFETCH(bool, useAppDir);
    const QString dir = appDir == QLatin1String("<tmp>") ? m_dir.path() : appDir;
    // The variable belongs to the whole process, so its earlier value is kept and put back after
    // the one call under test.
    const QByteArray saved = qgetenv("APPDIR");
    if (dir.isEmpty())
        qunsetenv("APPDIR");
    else
        qputenv("APPDIR", dir.toUtf8());
    const QString base = useAppDir ? dir : QDir::currentPath();
    const QString result = resource_path(QStringLiteral("image/waterimg.png"));
    // Put back before the comparison, because a failing QCOMPARE returns from the function at
    // once. A null value means the variable was not set, so it is removed instead of being set to
    // an empty text.
    if (saved.isNull())
        qunsetenv("APPDIR");
    else
        qputenv("APPDIR", saved);
    QCOMPARE(result, base + QStringLiteral("/image/waterimg.png"));
}

// A null cursorImage means no image folder is made; an invalid cursorSize means the crosshair is
// expected.
void TestMainWindow::imagesFromAnyDirectory_data()
{
    QTest::addColumn<QByteArray>("cursorImage");
    QTest::addColumn<QSize>("cursorSize");
    // Read from the source directory by full path: the built-in image has to match the size of the
    // one there.
    const QSize builtIn = QImage(QStringLiteral(CVTLOG_SOURCE_DIR "/image/mouse.png")).size();
    QTest::newRow("no image folder: the built-in images") << QByteArray() << builtIn;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Encoded in memory; the 9 x 9 size is how the test recognises that the folder's image was
    // used.
    QImage(9, 9, QImage::Format_ARGB32).save(&buffer, "PNG");
    QTest::newRow("an image in the folder wins") << png << QSize(9, 9);
    QTest::newRow("a broken image in the folder: crosshair") << QByteArray("not a picture") << QSize();
}

// Guards the window depending on the working directory for its images, an image folder there not overriding one, or a bad image breaking the window.
void TestMainWindow::imagesFromAnyDirectory()
{
    QFETCH(QByteArray, cursorImage);
    QFETCH(QSize, cursorSize);
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    if (!cursorImage.isNull()) {
        QVERIFY(QDir(elsewhere.path()).mkdir(QStringLiteral("image")));
        writeText(elsewhere, QStringLiteral("image/mouse.png"), cursorImage);
    }
    const QString saved = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    {
        // The inner block destroys the window before the working directory is put back, so its
        // whole life is spent in the other directory.
        JSONPLOT window;
        QCOMPARE(window.windowTitle(), QString::fromUtf8("Ostrel \xE2\x80\x93 CVT Log Viewer"));
        QVERIFY(!window.windowIcon().isNull());
        QVERIFY(!window.openFileAction()->icon().isNull());
        QVERIFY(!window.mouseClickAction()->icon().isNull());
        // A null pixmap has size 0 x 0 while a default QSize is -1 x -1, so the invalid size is
        // translated before comparing.
        QCOMPARE(window.cursor_pix().size(), cursorSize.isValid() ? cursorSize : QSize(0, 0));
        QCOMPARE(window.current_cursor().shape(), cursorSize.isValid() ? Qt::BitmapCursor : Qt::CrossCursor);
        window.mouseClickAction()->trigger();
        QVERIFY(open_log_and_wait(window, writeLog(m_dir, QStringLiteral("elsewhere.json"), 3)));
        QCOMPARE(window.tabs()->count(), 1);
        auto *button = qobject_cast<QPushButton *>(window.tabs()->tabBar()->tabButton(0, QTabBar::RightSide));
        QVERIFY(button && !button->icon().isNull());
    }
    QVERIFY(QDir::setCurrent(saved));
}

// shown is what a user reads on the tab; the text stored there has to double each "&", so
// "R&D_run" is held as "R&&D_run" and "a&&b" as "a&&&&b".
void TestMainWindow::tabShowsFileNameAsItIs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("one ampersand") << "R&D_run.json" << "R&D_run";
    QTest::newRow("two ampersands in a row") << "a&&b.json" << "a&&b";
    QTest::newRow("ampersand at the end") << "drive&.json" << "drive&";
    QTest::newRow("no ampersand") << "plain.json" << "plain";
}

// Guards an "&" in a file name turning into a shortcut underline in its tab instead of showing.
void TestMainWindow::tabShowsFileNameAsItIs()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    JSONPLOT window;
    QVERIFY(open_log_and_wait(window, writeLog(m_dir, name, 2)));
    const QString text = window.tabs()->tabText(0);
    // A tab label reads "&&" as one "&" and a lone "&" as the mark of a shortcut.
    QVERIFY2(QKeySequence::mnemonic(text).isEmpty(), qPrintable(text));
    // Undoes the doubling from left to right, two at a time: "a&&&&b" becomes "a&&b". replace()
    // changes the string in place, hence the copy.
    QCOMPARE(QString(text).replace(QStringLiteral("&&"), QStringLiteral("&")), shown);
}

// Guards each opened tab leaving the tab bar's own close button behind, hidden, after it is closed.
void TestMainWindow::closedTabsLeaveNoButtons()
{
    JSONPLOT window;
    window.show();
    const QString path = writeLog(m_dir, QStringLiteral("again.json"), 2);
    // Counts every button under the tab bar, hidden ones too, which is where a leftover would be.
    const auto buttons = [&window] { return window.tabs()->tabBar()->findChildren<QAbstractButton *>().size(); };
    // The bar may own buttons even without tabs, so later counts are compared with this one and
    // not with 0.
    const qsizetype before = buttons();
    for (int i = 0; i < 30; ++i) {
        LogPage *page = open_log_and_wait(window, path);
        QVERIFY(page);
        // An open tab may add exactly one button. A leftover from an earlier round, or a second
        // button for this tab, makes the count too high.
        QCOMPARE(buttons(), before + 1);
        window.close_tab(page);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCOMPARE(window.tabs()->count(), 0);
    QCOMPARE(buttons(), before);
}

// Guards the viewer ending (by SIGPIPE) when its standard output goes away while logs are opened.
void TestMainWindow::survivesClosedStandardOutput()
{
    QProcess child;
    // Starts this same test program again; main() sees the first argument and takes the child's
    // path. A separate process is needed because the signal would end the test run itself.
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(closedOutputChild), writeLog(m_dir, QStringLiteral("piped.json"), 3)});
    QVERIFY(child.waitForFinished(30000));
    // A process ended by a signal reports CrashExit, so this is the check that SIGPIPE did not
    // kill it.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    // The child reports on standard error because its standard output is the broken pipe. Only the
    // end is compared, which leaves room for other messages before it.
    const QByteArray said = child.readAllStandardError();
    QVERIFY2(said.endsWith("2 tabs\n"), said.constData());
}

// The viewer's process set up as the viewer sets it up, its standard output a pipe whose
// reader has gone, opening the log argv[2] twice. Runs in a child process of its own.
static int runWithClosedOutput(int argc, char **argv)
{
    // The default action of SIGPIPE ends the process at the first write to a pipe without a
    // reader, so this comes before standard output becomes one.
    ignore_broken_pipe();
    int ends[2];
    // With the read end closed and the write end copied onto standard output, later writes there
    // fail. The steps rely on running left to right; if one fails, exit code 2 makes the parent's
    // exit code check fail.
    if (argc != 3 || pipe(ends) != 0 || close(ends[0]) != 0 || dup2(ends[1], STDOUT_FILENO) < 0)
        return 2;
    // Standard output keeps its own copy of the write end, so the first descriptor is no longer
    // needed.
    close(ends[1]);
    QApplication app(argc, argv);
    JSONPLOT window;
    // The results are ignored, as the tab count printed below already shows whether both loads
    // worked. The same path twice has to give two tabs.
    open_log_and_wait(window, QString::fromLocal8Bit(argv[2]));
    open_log_and_wait(window, QString::fromLocal8Bit(argv[2]));
    std::fprintf(stderr, "%d tabs\n", int(window.tabs()->count()));
    return 0;
}

int main(int argc, char **argv)
{
    // Decided before Qt Test sees the arguments, since it would reject this one as an unknown
    // option. The argc check keeps argv[1] from being read when it is absent.
    if (argc >= 2 && std::strcmp(argv[1], closedOutputChild) == 0)
        return runWithClosedOutput(argc, argv);
    // Sets up the application object, which has to exist before any widget is made.
    QTEST_MAIN_SETUP()
    TestMainWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_main_window.moc"
