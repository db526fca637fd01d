#include "export_tool_fixture.h"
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

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>

using namespace export_tool;

// Qt Test finds the tests through the private slots. A slot whose name ends in _data fills the
// table for the slot named without that ending, which then runs once per row, so the two names
// must stay in step.
class TestExportTool : public ExportToolTest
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
    void span_data();
    void span();
    void stats_data();
    void stats();
    void statsHandWorked();
    void statsLoggedTime_data();
    void statsLoggedTime();
    void fullDisk();
    void nameNotUtf8();
    void computedChannels();
    void computedChannelStats();
};

// Qt Test calls this once, before the tests, and a failure here keeps them from running: a program
// that is not built gives one message, not one per row. init() has not run yet at this point, so
// the call about warnings is made here as well.
void TestExportTool::initTestCase()
{
    failOnAnyWarning();
    QVERIFY2(findProgram(), "cvt-log-export is not built");
}

// Runs before each test function, and again before each row of one that has a table.
void TestExportTool::init()
{
    failOnAnyWarning();
}


void TestExportTool::csv_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QByteArray>("expected");

    // One record makes two samples, at 0.0 and 0.1, with the same values, so the three rates at
    // the end of both rows are 0. TIME 7 leaves no trace: the first column counts samples from
    // 0.0.
    QTest::newRow("one record")
        << QByteArray(R"([{"TIME":7,"VSS":12.5,"RPM":900,"RR":2.1,"TPS":0,"ALPHA":-3,"VBAT":13.8}])")
        << QByteArray("0.0,12.5,900,2.1,0,-3,13.8,0,0,0\n"
                      "0.1,12.5,900,2.1,0,-3,13.8,0,0,0\n");
    // The last three columns are changes per second over a step of 0.1 s. From the first record to
    // the second, VSS goes from 0 to 3.6 km/h, which is 1 m/s, hence 10; RPM gains 600, ten turns
    // a second, hence 100; RR gains 0.5, hence 5. The third record adds a number given as a
    // string, 1e400 read as inf, and a zero that keeps its minus sign.
    QTest::newRow("rates, special values, drifting time")
        << QByteArray(R"([{"TIME":0,"VSS":0,"RPM":0,"RR":0.5,"TPS":10,"ALPHA":-1.25,"VBAT":12.6},
                          {"TIME":1,"VSS":3.6,"RPM":600,"RR":1,"TPS":NaN,"ALPHA":Infinity,"VBAT":-Infinity},
                          {"TIME":2,"VSS":7.2,"RPM":1200,"RR":1.5,"TPS":"0.1","ALPHA":1e400,"VBAT":-0.0}])")
        << QByteArray("0.0,0,0,0.5,10,-1.25,12.6,0,0,0\n"
                      "0.1,0,0,0.5,10,-1.25,12.6,0,0,0\n"
                      "0.2,3.6,600,1,nan,inf,-inf,10,100,5\n"
                      "0.3,7.2,1200,1.5,0.1,inf,-0,10,100,5\n");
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
    // With stderr compared ahead of the exit code, a log refused by mistake fails here with the
    // tool's own message in the test output.
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QByteArray(header) + '\n' + expected);
}

