#include "test_support.h"
#include "window_waits.h"

#include "app/closable_tab_widget.h"
#include "app/jsonplot.h"
#include "app/log_loader.h"
#include "chart/trace_chart.h"
#include "cursor/cursor_lines.h"
#include "log/log_reader.h"
#include "page/log_page.h"
#include "plot/plot_widget.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#define CVTLOG_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CVTLOG_ASAN 1
#endif
#endif
#ifdef CVTLOG_ASAN
// The sanitizer's allocator keeps its own count (its header does not come with every
// compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Large enough that reading it takes a good many event-loop turns.
constexpr int bigRecords = 300000;
constexpr int waitMs = 60000;

// Bytes the process's allocator has handed out and not had back, whichever allocator
// that is.
std::size_t heapInUse()
{
#ifdef CVTLOG_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// Standard output goes to a file while this lives.
class CapturedOutput
{
public:
    CapturedOutput()
    {
        m_file.open();
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        ::dup2(m_file.handle(), STDOUT_FILENO);
    }
    ~CapturedOutput() { restore(); }

    // What was written, but for the lines of Qt Test's own log (it writes to standard
    // output too: a shown window's platform note, say).
    QByteArray text()
    {
        restore();
        m_file.seek(0);
        QByteArray text;
        for (const QByteArray &line : m_file.readAll().split('\n')) {
            if (!line.isEmpty() && !line.startsWith("QWARN") && !line.startsWith("QDEBUG") && !line.startsWith("QINFO"))
                text += line + '\n';
        }
        return text;
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

// What the window writes for a log: the lengths of RR, ms2 and VSS, a line each.
QByteArray lengthLines(const cvtlog::LogSeries &series)
{
    return QByteArray::number(qulonglong(series.data_RR.size())) + '\n'
           + QByteArray::number(qulonglong(series.data_ms2.size())) + '\n'
           + QByteArray::number(qulonglong(series.data_VSS.size())) + '\n';
}

bool sameBits(const std::vector<double> &a, const std::vector<double> &b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray smallLog(int records)
{
    QByteArray json = "[";
    for (int i = 0; i < records; ++i) {
        if (i)
            json += ',';
        json += QStringLiteral(R"({"TIME":%1,"VSS":%2,"RPM":900,"RR":1.5,"TPS":20,"ALPHA":1,"VBAT":13.1})")
                    .arg(i)
                    .arg(i * 0.5)
                    .toUtf8();
    }
    return json + ']';
}

} // namespace

class TestBackgroundOpen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void cancelLeavesNothing();
    void fullReadMatchesSingleThreadedRead();
    void filesPickedDuringReadFollowInOrder();
    void closingWindowDuringReadEndsCleanly_data();
    void closingWindowDuringReadEndsCleanly();
    void clickMeantForCancelPlacesNoLine();
    void windowShortcutsWorkDuringRead_data();
    void windowShortcutsWorkDuringRead();

private:
    QTemporaryDir m_dir;
    QString m_big;
};

void TestBackgroundOpen::initTestCase()
{
    failOnAnyWarning();
    qRegisterMetaType<LogPage *>();
    QVERIFY(m_dir.isValid());
    m_big = m_dir.filePath(QStringLiteral("week.json"));
    QProcess generator;
    generator.start(QStringLiteral("python3"), {QStringLiteral(CVTLOG_SOURCE_DIR "/scripts/gen_log.py"),
                                                 QString::number(bigRecords), m_big});
    QVERIFY(generator.waitForFinished(120000));
    QCOMPARE(generator.exitCode(), 0);
    QVERIFY(QFileInfo(m_big).size() > 30'000'000);
}

void TestBackgroundOpen::init()
{
    failOnAnyWarning();
}

// Guards Cancel that still adds a tab, prints the lengths, keeps the read's memory, or a
// progress dialog that blocks the window, misses the file's name or has no Cancel.
void TestBackgroundOpen::cancelLeavesNothing()
{
    JSONPLOT window;
    window.show();
    window.loader()->setProgressDelay(0);
    QSignalSpy opened(&window, &JSONPLOT::logOpened);
    QSignalSpy failed(&window, &JSONPLOT::logFailed);
    QSignalSpy cancelled(&window, &JSONPLOT::logCancelled);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::size_t before = heapInUse();

    CapturedOutput output;
    window.open_log(m_big);
    QPointer<QProgressDialog> dialog = window.loader()->progressDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY2(dialog->labelText().contains(QStringLiteral("week.json")), qPrintable(dialog->labelText()));
    QPushButton *cancel = dialog->findChild<QPushButton *>();
    QVERIFY(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);

    QVERIFY(cancelled.wait(waitMs));
    QCOMPARE(cancelled.at(0).at(0).toString(), m_big);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog);
    QCOMPARE(output.text(), QByteArray());
    QCOMPARE(opened.size(), 0);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(window.tabs()->count(), 0);
    QVERIFY(!window.loader()->isBusy());
    const std::size_t after = heapInUse();
    QVERIFY2(after < before + 4 * 1024 * 1024,
             qPrintable(QStringLiteral("%1 bytes more in use").arg(qlonglong(after) - qlonglong(before))));
}

// Guards the background read handing the page other series than a plain read of the same
// file on one thread, or other lengths on standard output.
void TestBackgroundOpen::fullReadMatchesSingleThreadedRead()
{
    QFile file(m_big);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // One slice as large as the document: nothing to share among threads.
    const cvtlog::LogReadResult reference = cvtlog::read_log_json(bytes.toStdString(), std::size_t(bytes.size()) + 1, 1);
    QVERIFY2(reference, qPrintable(reference.error));
    QCOMPARE(reference.series->size(), std::size_t(bigRecords + 1));

    JSONPLOT window;
    window.show();
    CapturedOutput output;
    LogPage *page = open_log_and_wait(window, m_big);
    QVERIFY(page);
    QCOMPARE(output.text(), lengthLines(*reference.series));
    QCOMPARE(window.tabs()->count(), 1);
    for (const cvtlog::SeriesChannel &channel : cvtlog::seriesChannels)
        QVERIFY2(sameBits(page->data().*channel.values, (*reference.series).*channel.values), channel.name.data());
}

// Guards files picked while a read runs being lost, read out of order, or a bad one among
// them stopping the rest or failing silently.
void TestBackgroundOpen::filesPickedDuringReadFollowInOrder()
{
    const QString bad = writeFile(m_dir, QStringLiteral("broken.json"), "[{\"TIME\":");
    const QByteArray first = smallLog(3);
    const QByteArray second = smallLog(5);
    const QString firstPath = writeFile(m_dir, QStringLiteral("first.json"), first);
    const QString secondPath = writeFile(m_dir, QStringLiteral("second.json"), second);

    JSONPLOT window;
    window.show();
    QStringList events;
    connect(&window, &JSONPLOT::logOpened, &window,
            [&](LogPage *page) { events << QStringLiteral("opened ") + window.tabs()->tabText(window.tabs()->indexOf(page)); });
    connect(&window, &JSONPLOT::logFailed, &window,
            [&](const QString &path, const QString &) { events << QStringLiteral("failed ") + QFileInfo(path).fileName(); });
    connect(&window, &JSONPLOT::logCancelled, &window,
            [&](const QString &path) { events << QStringLiteral("cancelled ") + QFileInfo(path).fileName(); });

    CapturedOutput output;
    window.open_log(m_big);
    window.open_log(bad);
    window.open_log(firstPath);
    window.open_log(secondPath);
    QVERIFY(window.loader()->isBusy());
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 4, waitMs);
    const QStringList expected = {QStringLiteral("opened week"), QStringLiteral("failed broken.json"),
                                  QStringLiteral("opened first"), QStringLiteral("opened second")};
    QCOMPARE(events, expected);
    QCOMPARE(window.tabs()->count(), 3);
    QCOMPARE(window.tabs()->currentIndex(), 0);

    const QByteArray text = output.text();
    const QByteArray bigLines = lengthLines(*cvtlog::read_log_file(m_big).series);
    const QByteArray firstLines = lengthLines(*cvtlog::read_log_json(first.toStdString()).series);
    const QByteArray secondLines = lengthLines(*cvtlog::read_log_json(second.toStdString()).series);
    QCOMPARE(text, bigLines + firstLines + secondLines);

    const QList<QMessageBox *> boxes = window.findChildren<QMessageBox *>();
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.first()->text().contains(QStringLiteral("broken.json")));
    QVERIFY2(boxes.first()->text().contains(QStringLiteral("not JSON")), qPrintable(boxes.first()->text()));
}

