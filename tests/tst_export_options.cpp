/*
 * Runs the cvt-log-export program as a separate command and checks its exit code, standard output
 * and standard error. Each of the three tests is driven by a table: the _data slot adds rows of
 * arguments, and Qt Test calls the matching test once per row. Refused command lines must end with
 * exit code 2 and a message, accepted launch options with 0 and a table, help with 0 and the usage
 * text. Arguments ending in .json in the refusal and help tables are only placeholders, replaced
 * by the paths of logs written just before the run. The program has to be found in initTestCase()
 * before any row can run it.
 */
#include "export_tool_fixture.h"
#include "test_support.h"

using namespace export_tool;

// The export tool's command line: every refused argument named with its value and the
// reason before the usage, the launch values it takes, and its help.
class TestExportOptions : public ExportToolTest
{
    Q_OBJECT

private slots:
    // Qt Test finds the tests by their place among the private slots, and treats initTestCase()
    // and init() specially by name.
    void initTestCase();
    // Runs again before every data row, so the rule about warnings holds for each of them and not
    // just for the first.
    void init() { failOnAnyWarning(); }

    // The _data suffix ties a table to its test: rename one without the other and the test runs
    // without its rows, so QFETCH finds nothing to fetch.
    void wrongArguments_data();
    void wrongArguments();
    void launchValues_data();
    void launchValues();
    void help_data();
    void help();
};

void TestExportOptions::initTestCase()
{
    // Qt Test calls initTestCase() before the first init(), so the rule has to be set here as well
    // for warnings raised while looking for the program.
    failOnAnyWarning();
    // A failure here keeps Qt Test from running the test functions, so a missing program gives one
    // clear message instead of a failure for every row.
    QVERIFY2(findProgram(), "cvt-log-export is not built");
}

