// The log reader at its limits: huge and deeply nested members, memory running out, the
// room the series hold, and the memory a container leaves.

#include "test_support.h"
#include "log_reader_fixture.h"

#include "log/read/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#ifndef _WIN32
#include <sys/resource.h>
#endif

class TestLogReaderLimits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void hugeSkippedString();
    void outOfMemory();
    void roomForWhatTheLogHolds();
    void memoryLeftInCgroups_data();
    void memoryLeftInCgroups();
    void deepNestingInSkippedMember();
};

void TestLogReaderLimits::initTestCase()
{
    failOnAnyWarning();
}

void TestLogReaderLimits::init()
{
    failOnAnyWarning();
}

// Guards against skipped members limited in size (a long note in a record).
void TestLogReaderLimits::hugeSkippedString()
{
    const QByteArray note = "\"note\":\"" + QByteArray(24 << 20, 'a') + "\",";
    QByteArray record = plainRecord;
    record.insert(1, note);
    const LogReadResult result = readJson(logWith(3, 2, record));
    QVERIFY2(result, qPrintable(result.error));
    QCOMPARE(result.series->size(), std::size_t(4));
}

// Guards against running out of memory reported as a fault of the document, or without
// what the log needs.
void TestLogReaderLimits::outOfMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves its own address space; a limit on it says nothing here");
#elif defined(_WIN32)
    QSKIP("a process cannot limit its own address space on Windows");
#else
    // A log of 16 MB read whole needs far more than 64 MB beyond what is in use now.
    QByteArray json = "[";
    while (json.size() < (16 << 20))
        json += QByteArray(plainRecord) + ",";
    json += QByteArray(plainRecord) + "]";
    rlimit saved {};
    QCOMPARE(getrlimit(RLIMIT_AS, &saved), 0);
    QFile status(QStringLiteral("/proc/self/status"));
    QVERIFY(status.open(QIODevice::ReadOnly));
    const QByteArray lines = status.readAll();
    const qsizetype at = lines.indexOf("VmSize:");
    QVERIFY(at >= 0);
    const rlim_t inUse = rlim_t(lines.mid(at + 7).trimmed().split(' ').front().toLongLong()) * 1024;
    rlimit limited = saved;
    limited.rlim_cur = inUse + (64 << 20);
    QCOMPARE(setrlimit(RLIMIT_AS, &limited), 0);
    const LogReadResult result = cvtlog::read_log_json(std::string_view(json.constData(), std::size_t(json.size())),
                                                       std::size_t(1) << 30);
    QCOMPARE(setrlimit(RLIMIT_AS, &saved), 0);
    QVERIFY(!result);
    QVERIFY2(result.error.startsWith(QStringLiteral("out of memory: ")), qPrintable(result.error));
    QVERIFY2(result.error.contains(QStringLiteral("needs about ")), qPrintable(result.error));
    const qsizetype needs = result.error.indexOf(QStringLiteral("needs about "));
    const double megabytes = result.error.mid(needs + 12).section(QLatin1Char(' '), 0, 0).toDouble();
    QVERIFY2(megabytes > 64 + 16, qPrintable(result.error));
#endif
}

// Guards against series that hold room for far more records than the log has (the most
// its size could hold): memory that a limit on it counts, and that is never used.
void TestLogReaderLimits::roomForWhatTheLogHolds()
{
    // Records twice as long as the shortest a record can be (each has a member nobody
    // reads), the first ones longer still: the estimate from them is short.
    QByteArray json = "[";
    for (int i = 0; i < 60000; ++i) {
        json += (i ? "," : "") + withVss(QByteArray::number(i % 1000));
        json.insert(json.size() - 1, R"(,"FLAGS":")" + QByteArray(i < 2000 ? 260 : 60, 'f') + "\"");
    }
    json += "]";
    for (const std::size_t slice : {std::size_t(4096), std::size_t(1) << 19}) {
        const LogReadResult result = cvtlog::read_log_json(std::string_view(json.constData(), std::size_t(json.size())), slice);
        QVERIFY2(result, qPrintable(result.error));
        const std::size_t size = result.series->size();
        QCOMPARE(size, std::size_t(60001));
        for (const cvtlog::SeriesChannel &channel : cvtlog::seriesChannels) {
            const std::size_t capacity = ((*result.series).*channel.values).capacity();
            QVERIFY2(capacity <= size + size / 4 + 1100,
                     qPrintable(QStringLiteral("%1: room for %2 of %3").arg(QLatin1String(channel.name)).arg(capacity).arg(size)));
        }
    }
}