void TestBackgroundOpen::closingWindowDuringReadEndsCleanly_data()
{
    QTest::addColumn<bool>("deleteAtOnce");
    QTest::newRow("closed, then deleted once the read let go") << false;
    QTest::newRow("deleted while reading") << true;
}

// Guards closing the window during a read: a tab or output after all, a progress dialog
// left on screen, a thread or its result left behind (warnings; leaks under the
// sanitizer build).
void TestBackgroundOpen::closingWindowDuringReadEndsCleanly()
{
    QFETCH(bool, deleteAtOnce);
    auto window = std::make_unique<JSONPLOT>();
    window->show();
    window->loader()->setProgressDelay(0);
    QSignalSpy opened(window.get(), &JSONPLOT::logOpened);
    QSignalSpy cancelled(window.get(), &JSONPLOT::logCancelled);
    const QString queued = writeFile(m_dir, QStringLiteral("queued.json"), smallLog(2));

    CapturedOutput output;
    window->open_log(m_big);
    window->open_log(queued);
    QPointer<QProgressDialog> dialog = window->loader()->progressDialog();
    QVERIFY(dialog);

    if (!deleteAtOnce) {
        window->close();
        QCOMPARE(cancelled.size(), 1);
        QCOMPARE(cancelled.at(0).at(0).toString(), queued);
        QVERIFY(!dialog || !dialog->isVisible());
        QVERIFY(cancelled.wait(waitMs));
        QCOMPARE(cancelled.at(1).at(0).toString(), m_big);
        QVERIFY(!window->loader()->isBusy());
    }
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog);
    QCOMPARE(opened.size(), 0);
    QCOMPARE(output.text(), QByteArray());
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY2(!widget->isVisible(), widget->metaObject()->className());
}