void TestExportOptions::wrongArguments_data()
{
    // The column names and types must match the QFETCH lines in wrongArguments(), and the values
    // in each row follow the order of the columns.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason"); // the start of the line before the usage

    // Names ending in .json are real logs, so that a tool that ignores an argument would succeed.
    QTest::newRow("no argument") << QStringList() << "no log given";
    QTest::newRow("two arguments") << QStringList{QStringLiteral("a.json"), QStringLiteral("b.json")} << "2 logs given";
    // An empty argument has its own reason; it is neither skipped nor counted as a second log.
    QTest::newRow("an empty argument") << QStringList{"a.json", ""} << "an empty argument";
    QTest::newRow("--from without --to") << QStringList{"a.json", "--from", "1"} << "--from without --to";
    QTest::newRow("--to without --from") << QStringList{"a.json", "--to", "1"} << "--to without --from";
    // --from stands last so that nothing follows it; with --to 1 already given, the missing time
    // is the only thing wrong.
    QTest::newRow("--from without a time") << QStringList{"a.json", "--to", "1", "--from"} << "--from: no time given";
    QTest::newRow("a word for a time") << QStringList{"a.json", "--from", "soon", "--to", "1"} << "--from \"soon\": not a number";
    QTest::newRow("a time with a unit") << QStringList{"a.json", "--from", "1s", "--to", "2"} << "--from \"1s\": not a number";
    QTest::newRow("a decimal comma") << QStringList{"a.json", "--from", "0", "--to", "1,5"} << "--to \"1,5\": not a number";
    QTest::newRow("an empty time") << QStringList{"a.json", "--from", "", "--to", "1"} << "--from \"\": no number given";
    QTest::newRow("a time with '+'") << QStringList{"a.json", "--from", "+1", "--to", "2"} << "--from \"+1\": a number is written without a '+' sign";
    QTest::newRow("a time with a blank") << QStringList{"a.json", "--from", " 1", "--to", "2"} << "--from \" 1\": not a number";
    QTest::newRow("nan for a time") << QStringList{"a.json", "--stats", "nan", "1"} << "--stats \"nan\": not a finite number";
    // The largest double is about 1.8e308, so 1e400 is refused as too large and not taken as
    // infinity, which has a message of its own.
    QTest::newRow("a time beyond a double") << QStringList{"a.json", "--stats", "0", "1e400"} << "--stats \"1e400\": too large for a double";
    // The value is -1 followed by 400 zeros, the size of 1e400 but written out in digits. The
    // reason stops after the first few digits, since the test compares only the start of the
    // message.
    QTest::newRow("a time beyond a double, no exponent") << QStringList{"a.json", "--from", "-1" + QString(400, '0'), "--to", "1"} << "--from \"-1000";
    QTest::newRow("--stats with one time") << QStringList{"a.json", "--stats", "1"} << "--stats: two times needed";
    QTest::newRow("--stats and --from") << QStringList{"a.json", "--stats", "0", "1", "--from", "0", "--to", "1"} << "--from and --stats cannot be combined";
    QTest::newRow("--from twice") << QStringList{"a.json", "--from", "0", "--from", "1", "--to", "2"} << "--from given twice";
    QTest::newRow("--from=0") << QStringList{"a.json", "--from=0", "--to", "1"} << "--from=0: the value is given as the next argument (--from 0)";
    // The two values after --span must not be counted as further logs: the unknown option is what
    // gets reported.
    QTest::newRow("an unknown option") << QStringList{"a.json", "--span", "0", "1"} << "unknown option --span";

    // A valid start for the rows below. Adding a list with + makes a new one, so no row changes
    // the arguments of the next.
    const QStringList launches {"a.json", "--launches"};
    QTest::newRow("--launches twice") << launches + QStringList{"--launches"} << "--launches given twice";
    QTest::newRow("--launches and --stats") << launches + QStringList{"--stats", "0", "1"} << "--stats and --launches cannot be combined";
    QTest::newRow("--marks without --launches") << QStringList{"a.json", "--marks", "30"} << "--marks is given only with --launches";
    QTest::newRow("no marks") << launches + QStringList{"--marks", ""} << "--marks \"\": no speed marks given";
    QTest::newRow("marks of blanks") << launches + QStringList{"--marks", " "} << "--marks \" \": no speed marks given";
    QTest::newRow("a negative mark") << launches + QStringList{"--marks", "-5"} << "--marks \"-5\": the marks must be positive";
    QTest::newRow("a mark of zero") << launches + QStringList{"--marks", "0,30"} << "--marks \"0,30\": the marks must be positive";
    QTest::newRow("marks falling") << launches + QStringList{"--marks", "60,30"} << "--marks \"60,30\": the marks must increase";
    QTest::newRow("a mark repeated") << launches + QStringList{"--marks", "30,30"} << "--marks \"30,30\": the marks must increase";
    // Messages about a single mark give its place in the list, counted from 1, and its text, after
    // the whole value as it was typed.
    QTest::newRow("a mark beyond a double") << launches + QStringList{"--marks", "1e400"} << "--marks \"1e400\": mark 1 (1e400): too large for a double";
    QTest::newRow("nan for a mark") << launches + QStringList{"--marks", "nan"} << "--marks \"nan\": mark 1 (nan): not a finite number";
    QTest::newRow("inf for a mark") << launches + QStringList{"--marks", "30,inf"} << "--marks \"30,inf\": mark 2 (inf): not a finite number";
    // The comma splits "30," into "30" and an empty text, so it is the second mark that is
    // reported as empty.
    QTest::newRow("a trailing comma") << launches + QStringList{"--marks", "30,"} << "--marks \"30,\": mark 2 is empty";
    QTest::newRow("a mark with '+'") << launches + QStringList{"--marks", "+30"} << "--marks \"+30\": mark 1 (+30): a number is written without a '+' sign";
    // Only the comma separates marks, so "30;60" is one mark, and not a number.
    QTest::newRow("a semicolon") << launches + QStringList{"--marks", "30;60"} << "--marks \"30;60\": mark 1 (30;60): not a number";
    // The marks are positive and increase, so their number is the only reason to refuse them. The
    // row "20 marks" in launchValues_data() covers the longest list that is taken.
    const QString many = QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21");
    QTest::newRow("21 marks") << launches + QStringList{"--marks", many} << "--marks \"" + many + "\": 21 marks, at most 20";
    QTest::newRow("--marks twice") << launches + QStringList{"--marks", "30", "--marks", "60"} << "--marks given twice";
    QTest::newRow("--marks without a value") << launches + QStringList{"--marks"} << "--marks: no value given";
    QTest::newRow("--moving=2") << launches + QStringList{"--moving=2"} << "--moving=2: the value is given as the next argument (--moving 2)";
    QTest::newRow("--moving without a value") << launches + QStringList{"--moving"} << "--moving: no value given";
    QTest::newRow("--moving twice") << launches + QStringList{"--moving", "1", "--moving", "2"} << "--moving given twice";
    QTest::newRow("a negative moving speed") << launches + QStringList{"--moving", "-1"} << "--moving \"-1\": the moving speed lies from 0 to 500 km/h";
    // Just past the limit; 500 itself is accepted in launchValues_data().
    QTest::newRow("a moving speed above 500") << launches + QStringList{"--moving", "500.1"} << "--moving \"500.1\": the moving speed lies from 0 to 500 km/h";
    QTest::newRow("a launch throttle above 100") << launches + QStringList{"--launch-throttle", "150"} << "--launch-throttle \"150\": a throttle lies from 0 to 100 %";
    QTest::newRow("a negative launch throttle") << launches + QStringList{"--launch-throttle", "-5"} << "--launch-throttle \"-5\": a throttle lies from 0 to 100 %";
    // An exponent is a valid way to write a number: 1e3 is read as 1000 and refused for its range,
    // not its form.
    QTest::newRow("a full throttle above 100") << launches + QStringList{"--full-throttle", "1e3"} << "--full-throttle \"1e3\": a throttle lies from 0 to 100 %";
    QTest::newRow("inf for a throttle") << launches + QStringList{"--full-throttle", "inf"} << "--full-throttle \"inf\": not a finite number";
    QTest::newRow("--full-throttle twice") << launches + QStringList{"--full-throttle", "80", "--full-throttle", "90"} << "--full-throttle given twice";

    const QStringList channel {"a.json", "--channel"};
    // Columns count from 1 at the first character after the '='. The formula 100*(1-9.5*VSS*RR/RPM
    // has 21 characters, so the missing ')' is expected at column 22, just past the end.
    QTest::newRow("a formula cut short") << channel + QStringList{"slip=100*(1-9.5*VSS*RR/RPM"} << "--channel \"slip=100*(1-9.5*VSS*RR/RPM\": expected ')' at column 22";
    // In 2*RPMM the unknown name starts at the third character, and the column points to its
    // start.
    QTest::newRow("an unknown channel in a formula") << channel + QStringList{"x=2*RPMM"} << "--channel \"x=2*RPMM\": unknown channel 'RPMM' at column 3";
    QTest::newRow("an empty formula") << channel + QStringList{"x="} << "--channel \"x=\": empty formula at column 1";
    // Each formula is valid alone; the circle shows only when both are known. The message quotes
    // the first --channel value and spells out the path back to a.
    QTest::newRow("formulas reading each other") << channel + QStringList{"a=b", "--channel", "b=a+1"} << "--channel \"a=b\": a -> b -> a reads itself";
    QTest::newRow("a channel's name") << channel + QStringList{"RPM=1"} << "--channel \"RPM=1\": RPM is a channel of the log";
    // The log's own key is TIME, yet the lower-case name is taken as well and cannot be given to a
    // formula.
    QTest::newRow("time for a name") << channel + QStringList{"time=1"} << "--channel \"time=1\": time is a channel of the log";
    QTest::newRow("a name with a slash") << channel + QStringList{"km/h=1"} << "--channel \"km/h=1\": a name is letters, digits and '_'";
    QTest::newRow("no name") << channel + QStringList{"=1"} << "--channel \"=1\": a name is letters, digits and '_'";
    QTest::newRow("no '='") << channel + QStringList{"slip"} << "--channel \"slip\": no '=' (the form is NAME=FORMULA)";
    QTest::newRow("a name twice") << channel + QStringList{"a=1", "--channel", "a=2"} << "--channel \"a=2\": a is given twice";
    QTest::newRow("--channel without a value") << channel << "--channel: no value given";
    // The argument is divided at its first '=' only, so the advice keeps a=1 whole as the value.
    QTest::newRow("--channel=a=1") << QStringList{"a.json", "--channel=a=1"} << "--channel=a=1: the value is given as the next argument (--channel a=1)";
    QTest::newRow("--channel and --launches") << launches + QStringList{"--channel", "a=1"} << "--channel and --launches cannot be combined";

    QTest::newRow("a settling time above 60") << launches + QStringList{"--settle", "61"} << "--settle \"61\": the settling time lies from 0 to 60 s";
    QTest::newRow("a negative settling time") << launches + QStringList{"--settle", "-0.1"} << "--settle \"-0.1\": the settling time lies from 0 to 60 s";
    QTest::newRow("nan for a settling time") << launches + QStringList{"--settle", "nan"} << "--settle \"nan\": not a finite number";
    QTest::newRow("a settling time with a unit") << launches + QStringList{"--settle", "3s"} << "--settle \"3s\": not a number";
    QTest::newRow("--settle without a value") << launches + QStringList{"--settle"} << "--settle: no value given";
    QTest::newRow("--settle=1") << launches + QStringList{"--settle=1"} << "--settle=1: the value is given as the next argument (--settle 1)";
    QTest::newRow("--settle without --launches") << QStringList{"a.json", "--settle", "1"} << "--settle is given only with --launches";
    QTest::newRow("no distance marks") << launches + QStringList{"--distance-marks", " "} << "--distance-marks \" \": no distance marks given";
    // The blank after the comma is no fault, as only the order is refused, and the message quotes
    // the value with its blank.
    QTest::newRow("distance marks falling") << launches + QStringList{"--distance-marks", "100, 20"} << "--distance-marks \"100, 20\": the marks must increase";
    QTest::newRow("a distance of zero") << launches + QStringList{"--distance-marks", "0,100"} << "--distance-marks \"0,100\": the marks must be positive";
    QTest::newRow("inf for a distance") << launches + QStringList{"--distance-marks", "20,inf"} << "--distance-marks \"20,inf\": mark 2 (inf): not a finite number";
    QTest::newRow("21 distance marks") << launches + QStringList{"--distance-marks", many} << "--distance-marks \"" + many + "\": 21 marks, at most 20";
    QTest::newRow("--distance-marks twice") << launches + QStringList{"--distance-marks", "20", "--distance-marks", "100"} << "--distance-marks given twice";
    QTest::newRow("--distance-marks without --launches") << QStringList{"a.json", "--distance-marks", "20"} << "--distance-marks is given only with --launches";
    QTest::newRow("--summary without --launches") << QStringList{"a.json", "--summary"} << "--summary is given only with --launches";
    QTest::newRow("--summary twice") << launches + QStringList{"--summary", "--summary"} << "--summary given twice";
    QTest::newRow("two logs to measure") << QStringList{"a.json", "b.json", "--stats", "0", "1"} << "2 logs given";
}

