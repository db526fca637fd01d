#include "export_tool_fixture.h"
#include "test_support.h"

using namespace export_tool;

namespace {

// Five records, one a second: six samples, the first record's twice.
//   sample  time  VSS  RPM   TPS
//   0       0.0   10   1000  0
//   1       0.1   10   1000  0
//   2       0.2   40   1500  50
//   3       0.3   NaN  2000  100
//   4       0.4   30   2500  100
//   5       0.5   40   3000  80
const QByteArray fiveRecords = R"([
    {"TIME":0,"VSS":10,"RPM":1000,"RR":2,"TPS":0,"ALPHA":0,"VBAT":12},
    {"TIME":1,"VSS":40,"RPM":1500,"RR":2,"TPS":50,"ALPHA":0,"VBAT":12},
    {"TIME":2,"VSS":NaN,"RPM":2000,"RR":2,"TPS":100,"ALPHA":0,"VBAT":12},
    {"TIME":3,"VSS":30,"RPM":2500,"RR":2,"TPS":100,"ALPHA":0,"VBAT":12},
    {"TIME":4,"VSS":40,"RPM":3000,"RR":2,"TPS":80,"ALPHA":0,"VBAT":12}])";

} // namespace

// The export tool's --table: tables of a hand-worked log byte for byte, and its options
// refused with the reason before the usage.
class TestExportTable : public ExportToolTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { failOnAnyWarning(); }

    void handWorked_data();
    void handWorked();
    void refused_data();
    void refused();
};

void TestExportTable::initTestCase()
{
    failOnAnyWarning();
    QVERIFY2(findProgram(), "cvt-log-export is not built");
}

void TestExportTable::handWorked_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("expected");

    // [1000, 2000): samples 0-2, VSS 10, 10, 40: sd sqrt(600 / 2). [2000, 3000] holds
    // 3000, its upper edge: samples 3-5, VSS NaN left out, 30, 40: sd sqrt(50 / 1).
    QTest::newRow("1-D, sd, NaN left out, the last edge in the last bin")
        << QStringList {"--table", "RPM:1000:1000:2", "--value", "VSS", "--stat", "sd"}
        << QByteArray("RPM_from,RPM_to,count,time,sd_VSS\n"
                      "1000,2000,3,0.3,17.320508075688775\n"
                      "2000,3000,3,0.3,7.0710678118654755\n");
    // TPS > 0: samples 2-5. Sample 2 (1500, 50) in the second TPS bin; samples 3-5 in the
    // last cell, TPS 100 on its upper edge; mean of 30 and 40.
    QTest::newRow("2-D, mean, filter, empty cells written")
        << QStringList {"--table", "RPM:1000:1000:2", "--by", "TPS:0:50:2", "--value", "VSS", "--filter", "TPS > 0"}
        << QByteArray("RPM_from,RPM_to,TPS_from,TPS_to,count,time,mean_VSS\n"
                      "1000,2000,0,50,0,0.0,\n"
                      "1000,2000,50,100,1,0.1,40\n"
                      "2000,3000,0,50,0,0.0,\n"
                      "2000,3000,50,100,3,0.3,35\n");
    // Samples 1-4 by their time, 0.25 s bins: 1 and 2, then 3 and 4.
    QTest::newRow("by time, a sample range, min")
        << QStringList {"--table", "time:0:0.25:2", "--from", "0.1", "--to", "0.4", "--value", "RPM", "--stat", "min"}
        << QByteArray("time_from,time_to,count,time,min_RPM\n"
                      "0,0.25,2,0.2,1000\n"
                      "0.25,0.5,2,0.2,2000\n");
    // RPM >= 2500: samples 4 and 5, VSS 30 and 40, TPS 100 and 80.
    QTest::newRow("sd of two, max")
        << QStringList {"--table", "VSS:0:25:2", "--value", "TPS", "--stat", "sd", "--filter", "RPM >= 2500"}
        << QByteArray("VSS_from,VSS_to,count,time,sd_TPS\n"
                      "0,25,0,0.0,\n"
                      "25,50,2,0.2,14.142135623730951\n");
    QTest::newRow("sd of one sample left empty")
        << QStringList {"--table", "VSS:0:25:2", "--value", "TPS", "--stat", "sd", "--filter", "RPM > 2600"}
        << QByteArray("VSS_from,VSS_to,count,time,sd_TPS\n"
                      "0,25,0,0.0,\n"
                      "25,50,1,0.1,\n");
    QTest::newRow("filter true nowhere")
        << QStringList {"--table", "RPM:0:2000:2", "--value", "VSS", "--stat", "max", "--filter", "VSS > 1000"}
        << QByteArray("RPM_from,RPM_to,count,time,max_VSS\n"
                      "0,2000,0,0.0,\n"
                      "2000,4000,0,0.0,\n");
    // TPS from 0 to 100: bins of 5 from 0, the last [100, 105] holding 100.
    QTest::newRow("automatic bins")
        << QStringList {"--table", "TPS"}
        << QByteArray("TPS_from,TPS_to,count,time\n"
                      "0,5,2,0.2\n5,10,0,0.0\n10,15,0,0.0\n15,20,0,0.0\n20,25,0,0.0\n25,30,0,0.0\n"
                      "30,35,0,0.0\n35,40,0,0.0\n40,45,0,0.0\n45,50,0,0.0\n50,55,1,0.1\n55,60,0,0.0\n"
                      "60,65,0,0.0\n65,70,0,0.0\n70,75,0,0.0\n75,80,0,0.0\n80,85,1,0.1\n85,90,0,0.0\n"
                      "90,95,0,0.0\n95,100,0,0.0\n100,105,2,0.2\n");
}

