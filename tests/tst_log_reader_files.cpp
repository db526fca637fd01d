// The log reader on files: read as their text reads, paths that cannot be read, named
// pipes, and names that are not UTF-8.

#include "test_support.h"
#include "log_reader_fixture.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>

#ifndef _WIN32
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>
#endif

#include <condition_variable>
#include <chrono>
#include <mutex>
#include <thread>

#include <cerrno>
#include <cstring>

class TestLogReaderFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void fileReadsLikeText();
    void fileErrors_data();
    void fileErrors();
    void fifoFailsAtOnce();
    void nameNotUtf8();

private:
    QTemporaryDir m_dir;
};

void TestLogReaderFiles::initTestCase()
{
    failOnAnyWarning();
    QVERIFY(m_dir.isValid());
}

void TestLogReaderFiles::init()
{
    failOnAnyWarning();
}

// Guards against the file path reading differently from text (BOM, line ends, buffer
// padding at the end of the file).
void TestLogReaderFiles::fileReadsLikeText()
{
    std::vector<Record> records;
    for (int i = 0; i < 50; ++i)
        records.push_back({i * 0.1, i * 1.5, 800.0 + i * 31, 0.5 + i * 0.01, double(i % 7), -0.25 * i, 13.1});
    const QByteArray json = "\xEF\xBB\xBF" + QByteArray::fromStdString(logJson(records)).replace("\n", "\r\n");
    const QString path = m_dir.filePath(QStringLiteral("fifty.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(json), json.size());
    file.close();

    const LogReadResult result = cvtlog::read_log_file(path);
    QVERIFY2(result, qPrintable(result.error));
    COMPARE_ALL_SERIES(*result.series, reference(records));
}

void TestLogReaderFiles::fileErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("create");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("fragment");

#ifdef _WIN32
    // What the system says of ERROR_FILE_NOT_FOUND.
    const QString missing = qt_error_string(2);
#else
    const QString missing = QString::fromLocal8Bit(std::strerror(ENOENT));
#endif
    QTest::newRow("missing file") << "missing.json" << false << QByteArray() << "cannot open:" << missing;
    QTest::newRow("directory") << "." << false << QByteArray() << "" << "";
    QTest::newRow("empty file") << "empty.json" << true << QByteArray() << "" << "";
    QTest::newRow("not JSON") << "text.json" << true << QByteArray("TIME;VSS\n") << "not JSON:" << "";
    QTest::newRow("record error") << "record.json" << true << logWith(3, 3, "7") << "record 3 is not an object" << "";
    QTest::newRow("white space only") << "blank.json" << true << QByteArray(" \r\n\t\n")
                                      << "the file holds no JSON document" << "white space";
#ifdef _WIN32
    QTest::newRow("NUL") << "//./NUL" << false << QByteArray() << "cannot open:" << "a device";
#else
    QTest::newRow("/dev/null") << "/dev/null" << false << QByteArray() << "cannot open:" << "a device";
#endif
}

// Guards against crashes or empty messages for paths that cannot be read, and a lost
// system reason when a file cannot be opened.
void TestLogReaderFiles::fileErrors()
{
    QFETCH(QString, name);
    QFETCH(bool, create);
    QFETCH(QByteArray, content);
    QFETCH(QString, prefix);
    QFETCH(QString, fragment);

    const QString path = name.startsWith(QLatin1Char('/')) ? name : m_dir.filePath(name);
    if (create) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    const LogReadResult result = cvtlog::read_log_file(path);
    QVERIFY2(!result, "read without error");
    QVERIFY(!result.error.isEmpty());
    QVERIFY2(result.error.startsWith(prefix), qPrintable(result.error));
    QVERIFY2(result.error.contains(fragment), qPrintable(result.error));
}

// Guards against a named pipe without a writer blocking the reader in open (the window
// would freeze): it must fail at once.
void TestLogReaderFiles::fifoFailsAtOnce()
{
#ifdef _WIN32
    QSKIP("POSIX named pipes; tst_log_files opens a Windows one");
#else
    const QByteArray path = QFile::encodeName(m_dir.filePath(QStringLiteral("pipe.json")));
    QCOMPARE(mkfifo(path.constData(), 0600), 0);
    // A reader that blocks is let go by a late writer, so that the test fails instead of
    // hanging: the rescue waits on the read's end, not on a clock, and says whether it had
    // to act. A read that does not block ends long before the rescue gives up on it.
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool rescued = false;
    std::thread rescue([&] {
        std::unique_lock lock(mutex);
        if (ended.wait_for(lock, std::chrono::seconds(30), [&] { return done; }))
            return;
        rescued = true;
        lock.unlock();
        const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    });
    const LogReadResult result = cvtlog::read_log_file(QFile::decodeName(path));
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    ended.notify_one();
    rescue.join();
    QVERIFY(!result);
    QVERIFY2(result.error.contains(QStringLiteral("named pipe, not a regular file")), qPrintable(result.error));
    QVERIFY2(!rescued, "the read blocked on the pipe until a writer came");
#endif
}

// Guards against a log whose file name is not valid UTF-8 (byte 0xE9, Latin-1) failing to
// open: Qt turns that byte into U+FFFD, which does not encode back to it.
void TestLogReaderFiles::nameNotUtf8()
{
#ifdef _WIN32
    QSKIP("Windows names are UTF-16, with no bytes to decode; tst_log_files opens names in any script");
#else
    const QByteArray folder = QFile::encodeName(m_dir.path()) + "/caf\xE9";
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    const QByteArray native = folder + "/r\xE9sum\xE9.json";
    // Qt cannot list these names, so the temporary folder could not remove them.
    const auto cleanup = qScopeGuard([&] {
        ::unlink(native.constData());
        ::rmdir(folder.constData());
    });
    const QByteArray json = logWith(2, 0, {});
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, json.constData(), std::size_t(json.size())), ssize_t(json.size()));
    ::close(fd);

    const QString path = QFile::decodeName(native);
    QVERIFY(path.contains(QChar::ReplacementCharacter));
    const LogReadResult result = cvtlog::read_log_file(path);
    QVERIFY2(result, qPrintable(result.error));
    QCOMPARE(result.series->size(), std::size_t(3));

    // Relative to the working folder, too.
    const QString saved = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    const LogReadResult relative = cvtlog::read_log_file(QFile::decodeName("caf\xE9/r\xE9sum\xE9.json"));
    QVERIFY(QDir::setCurrent(saved));
    QVERIFY2(relative, qPrintable(relative.error));

    // Beside it, a name that differs from it only in a byte that is not UTF-8: Qt decodes
    // both to the same text, so each is opened by the bytes of its name.
    const QByteArray twin = folder + "/r\xE8sum\xE9.json";
    const auto cleanupTwin = qScopeGuard([&] { ::unlink(twin.constData()); });
    const QByteArray longer = logWith(4, 0, {});
    const int twinFd = ::open(twin.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(twinFd >= 0);
    QCOMPARE(::write(twinFd, longer.constData(), std::size_t(longer.size())), ssize_t(longer.size()));
    ::close(twinFd);
    QCOMPARE(QFile::decodeName(twin), path);
    const LogReadResult own = cvtlog::read_log_file(cvtlog::path_from_native(native));
    const LogReadResult twins = cvtlog::read_log_file(cvtlog::path_from_native(twin));
    QVERIFY2(own && twins, qPrintable(own.error + twins.error));
    QCOMPARE(own.series->size(), std::size_t(3));
    QCOMPARE(twins.series->size(), std::size_t(5));

    // The bytes of any name come back as they were.
    QRandomGenerator random(7);
    for (int k = 0; k < 2000; ++k) {
        QByteArray name(int(random.bounded(1, 12)), '\0');
        for (char &c : name)
            c = char(random.bounded(1, 256));
        QCOMPARE(cvtlog::native_path(cvtlog::path_from_native(name)), name);
    }
    QCOMPARE(cvtlog::path_from_native("caf\xC3\xA9"), QStringLiteral("caf\u00E9"));
#endif
}

QTEST_GUILESS_MAIN(TestLogReaderFiles)
#include "tst_log_reader_files.moc"