// Guards against values that lose bits on the way out (fixed precision) and against
// any column holding another series; checked against the reader on varied data.
void TestExportTool::csvIsShortestExactText()
{
    // The fixed seed gives the same log on each run, so a failure can be repeated.
    QRandomGenerator random(99);
    QByteArray log = "[";
    double time = 0.0;
    for (int i = 0; i < 3000; ++i) {
        // TIME moves on by 0, 0.1 or 0.2, so values repeat and drift away from the sample times.
        // The first CSV column must stay clear of this; it is checked against the sample index
        // below.
        time += random.bounded(3) * 0.1;
        log += (i ? ",\n" : "");
        log += "{\"TIME\":" + shortest(time);
        // Values run from -300 up to 700 with the long fractions of a random double, which fixed
        // precision would cut.
        for (const char *name : {"VSS", "RPM", "RR", "TPS", "ALPHA", "VBAT"})
            log += QByteArray(",\"") + name + "\":" + shortest((random.generateDouble() - 0.3) * 1000);
        log += "}";
    }
    log += "]";
    const QString path = write(QStringLiteral("varied.json"), log);
    QVERIFY(!path.isEmpty());
    // The reader parses the same file in this process and so supplies the expected doubles, among
    // them the three rates, which the log itself does not contain.
    const cvtlog::LogReadResult read = cvtlog::read_log_file(path);
    QVERIFY2(read, qPrintable(read.error));
    const cvtlog::LogSeries &s = *read.series;

    Run result;
    QVERIFY(run({path}, &result));
    QCOMPARE(result.exitCode, 0);
    QVERIFY(result.out.endsWith('\n'));
    // Without chopping the final newline, split() would add an empty last element and the line
    // count would be one too high.
    const QList<QByteArray> lines = result.out.chopped(1).split('\n');
    QCOMPARE(lines.size(), qsizetype(s.size() + 1));
    QCOMPARE(lines.first(), QByteArray(header));
    // The order here is the order of the CSV columns. The entry for s.x only holds the place of
    // column 0, so that one index serves both fields and columns; the comparison loop starts at 1.
    const std::vector<double> *columns[] = {&s.x, &s.data_VSS, &s.data_RPM, &s.data_RR, &s.data_TPS,
                                            &s.data_ALPHA, &s.data_VBAT, &s.data_ms2, &s.data_revs2,
                                            &s.data_irr};
    // Ties the table above to the reader's channel list, which has one entry more than the CSV has
    // columns. A channel added to the reader fails here until this test is brought up to date.
    QCOMPARE(cvtlog::seriesChannels.size(), std::size(columns) + 1);
    for (std::size_t k = 0; k < s.size(); ++k) {
        const QList<QByteArray> fields = lines.at(qsizetype(k) + 1).split(',');
        QCOMPARE(fields.size(), qsizetype(std::size(columns)));
        // Expected from the index alone: sample 12 must read 1.2 whatever TIME its record carries.
        QCOMPARE(fields.at(0), tenths(double(k)));
        for (std::size_t c = 1; c < std::size(columns); ++c)
            QCOMPARE(fields.at(qsizetype(c)), shortest((*columns[c])[k]));
    }
}

// A row with empty content writes no file, so its name must stand for something that is missing or
// already there.
void TestExportTool::unreadableLog_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("fragment");

    QTest::newRow("missing file") << "missing.json" << QByteArray() << QByteArray("cannot open:");
    // The name "." resolves to the test directory itself. No fragment is asked for, so the message
    // may have any wording as long as there is one.
    QTest::newRow("directory") << "." << QByteArray() << QByteArray();
    QTest::newRow("not JSON") << "text.json" << QByteArray("TIME;VSS\n") << QByteArray("not JSON:");
    QTest::newRow("no records") << "none.json" << QByteArray("[]") << QByteArray("no records");
    // Only the second record is bad, and the message counts records from 1. The first one is good,
    // so a tool that wrote rows while still reading would leave text on stdout and fail.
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







// first and last are sample indices, both included, into the 11 samples (0.0 to 1.0) that the ten
// records make.
void TestExportTool::span_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    // Holds the times as typed, not as parsed, in the order the messages come: 1e6 must be
    // reported as "1e6".
    QTest::addColumn<QStringList>("clamped"); // the times said to lie outside the log

    QTest::newRow("inside") << "0.3" << "0.6" << 3 << 6 << QStringList();
    QTest::newRow("reversed") << "0.6" << "0.3" << 3 << 6 << QStringList();
    QTest::newRow("one sample") << "0.5" << "0.5" << 5 << 5 << QStringList();
    // Rounding to two decimals comes first: 0.651 becomes 0.65 and gives sample 6, although 0.7 is
    // the sample nearest to 0.651 itself.
    QTest::newRow("between samples, rounded to two decimals") << "0.349" << "0.651" << 3 << 6 << QStringList();
    QTest::newRow("the whole log") << "0" << "1" << 0 << 10 << QStringList();
    QTest::newRow("before the log") << "-3" << "0.2" << 0 << 2 << QStringList{"-3"};
    QTest::newRow("after the log") << "0.8" << "1e6" << 8 << 10 << QStringList{"1e6"};
    QTest::newRow("infinities") << "-inf" << "inf" << 0 << 10 << QStringList{"-inf", "inf"};
    QTest::newRow("the largest doubles") << "-1e308" << "1e308" << 0 << 10 << QStringList{"-1e308", "1e308"};
    // A number too small for a double must count as zero, neither refused nor reported as outside
    // the log. The next row asks the same of a text without an exponent, given as the later
    // argument, so it also runs in reverse.
    QTest::newRow("below the smallest double: next to zero") << "1e-400" << "0.2" << 0 << 2 << QStringList();
    QTest::newRow("below the smallest double, no exponent: next to zero") << "0.2" << "0." + QString(400, '0') + "1" << 0 << 2 << QStringList();
    // Both ends clamp to sample 0, which leaves one row and not an empty table, with a message for
    // each of the two times.
    QTest::newRow("empty after clamping: both before") << "-5" << "-1" << 0 << 0 << QStringList{"-5", "-1"};
}

