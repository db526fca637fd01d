/*
 * Saves and reopens workspaces through the viewer's real window and compares the state of its
 * pages before and after. Most steps go through a window that init() opens and cleanup() closes,
 * while the two logs made by initTestCase() lie in one directory that outlasts those windows. A
 * round trip takes page states, saves, closes, opens a new window and reads the states again.
 * Opening goes through the event loop, so openAndWait() turns the window's two signals into a yes
 * or no. The reading of the channels member is checked on the reader and writer directly, without
 * logs.
 */
#include "chart_fixture.h"
#include "test_support.h"
#include "window_waits.h"

#include "app/workspace_file.h"
#include "chart/trace_chart.h"
#include "chart/trace_toggles.h"
#include "cursor/cursor_lines.h"
#include "cursor/cursor_measurement.h"
#include "plot/infinite_line.h"
#include "traces/trace_table.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace chart_fixture;

namespace {

// Searches the trace table from front to back and returns a reference into it, not a copy. An
// unknown stem ends the whole test program through qFatal, which is why nothing is returned after
// the loop.
const cvtlog::Trace &traceNamed(const char *stem)
{
    for (const cvtlog::Trace &trace : cvtlog::traceTable) {
        // Comparing through a string_view compares characters, never two pointers.
        if (std::string_view(trace.stem) == stem)
            return trace;
    }
    qFatal("no trace %s", stem);
}

} // namespace

// Workspaces through the real window: every tab saved and opened again as it was, logs
// that moved or went, and files that are not workspaces of this viewer.
class TestWorkspace : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this slot once before the first test. If it fails, none of the tests run.
    void initTestCase();
    // Runs before each test, and for a test with a data table before each of its rows; cleanup()
    // follows in the same way.
    void init();
    void cleanup();

    void tabsComeBackAsSaved();
    void missingComparedLogLeftOutOfItsTab();
    // The suffix _data ties this slot to the test of the same name, so the two must be renamed
    // together.
    void unreadableFilesAreRefused_data();
    void unreadableFilesAreRefused();
    void viewAppliedKeepsLinesAndTimeWindow();
    void channelsMemberRead_data();
    void channelsMemberRead();
    void channelsComeBackWithWorkspace();

private:
    // open_workspace, then the event loop until it has opened or failed.
    bool openAndWait(const QString &path);

    // Its directory must survive a close() and open(), since the second window reads the workspace
    // that the first one saved there.
    ChartWindow m_chart;
    // Paths of the two logs, set once in initTestCase() and shared by the tests. A test that needs
    // a log to vanish works on a copy, as the later tests still need these files.
    QString m_own;
    QString m_second;
};

void TestWorkspace::initTestCase()
{
    QVERIFY(m_chart.dir.isValid());
    m_own = m_chart.dir.filePath(QStringLiteral("drive.json"));
    // The macro is a string literal, joined to the rest of the path before QStringLiteral sees it.
    // QFile::copy() does not overwrite, so the target must not exist yet.
    QVERIFY(QFile::copy(QStringLiteral(CVTLOG_SOURCE_DIR "/examples/drive.json"), m_own));
    m_second = m_chart.dir.filePath(QStringLiteral("stiffer.json"));
    QVERIFY(writeStifferDrive(m_second));
}

// The refusal test counts on the new window having no tabs and no workspace path.
void TestWorkspace::init()
{
    // Called before the window opens so that it is already in force while the window is being
    // built.
    failOnAnyWarning();
    QVERIFY(m_chart.open());
}

// Runs after a failed test too, so a check that returns early does not leave its window to the
// next test.
void TestWorkspace::cleanup()
{
    m_chart.close();
}

// Returns true once the workspace has opened and false if the window reports failure. It tells
// nothing about the reason, so a caller that wants the message needs its own spy.
bool TestWorkspace::openAndWait(const QString &path)
{
    JSONPLOT &window = *m_chart.window;
    // Both spies are attached before the call, so a signal sent while open_workspace() is still
    // running is recorded.
    QSignalSpy opened(&window, &JSONPLOT::workspaceOpened);
    QSignalSpy failed(&window, &JSONPLOT::workspaceFailed);
    window.open_workspace(path);
    QEventLoop loop;
    connect(&window, &JSONPLOT::workspaceOpened, &loop, &QEventLoop::quit);
    connect(&window, &JSONPLOT::workspaceFailed, &loop, &QEventLoop::quit);
    // If a signal has already come, the loop must not start: its quit() would have been used up
    // before exec(), and nothing would end the wait.
    if (opened.isEmpty() && failed.isEmpty())
        loop.exec();
    return !opened.isEmpty();
}

