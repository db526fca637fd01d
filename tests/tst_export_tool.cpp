#include "test_support.h"

#include "log/log_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <cmath>

namespace {

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The shortest text that reads back as v, nan for every NaN.
QByteArray shortest(double v)
{
    if (std::isnan(v))
        return "nan";
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return QByteArray(buffer, result.ptr - buffer);
}

const char header[] = "time,VSS,RPM,RR,TPS,ALPHA,VBAT,ms2,revs2,irr";

} // namespace

class TestExportTool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void csv_data();
    void csv();
    void csvIsShortestExactText();
    void unreadableLog_data();
    void unreadableLog();
    void wrongArguments_data();
    void wrongArguments();
    void fullDisk();
    void nameNotUtf8();

private:
    QString write(const QString &name, const QByteArray &content);
    bool run(const QStringList &arguments, Run *result);

    QString m_program;
    QTemporaryDir m_dir;
};

void TestExportTool::initTestCase()
{
    failOnAnyWarning();
    m_program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("cvt-log-export"));
    QVERIFY2(QFileInfo(m_program).isExecutable(), qPrintable(m_program + QStringLiteral(" is not built")));
    QVERIFY(m_dir.isValid());
}

void TestExportTool::init()
{
    failOnAnyWarning();
}

QString TestExportTool::write(const QString &name, const QByteArray &content)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return path;
}

bool TestExportTool::run(const QStringList &arguments, Run *result)
{
    QProcess process;
    process.start(m_program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return false;
    result->exitCode = process.exitCode();
    result->out = process.readAllStandardOutput();
    result->err = process.readAllStandardError();
    return true;
}

void TestExportTool::csv_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("one record")
        << QByteArray(R"([{"TIME":7,"VSS":12.5,"RPM":900,"RR":2.1,"TPS":0,"ALPHA":-3,"VBAT":13.8}])")
        << QByteArray("0,12.5,900,2.1,0,-3,13.8,0,0,0\n"
                      "0.1,12.5,900,2.1,0,-3,13.8,0,0,0\n");
    QTest::newRow("rates, special values, drifting time")
        << QByteArray(R"([{"TIME":0,"VSS":0,"RPM":0,"RR":0.5,"TPS":10,"ALPHA":-1.25,"VBAT":12.6},
                          {"TIME":1,"VSS":3.6,"RPM":600,"RR":1,"TPS":NaN,"ALPHA":Infinity,"VBAT":-Infinity},
                          {"TIME":2,"VSS":7.2,"RPM":1200,"RR":1.5,"TPS":"0.1","ALPHA":1e400,"VBAT":-0.0}])")
        << QByteArray("0,0,0,0.5,10,-1.25,12.6,0,0,0\n"
                      "0.1,0,0,0.5,10,-1.25,12.6,0,0,0\n"
                      "0.2,3.6,600,1,nan,inf,-inf,10,100,5\n"
                      "0.30000000000000004,7.2,1200,1.5,0.1,inf,-0,10,100,5\n");
}

// Guards against a missing or reordered header or column, a missing first repeat row,
// rounded or padded numbers, and other spellings of nan and infinities.
void TestExportTool::csv()
{
    QFETCH(QByteArray, log);
    QFETCH(QByteArray, expected);

    const QString path = write(QStringLiteral("log.json"), log);
    QVERIFY(!path.isEmpty());
    Run result;
    QVERIFY(run({path}, &result));
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QByteArray(header) + '\n' + expected);
}

// Guards against values that lose bits on the way out (fixed precision) and against
// any column holding another series; checked against the reader on varied data.
void TestExportTool::csvIsShortestExactText()
{
    QRandomGenerator random(99);
    QByteArray log = "[";
    double time = 0.0;
    for (int i = 0; i < 3000; ++i) {
        time += random.bounded(3) * 0.1;
        log += (i ? ",\n" : "");
        log += "{\"TIME\":" + shortest(time);
        for (const char *name : {"VSS", "RPM", "RR", "TPS", "ALPHA", "VBAT"})
            log += QByteArray(",\"") + name + "\":" + shortest((random.generateDouble() - 0.3) * 1000);
        log += "}";
    }
    log += "]";
    const QString path = write(QStringLiteral("varied.json"), log);
    QVERIFY(!path.isEmpty());
    const cvtlog::LogReadResult read = cvtlog::read_log_file(path);
    QVERIFY2(read, qPrintable(read.error));
    const cvtlog::LogSeries &s = *read.series;

    Run result;
    QVERIFY(run({path}, &result));
    QCOMPARE(result.exitCode, 0);
    QVERIFY(result.out.endsWith('\n'));
    const QList<QByteArray> lines = result.out.chopped(1).split('\n');
    QCOMPARE(lines.size(), qsizetype(s.size() + 1));
    QCOMPARE(lines.first(), QByteArray(header));
    const std::vector<double> *columns[] = {&s.x, &s.data_VSS, &s.data_RPM, &s.data_RR, &s.data_TPS,
                                            &s.data_ALPHA, &s.data_VBAT, &s.data_ms2, &s.data_revs2,
                                            &s.data_irr};
    QCOMPARE(cvtlog::seriesChannels.size(), std::size(columns) + 1);
    for (std::size_t k = 0; k < s.size(); ++k) {
        const QList<QByteArray> fields = lines.at(qsizetype(k) + 1).split(',');
        QCOMPARE(fields.size(), qsizetype(std::size(columns)));
        for (std::size_t c = 0; c < std::size(columns); ++c)
            QCOMPARE(fields.at(qsizetype(c)), shortest((*columns[c])[k]));
    }
}

