/*
 * Drives the viewer's main window the way a user does, by command line, file dialog, drag and
 * drop, mouse, shortcuts and menus, and checks which tabs result and what they hold. The tests
 * write small logs into one shared temporary folder and read the outcome from the window's tabs
 * and its logFailed and logReloaded signals. Loading ends some time after the request, so they
 * wait for a result before comparing. A failed load also leaves a message box, which has to be
 * closed. Two tests start the viewer as a process of its own and judge it by its standard output.
 */
#include "chart_fixture.h"
#include "test_support.h"
#include "window_waits.h"

#include "app/closable_tab_widget.h"
#include "app/jsonplot.h"
#include "chart/trace_chart.h"
#include "chart/trace_toggles.h"
#include "cursor/cursor_lines.h"
#include "page/log_page.h"
#include "plot/infinite_line.h"
#include "plot/plot_widget.h"
#include "plot/text_label.h"
#include "plot/view_box.h"
#include "traces/trace_table.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QScopeGuard>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

using chart_fixture::writeLog;

namespace {

// Closing a box may only queue its deletion, and no event loop runs between the steps of a test.
// The queued deletions are therefore carried out here, so that a later search of the window's
// children does not find old boxes.
void closeMessageBoxes(QWidget *window)
{
    for (QMessageBox *box : window->findChildren<QMessageBox *>())
        box->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The caller owns the result; the drag and drop events only point to it, so it has to outlive
// them.
QMimeData *filesMime(const QList<QUrl> &urls)
{
    auto *mime = new QMimeData;
    mime->setUrls(urls);
    return mime;
}

// Lets a modal dialog that is about to open answer through act, once it is up.
void whenModalOpens(const std::function<void(QWidget *)> &act)
{
    // Call this before the step that opens the dialog: a modal dialog holds up its caller, and
    // only a timer running inside the dialog's own event loop can still answer it. The timer looks
    // every 20 ms, and stops before act runs so that events handled during act cannot start it a
    // second time.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}

// Lists the files in tab order, left to right, so one comparison checks both which logs opened and
// where. Every tab has to hold a LogPage, as the result of the cast is used at once.
QStringList tabPaths(const JSONPLOT &window)
{
    QStringList paths;
    for (int i = 0; i < window.tabs()->count(); ++i)
        paths.append(qobject_cast<LogPage *>(window.tabs()->widget(i))->filePath());
    return paths;
}

} // namespace

// All tests share m_dir, so a log written by one is still there for the next. Several use the same
// names, such as a.json, and write the file anew before opening it.
class TestWindowOpen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void commandLineOpensInOrderAndLeavesQtItsOptions();
    void dialogOpensSeveralInOrderListed();
    void dragIsTakenOrRefusedWhole_data();
    void dragIsTakenOrRefusedWhole();
    void dropOpensLogsInOrder();
    void dropOverTheChartReachesTheWindow();
    void namesThatDifferInBytesNotUtf8();
    void tabToolTipIsFullPath();
    void draggedTabKeepsItsCloseButton();
    void emptyWindowShowsHint();
    void reloadKeepsWindowLinesAndHiddenTraces();
    void failedReloadLeavesTab_data();
    void failedReloadLeavesTab();
    void shortcutsAct();
    void toolTipsNameShortcuts();
    void toolbarCannotBeHidden();
    void chartMenuOffersWindowCommands();

private:
    QTemporaryDir m_dir;
};

void TestWindowOpen::initTestCase()
{
    failOnAnyWarning();
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir::setCurrent(QStringLiteral(CVTLOG_SOURCE_DIR)));
}

void TestWindowOpen::init()
{
    failOnAnyWarning();
}