// Guards --from/--to writing other rows than the span's (both ends included, in either
// order, indices as the cursor readout takes them), changing the header, or clamping
// times in silence.
void TestExportTool::span()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QStringList, clamped);

    const QString path = write(QStringLiteral("ten.json"), tenRecords);
    QVERIFY(!path.isEmpty());
    // A run without a span supplies the expected rows, so this test checks only which rows are
    // chosen; csv() checks what they hold.
    Run whole;
    QVERIFY(run({path}, &whole));
    QCOMPARE(whole.exitCode, 0);
    const QList<QByteArray> rows = whole.out.split('\n');
    // One header, 11 samples, and the empty piece that split() leaves after the final newline.
    QCOMPARE(rows.size(), 1 + 11 + 1);
    QByteArray expected = rows.first() + '\n';
    // The header is row 0, so sample k is row k + 1.
    for (int k = first; k <= last; ++k)
        expected += rows.at(k + 1) + '\n';

    Run result;
    QVERIFY(run({path, QStringLiteral("--from"), from, QStringLiteral("--to"), to}, &result));
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, expected);
    // An empty stderr has to give an empty list: split() on an empty array returns one empty
    // element, which would count as a message.
    const QList<QByteArray> messages = result.err.isEmpty() ? QList<QByteArray>() : result.err.chopped(1).split('\n');
    QCOMPARE(messages.size(), clamped.size());
    for (qsizetype i = 0; i < clamped.size(); ++i)
        QVERIFY2(messages.at(i).contains("time " + clamped.at(i).toUtf8() + " lies outside the log"), result.err.constData());
}

// a and b are the sample indices expected at A and B, a being the earlier whatever the order of t1
// and t2.
void TestExportTool::stats_data()
{
    QTest::addColumn<QString>("t1");
    QTest::addColumn<QString>("t2");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<bool>("clamped");

    QTest::newRow("inside") << "0.2" << "0.7" << 2 << 7 << false;
    QTest::newRow("reversed: A the earlier") << "0.7" << "0.2" << 2 << 7 << false;
    QTest::newRow("one sample") << "0.4" << "0.4" << 4 << 4 << false;
    // The span is one sample whose RR is NaN, so the RR row has no number to take statistics from
    // while the other rows do.
    QTest::newRow("NaN only in RR") << "0.3" << "0.3" << 3 << 3 << false;
    QTest::newRow("the whole log, clamped") << "-1" << "99" << 0 << 10 << true;
}

