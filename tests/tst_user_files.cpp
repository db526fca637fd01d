/*
 * Checks what the viewer remembers between uses: the list of recently opened logs and the view
 * that new tabs start with. init() opens a window and points it at a temporary folder, and
 * cleanup() closes it and empties that folder, so nothing remembered reaches the next test or data
 * row. The list is tested on UserFiles by itself and through the window, where opening a log puts
 * it on the list; the first view is tested through pages opened one after another.
 */
#include "chart_fixture.h"
#include "test_support.h"
#include "window_waits.h"

#include "app/user_files.h"
#include "chart/trace_toggles.h"
#include "cursor/cursor_lines.h"
#include "traces/trace_table.h"

#include <QFile>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>

using namespace chart_fixture;

// What the viewer keeps of its user: the recent files and the first view of new tabs,
// in the folder it is given and nowhere else.
class TestUserFiles : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void recentFilesKeepTheLastTenNewestFirst_data();
    void recentFilesKeepTheLastTenNewestFirst();
    void firstViewAppliesToNewTabsUntilReset();
    void recentFileThatWentIsTakenOff();

private:
    ChartWindow m_chart;
    QTemporaryDir m_config;
};

namespace {

// The name goes through channelIndex() and traceOfChannel() to the trace that the page's toggles
// are looked up by, so tests can name a channel.
QRadioButton *toggleOf(LogPage *page, const char *channel)
{
    return page->toggles()->toggle(cvtlog::traceOfChannel(std::size_t(cvtlog::channelIndex(channel))));
}

} // namespace

void TestUserFiles::init()
{
    failOnAnyWarning();
    QVERIFY(m_config.isValid());
    QVERIFY(m_chart.open());
    m_chart.window->set_user_folder(m_config.path());
}

void TestUserFiles::cleanup()
{
    m_chart.close();
    // This removes the folder itself along with its contents, so it is made again at the same
    // path; otherwise the next init() would hand the window a folder that is not there.
    QDir(m_config.path()).removeRecursively();
    QDir().mkpath(m_config.path());
}

void TestUserFiles::recentFilesKeepTheLastTenNewestFirst_data()
{
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("three, in order") << QStringList {"/a", "/b", "/c"} << QStringList {"/c", "/b", "/a"};
    QTest::newRow("one opened again moves to the top") << QStringList {"/a", "/b", "/a"} << QStringList {"/a", "/b"};
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve.append(QStringLiteral("/log%1.json").arg(i));
    QStringList lastTen;
    for (int i = 12; i >= 3; --i)
        lastTen.append(QStringLiteral("/log%1.json").arg(i));
    QTest::newRow("twelve: the oldest two fall off") << twelve << lastTen;
    QTest::newRow("a name with a line break is not kept") << QStringList {"/a", "/b\nc"} << QStringList {"/a"};
}

// Kept across runs: a second UserFiles on the same folder reads the same list.
void TestUserFiles::recentFilesKeepTheLastTenNewestFirst()
{
    QFETCH(QStringList, added);
    QFETCH(QStringList, kept);
    {
        // The braces end this object before the check below builds another, which can then have
        // the list only from the folder.
        UserFiles files(m_config.path());
        for (const QString &path : added)
            files.addRecent(path);
        QCOMPARE(files.recentFiles(), kept);
    }
    QCOMPARE(UserFiles(m_config.path()).recentFiles(), kept);
    // Without a folder, nothing is kept past the object.
    UserFiles none;
    none.addRecent(QStringLiteral("/x"));
    QCOMPARE(UserFiles().recentFiles(), QStringList());
}

void TestUserFiles::firstViewAppliesToNewTabsUntilReset()
{
    LogPage *first = m_chart.openPage(200, QStringLiteral("first.json"));
    QVERIFY(first);
    // Traces start shown, so one click hides each of these two; RPM is left alone to show that the
    // saved view hides no more than it should.
    toggleOf(first, "VBAT")->click();
    toggleOf(first, "ALPHA")->click();
    QVERIFY(first->cursorLines()->place(QPointF(5.0, 0.0)));
    m_chart.window->use_view_for_new_tabs();
    QVERIFY(m_chart.window->user_files().hasFirstView());

    LogPage *second = m_chart.openPage(300, QStringLiteral("second.json"));
    QVERIFY(second);
    QVERIFY(!toggleOf(second, "VBAT")->isChecked());
    QVERIFY(!toggleOf(second, "ALPHA")->isChecked());
    QVERIFY(toggleOf(second, "RPM")->isChecked());
    // A view carries no cursor lines.
    QVERIFY(second->state().lines.empty());

    m_chart.window->reset_first_view();
    QVERIFY(!m_chart.window->user_files().hasFirstView());
    LogPage *third = m_chart.openPage(100, QStringLiteral("third.json"));
    QVERIFY(third);
    for (const cvtlog::Trace &trace : cvtlog::traceTable)
        QVERIFY2(third->toggles()->toggle(trace)->isChecked(), trace.stem);
}

void TestUserFiles::recentFileThatWentIsTakenOff()
{
    LogPage *page = m_chart.openPage(100, QStringLiteral("soon-gone.json"));
    QVERIFY(page);
    // The list holds absolute paths, so the page's path is made absolute before it is compared.
    const QString path = QFileInfo(page->filePath()).absoluteFilePath();
    QCOMPARE(m_chart.window->user_files().recentFiles().value(0), path);
    QVERIFY(QFile::remove(path));
    m_chart.window->open_recent(path);
    QVERIFY(!m_chart.window->user_files().recentFiles().contains(path));
    const QList<QMessageBox *> boxes = m_chart.window->findChildren<QMessageBox *>();
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.front()->text().contains(path));
}

QTEST_MAIN(TestUserFiles)
#include "tst_user_files.moc"