// By now the windows that the test made on its stack are gone; what they left queued for deletion
// is deleted here and not in the middle of the next test.
void TestWindowOpen::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Guards files on the command line being skipped, opened out of order, stopped by a bad one, or Qt's own options taken for files.
void TestWindowOpen::commandLineOpensInOrderAndLeavesQtItsOptions()
{
    const QString first = writeLog(m_dir, QStringLiteral("first.json"), 2);
    const QString second = writeLog(m_dir, QStringLiteral("second.json"), 4);
    QProcess viewer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the -platform option can make this viewer start at all.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    viewer.setProcessEnvironment(env);
    viewer.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("cvt-log-viewer")),
                 {QStringLiteral("-platform"), QStringLiteral("offscreen"), first,
                  m_dir.filePath(QStringLiteral("missing.json")), second});
    QVERIFY(viewer.waitForStarted());
    QByteArray out;
    QElapsedTimer waited;
    waited.start();
    // Ends at six lines, when the viewer exits, or after 30 seconds. Reading in slices of 200 ms
    // lets all three conditions be checked again even if no output comes.
    while (out.count('\n') < 6 && viewer.state() == QProcess::Running && waited.elapsed() < 30000) {
        viewer.waitForReadyRead(200);
        out += viewer.readAllStandardOutput();
    }
    // Taken before kill(), after which the process would count as stopped in any case. A viewer
    // that ended by itself fails the test, with its error output as the message.
    const bool running = viewer.state() == QProcess::Running;
    viewer.kill();
    viewer.waitForFinished();
    QVERIFY2(running, viewer.readAllStandardError().constData());
    // A log written with 2 gives a size of 3 and one written with 4 gives 5, and each log that
    // opens prints three lines. All the 3s before the 5s shows the order, and the missing file
    // between them adds nothing and stops nothing.
    QCOMPARE(out, QByteArray("3\n3\n3\n5\n5\n5\n"));
}

// Guards the Open File dialog taking one file only, or opening several out of the order listed.
void TestWindowOpen::dialogOpensSeveralInOrderListed()
{
    writeLog(m_dir, QStringLiteral("a.json"), 2);
    writeLog(m_dir, QStringLiteral("b.json"), 3);
    writeLog(m_dir, QStringLiteral("c.json"), 4);
    JSONPLOT window;
    window.show();
    // The names are typed into the dialog's name field, as a user would: selectFile() leaves that
    // field alone once it has focus, which it may already have when the dialog is first seen.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    // Both results start at values that fail the checks below, so a dialog that never shows up
    // cannot pass for one that was answered.
    bool taken = false;
    QTimer answer;
    answer.setInterval(20);
    // trigger() does not return while the dialog is up, so the answer has to come from a timer
    // that fires inside the dialog's event loop.
    connect(&answer, &QTimer::timeout, this, [this, &mode, &taken, &answer] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(widget);
            if (!dialog || !dialog->isVisible())
                continue;
            answer.stop();
            mode = dialog->fileMode();
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            // A dialog without this field cannot be typed into. It is rejected so that trigger()
            // returns and the test fails instead of hanging.
            if (!name) {
                dialog->reject();
                return;
            }
            // The folder comes first because the names typed next are relative to it. Each name
            // stands in quotes, which is how the field takes several files.
            dialog->setDirectory(m_dir.path());
            name->setText(QStringLiteral("\"c.json\" \"a.json\" \"b.json\""));
            // accept() is protected in QFileDialog but public in QDialog. Being virtual, it still
            // runs the file dialog's own version, which checks the names and may refuse to close.
            static_cast<QDialog *>(dialog)->accept();
            taken = !dialog->isVisible();
            // A dialog that refused the names is still open and would keep trigger() waiting.
            if (!taken)
                dialog->reject();
        }
    });
    answer.start();
    window.openFileAction()->trigger();
    QCOMPARE(mode, QFileDialog::ExistingFiles);
    QVERIFY2(taken, "the dialog did not take three existing files typed into its name field");
    // The names were typed as c, a, b, so tabs sorted by name would fail here as well as missing
    // ones.
    QTRY_COMPARE(tabPaths(window), QStringList({m_dir.filePath(QStringLiteral("c.json")), m_dir.filePath(QStringLiteral("a.json")),
                                            m_dir.filePath(QStringLiteral("b.json"))}));
    QCOMPARE(window.tabs()->currentIndex(), 0);
}