// Guards --stats against a brute-force pass over the reader's series: a wrong span, row,
// order or name, rounded numbers, NaN counted as a value, and clamping in silence.
void TestExportTool::stats()
{
    QFETCH(QString, t1);
    QFETCH(QString, t2);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(bool, clamped);

    const QString path = write(QStringLiteral("ten.json"), tenRecords);
    QVERIFY(!path.isEmpty());
    // The test takes the samples from the reader and works out the statistics itself, so an error
    // in the tool's own statistics is not repeated in the expected text.
    const cvtlog::LogReadResult read = cvtlog::read_log_file(path);
    QVERIFY2(read, qPrintable(read.error));
    const cvtlog::LogSeries &s = *read.series;

    Run result;
    QVERIFY(run({path, QStringLiteral("--stats"), t1, t2}, &result));
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err.contains("lies outside the log"), clamped);
    QByteArray expected = "trace,at_A,at_B,delta,min,max,mean\n";
    // The clock rows leave min, max and mean empty, hence the three commas at the end. For a = 2
    // and b = 7 the row is time,0.2,0.7,0.5,,, with the difference taken in whole tenths.
    expected += "time," + tenths(a) + ',' + tenths(b) + ',' + tenths(b - a) + ",,,\n";
    // Sample k holds record k - 1, and record r's TIME is r.
    const int timeA = std::max(a - 1, 0), timeB = std::max(b - 1, 0);
    // For a = 2 and b = 7 the samples hold records 1 and 6, which gives TIME,0.1,0.6,0.5,,, here.
    // The max() above maps sample 0 to record 0, the same as sample 1.
    expected += "TIME," + tenths(timeA) + ',' + tenths(timeB) + ',' + tenths(timeB - timeA) + ",,,\n";
    // The order is the order of the rows in the output, and the names are the spelling expected in
    // the trace column.
    const std::pair<const char *, const std::vector<double> *> traces[] = {
        {"VSS", &s.data_VSS}, {"RPM", &s.data_RPM}, {"RR", &s.data_RR}, {"TPS", &s.data_TPS},
        {"ALPHA", &s.data_ALPHA}, {"VBAT", &s.data_VBAT}, {"ms2", &s.data_ms2}, {"revs2", &s.data_revs2},
        {"irr", &s.data_irr}};
    for (const auto &[name, values] : traces) {
        // A NaN at either end stays in at_A or at_B and makes delta NaN too; only min, max and
        // mean leave it out.
        const double atA = (*values)[std::size_t(a)];
        const double atB = (*values)[std::size_t(b)];
        const auto [min, max, mean] = bruteForceStats(*values, std::size_t(a), std::size_t(b));
        expected += QByteArray(name) + ',' + shortest(atA) + ',' + shortest(atB) + ',' + shortest(atB - atA) + ','
                    + shortest(min) + ',' + shortest(max) + ',' + shortest(mean) + '\n';
    }
    QCOMPARE(result.out, expected);
}

// Guards --stats on a case worked by hand: NaN left out, a span of NaN only, an infinity.
void TestExportTool::statsHandWorked()
{
    // The four records make samples 0 to 4. The span from 0.1 to 0.3 takes samples 1 to 3, that
    // is, the first three records; the fourth lies outside, so its values must not show up in any
    // row.
    const QString path = write(QStringLiteral("four.json"), R"([
        {"TIME":0,"VSS":0,"RPM":1000,"RR":NaN,"TPS":1,"ALPHA":0,"VBAT":12},
        {"TIME":1,"VSS":36,"RPM":NaN,"RR":NaN,"TPS":2,"ALPHA":Infinity,"VBAT":12.5},
        {"TIME":2,"VSS":72,"RPM":3000,"RR":NaN,"TPS":3,"ALPHA":1,"VBAT":13},
        {"TIME":3,"VSS":72,"RPM":2000,"RR":NaN,"TPS":4,"ALPHA":2,"VBAT":12}])");
    QVERIFY(!path.isEmpty());
    Run result;
    QVERIFY(run({path, QStringLiteral("--stats"), QStringLiteral("0.1"), QStringLiteral("0.3")}, &result));
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QByteArray());
    const QList<QByteArray> rows = result.out.split('\n');
    // The header, the two clock rows, nine channels, and the empty piece after the final newline.
    QCOMPARE(rows.size(), 1 + 2 + 9 + 1);
    QCOMPARE(rows.at(1), QByteArray("time,0.1,0.3,0.2,,,"));
    QCOMPARE(rows.at(2), QByteArray("TIME,0.0,0.2,0.2,,,"));
    QCOMPARE(rows.at(3), QByteArray("VSS,0,72,72,0,72,36"));
    // VSS is 0, 36 and 72 over the span, mean 108 / 3 = 36.
    QCOMPARE(rows.at(4), QByteArray("RPM,1000,3000,2000,1000,3000,2000"));
    // The NaN in the middle counts neither in the sum nor in the number of samples: (1000 + 3000)
    // / 2 = 2000. Dividing by three would give 1333.3.
    QCOMPARE(rows.at(5), QByteArray("RR,nan,nan,nan,nan,nan,nan"));
    QCOMPARE(rows.at(6), QByteArray("TPS,1,3,2,1,3,2"));
    QCOMPARE(rows.at(7), QByteArray("ALPHA,0,1,1,0,inf,inf"));
    // Unlike NaN, an infinity counts as a value: over 0, inf and 1 both the maximum and the mean
    // are inf, while the minimum stays 0.
    QCOMPARE(rows.at(8), QByteArray("VBAT,12,13,1,12,13,12.5"));
}