// Guards against rows left out for empty cells, the axes swapped, a NaN counted in a
// statistic, a statistic written for no numbers, the last edge dropped, the range's
// ends off by a sample, and numbers written other than in their shortest text.
void TestExportTable::handWorked()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, expected);
    const QString path = write(QStringLiteral("five.json"), fiveRecords);
    Run result;
    QVERIFY(run(QStringList {path} + options, &result));
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, expected);
}

void TestExportTable::refused_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("reason"); // the start of the line before the usage

    QTest::newRow("an unknown channel") << QStringList {"--table", "RPMS:0:1:2"} << "--table \"RPMS\": no channel of that name in the log";
    QTest::newRow("an unknown value channel") << QStringList {"--table", "RPM", "--value", "speed"} << "--value \"speed\": no channel of that name";
    QTest::newRow("COUNT 0") << QStringList {"--table", "RPM:0:100:0"} << "--table \"RPM:0:100:0\": COUNT is a whole number of bins from 1 to 256";
    QTest::newRow("COUNT 257") << QStringList {"--table", "RPM:0:100:257"} << "--table \"RPM:0:100:257\": COUNT is a whole number";
    QTest::newRow("COUNT not whole") << QStringList {"--by", "TPS:0:1:2.5", "--table", "RPM"} << "--by \"TPS:0:1:2.5\": COUNT is a whole number";
    QTest::newRow("WIDTH 0") << QStringList {"--table", "RPM:0:0:4"} << "--table \"RPM:0:0:4\": the width must be a positive number";
    QTest::newRow("WIDTH negative") << QStringList {"--table", "RPM:0:-5:4"} << "--table \"RPM:0:-5:4\": the width must be a positive number";
    QTest::newRow("WIDTH inf") << QStringList {"--table", "RPM:0:inf:4"} << "--table \"RPM:0:inf:4\": WIDTH \"inf\": not a finite number";
    QTest::newRow("FIRST not a number") << QStringList {"--table", "RPM:low:5:4"} << "--table \"RPM:low:5:4\": FIRST \"low\": not a number";
    QTest::newRow("last edge beyond a double") << QStringList {"--table", "RPM:1e308:1e307:100"} << "--table \"RPM:1e308:1e307:100\": the last edge lies beyond a double";
    QTest::newRow("two numbers only") << QStringList {"--table", "RPM:0:100"} << "--table \"RPM:0:100\": the form is CHANNEL:FIRST:WIDTH:COUNT";
    QTest::newRow("no channel") << QStringList {"--table", ":0:100:4"} << "--table \":0:100:4\": no channel given";
    QTest::newRow("--stat without --value") << QStringList {"--table", "RPM", "--stat", "sd"} << "--stat without --value";
    QTest::newRow("an unknown statistic") << QStringList {"--table", "RPM", "--value", "VSS", "--stat", "median"} << "--stat \"median\": one of mean, min, max, sd";
    QTest::newRow("a filter cut short") << QStringList {"--table", "RPM", "--filter", "TPS >"} << "--filter \"TPS >\": unexpected end of formula at column 6";
    QTest::newRow("a filter of an unknown channel") << QStringList {"--table", "RPM", "--filter", "TPS > 0 && rmp > 1"} << "--filter \"TPS > 0 && rmp > 1\": unknown channel 'rmp' at column 12";
    QTest::newRow("--from after --to") << QStringList {"--table", "RPM", "--from", "2", "--to", "1"} << "--from 2 --to 1: the range must run forward";
    QTest::newRow("--from equal to --to") << QStringList {"--table", "RPM", "--from", "1", "--to", "1"} << "--from 1 --to 1: the range must run forward";
    QTest::newRow("--by without --table") << QStringList {"--by", "RPM:0:1:2"} << "--by is given only with --table";
    QTest::newRow("--filter without --table") << QStringList {"--filter", "1"} << "--filter is given only with --table";
    QTest::newRow("--table twice") << QStringList {"--table", "RPM", "--table", "TPS"} << "--table given twice";
    QTest::newRow("--table without a value") << QStringList {"--table"} << "--table: no value given";
    QTest::newRow("--table=RPM") << QStringList {"--table=RPM"} << "--table=RPM: the value is given as the next argument (--table RPM)";
    QTest::newRow("--table and --stats") << QStringList {"--table", "RPM", "--stats", "0", "1"} << "--stats and --table cannot be combined";
    QTest::newRow("--table and --channel") << QStringList {"--table", "RPM", "--channel", "a=1"} << "--channel and --table cannot be combined";
}

// Guards against a bad table option read as something, exported anyway, or refused
// without its reason or the usage.
void TestExportTable::refused()
{
    QFETCH(QStringList, options);
    QFETCH(QString, reason);
    const QString path = write(QStringLiteral("five.json"), fiveRecords);
    Run result;
    QVERIFY(run(QStringList {path} + options, &result));
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QByteArray());
    QVERIFY2(result.err.startsWith("cvt-log-export: " + reason.toUtf8()), result.err.constData());
    QVERIFY2(result.err.mid(result.err.indexOf('\n') + 1).startsWith("usage:"), result.err.constData());
}

QTEST_GUILESS_MAIN(TestExportTable)
#include "tst_export_table.moc"