void TestWindowOpen::dragIsTakenOrRefusedWhole_data()
{
    // One unsuitable URL is enough to refuse the whole drag, as in the row with a log and a text
    // file. The web row ends in .json too, so the ending alone must not decide, and the upper-case
    // row shows that its case does not count.
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<bool>("taken");
    const QUrl a = QUrl::fromLocalFile(QStringLiteral("/logs/a.json"));
    QTest::newRow("one log") << QList<QUrl>{a} << true;
    QTest::newRow("two logs") << QList<QUrl>{a, QUrl::fromLocalFile(QStringLiteral("/logs/b.json"))} << true;
    QTest::newRow("upper-case ending") << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/logs/C.JSON"))} << true;
    QTest::newRow("a log and a text file")
        << QList<QUrl>{a, QUrl::fromLocalFile(QStringLiteral("/logs/notes.txt"))} << false;
    QTest::newRow("a picture") << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/logs/chart.png"))} << false;
    QTest::newRow("a log on the web") << QList<QUrl>{QUrl(QStringLiteral("https://example.org/a.json"))} << false;
    QTest::newRow("no files") << QList<QUrl>{} << false;
}

// Guards drops of anything but local .json files being taken, or logs among them refused.
void TestWindowOpen::dragIsTakenOrRefusedWhole()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(bool, taken);
    JSONPLOT window;
    std::unique_ptr<QMimeData> mime(filesMime(urls));
    // Without URLs the drag would carry nothing at all; text makes it a real drag of something
    // other than files.
    if (urls.isEmpty())
        mime->setText(QStringLiteral("some text"));
    QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    // The event starts out refused, so an accepted one can only come from its handling. The same
    // is done for the move below.
    enter.setAccepted(false);
    QApplication::sendEvent(&window, &enter);
    QCOMPARE(enter.isAccepted(), taken);
    // The move is asked about separately, since a drag that was let in can still be refused while
    // it moves over the window.
    QDragMoveEvent move(QPoint(310, 310), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    move.setAccepted(false);
    QApplication::sendEvent(&window, &move);
    QCOMPARE(move.isAccepted(), taken);
}

// Guards dropped logs not opening, opening out of order, or a bad one among them stopping the rest.
void TestWindowOpen::dropOpensLogsInOrder()
{
    const QString b = writeLog(m_dir, QStringLiteral("b.json"), 3);
    // This file is never written. It stands between two good logs, so that stopping at the first
    // failure would lose a.json, and b comes before a so that sorting would show.
    const QString bad = m_dir.filePath(QStringLiteral("gone.json"));
    const QString a = writeLog(m_dir, QStringLiteral("a.json"), 2);
    JSONPLOT window;
    window.show();
    QSignalSpy failed(&window, &JSONPLOT::logFailed);
    std::unique_ptr<QMimeData> mime(filesMime({QUrl::fromLocalFile(b), QUrl::fromLocalFile(bad), QUrl::fromLocalFile(a)}));
    // As a real drag does: entered and accepted first, then dropped.
    QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(300, 300), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    QVERIFY(drop.isAccepted());
    // The failed file comes before a.json in the drop, so once both tabs are there its failure
    // should have been reported too, and the count below can be exact.
    QTRY_COMPARE(window.tabs()->count(), 2);
    QCOMPARE(tabPaths(window), QStringList({b, a}));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), bad);
    closeMessageBoxes(&window);
}