// Guards against a missing usage message or reason, a wrong exit code, the first of
// several arguments being exported anyway, or a bad time, option or value read as
// something.
void TestExportOptions::wrongArguments()
{
    // QFETCH looks a column up by the variable's name, and its type must be the one given to
    // addColumn().
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);

    // Real logs, so that a tool that ignores extra arguments would succeed.
    const QByteArray log = R"([{"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6}])";
    QStringList paths;
    // Options and their values pass through unchanged. Each log keeps its own name, so "a.json"
    // and "b.json" become two different files.
    for (const QString &argument : arguments)
        paths << (argument.endsWith(QLatin1String(".json")) ? write(argument, log) : argument);
    Run result;
    // The return value of run() is separate from the tool's exit code: it has to be true here even
    // though the tool refuses its arguments.
    QVERIFY(run(paths, &result));
    QCOMPARE(result.exitCode, 2);
    // Standard output must stay empty, so even a lone header line or a usage text sent to the
    // wrong stream fails the row.
    QCOMPARE(result.out, QByteArray());
    QVERIFY2(result.err.startsWith("cvt-log-export: " + reason.toUtf8()), result.err.constData());
    // The usage must begin right after the first line break. Without any line break indexOf()
    // gives -1, mid(0) returns the whole text, and the check fails because that text starts with
    // the program's name.
    QVERIFY2(result.err.mid(result.err.indexOf('\n') + 1).startsWith("usage:"), result.err.constData());
}