// Two tabs, one comparing at an offset set by hand, with lines, roles, hidden traces and
// views shown: a second window opens the workspace to the same states, the same tab shown.
void TestWorkspace::tabsComeBackAsSaved()
{
    JSONPLOT &window = *m_chart.window;
    LogPage *first = open_log_and_wait(window, m_own);
    QVERIFY(first);
    first->chart()->mainView()->setXRange(40.0, 130.0, 0.0);
    first->toggles()->toggle(traceNamed("VBAT"))->click();
    QVERIFY(first->cursorLines()->place(QPointF(62.0, 2.0)));
    // The pointer is kept because the role below is given to this very line, the one placed
    // second.
    plot::InfiniteLine *b = first->cursorLines()->place(QPointF(75.5, -1.0));
    QVERIFY(b);
    first->measurement()->makeA(b);
    first->setLaunchesShown(true);
    QVERIFY(compare_and_wait(window, first, m_second));
    // Set after the comparison has loaded, so that it replaces whatever offset the comparison
    // began with.
    first->setCompareOffset(-7.3);

    LogPage *second = open_log_and_wait(window, m_second);
    QVERIFY(second);
    second->setShiftCurveShown(true);
    second->chart()->view(traceNamed("RPM"))->setYRange(1500.0, 7200.0, 0.0);
    // The check that tab 0 is shown in the second window rests on this step, taken before saving.
    window.tabs()->setCurrentWidget(first);
    // Lets work posted by the calls above finish, so that the captured states and the saved file
    // describe the same pages.
    QCoreApplication::processEvents();

    // Copies, taken while the pages still exist; after the close below, neither first nor second
    // may be used.
    const std::vector<PageState> saved {first->state(), second->state()};
    const QString path = m_chart.dir.filePath(QStringLiteral("session.cvtws"));
    QVERIFY(window.save_workspace_to(path));
    QCOMPARE(window.workspace_path(), path);

    m_chart.close();
    QVERIFY(m_chart.open());
    QVERIFY(openAndWait(path));
    JSONPLOT &again = *m_chart.window;
    QCOMPARE(again.tabs()->count(), 2);
    QCOMPARE(again.tabs()->currentIndex(), 0);
    for (int i = 0; i < 2; ++i) {
        auto *page = qobject_cast<LogPage *>(again.tabs()->widget(i));
        QVERIFY(page);
        // Indexed by tab position, so swapped tabs fail here as well as a changed state.
        QCOMPARE(page->state(), saved[std::size_t(i)]);
    }
    auto *compared = qobject_cast<LogPage *>(again.tabs()->widget(0));
    // Asked of the page itself, so the comparison and its offset are checked even apart from what
    // PageState compares.
    QVERIFY(compared->comparing());
    QCOMPARE(compared->compareOffset(), -7.3);
    QCOMPARE(again.workspace_path(), path);
}

// The compared log has gone: the dialog names it, Open goes on without it, and the tab
// opens with its own log alone and a message saying what was left out.
void TestWorkspace::missingComparedLogLeftOutOfItsTab()
{
    JSONPLOT &window = *m_chart.window;
    const QString gone = m_chart.dir.filePath(QStringLiteral("gone.json"));
    QVERIFY(QFile::copy(m_second, gone));
    LogPage *page = open_log_and_wait(window, m_own);
    QVERIFY(page);
    QVERIFY(compare_and_wait(window, page, gone));
    const QString path = m_chart.dir.filePath(QStringLiteral("gone.cvtws"));
    QVERIFY(window.save_workspace_to(path));
    // Removed after saving, so that the workspace names a log that was there when it was written,
    // and before the second window looks for it.
    QVERIFY(QFile::remove(gone));
    m_chart.close();
    QVERIFY(m_chart.open());

    QString named;
    // The dialog is modal and holds up the code that opened it, so its answer must be arranged
    // beforehand. The zero timer fires once, in the first event loop to run, which the test
    // expects to be the dialog's own.
    QTimer::singleShot(0, this, [&named] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // Without the expected dialog nothing is clicked and the text stays empty, so the check on
        // it below fails.
        if (!dialog || dialog->objectName() != QLatin1String("missingLogs"))
            return;
        // Gathers the text of all labels, so the test does not depend on which one shows the path.
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            named += label->text() + QLatin1Char('\n');
        // Comes last, because the click ends the dialog and its labels must be read before that.
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open)->click();
    });
    QVERIFY(openAndWait(path));
    QVERIFY2(named.contains(gone), qPrintable(named));
    JSONPLOT &again = *m_chart.window;
    QCOMPARE(again.tabs()->count(), 1);
    auto *opened = qobject_cast<LogPage *>(again.tabs()->widget(0));
    QVERIFY(!opened->comparing());
    QCOMPARE(opened->filePath(), m_own);
    // The message box still stands after openAndWait() has returned, so it is looked up among the
    // window's children instead of being answered by a timer.
    const QList<QMessageBox *> boxes = again.findChildren<QMessageBox *>();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.front()->text().contains(QStringLiteral("gone.json")), qPrintable(boxes.front()->text()));
}