// Guards two names that differ only in bytes that are not UTF-8 (a\xFF.json, a\xFE.json):
// Qt decodes both to the same text, and neither opened ("No such file or directory").
// Each opens its own file, from the command line and dropped.
void TestWindowOpen::namesThatDifferInBytesNotUtf8()
{
    // From here on the paths are handled as raw bytes, because a QString could not tell the two
    // names apart.
    const QByteArray folder = QFile::encodeName(m_dir.path());
    const QList<QByteArray> names = {"a\xFF.json", "a\xFE.json"};
    // Qt cannot list these names, so the temporary folder could not remove them.
    const auto cleanup = qScopeGuard([&] {
        for (const QByteArray &name : names)
            ::unlink((folder + "/" + name).constData());
    });
    // The first file gets 2 records and the second 4, so their sizes, 3 and 5, tell which one was
    // really opened.
    for (qsizetype k = 0; k < names.size(); ++k) {
        QByteArray json = "[";
        for (int i = 0; i < 2 + 2 * k; ++i)
            json += (i ? "," : "") + QByteArray(R"({"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})");
        json += "]";
        // The system calls take the name byte for byte, where a QFile would need it as a QString.
        const int fd = ::open((folder + "/" + names[k]).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, json.constData(), std::size_t(json.size())), ssize_t(json.size()));
        ::close(fd);
    }

    // QProcess would encode the arguments from QStrings: the shell passes the raw bytes.
    QProcess viewer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The folder goes through the environment, so that the script needs no quoting for whatever
    // characters its path holds.
    env.insert(QStringLiteral("LOG_DIR"), m_dir.path());
    viewer.setProcessEnvironment(env);
    // The argument after the script becomes $0, here the viewer's path. exec puts the viewer in
    // the shell's place, so that state() and kill() below act on the viewer itself. printf turns
    // the octal \377 and \376 into the bytes FF and FE.
    viewer.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("exec \"$0\" -platform offscreen \"$LOG_DIR/$(printf 'a\\377.json')\" \"$LOG_DIR/$(printf 'a\\376.json')\""),
                  QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("cvt-log-viewer"))});
    QVERIFY(viewer.waitForStarted());
    QByteArray out;
    QElapsedTimer waited;
    waited.start();
    while (out.count('\n') < 6 && viewer.state() == QProcess::Running && waited.elapsed() < 30000) {
        viewer.waitForReadyRead(200);
        out += viewer.readAllStandardOutput();
    }
    const bool running = viewer.state() == QProcess::Running;
    viewer.kill();
    viewer.waitForFinished();
    QVERIFY2(running, viewer.readAllStandardError().constData());
    // Opening the same file twice would give six equal lines, and a name that was not found would
    // leave three out.
    QCOMPARE(out, QByteArray("3\n3\n3\n5\n5\n5\n"));

    // Dropped, as a file manager names them: percent-encoded bytes.
    JSONPLOT window;
    window.show();
    QList<QUrl> urls;
    // The slashes are left as they are and the odd bytes become %FF and %FE, so the URLs still
    // differ although the decoded names would not.
    for (const QByteArray &name : names)
        urls << QUrl::fromEncoded("file://" + (folder + "/" + name).toPercentEncoding("/"));
    std::unique_ptr<QMimeData> mime(filesMime(urls));
    QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(300, 300), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    QTRY_COMPARE(window.tabs()->count(), 2);
    // The sizes follow the order of the URLs: the FF file with 2 records first, then the FE file
    // with 4.
    QCOMPARE(qobject_cast<LogPage *>(window.tabs()->widget(0))->data().size(), std::size_t(3));
    QCOMPARE(qobject_cast<LogPage *>(window.tabs()->widget(1))->data().size(), std::size_t(5));
    closeMessageBoxes(&window);
}

// Guards the chart's graphics view taking drags over the chart and refusing them.
void TestWindowOpen::dropOverTheChartReachesTheWindow()
{
    JSONPLOT window;
    window.show();
    // The position over the chart means something only once the window is laid out, hence the
    // wait.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    LogPage *page = open_log_and_wait(window, writeLog(m_dir, QStringLiteral("drive.json"), 30));
    QVERIFY(page);
    QWidget *viewport = page->chart()->plotWidget()->viewport();
    const QPoint overChart = viewport->mapTo(&window, viewport->rect().center());
    // A drag goes to the innermost widget under the pointer that accepts drops.
    QWidget *target = window.childAt(overChart);
    QVERIFY(target);
    // Walks outward from the innermost child until a widget takes drops. If the chart's viewport
    // or anything between took them, the walk would stop there and not at the window; if nothing
    // does, it ends at null and the comparison fails.
    while (target && !target->acceptDrops())
        target = target->parentWidget();
    QCOMPARE(target, &window);
}