void TestExportTool::unreadableLog_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("fragment");

    QTest::newRow("missing file") << "missing.json" << QByteArray() << QByteArray("cannot open:");
    QTest::newRow("directory") << "." << QByteArray() << QByteArray();
    QTest::newRow("not JSON") << "text.json" << QByteArray("TIME;VSS\n") << QByteArray("not JSON:");
    QTest::newRow("no records") << "none.json" << QByteArray("[]") << QByteArray("no records");
    QTest::newRow("bad record")
        << "bad.json"
        << QByteArray(R"([{"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6},
                          {"TIME":0,"VSS":"fast","RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6}])")
        << QByteArray(R"(record 2: "VSS" is not a number)");
}

// Guards against partial CSV on stdout, a silent failure, or exit code 0 for a log
// that cannot be read.
void TestExportTool::unreadableLog()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, fragment);

    QString path = m_dir.filePath(name);
    if (!content.isEmpty())
        QVERIFY(!write(name, content).isEmpty());
    Run result;
    QVERIFY(run({path}, &result));
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QByteArray());
    QVERIFY(!result.err.trimmed().isEmpty());
    QVERIFY2(result.err.contains(fragment), result.err.constData());
}

void TestExportTool::wrongArguments_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("no argument") << QStringList();
    QTest::newRow("two arguments") << QStringList{QStringLiteral("a.json"), QStringLiteral("b.json")};
}

// Guards against a missing usage message, a wrong exit code, or the first of several
// arguments being exported anyway.
void TestExportTool::wrongArguments()
{
    QFETCH(QStringList, arguments);

    // Real logs, so that a tool that ignores extra arguments would succeed.
    const QByteArray log = R"([{"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6}])";
    QStringList paths;
    for (const QString &name : arguments)
        paths << write(name, log);
    Run result;
    QVERIFY(run(paths, &result));
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QByteArray());
    QVERIFY2(result.err.toLower().contains("usage"), result.err.constData());
}

// Guards against a write that fails (a full disk) ending the tool with nothing said.
void TestExportTool::fullDisk()
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    const QString path = write(QStringLiteral("full.json"), R"([{"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6}])");
    QVERIFY(!path.isEmpty());
    QProcess process;
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(m_program, {path});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QByteArray err = process.readAllStandardError();
    QVERIFY2(err.contains("cannot write"), err.constData());
    QVERIFY2(err.contains(qPrintable(QString::fromLocal8Bit(std::strerror(ENOSPC)))), err.constData());
}

// Guards against a log whose name is not valid UTF-8 (byte 0xE9) given on the command line
// failing with "No such file or directory".
void TestExportTool::nameNotUtf8()
{
    const QByteArray native = QFile::encodeName(m_dir.path()) + "/caf\xE9.json";
    const QByteArray log = R"([{"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6}])";
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    const auto cleanup = qScopeGuard([&] { ::unlink(native.constData()); });
    QCOMPARE(::write(fd, log.constData(), std::size_t(log.size())), ssize_t(log.size()));
    ::close(fd);

    // QProcess would encode the argument from a QString: the shell passes the raw bytes.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LOG_DIR"), m_dir.path());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$LOG_DIR/$(printf 'caf\\351.json')\""), m_program});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const QByteArray err = process.readAllStandardError();
    QVERIFY2(process.exitCode() == 0, err.constData());
    QCOMPARE(process.readAllStandardOutput(), QByteArray(header) + "\n0,1,2,3,4,5,6,0,0,0\n0.1,1,2,3,4,5,6,0,0,0\n");
}

QTEST_GUILESS_MAIN(TestExportTool)
#include "tst_export_tool.moc"