void TestWorkspace::unreadableFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    // A fragment expected somewhere in the failure message, not the whole of it.
    QTest::addColumn<QString>("told");
    QTest::newRow("not JSON") << QByteArray("{\"format\": ") << "not a workspace";
    // This is valid JSON, so it must be turned down for its content and not by the parser.
    QTest::newRow("a log, not a workspace") << QByteArray("[{\"VSS\": 1}]") << "not a workspace";
    // The format name is right and the version alone is too high, which has to give a different
    // message from that for a foreign file.
    QTest::newRow("a newer version")
        << QByteArray(R"({"format": "cvt-log-viewer workspace", "version": 99, "tabs": []})") << "newer version";
}

void TestWorkspace::unreadableFilesAreRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, told);
    const QString path = m_chart.dir.filePath(QStringLiteral("bad.cvtws"));
    QFile file(path);
    // Truncate matters because the rows write the same file name one after another.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    JSONPLOT &window = *m_chart.window;
    // openAndWait() keeps its spies to itself, so this one is needed to read the message, the
    // second argument of the signal.
    QSignalSpy failed(&window, &JSONPLOT::workspaceFailed);
    QVERIFY(!openAndWait(path));
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed.front().at(1).toString().contains(told), qPrintable(failed.front().at(1).toString()));
    // A refused file leaves the window as it was: no tab, and its path not taken as the current
    // workspace.
    QCOMPARE(window.tabs()->count(), 0);
    QVERIFY(window.workspace_path().isEmpty());
}