// Guards a tab's tooltip showing anything but the absolute path of its file.
void TestWindowOpen::tabToolTipIsFullPath()
{
    writeLog(m_dir, QStringLiteral("relative.json"), 2);
    const QString saved = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    JSONPLOT window;
    LogPage *page = open_log_and_wait(window, QStringLiteral("relative.json"));
    // Set back before the page is checked, so that a failed open cannot leave the later tests in
    // the wrong folder. It also means that the tooltip is read from a different current folder
    // than the one the log was opened in.
    QVERIFY(QDir::setCurrent(saved));
    QVERIFY(page);
    QCOMPARE(window.tabs()->tabToolTip(0), QDir(m_dir.path()).absoluteFilePath(QStringLiteral("relative.json")));
}

// Guards tabs that cannot be dragged, or a close button closing the tab at its old place after a drag.
void TestWindowOpen::draggedTabKeepsItsCloseButton()
{
    JSONPLOT window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    LogPage *a = open_log_and_wait(window, writeLog(m_dir, QStringLiteral("a.json"), 2));
    LogPage *b = open_log_and_wait(window, writeLog(m_dir, QStringLiteral("b.json"), 2));
    LogPage *c = open_log_and_wait(window, writeLog(m_dir, QStringLiteral("c.json"), 2));
    QVERIFY(a && b && c);
    const QString tipOfA = window.tabs()->tabToolTip(0);

    QTabBar *bar = window.tabs()->tabBar();
    const QPoint from = bar->tabRect(0).center();
    // Aims three quarters of the way across the last tab. With tabs 100 pixels wide the drag goes
    // from about 50 to about 275, well past the middle of the last tab.
    const QPoint to = bar->tabRect(2).center() + QPoint(bar->tabRect(2).width() / 4, 0);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, from);
    // A tab bar starts a drag only after the pointer has moved some distance, and follows it move
    // by move, so the way is split into ten steps. Over 200 pixels each step is 20.
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(bar, from + (to - from) * step / 10);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, to);
    // Tab a goes from index 0 to 2, which shifts b to 0 and c to 1. The bar may still be settling
    // after the release, hence the retry.
    QTRY_COMPARE(window.tabs()->indexOf(a), 2);
    QCOMPARE(window.tabs()->tabToolTip(2), tipOfA);

    auto *button = qobject_cast<QPushButton *>(bar->tabButton(2, QTabBar::RightSide));
    QVERIFY(button);
    // Turns null when the page is deleted, which shows below that closing the tab frees the page
    // and does not merely take it out of the bar.
    QPointer<LogPage> closed(a);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(window.tabs()->count(), 2);
    QCOMPARE(window.tabs()->indexOf(b), 0);
    QCOMPARE(window.tabs()->indexOf(c), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(closed.isNull());
}

// Guards the empty window showing nothing to start from, or the hint staying over an open log.
void TestWindowOpen::emptyWindowShowsHint()
{
    JSONPLOT window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QLabel *hint = window.tabs()->empty_hint();
    QVERIFY(hint->isVisible());
    // The hint has to name all the ways to begin: the command, its shortcut and dropping a file.
    for (const char *mention : {"Open File", "Ctrl+O", "drop"})
        QVERIFY2(hint->text().contains(QLatin1String(mention)), mention);
    QCOMPARE(hint->geometry().center(), window.tabs()->rect().center());

    LogPage *page = open_log_and_wait(window, writeLog(m_dir, QStringLiteral("a.json"), 2));
    QVERIFY(page);
    QVERIFY(!hint->isVisible());
    // Closing the last tab has to bring the hint back, not just leave an empty window.
    window.close_tab(page);
    QVERIFY(hint->isVisible());
}