// Guards a click aimed at Cancel just as the read ends reaching the chart that lay under
// the dialog (in cursor mode, a cursor line), and the chart staying deaf to clicks there.
void TestBackgroundOpen::clickMeantForCancelPlacesNoLine()
{
    JSONPLOT window;
    window.resize(1000, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    LogPage *page = open_log_and_wait(window, writeFile(m_dir, QStringLiteral("under.json"), smallLog(600)));
    QVERIFY(page);
    window.mouseClickAction()->trigger();
    window.loader()->setProgressDelay(0);
    QSignalSpy opened(&window, &JSONPLOT::logOpened);

    window.open_log(m_big);
    QPointer<QProgressDialog> dialog = window.loader()->progressDialog();
    QVERIFY(dialog);
    QPushButton *cancel = dialog->findChild<QPushButton *>();
    QVERIFY(cancel);
    const QPoint aim = cancel->mapToGlobal(cancel->rect().center());
    QVERIFY(opened.wait(waitMs));
    QVERIFY(!dialog || !dialog->isVisible());

    QWidget *viewport = page->chart()->plotWidget()->viewport();
    QCOMPARE(QApplication::widgetAt(aim), viewport);
    const QPoint pos = viewport->mapFromGlobal(aim);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, pos);
    QCOMPARE(page->cursorLines()->lines().size(), 0);

    // A moment later a click there is the chart's again.
    QTest::qWait(1000);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, pos);
    QCOMPARE(page->cursorLines()->lines().size(), 1);
}

void TestBackgroundOpen::windowShortcutsWorkDuringRead_data()
{
    QTest::addColumn<QKeySequence>("key");
    QTest::newRow("Ctrl+Q cancels the reads and quits") << QKeySequence(Qt::CTRL | Qt::Key_Q);
    QTest::newRow("Ctrl+W closes the current tab") << QKeySequence(Qt::CTRL | Qt::Key_W);
    QTest::newRow("Ctrl+Tab shows the next tab") << QKeySequence(Qt::CTRL | Qt::Key_Tab);
    QTest::newRow("Ctrl+O asks for files") << QKeySequence(Qt::CTRL | Qt::Key_O);
}

// Guards the progress window taking the keyboard from the window: its shortcuts doing
// nothing while a log is read, and Ctrl+Q leaving the viewer running until the read ends.
void TestBackgroundOpen::windowShortcutsWorkDuringRead()
{
    QFETCH(QKeySequence, key);
    JSONPLOT window;
    window.show();
    LogPage *first = open_log_and_wait(window, writeFile(m_dir, QStringLiteral("one.json"), smallLog(3)));
    LogPage *second = open_log_and_wait(window, writeFile(m_dir, QStringLiteral("two.json"), smallLog(4)));
    QVERIFY(first && second);
    QCOMPARE(window.tabs()->currentWidget(), first);
    window.loader()->setProgressDelay(0);
    QSignalSpy cancelled(&window, &JSONPLOT::logCancelled);
    QSignalSpy asked(window.openFileAction(), &QAction::triggered);

    window.open_log(m_big);
    QPointer<QProgressDialog> dialog = window.loader()->progressDialog();
    QVERIFY(dialog);
    // The dialog has the keyboard, as it does when a user has clicked on it.
    dialog->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), dialog.data());
    if (key == QKeySequence(Qt::CTRL | Qt::Key_O)) {
        // The file dialog is modal: it is answered with Cancel as soon as it shows.
        QTimer::singleShot(0, &window, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
    }
    QTest::keySequence(dialog.data(), key);

    if (key == QKeySequence(Qt::CTRL | Qt::Key_Q)) {
        // Nothing left on screen: the viewer's event loop ends.
        for (QWidget *widget : QApplication::topLevelWidgets())
            QVERIFY2(!widget->isVisible(), widget->metaObject()->className());
        QVERIFY(cancelled.wait(waitMs));
        QCOMPARE(cancelled.at(0).at(0).toString(), m_big);
        QCOMPARE(window.tabs()->count(), 2);
        return;
    }
    QVERIFY(window.loader()->isBusy());
    if (key == QKeySequence(Qt::CTRL | Qt::Key_W)) {
        QCOMPARE(window.tabs()->count(), 1);
        QCOMPARE(window.tabs()->widget(0), second);
    } else if (key == QKeySequence(Qt::CTRL | Qt::Key_Tab)) {
        QCOMPARE(window.tabs()->currentWidget(), second);
    } else {
        QCOMPARE(asked.size(), 1);
    }
    window.loader()->cancelAll();
    QVERIFY(cancelled.wait(waitMs));
}

QTEST_MAIN(TestBackgroundOpen)
#include "tst_background_open.moc"