void TestExportTool::statsLoggedTime_data()
{
    // Kept as text because it goes into the JSON unchanged, quotes included; a double would
    // already have lost the digits that some rows are about.
    QTest::addColumn<QByteArrayList>("times"); // the records' TIMEs as written
    QTest::addColumn<QString>("t1");
    QTest::addColumn<QString>("t2");
    QTest::addColumn<QByteArray>("row");

    // Sample k holds record k - 1.
    const QByteArrayList jumps {"0", "1", "2", "600", "601", "601", "590", "592.5"};
    QTest::newRow("sample 0 and 1 hold record 0") << jumps << "0" << "0.1" << QByteArray("TIME,0.0,0.0,0.0,,,");
    QTest::newRow("across the dropout") << jumps << "0.2" << "0.4" << QByteArray("TIME,0.1,60.0,59.9,,,");
    QTest::newRow("a repeated TIME") << jumps << "0.5" << "0.6" << QByteArray("TIME,60.1,60.1,0.0,,,");
    QTest::newRow("a step back") << jumps << "0.6" << "0.7" << QByteArray("TIME,60.1,59.0,-1.1,,,");
    QTest::newRow("a TIME of no whole tenth") << jumps << "0.7" << "0.8" << QByteArray("TIME,59.0,59.25,0.25,,,");
    // Taken as doubles, the first TIME would become 9007199254740992 and the difference 804
    // tenths, 80.4 in place of 80.3.
    QTest::newRow("reversed: A the earlier") << jumps << "0.4" << "0.2" << QByteArray("TIME,0.1,60.0,59.9,,,");
    // Worked by hand from the integers and decimals written, not from their doubles.
    QTest::newRow("past 2^53, 803 tenths apart") << QByteArrayList{"9007199254740993", "9007199254741796"} << "0.1" << "0.2" << QByteArray("TIME,900719925474099.3,900719925474179.6,80.3,,,");
    // As doubles these two would round apart, to ...992 and ...996, and give 0.4. The blank inside
    // the second string must not keep it from being read as a number.
    QTest::newRow("past 2^53, written as strings") << QByteArrayList{"\"9007199254740993\"", "\" 9007199254740995\""} << "0.1" << "0.2" << QByteArray("TIME,900719925474099.3,900719925474099.5,0.2,,,");
    // At this size both times are written as the same double, yet the difference must still be the
    // 0.1 that the logged digits give.
    QTest::newRow("past 2^64") << QByteArrayList{"123456789012345678901", "123456789012345678902"} << "0.1" << "0.2" << QByteArray("TIME,12345678901234567168,12345678901234567168,0.1,,,");
    QTest::newRow("tenths with decimals") << QByteArrayList{"10.3", "799.2"} << "0.1" << "0.2" << QByteArray("TIME,1.03,79.92,78.89,,,");
    QTest::newRow("a TIME with decimals") << QByteArrayList{"0", "99.37"} << "0.1" << "0.2" << QByteArray("TIME,0.0,9.937,9.937,,,");
    QTest::newRow("more digits than a double holds") << QByteArrayList{"0.10000000000000000001", "0.3"} << "0.1" << "0.2" << QByteArray("TIME,0.01,0.03,0.02,,,");
}

// Guards the log's own clock row: the records the samples hold (not the samples' own
// times), jumps, repeats and steps back kept as logged, the difference B - A taken from
// the values written, not after rounding them to doubles (past 2^53 a double cannot
// count by one; 78.9 is no double).
void TestExportTool::statsLoggedTime()
{
    QFETCH(QByteArrayList, times);
    QFETCH(QString, t1);
    QFETCH(QString, t2);
    QFETCH(QByteArray, row);
    QByteArray json = "[";
    for (const QByteArray &time : times) {
        // The comma depends on the length: only the opening bracket is there before the first
        // record.
        json += json.size() > 1 ? "," : "";
        json += R"({"TIME":)" + time + R"(,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})";
    }
    const QString path = write(QStringLiteral("clock.json"), json + "]");
    QVERIFY(!path.isEmpty());
    Run result;
    QVERIFY(run({path, QStringLiteral("--stats"), t1, t2}, &result));
    QCOMPARE(result.exitCode, 0);
    const QList<QByteArray> rows = result.out.split('\n');
    QVERIFY(rows.size() > 2);
    // Row 0 is the header and row 1 the samples' own time; the log's clock comes third.
    QCOMPARE(rows.at(2), row);
}

