#include "test_support.h"
#include "window_waits.h"

#include "app/jsonplot.h"

#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

const QByteArray plainRecord = R"({"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})";

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Closes the warning boxes a failed open leaves, so that the next open starts clean.
void closeMessageBoxes(QWidget *window)
{
    for (QMessageBox *box : window->findChildren<QMessageBox *>())
        box->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestWindowFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void pipeAndLegacyTextBesideAnOpenTab();

private:
    QTemporaryDir m_dir;
};

void TestWindowFiles::initTestCase()
{
    failOnAnyWarning();
    QVERIFY(m_dir.isValid());
}

void TestWindowFiles::init()
{
    failOnAnyWarning();
}

// Guards against a named pipe freezing the window in open (or opening as an empty tab),
// a log with Windows-1252 notes refused, and either of them touching the tab already open.
void TestWindowFiles::pipeAndLegacyTextBesideAnOpenTab()
{
    const QString good = m_dir.filePath(QStringLiteral("good.json"));
    QVERIFY(writeFile(good, "[" + plainRecord + "," + plainRecord + "]"));
    JSONPLOT window;
    window.show();
    QVERIFY(open_log_and_wait(window, good));
    // The window's tab container, whatever class it is made of.
    const QTabWidget *tabs = window.findChild<QTabWidget *>();
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 1);
    const QWidget *first = tabs->widget(0);
    const QString firstTitle = tabs->tabText(0);

    // A named pipe that nobody writes to: opening it to read would wait for a writer. If
    // the window does wait, a late writer lets it go, so that the test fails, not hangs.
    const QString pipe = m_dir.filePath(QStringLiteral("pipe.json"));
    const QByteArray nativePipe = QFile::encodeName(pipe);
    QCOMPARE(mkfifo(nativePipe.constData(), 0600), 0);
    std::atomic<bool> done = false;
    std::thread rescue([&] {
        for (int i = 0; i < 100 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!done) {
            const int fd = ::open(nativePipe.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    });
    QSignalSpy failed(&window, &JSONPLOT::logFailed);
    const auto start = std::chrono::steady_clock::now();
    const bool fromPipe = open_log_and_wait(window, pipe);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    done = true;
    rescue.join();
    QVERIFY(!fromPipe);
    QVERIFY(elapsed < std::chrono::seconds(2));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), pipe);
    QVERIFY2(failed.at(0).at(1).toString().contains(QStringLiteral("not a regular file")),
             qPrintable(failed.at(0).at(1).toString()));
    closeMessageBoxes(&window);
    QCOMPARE(tabs->count(), 1);

    // Notes in Windows-1252 (curly quotes, a degree sign, an e acute) in members nobody
    // reads and in a string value.
    const QString legacy = m_dir.filePath(QStringLiteral("legacy.json"));
    QByteArray record = plainRecord;
    record.insert(1, "\"NOTE\":\"\x93Temp\xE9rature\x94 90\xB0" "C\",\"GEAR\":[\"R\xFC" "ckw\xE4rts\"],");
    QVERIFY(writeFile(legacy, "[" + plainRecord + "," + record + "]"));
    failed.clear();
    const bool fromLegacy = open_log_and_wait(window, legacy);
    QVERIFY2(fromLegacy, failed.isEmpty() ? "" : qPrintable(failed.at(0).at(1).toString()));
    QCOMPARE(tabs->count(), 2);

    QCOMPARE(tabs->widget(0), first);
    QCOMPARE(tabs->tabText(0), firstTitle);
}

QTEST_MAIN(TestWindowFiles)
#include "tst_window_files.moc"
