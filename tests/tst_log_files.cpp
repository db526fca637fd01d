#include "test_support.h"

#include "log/log_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>

#ifdef _WIN32
#include <windows.h>
#endif

using cvtlog::LogReadResult;

namespace {

// A log of count records, each with its own values.
QByteArray logOf(int count)
{
    QByteArray json = "[";
    for (int i = 0; i < count; ++i) {
        json += QStringLiteral(R"(%1{"TIME":%2,"VSS":%3,"RPM":%4,"RR":1.5,"TPS":%5,"ALPHA":-1,"VBAT":12.5})")
                    .arg(QLatin1String(i ? "," : ""))
                    .arg(i * 0.1)
                    .arg(i * 0.7)
                    .arg(900 + i)
                    .arg(i % 100)
                    .toUtf8();
    }
    return json + "]";
}

} // namespace

// The reader's files as the system names them: a name in any script, however long, and
// what is not a regular file. The files are written through Qt, whose file names are
// the oracle for what the reader must open.
class TestLogFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void namesOpen_data();
    void namesOpen();
    void notRegularFiles_data();
    void notRegularFiles();
    void namedPipeFailsAtOnce();

private:
    QTemporaryDir m_dir;
};

void TestLogFiles::initTestCase()
{
    failOnAnyWarning();
    QVERIFY(m_dir.isValid());
}

void TestLogFiles::init()
{
    failOnAnyWarning();
}

void TestLogFiles::namesOpen_data()
{
    QTest::addColumn<QString>("name");

    // Characters outside every legacy code page: a program that hands the system 8-bit
    // names cannot open these on Windows.
    QTest::newRow("Greek") << QStringLiteral("Ωμέγα.json");
    QTest::newRow("Japanese") << QStringLiteral("走行ログ.json");
    QTest::newRow("Cyrillic in a folder") << QStringLiteral("заезды/ключ — 3.json");
    QTest::newRow("beyond the Basic Multilingual Plane") << QStringLiteral("lap \U0001F3CE\U0001F3C1.json");
    QTest::newRow("Latin-1 and blanks") << QStringLiteral("café résumé  2.json");
    // More than MAX_PATH (260) characters in all, each part within the 255 a name may have.
    QTest::newRow("longer than MAX_PATH")
        << (QString(120, QLatin1Char('a')) + QLatin1Char('/') + QString(120, QChar(0x00E9)) + QLatin1Char('/')
            + QString(60, QChar(0x65E5)) + QStringLiteral(".json"));
    QTest::newRow("dot segments") << QStringLiteral("one/../two/./trip.json");
}

// Guards against names that the system is given in a narrow encoding, or cut at MAX_PATH.
void TestLogFiles::namesOpen()
{
    QFETCH(QString, name);
    const int records = 3 + QTest::currentDataTag()[0] % 7;
    const QString path = m_dir.filePath(name);
    // POSIX systems resolve "one/.." on disk, so one must be there.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("one")));
    QVERIFY(QDir().mkpath(QFileInfo(QDir::cleanPath(path)).absolutePath()));
    QFile file(QDir::cleanPath(path));
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    const QByteArray json = logOf(records);
    QCOMPARE(file.write(json), json.size());
    file.close();

    const LogReadResult result = cvtlog::read_log_file(path);
    QVERIFY2(result, qPrintable(result.error));
    QCOMPARE(result.series->size(), std::size_t(records + 1));

    // The same file by a path relative to the working folder.
    const QString saved = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    const LogReadResult relative = cvtlog::read_log_file(name);
    QVERIFY(QDir::setCurrent(saved));
    QVERIFY2(relative, qPrintable(relative.error));
    QCOMPARE(relative.series->size(), std::size_t(records + 1));
}

void TestLogFiles::notRegularFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");

    QTest::newRow("folder") << QString() << "cannot open: a folder, not a regular file";
    QTest::newRow("missing file in a folder not there") << QStringLiteral("nowhere/Ωμέγα.json") << "cannot open: ";
}

// Guards against reading what is not a regular file, and against a message that does not
// say why.
void TestLogFiles::notRegularFiles()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    const LogReadResult result = cvtlog::read_log_file(m_dir.filePath(path));
    QVERIFY(!result);
    QVERIFY2(result.error.startsWith(message), qPrintable(result.error));
    QVERIFY2(result.error.size() > QStringLiteral("cannot open: ").size(), qPrintable(result.error));
}

// Guards against a named pipe whose other end never writes freezing the reader (and with
// it the window): it is refused at once.
void TestLogFiles::namedPipeFailsAtOnce()
{
#ifdef _WIN32
    const QString name = QStringLiteral("//./pipe/cvtlog-test-%1").arg(::GetCurrentProcessId());
    const HANDLE server = ::CreateNamedPipeW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(name).utf16()),
                                             PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0,
                                             nullptr);
    QVERIFY(server != INVALID_HANDLE_VALUE);
    const auto start = std::chrono::steady_clock::now();
    const LogReadResult result = cvtlog::read_log_file(name);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ::CloseHandle(server);
    QVERIFY(!result);
    QVERIFY2(result.error.contains(QStringLiteral("a named pipe, not a regular file")), qPrintable(result.error));
    QVERIFY(elapsed < std::chrono::seconds(2));
#else
    QSKIP("tst_log_reader_files's fifoFailsAtOnce holds this for POSIX named pipes");
#endif
}

QTEST_GUILESS_MAIN(TestLogFiles)
#include "tst_log_files.moc"