// An empty start time stands for a log in which no launch is found; launchValues() then expects
// the header alone.
void TestExportOptions::launchValues_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("marks");    // the speed mark columns
    QTest::addColumn<QByteArray>("starts"); // the launches' start times

    // VSS 0, 0.5, 5, 40: moving above 0 starts the launch at 0.2 s, above 1 (as given
    // unless told otherwise) at 0.3 s.
    QTest::newRow("as given unless told") << QStringList() << QByteArray("t_30,t_60,t_90") << QByteArray("0.3");
    QTest::newRow("blanks after the commas") << QStringList{"--marks", "30, 60"} << QByteArray("t_30,t_60") << QByteArray("0.3");
    // Spaces and a tab on either side of a mark are dropped, and the column names are built from
    // the bare numbers.
    QTest::newRow("blanks around marks") << QStringList{"--marks", " 10 ,20\t, 35 "} << QByteArray("t_10,t_20,t_35") << QByteArray("0.3");
    // The longest list allowed; one mark more is refused in wrongArguments_data().
    QTest::newRow("20 marks") << QStringList{"--marks", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20"}
                              << QByteArray("t_1,t_2,t_3,t_4,t_5,t_6,t_7,t_8,t_9,t_10,t_11,t_12,t_13,t_14,t_15,t_16,t_17,t_18,t_19,t_20")
                              << QByteArray("0.3");
    // The first record has VSS 0, which is not above 0, so the launch starts with the second, at
    // VSS 0.5.
    QTest::newRow("moving 0") << QStringList{"--moving", "0"} << QByteArray("t_30,t_60,t_90") << QByteArray("0.2");
    // 1e-400 lies below the smallest double, about 4.9e-324. Unlike 1e400 it is accepted, and the
    // start at 0.2 shows that it counted as 0 and not as the usual 1.
    QTest::newRow("below a double, with an exponent: 0") << QStringList{"--moving", "1e-400"} << QByteArray("t_30,t_60,t_90") << QByteArray("0.2");
    // The same case written out in digits: 400 zeros after the point and then a 1, which is
    // 1e-401.
    QTest::newRow("below a double, without one: 0") << QStringList{"--moving", "0." + QString(400, '0') + "1"} << QByteArray("t_30,t_60,t_90") << QByteArray("0.2");
    // The limits belong to the ranges, so none of the three values is refused. No VSS in the log
    // exceeds 40, so with a moving speed of 500 there is no launch and the start time is left
    // empty.
    QTest::newRow("the ends of the ranges") << QStringList{"--launch-throttle", "0", "--full-throttle", "100", "--moving", "500"} << QByteArray("t_30,t_60,t_90") << QByteArray();
}