void TestLogReaderLimits::memoryLeftInCgroups_data()
{
    QTest::addColumn<QByteArray>("cgroup");   // /proc/self/cgroup
    QTest::addColumn<QStringList>("files");   // path=content under the root
    QTest::addColumn<qulonglong>("left");

    QTest::newRow("v2, no limit") << QByteArray("0::/user.slice/session.scope\n")
                                  << QStringList {"user.slice/session.scope/memory.max=max", "user.slice/session.scope/memory.current=500"}
                                  << qulonglong(0);
    QTest::newRow("v2, the limit of its own") << QByteArray("0::/a/b\n")
                                              << QStringList {"a/b/memory.max=1000000", "a/b/memory.current=400000"}
                                              << qulonglong(600000);
    QTest::newRow("v2, the least above it") << QByteArray("0::/a/b")
                                            << QStringList {"a/b/memory.max=1000000", "a/b/memory.current=400000",
                                                            "a/memory.max=700000", "a/memory.current=650000"}
                                            << qulonglong(50000);
    QTest::newRow("v2 in a container, the root its own") << QByteArray("0::/\n")
                                                         << QStringList {"memory.max=2000", "memory.current=500"} << qulonglong(1500);
    QTest::newRow("v2, over its limit") << QByteArray("0::/a\n") << QStringList {"a/memory.max=10", "a/memory.current=20"}
                                        << qulonglong(1);
    QTest::newRow("v1, memory among others")
        << QByteArray("12:cpu,cpuacct:/x\n7:memory:/docker/abc\n0::/\n")
        << QStringList {"memory/docker/abc/memory.limit_in_bytes=3000", "memory/docker/abc/memory.usage_in_bytes=1000",
                        "memory/docker/memory.limit_in_bytes=9223372036854771712"}
        << qulonglong(2000);
    QTest::newRow("v1, no limit") << QByteArray("7:memory:/\n")
                                  << QStringList {"memory/memory.limit_in_bytes=9223372036854771712", "memory/memory.usage_in_bytes=1000"}
                                  << qulonglong(0);
    QTest::newRow("nothing to be read") << QByteArray() << QStringList() << qulonglong(0);
}

// Guards the check of memory against a container's or a slice's limit it does not see.
void TestLogReaderLimits::memoryLeftInCgroups()
{
#ifdef _WIN32
    QSKIP("no cgroups on Windows");
#endif
    QFETCH(QByteArray, cgroup);
    QFETCH(QStringList, files);
    QFETCH(qulonglong, left);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    for (const QString &file : files) {
        const QString path = root.filePath(file.section(QLatin1Char('='), 0, 0));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file.section(QLatin1Char('='), 1).toUtf8() + "\n");
    }
    QCOMPARE(qulonglong(cvtlog::platform::memoryLeftInCgroups(cgroup.toStdString(), QFile::encodeName(root.path()).toStdString())),
             left);
}

// Guards against unbounded recursion (a crash) on deep nesting in a member that is
// skipped, and the nesting limit: 1,024 levels, the list and the record counted.
void TestLogReaderLimits::deepNestingInSkippedMember()
{
    // Nesting up to the limit in a member nobody reads is skipped without recursion.
    QByteArray record = plainRecord;
    record.insert(1, "\"deep\":" + QByteArray(1022, '[') + QByteArray(1022, ']') + ",");
    const LogReadResult result = readJson(logWith(2, 2, record));
    QVERIFY2(result, qPrintable(result.error));
    QCOMPARE(result.series->size(), std::size_t(3));

    // Deeper, closed or never closed, fails at the bracket that opens level 1025.
    const int depth = 100000;
    for (const bool closed : {true, false}) {
        QByteArray deep = plainRecord;
        deep.insert(1, "\"deep\":" + QByteArray(depth, '[') + (closed ? QByteArray(depth, ']') : QByteArray()) + ",");
        const QByteArray json = logWith(2, 2, deep);
        const LogReadResult tooDeep = readJson(json);
        QVERIFY(!tooDeep);
        const QString expected =
            QStringLiteral("not JSON: nesting deeper than 1024 levels at byte %1").arg(json.indexOf("[[") + 1022);
        QVERIFY2(tooDeep.error.startsWith(expected), qPrintable(tooDeep.error));
    }
}

QTEST_GUILESS_MAIN(TestLogReaderLimits)
#include "tst_log_reader_limits.moc"