// Guards reload losing the time window, the cursor lines or the hidden traces, keeping lines past the new end, or moving the tab.
void TestWindowOpen::reloadKeepsWindowLinesAndHiddenTraces()
{
    const QString path = writeLog(m_dir, QStringLiteral("growing.json"), 50);
    JSONPLOT window;
    window.resize(1280, 640);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    LogPage *other = open_log_and_wait(window, writeLog(m_dir, QStringLiteral("other.json"), 5));
    LogPage *page = open_log_and_wait(window, path);
    QVERIFY(other && page);
    // A newly opened log does not come to the front while another tab is open, and F5 reloads the
    // current tab, so the page has to be made current first.
    window.tabs()->setCurrentWidget(page);
    window.mouseClickAction()->setChecked(true);

    const cvtlog::Trace &vss = cvtlog::traceTable[0];
    // Hides the trace, which was shown until now.
    page->toggles()->toggle(vss)->click();
    page->chart()->mainView()->setXRange(1.0, 3.0);
    QVERIFY(page->cursorLines()->place(QPointF(1.5, 2.0)));
    // This line will lie past the end of the shortened log and has to go; the ones placed before
    // and after it have to stay, in the order they were placed.
    QVERIFY(page->cursorLines()->place(QPointF(4.0, -1.0)));
    QVERIFY(page->cursorLines()->place(QPointF(0.5, 1.0)));

    // Overwrites the open log with a shorter one: 21 in place of 50, which is read back as a size
    // of 22.
    writeLog(m_dir, QStringLiteral("growing.json"), 21);
    QPointer<LogPage> old(page);
    QSignalSpy reloaded(&window, &JSONPLOT::logReloaded);
    QTest::keyClick(&window, Qt::Key_F5);
    QVERIFY(reloaded.wait());
    // A reload puts a new page in the place of the old one, so anything read from here on has to
    // come from the new page. The other log stays at index 0.
    auto *fresh = qobject_cast<LogPage *>(window.tabs()->widget(1));
    QVERIFY(fresh && fresh != page);
    QCOMPARE(window.tabs()->count(), 2);
    QCOMPARE(window.tabs()->currentWidget(), fresh);
    QCOMPARE(window.tabs()->widget(0), other);
    QCOMPARE(window.tabs()->tabText(1), QStringLiteral("growing"));
    QCOMPARE(window.tabs()->tabToolTip(1), path);
    QCOMPARE(fresh->data().size(), std::size_t(22));
    QCOMPARE(fresh->chart()->mainView()->xRange().min, 1.0);
    QCOMPARE(fresh->chart()->mainView()->xRange().max, 3.0);
    // The time window has to reach the other traces' views too, not just the main one.
    QCOMPARE(fresh->chart()->view(cvtlog::traceTable[2])->xRange().max, 3.0);
    QVERIFY(!fresh->chart()->view(vss)->isVisible());
    QVERIFY(!fresh->toggles()->toggle(vss)->isChecked());
    QVERIFY(fresh->cursorMode());
    const QList<plot::InfiniteLine *> lines = fresh->cursorLines()->lines();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0)->position(), QPointF(1.5, 2.0));
    QCOMPARE(lines.at(1)->position(), QPointF(0.5, 1.0));
    QVERIFY(fresh->cursorLines()->readout(lines.at(0))->toPlainText().contains(QLatin1String("1.5")));

    // The old page may still be waiting for its deletion, so that is carried out before checking
    // that it is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(old.isNull());
    // The close button has to belong to the new page now: a click on it removes the tab at index 1
    // and leaves the other log alone.
    auto *button = qobject_cast<QPushButton *>(window.tabs()->tabBar()->tabButton(1, QTabBar::RightSide));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(window.tabs()->count(), 1);
    QCOMPARE(window.tabs()->widget(0), other);
}

void TestWindowOpen::failedReloadLeavesTab_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::newRow("cut short while written") << QByteArray("[{\"TIME\":0,") << "not JSON";
    QTest::newRow("emptied") << QByteArray("[]") << "no records";
    // A null array stands for deleting the file. It differs from the row above, whose file still
    // exists and holds valid JSON with no records in it.
    QTest::newRow("deleted") << QByteArray() << "cannot open";
}