// Guards against a write that fails (a full disk) ending the tool with nothing said.
void TestExportTool::fullDisk()
{
    // Each write to /dev/full fails with ENOSPC, which gives a full disk without filling one.
    // Where the device does not exist, the test is skipped rather than failed.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    const QString path = write(QStringLiteral("full.json"), R"([{"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6}])");
    QVERIFY(!path.isEmpty());
    QProcess process;
    // The process is started directly because its stdout has to go to the device; stderr stays on
    // a pipe and can still be read.
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(m_program, {path});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QByteArray err = process.readAllStandardError();
    QVERIFY2(err.contains("cannot write"), err.constData());
    // The reason must be the system's own text for ENOSPC, taken from strerror() here so that the
    // test does not depend on its wording.
    QVERIFY2(err.contains(qPrintable(QString::fromLocal8Bit(std::strerror(ENOSPC)))), err.constData());
}

// Guards against a log whose name is not valid UTF-8 (byte 0xE9) given on the command line
// failing with "No such file or directory".
void TestExportTool::nameNotUtf8()
{
    // The name is put together as bytes and the file made with open(), so no conversion through
    // QString can change the byte 0xE9.
    const QByteArray native = QFile::encodeName(m_dir.path()) + "/caf\xE9.json";
    const QByteArray log = R"([{"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6}])";
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    // A failing QVERIFY or QCOMPARE returns from the function at once; the guard removes the file
    // on that path too.
    const auto cleanup = qScopeGuard([&] { ::unlink(native.constData()); });
    QCOMPARE(::write(fd, log.constData(), std::size_t(log.size())), ssize_t(log.size()));
    ::close(fd);

    // QProcess would encode the argument from a QString: the shell passes the raw bytes.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The directory travels in the environment, so its characters need no quoting inside the shell
    // script.
    environment.insert(QStringLiteral("LOG_DIR"), m_dir.path());
    process.setProcessEnvironment(environment);
    // The argument after the script becomes $0, here the program, and exec puts it in the shell's
    // place, so the exit code read below is the tool's. printf turns the octal 351 into the byte
    // 0xE9.
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$LOG_DIR/$(printf 'caf\\351.json')\""), m_program});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const QByteArray err = process.readAllStandardError();
    QVERIFY2(process.exitCode() == 0, err.constData());
    QCOMPARE(process.readAllStandardOutput(), QByteArray(header) + "\n0.0,1,2,3,4,5,6,0,0,0\n0.1,1,2,3,4,5,6,0,0,0\n");

    // Two names that differ only in a byte that is not UTF-8: each its own file, and a
    // message with the name as it is.
    const QByteArray other = QFile::encodeName(m_dir.path()) + "/caf\xE8.json";
    const int second = ::open(other.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(second >= 0);
    const auto cleanupOther = qScopeGuard([&] { ::unlink(other.constData()); });
    // The content is not JSON, so the exit code shows which of the two files was opened: 1 for
    // this one, 0 for the good log.
    QCOMPARE(::write(second, "GARBAGE", 7), ssize_t(7));
    ::close(second);
    // Octal 350 is the byte 0xE8. The process object is used again and keeps the environment set
    // above, LOG_DIR included.
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$LOG_DIR/$(printf 'caf\\350.json')\""), m_program});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 1);
    // Compared whole and as bytes, so the path must come back with its 0xE8 unchanged. The
    // position counts bytes from 0 but lines and columns from 1.
    QCOMPARE(process.readAllStandardError(),
             other + " could not be opened:\nnot JSON: expected a value at byte 0 (line 1, column 1)\n");
    // The good log is read once more while the other file exists, to show that its name still
    // leads to its own content.
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$LOG_DIR/$(printf 'caf\\351.json')\""), m_program});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
}