// Guards the launch options taking what the launches panel takes: blanks around the
// marks, the ends of the ranges, a number too small for a double as 0.
void TestExportOptions::launchValues()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, marks);
    QFETCH(QByteArray, starts);
    // VSS rises through 0, 0.5, 5 and 40 so that the moving speeds in the table pick different
    // records as the start. The start times expected are not the TIME values: the record with TIME
    // 1 is the one at 0.2 s, that with TIME 2 the one at 0.3 s.
    const QString path = write(QStringLiteral("pull.json"), R"([
        {"TIME":0,"VSS":0,"RPM":900,"RR":2.5,"TPS":50,"ALPHA":1,"VBAT":12},
        {"TIME":1,"VSS":0.5,"RPM":1500,"RR":2.4,"TPS":50,"ALPHA":1,"VBAT":12},
        {"TIME":2,"VSS":5,"RPM":2500,"RR":2.0,"TPS":50,"ALPHA":1,"VBAT":12},
        {"TIME":3,"VSS":40,"RPM":3000,"RR":1.5,"TPS":50,"ALPHA":1,"VBAT":12}])");
    // Stops here if the log could not be written, before the tool is run with an empty path.
    QVERIFY(!path.isEmpty());
    Run result;
    QVERIFY(run(QStringList{path, QStringLiteral("--launches")} + options, &result));
    // Compared before the exit code, so that if the tool refuses an option the failure shows its
    // message and not just a number.
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.exitCode, 0);
    // The output ends with a line break, so the last element of the split is empty and counts as a
    // row below.
    const QList<QByteArray> rows = result.out.split('\n');
    // The columns on both sides are part of the text searched for, so a missing, extra or
    // misplaced mark column fails, not only a wrong name.
    QVERIFY2(rows.at(0).contains(",shift_time," + marks + ",peak_vss"), rows.at(0).constData());
    // The header and the empty last element make 2; one launch makes 3. This also ensures that
    // rows.at(1) exists for the next check.
    QCOMPARE(rows.size(), starts.isEmpty() ? 2 : 3);
    // The launch is number 1, and the comma after the start time keeps 0.3 from matching a longer
    // number such as 0.35.
    QVERIFY2(starts.isEmpty() || rows.at(1).startsWith("1," + starts + ","), rows.at(1).constData());
}