// Guards a reload of a file that no longer reads taking the tab away or changing it.
void TestWindowOpen::failedReloadLeavesTab()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const QString path = writeLog(m_dir, QStringLiteral("changing.json"), 30);
    JSONPLOT window;
    window.show();
    LogPage *page = open_log_and_wait(window, path);
    QVERIFY(page);
    page->chart()->mainView()->setXRange(0.5, 1.5);
    QVERIFY(page->cursorLines()->place(QPointF(1.0, 0.0)));
    // A copy of the values as first loaded, to show afterwards that the failed reload did not
    // touch the page's data.
    const std::vector<double> vss = page->data().data_VSS;

    QFile file(path);
    // isNull() and not isEmpty(), since only the null array means that the file is to be removed.
    if (bytes.isNull()) {
        QVERIFY(file.remove());
    } else {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
    }
    QSignalSpy failed(&window, &JSONPLOT::logFailed);
    QVERIFY(!reload_and_wait(window, page));
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed.at(0).at(1).toString().contains(error), qPrintable(failed.at(0).at(1).toString()));
    // The error has to reach the user as well as the signal, and in a single box.
    const QList<QMessageBox *> boxes = window.findChildren<QMessageBox *>();
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.first()->text().contains(error));
    closeMessageBoxes(&window);

    QCOMPARE(window.tabs()->count(), 1);
    // The same page object has to be there still, with its data, time window and cursor line, and
    // not a new page that looks like it.
    QCOMPARE(window.tabs()->widget(0), page);
    QCOMPARE(page->data().data_VSS, vss);
    QCOMPARE(page->chart()->mainView()->xRange().min, 0.5);
    QCOMPARE(page->cursorLines()->lines().size(), 1);
}