// A log whose speed is 0, 0, 36, 72 and 72 km/h (five samples), the computed channels
// worked by hand: the distance in metres, a formula reading it, a comparison with the
// sample before.
const QByteArray speedRecords = R"([
    {"TIME":0,"VSS":0,"RPM":1000,"RR":NaN,"TPS":1,"ALPHA":0,"VBAT":12},
    {"TIME":1,"VSS":36,"RPM":NaN,"RR":NaN,"TPS":2,"ALPHA":Infinity,"VBAT":12.5},
    {"TIME":2,"VSS":72,"RPM":3000,"RR":NaN,"TPS":3,"ALPHA":1,"VBAT":13},
    {"TIME":3,"VSS":72,"RPM":2000,"RR":NaN,"TPS":4,"ALPHA":2,"VBAT":12}])";

// km reads dist, a channel defined just before it. In m/s the speed is 0, 0, 10, 20, 20, and
// averaging neighbours over 0.1 s makes dist 0, 0, 0.5, 2, 4. up is 1 where the speed rose: 0, 0,
// 1, 1, 0, with sample 0, which has none before it, giving 0.
const QStringList speedChannels {"--channel", "dist=integral(VSS / 3.6)", "--channel", "km=dist / 1000",
                                 "--channel", "up=VSS > VSS[-1]"};

// Guards the columns of --channel: after the log's, in the order given, each value as
// the rates are written, computed over the whole log where only a span is written.
void TestExportTool::computedChannels()
{
    const QString path = write(QStringLiteral("speeds.json"), speedRecords);
    QVERIFY(!path.isEmpty());
    // The second pass writes samples 2 and 3 only. dist must still start at 0.5 there, since the
    // integral runs from the start of the log and not from the start of the span.
    for (const QStringList &span : {QStringList {}, QStringList {"--from", "0.2", "--to", "0.3"}}) {
        Run plain, computed;
        QVERIFY(run(QStringList {path} + span, &plain));
        QVERIFY(run(QStringList {path} + span + speedChannels, &computed));
        QCOMPARE(computed.err, QByteArray());
        QCOMPARE(computed.exitCode, 0);
        const QList<QByteArray> rows = plain.out.split('\n');
        // Element 0 extends the header and element k + 1 extends sample k. The value 5e-04 is in
        // its shortest form, one character less than 0.0005.
        const QList<QByteArray> added = {",dist,km,up",        ",0,0,0",       ",0,0,0", ",0.5,5e-04,1",
                                         ",2,0.002,1",         ",4,0.004,0"};
        QByteArray expected = rows.front() + added.front() + '\n';
        // Shifts the lookup by the samples the span skips: with --from 0.2, output row 1 is sample
        // 2 and takes added.at(3).
        const int first = span.isEmpty() ? 0 : 2;
        // The bound stops before the empty piece that follows the final newline.
        for (qsizetype i = 1; i + 1 < rows.size(); ++i)
            expected += rows.at(i) + added.at(first + i) + '\n';
        QCOMPARE(computed.out, expected);
    }
}

// Guards the rows --stats adds for --channel: as a channel's row, NaN samples left out.
void TestExportTool::computedChannelStats()
{
    const QString path = write(QStringLiteral("speeds.json"), speedRecords);
    QVERIFY(!path.isEmpty());
    Run plain, computed;
    // The span is samples 1 to 3, where dist is 0, 0.5 and 2, mean 2.5 / 3, and up is 0, 1 and 1,
    // mean 2 / 3.
    const QStringList stats {path, "--stats", "0.1", "0.3"};
    QVERIFY(run(stats, &plain));
    // RR is NaN in all four records, so gap is NaN in each sample whatever the if() yields, and
    // its row must read nan throughout.
    QVERIFY(run(stats + speedChannels + QStringList {"--channel", "gap=RR * 2 + if(VSS > 40, 0/0, 1)"}, &computed));
    QCOMPARE(computed.err, QByteArray());
    QCOMPARE(computed.exitCode, 0);
    // The rows of the plain run must come first and unchanged, then one row per --channel in the
    // order given.
    QCOMPARE(computed.out, plain.out
                               + "dist,0,2,2,0,2,0.8333333333333334\n"
                                 "km,0,0.002,0.002,0,0.002,0.0008333333333333334\n"
                                 "up,0,1,1,0,1,0.6666666666666666\n"
                                 "gap,nan,nan,nan,nan,nan,nan\n");
}

// The guiless main sets up a QCoreApplication, so the tests need no display. The moc file is
// included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestExportTool)
#include "tst_export_tool.moc"