// A view saved from one tab and applied to another: what is shown and how comes along;
// the other tab's cursor lines and time window stay its own.
void TestWorkspace::viewAppliedKeepsLinesAndTimeWindow()
{
    JSONPLOT &window = *m_chart.window;
    LogPage *from = open_log_and_wait(window, m_own);
    QVERIFY(from);
    from->toggles()->toggle(traceNamed("ALPHA"))->click();
    from->chart()->setKeepFitting(true);
    from->setShiftCurveShown(true);
    const QString path = m_chart.dir.filePath(QStringLiteral("mine.cvtview"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(workspace::writeView(from->state()));
    file.close();

    LogPage *onto = open_log_and_wait(window, m_second);
    QVERIFY(onto);
    // This range and the line at 12 belong to the receiving tab alone, so the view from the other
    // tab would show if it overwrote them.
    onto->chart()->mainView()->setXRange(10.0, 20.0, 0.0);
    QVERIFY(onto->cursorLines()->place(QPointF(12.0, 0.0)));
    // Taken just before applying; its lines and time window are the parts that must still match
    // afterwards.
    PageState expected = onto->state();
    QVERIFY(window.apply_view_from(onto, path));
    const PageState applied = onto->state();
    QCOMPARE(applied.lines, expected.lines);
    QCOMPARE(applied.timeWindow, expected.timeWindow);
    QCOMPARE(applied.shown, from->state().shown);
    QVERIFY(applied.keepFitting);
    QVERIFY(applied.shiftCurveShown);
}

void TestWorkspace::channelsMemberRead_data()
{
    QTest::addColumn<QByteArray>("channels");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("dropped");
    // Tells a missing member from an empty list: both give no names, but only the list sets the
    // optional.
    QTest::addColumn<bool>("present");

    QTest::newRow("no member: the window's channels left as they are")
        << QByteArray() << QStringList() << QStringList() << false;
    // The raw string needs the delimiter j because the first formula ends in a bracket followed by
    // a quote, which would close a plain one. The second channel has neither unit nor decimals and
    // is still accepted.
    QTest::newRow("two channels, one reading the other")
        << QByteArray(R"j([{"name": "slip", "unit": "%", "decimals": 1, "formula": "100*(1-9.5*VSS*RR/RPM)"},
                          {"name": "half", "formula": "slip/2"}])j")
        << QStringList {"slip", "half"} << QStringList() << true;
    QTest::newRow("an empty list clears them") << QByteArray("[]") << QStringList() << QStringList() << true;
    // The member is there but unusable, so it counts as present with no channels, and the reason
    // is reported.
    QTest::newRow("not a list") << QByteArray(R"({"name": "g"})") << QStringList()
                                << QStringList {"channels: not a list"} << true;
    // The second entry is named by its position, counted from 1. In the third, "(VSS" is four
    // characters long, so the missing bracket is reported at column 5.
    QTest::newRow("damaged entries left out and named, the rest kept")
        << QByteArray(R"([{"name": "g", "formula": "ms2/9.81"}, {"name": "bad"}, {"name": "x", "formula": "(VSS"}])")
        << QStringList {"g"}
        << QStringList {"channels, channel 2: no formula", "channels, x: expected ')' at column 5"} << true;
}

// Guards the channels member dropped, a damaged entry taking the workspace down, or an
// older file without the member wiping the window's channels.
void TestWorkspace::channelsMemberRead()
{
    QFETCH(QByteArray, channels);
    QFETCH(QStringList, names);
    QFETCH(QStringList, dropped);
    QFETCH(bool, present);
    QByteArray text = R"({"format": "cvt-log-viewer workspace", "version": 1, "tabs": [])";
    // An empty array means no member at all; the row with an empty list holds the two characters
    // "[]" and does get one.
    if (!channels.isEmpty())
        text += R"(, "channels": )" + channels;
    text += "}";
    const workspace::ReadWorkspace read = workspace::read(text, QDir());
    // Must hold for the damaged rows too, and guards the dereferences that follow.
    QVERIFY(read.workspace);
    QCOMPARE(read.dropped, dropped);
    QCOMPARE(read.workspace->channels.has_value(), present);
    QStringList readNames;
    // value_or() stands in an empty list for a missing member, and the loop keeps that temporary
    // alive while it runs.
    for (const computed::Definition &d : read.workspace->channels.value_or(computed::Definitions {}))
        readNames << d.name;
    QCOMPARE(readNames, names);
    // Written again, it reads back the same.
    const workspace::ReadWorkspace again = workspace::read(workspace::write(*read.workspace, QDir()), QDir());
    QVERIFY(again.workspace);
    // Entries dropped by the first reading are already gone, so the comparison covers what was
    // kept, including whether the member was there.
    QCOMPARE(*again.workspace, *read.workspace);
}

// The window's channels saved with its tabs come back before the tabs, so that the tabs
// open with them, in a window that had none.
void TestWorkspace::channelsComeBackWithWorkspace()
{
    JSONPLOT &window = *m_chart.window;
    LogPage *page = open_log_and_wait(window, m_own);
    QVERIFY(page);
    // The fields stand in the order name, unit, decimals, formula.
    const computed::Definitions channels {{QStringLiteral("kmh_per_krpm"), QStringLiteral("km/h"), 3,
                                           QStringLiteral("1000*VSS/RPM")},
                                          {QStringLiteral("g"), QStringLiteral("g"), 3, QStringLiteral("ms2/9.81")}};
    // An empty result means that no channel was turned down.
    QVERIFY(window.set_channels(channels).isEmpty());
    // The loop is connected after set_channels() has returned, so this relies on the signal being
    // sent later, from the event loop.
    QEventLoop applied;
    connect(&window, &JSONPLOT::channelsApplied, &applied, &QEventLoop::quit);
    applied.exec();
    const QString path = m_chart.dir.filePath(QStringLiteral("channels.cvtws"));
    QVERIFY(window.save_workspace_to(path));

    m_chart.close();
    QVERIFY(m_chart.open());
    QVERIFY(openAndWait(path));
    JSONPLOT &again = *m_chart.window;
    QCOMPARE(again.channels(), channels);
    auto *opened = qobject_cast<LogPage *>(again.tabs()->widget(0));
    QVERIFY(opened);
    const cvtlog::LogSeries &series = opened->data();
    // Shows that the tab was opened with the channels, not merely that the window lists them. They
    // keep the order of their definitions, so index 1 is g.
    QCOMPARE(series.extra.size(), std::size_t(2));
    QCOMPARE(series.extra[1].name, std::string("g"));
    // ms2 / 9.81 at a few samples, from the log's own rate.
    for (std::size_t k : {std::size_t(0), std::size_t(300), series.size() - 1})
        QCOMPARE(series.extra[1].values[k], series.data_ms2[k] / 9.81);
}

// Creates a QApplication, which the widgets need. The moc file is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestWorkspace)
#include "tst_workspace.moc"