// Guards each window shortcut doing nothing or the wrong thing.
void TestWindowOpen::shortcutsAct()
{
    JSONPLOT window;
    window.show();
    // Shortcuts go to the active window, so keys sent before it is active could be lost.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    LogPage *a = open_log_and_wait(window, writeLog(m_dir, QStringLiteral("a.json"), 2));
    LogPage *b = open_log_and_wait(window, writeLog(m_dir, QStringLiteral("b.json"), 2));
    LogPage *c = open_log_and_wait(window, writeLog(m_dir, QStringLiteral("c.json"), 2));
    QVERIFY(a && b && c);

    // The first tab, a, is current at the start. One step goes to b, and two more go to c and then
    // round to a again.
    QTest::keyClick(&window, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(window.tabs()->currentWidget(), b);
    QTest::keyClick(&window, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(window.tabs()->currentWidget(), a);
    // Shift+Tab can arrive as Backtab or as Tab with Shift held, depending on the platform, so
    // both forms are sent. The first goes from a round to c, the second from c to b.
    QTest::keyClick(&window, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(window.tabs()->currentWidget(), c);
    QTest::keyClick(&window, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(window.tabs()->currentWidget(), b);

    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(window.tabs()->count(), 2);
    QCOMPARE(window.tabs()->indexOf(b), -1);

    QTest::keyClick(&window, Qt::Key_M, Qt::ControlModifier);
    QCOMPARE(window.current_cursor_flag(), 1);
    // Cursor mode belongs to the window, so it has to be on in both remaining pages and not just
    // in the current one.
    QVERIFY(a->cursorMode() && c->cursorMode());
    QTest::keyClick(&window, Qt::Key_M, Qt::ControlModifier);
    QCOMPARE(window.current_cursor_flag(), 0);

    bool asked = false;
    // Set up before the key is sent, because the file dialog does not give control back until it
    // is closed. Closing it without a choice must open nothing.
    whenModalOpens([&asked](QWidget *modal) {
        asked = qobject_cast<QFileDialog *>(modal) != nullptr;
        modal->close();
    });
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    QVERIFY(asked);
    QCOMPARE(window.tabs()->count(), 2);
    // The dialog took the activation with it, and Ctrl+Q below needs the window to be active
    // again.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!window.isVisible());
}

// Guards the toolbar buttons' tooltips not naming the shortcuts that the buttons have.
void TestWindowOpen::toolTipsNameShortcuts()
{
    JSONPLOT window;
    const QList<QAction *> actions = window.findChild<QToolBar *>()->actions();
    // The bar holds nothing but commands: a separator would be counted here and would fail the
    // check for a shortcut.
    QCOMPARE(actions.size(), 5);
    for (QAction *action : actions) {
        QVERIFY(!action->shortcut().isEmpty());
        // The tooltip is compared with the platform's own spelling of the shortcut, which is the
        // one a user reads.
        QVERIFY2(action->toolTip().contains(action->shortcut().toString(QKeySequence::NativeText)),
                 qPrintable(action->toolTip()));
    }
    QCOMPARE(window.openFileAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    QCOMPARE(window.mouseClickAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+M")));
    QCOMPARE(window.shiftCurveAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
    QCOMPARE(window.compareAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+O")));
}

// Guards a right click on the toolbar offering to hide it, or hiding it.
void TestWindowOpen::toolbarCannotBeHidden()
{
    JSONPLOT window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *bar = window.findChild<QToolBar *>();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), bar->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(bar, &event);
    // Menus that exist but are not shown are allowed. The check for an active popup below also
    // catches a menu that is not a child of the window.
    for (const QMenu *menu : window.findChildren<QMenu *>())
        QVERIFY2(!menu->isVisible(), qPrintable(menu->title()));
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY(bar->isVisible());
    QVERIFY(!bar->isFloatable());
}

// Guards the chart's context menu lacking the window's commands, or their acting on another tab.
void TestWindowOpen::chartMenuOffersWindowCommands()
{
    const QString path = writeLog(m_dir, QStringLiteral("menu.json"), 20);
    JSONPLOT window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    LogPage *page = open_log_and_wait(window, path);
    QVERIFY(page);
    QWidget *viewport = page->chart()->plotWidget()->viewport();
    const QPoint at = viewport->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    // Showing a menu on the offscreen platform gives these two warnings, which would otherwise
    // fail the test. An expected message that never comes is a failure as well, so they are
    // announced for that platform alone.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
        QTest::ignoreMessage(QtWarningMsg, "This plugin does not support grabbing the keyboard");
    }
    QApplication::sendEvent(viewport, &event);
    // The menu has to be open still after sendEvent() returns, so it must be shown without waiting
    // for a choice.
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QStringList texts;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            texts.append(action->text());
    }
    // The window's commands come after the chart's and the page's own.
    QVERIFY(texts.size() > 3);
    QCOMPARE(texts.mid(texts.size() - 3), QStringList({QStringLiteral("Reload"), QStringLiteral("Copy image"),
                                                       QString::fromUtf8("Save image\xE2\x80\xA6")}));
    QAction *reload = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == QLatin1String("Reload"))
            reload = action;
    }
    QVERIFY(reload && reload->shortcut() == QKeySequence(Qt::Key_F5));
    // The menu has to open at the pointer: the point one pixel right of and below the click must
    // lie inside it.
    QVERIFY(menu->geometry().contains(viewport->mapToGlobal(at) + QPoint(1, 1)));

    // The log grows from 20 to 40, so the size of 41 at the end can only come from reading the
    // file again.
    writeLog(m_dir, QStringLiteral("menu.json"), 40);
    reload->trigger();
    menu->close();
    // The reload ends later and swaps in a new page, so a different widget at index 0 is the sign
    // that it is done.
    QTRY_VERIFY(window.tabs()->widget(0) != page);
    auto *fresh = qobject_cast<LogPage *>(window.tabs()->widget(0));
    QVERIFY(fresh);
    QCOMPARE(fresh->data().size(), std::size_t(41));
}

QTEST_MAIN(TestWindowOpen)
#include "tst_window_open.moc"