void TestExportOptions::help_data()
{
    QTest::addColumn<QStringList>("arguments");

    // Names ending in .json are real logs, so that a tool that exports anyway would succeed.
    QTest::newRow("--help") << QStringList{"--help"};
    QTest::newRow("-h") << QStringList{"-h"};
    QTest::newRow("--help after a log") << QStringList{"a.json", "--help"};
    // Without -h this would be a complete export, so the row shows that help replaces the work
    // asked for.
    QTest::newRow("-h before a log and a span") << QStringList{"-h", "a.json", "--from", "0", "--to", "1"};
    // Two logs and an unknown option are each a reason to refuse; help must win over both, even as
    // the last argument.
    QTest::newRow("--help among wrong arguments") << QStringList{"a.json", "b.json", "--span", "--help"};
}

// Guards against help treated as a wrong argument or as a log's name, written to standard
// error, with another usage than the one wrong arguments get, without the options, or
// followed by an export.
void TestExportOptions::help()
{
    QFETCH(QStringList, arguments);

    const QByteArray log = R"([{"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6}])";
    QStringList paths;
    for (const QString &argument : arguments)
        paths << (argument.endsWith(QLatin1String(".json")) ? write(argument, log) : argument);
    // A run without arguments is refused and prints the usage, which gives the text to compare
    // with. The test thus needs no copy of the usage that would have to follow each change.
    Run wrong;
    QVERIFY(run({}, &wrong));
    // Makes sure the text came from a refusal before it is used as the model for the help.
    QCOMPARE(wrong.exitCode, 2);

    Run result;
    QVERIFY(run(paths, &result));
    // Help was asked for, so it belongs on standard output with exit code 0, the reverse of what
    // wrongArguments() expects.
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.exitCode, 0);
    // The usage after the line that says what was wrong.
    QVERIFY2(result.out.startsWith(wrong.err.mid(wrong.err.indexOf('\n') + 1)), result.out.constData());
    // The help may go on after the usage, so these names are looked for in the whole output. The
    // option itself is the failure message, which tells which one is missing.
    for (const char *option : {"--from", "--to", "--stats", "--launches", "--marks", "--moving", "--launch-throttle",
                               "--full-throttle", "--help", "-h"})
        QVERIFY2(result.out.contains(option), option);
    // Standard output holds the help here, so it cannot be tested for being empty as in
    // wrongArguments(); the absence of the header shows that no export followed.
    QVERIFY2(!result.out.contains(header), result.out.constData());
}

// Starts the tests with a QCoreApplication, so they need no display. The .moc file has to be
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestExportOptions)
#include "tst_export_options.moc"
