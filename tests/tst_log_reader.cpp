// The log reader on records: the series each member gives, members found among others,
// documents and syntax refused with where and why, text in other encodings, and a log read
// in slices as it reads whole.

#include "test_support.h"
#include "log_reader_fixture.h"

#include <QRandomGenerator>

#include <string_view>

// Feeds the log reader JSON built in memory and checks either the series it returns or the error
// text. Most slots come in pairs: the function ending in _data fills a table, and its partner
// fetches one row, reads it and compares. Reading a row yields a result that is true with a
// series, or false with an error. Several tests take a log of plain records as the yardstick, so a
// variant passes when it reads the same as that log. Others pass a slice size to read_log_json,
// where 1 << 30 exceeds each document here and so means reading in one piece.
class TestLogReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    // Qt Test pairs slots by name: it calls channels_data once to build the table, then channels
    // once for each row. A renamed partner would no longer be found, and QFETCH would have no data
    // to fetch.
    void channels_data();
    void channels();
    void rates_data();
    void rates();
    // Has no _data partner, so it runs once, on a log it generates itself.
    void matchesReferenceBitExact();
    void members_data();
    void members();
    void badDocument_data();
    void badDocument();
    void badSyntax_data();
    void badSyntax();
    void legacyText_data();
    void legacyText();
    void wideEncodings_data();
    void wideEncodings();
    void slicesReadLikeWhole_data();
    void slicesReadLikeWhole();
};

void TestLogReader::initTestCase()
{
    // Qt Test runs initTestCase before the first init, so the ban on warnings has to be set here
    // as well to cover this step.
    failOnAnyWarning();
}

void TestLogReader::init()
{
    // Runs before each test function and again before each data row, so every row starts with the
    // ban on warnings in force.
    failOnAnyWarning();
}

void TestLogReader::channels_data()
{
    // Each expected list is one entry longer than the log, because the first record appears twice
    // at the front: n records give n + 1 entries.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<Values>("vss");
    QTest::addColumn<Values>("rpm");
    QTest::addColumn<Values>("rr");
    QTest::addColumn<Values>("tps");
    QTest::addColumn<Values>("alpha");
    QTest::addColumn<Values>("vbat");

    // TIME is 5 here while the expected axis still starts at 0, which shows that x does not come
    // from TIME. Each member has its own value, so two swapped members cannot cancel out.
    QTest::newRow("one record, repeated")
        << QByteArray(R"([{"TIME":5,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6}])")
        << Values{1, 1} << Values{2, 2} << Values{3, 3} << Values{4, 4} << Values{5, 5} << Values{6, 6};
    // Tens digits tell the record and units digits the member: 13 is RR of the second record. A
    // value in the wrong place therefore shows where it came from.
    QTest::newRow("three records, first repeated")
        << QByteArray(R"([{"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6},
                          {"TIME":1,"VSS":11,"RPM":12,"RR":13,"TPS":14,"ALPHA":15,"VBAT":16},
                          {"TIME":2,"VSS":21,"RPM":22,"RR":23,"TPS":24,"ALPHA":25,"VBAT":26}])")
        << Values{1, 1, 11, 21} << Values{2, 2, 12, 22} << Values{3, 3, 13, 23} << Values{4, 4, 14, 24}
        << Values{5, 5, 15, 25} << Values{6, 6, 16, 26};
}

// Guards against swapped members, a missing repeat of the first record, a time axis
// built from TIME or a running sum, and a non-zero label trace.
void TestLogReader::channels()
{
    QFETCH(QByteArray, json);
    QFETCH(Values, vss);
    QFETCH(Values, rpm);
    QFETCH(Values, rr);
    QFETCH(Values, tps);
    QFETCH(Values, alpha);
    QFETCH(Values, vbat);

    const LogReadResult result = readJson(json);
    QVERIFY2(result, qPrintable(result.error));
    QVERIFY(result.error.isEmpty());
    const LogSeries &s = *result.series;
    COMPARE_SERIES("data_VSS", s.data_VSS, vec(vss));
    COMPARE_SERIES("data_RPM", s.data_RPM, vec(rpm));
    COMPARE_SERIES("data_RR", s.data_RR, vec(rr));
    COMPARE_SERIES("data_TPS", s.data_TPS, vec(tps));
    COMPARE_SERIES("data_ALPHA", s.data_ALPHA, vec(alpha));
    COMPARE_SERIES("data_VBAT", s.data_VBAT, vec(vbat));
    // The label trace must be as long as the other series and hold zeros throughout, whatever the
    // log contains.
    COMPARE_SERIES("WHITEforLabel", s.WHITEforLabel, std::vector<double>(vss.size(), 0.0));
    // The expected axis is index times 0.1, with the repeated first entry counted: three records
    // give 0, 0.1, 0.2 and 3 * 0.1.
    std::vector<double> x;
    for (qsizetype k = 0; k < vss.size(); ++k)
        x.push_back(double(k) * 0.1);
    COMPARE_SERIES("x", s.x, x);
    QCOMPARE(s.size(), std::size_t(vss.size()));
}

void TestLogReader::rates_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<Values>("ms2");
    QTest::addColumn<Values>("revs2");
    QTest::addColumn<Values>("irr");

    // The numbers in a record stand in the order TIME, VSS, RPM, RR, TPS, ALPHA, VBAT. Only the
    // first four matter for the rates.
    const auto log = [](std::vector<Record> records) {
        return QByteArray::fromStdString(logJson(records));
    };
    // The repeated first entry and the first record itself have no earlier record to differ from,
    // so both rates are zero. Real rates start at index 2.
    QTest::newRow("one record: two zeros")
        << log({{0, 5, 600, 1, 0, 0, 12}}) << Values{0, 0} << Values{0, 0} << Values{0, 0};
    // The divisor is a tenth of the TIME step. VSS rises by 3.6, which is 1 after division by 3.6,
    // and 1 / (1 * 0.1) = 10. RPM rises by 600, or 10 per second, giving 100. RR rises by 0.5 and
    // then by 1, giving 5 and 10.
    QTest::newRow("steady acceleration, one second apart")
        << log({{0, 0, 0, 0, 0, 0, 0}, {1, 3.6, 600, 0.5, 0, 0, 0}, {2, 7.2, 1200, 1.5, 0, 0, 0}})
        << Values{0, 0, 10, 10} << Values{0, 0, 100, 100} << Values{0, 0, 5, 10};
    // The steps are -1, so the same differences as in the row above give -10, -100, -5 and -10. A
    // negative step is used as it is, neither clamped nor treated as zero.
    QTest::newRow("TIME going backwards: rates change sign")
        << log({{2, 0, 0, 0, 0, 0, 0}, {1, 3.6, 600, 0.5, 0, 0, 0}, {0, 7.2, 1200, 1.5, 0, 0, 0}})
        << Values{0, 0, -10, -10} << Values{0, 0, -100, -100} << Values{0, 0, -5, -10};
    // The third record falls while the TIME step is zero. A rate worked out as a negative
    // difference times zero would come out as -0.0, so the falling values are there to tell that
    // apart from a plain zero.
    QTest::newRow("equal TIME: positive zero rates")
        << log({{3, 0, 0, 0, 0, 0, 0}, {3, 3.6, 600, 0.5, 0, 0, 0}, {3, -7.2, -1200, -1.5, 0, 0, 0}})
        << Values{0, 0, 0, 0} << Values{0, 0, 0, 0} << Values{0, 0, 0, 0};
    // 5e-324 is the smallest positive double and a tenth of it rounds to 0. The step itself is not
    // zero, so a check on the step alone would let a division by zero through; the scaled divisor
    // is what counts.
    QTest::newRow("TIME step whose tenth underflows: zero rates")
        << log({{0, 0, 0, 0, 0, 0, 0}, {5e-324, 3.6, 600, 0.5, 0, 0, 0}})
        << Values{0, 0, 0} << Values{0, 0, 0} << Values{0, 0, 0};
    // -0.0 compares equal to 0.0, but dividing by it would give infinities of the opposite sign.
    // It has to count as no step at all.
    QTest::newRow("negative zero TIME step: zero rates")
        << log({{0, 0, 0, 0, 0, 0, 0}, {-0.0, 3.6, 600, 0.5, 0, 0, 0}})
        << Values{0, 0, 0} << Values{0, 0, 0} << Values{0, 0, 0};
    // The third record equals the second, so its rates are 0. Measured from the first record
    // instead, VSS would give 10 / (20 * 0.1) = 5.
    QTest::newRow("rates use the previous record, not the first")
        << log({{0, 0, 0, 0, 0, 0, 0}, {10, 36, 6000, 10, 0, 0, 0}, {20, 36, 6000, 10, 0, 0, 0}})
        << Values{0, 0, 10, 0} << Values{0, 0, 100, 0} << Values{0, 0, 10, 0};
}

// Guards against rates that skip the two leading zeros, use the wrong record pair,
// divide by zero (inf/nan) for equal or nearly equal TIME, or swap the operands.
void TestLogReader::rates()
{
    QFETCH(QByteArray, json);
    QFETCH(Values, ms2);
    QFETCH(Values, revs2);
    QFETCH(Values, irr);

    const LogReadResult result = readJson(json);
    QVERIFY2(result, qPrintable(result.error));
    COMPARE_SERIES("data_ms2", result.series->data_ms2, vec(ms2));
    COMPARE_SERIES("data_revs2", result.series->data_revs2, vec(revs2));
    COMPARE_SERIES("data_irr", result.series->data_irr, vec(irr));
}

// Guards against any change in the order of the rate arithmetic (different last bits),
// inexact number parsing, and a time axis that drifts (x[3] must be 0.30000000000000004).
void TestLogReader::matchesReferenceBitExact()
{
    // A fixed seed makes each run build the same log, so a failure can be repeated.
    QRandomGenerator random(4711);
    const auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * random.generateDouble(); };
    std::vector<Record> records;
    double time = 0.0;
    for (int i = 0; i < 600; ++i) {
        // Of the 20 equally likely kinds, one keeps TIME, one moves it back by up to 0.5 and the
        // other 18 move it forward. The log thus mixes zero, negative and positive steps.
        const int kind = random.bounded(20);
        if (kind == 0)
            ; // same TIME as before
        else if (kind == 1)
            time -= uniform(0, 0.5);
        else
            time += uniform(0.01, 0.2);
        // Values in a braced list are evaluated from left to right, so the draws from the
        // generator go to the members in a fixed order. Function arguments would not promise that.
        records.push_back({time, uniform(0, 250), uniform(600, 6500), uniform(0.4, 2.6), uniform(0, 100),
                           uniform(-5, 5), uniform(11, 14.8)});
        // NaN and infinity are put in neighbouring records and must survive the trip through JSON
        // text. Each also reaches the rates of its own record and of the next one, which takes it
        // as the previous value.
        if (i == 300)
            records.back().vss = qnan;
        if (i == 301)
            records.back().rpm = inf;
    }
    const LogSeries expected = reference(records);
    const LogReadResult result = readJson(QByteArray::fromStdString(logJson(records)));
    QVERIFY2(result, qPrintable(result.error));
    COMPARE_ALL_SERIES(*result.series, expected);
    // 3 * 0.1 rounds to 0.30000000000000004, while 3 / 10.0 gives 0.3. Comparing the bits tells
    // the two apart where a tolerant comparison of doubles would not.
    QCOMPARE(std::bit_cast<quint64>(result.series->x[3]), std::bit_cast<quint64>(0.30000000000000004));
}

void TestLogReader::members_data()
{
    QTest::addColumn<QByteArray>("json");

    // The nested VSS and RPM must not be taken for the record's own. 1e400 is beyond the range of
    // a double, and -Infinity is a bare word outside standard JSON, yet neither may make the
    // reader refuse a member it only skips.
    QTest::newRow("extra members of every type, in any order")
        << QByteArray(R"([{"note":"x","VBAT":6,"ALPHA":5,"nested":{"VSS":99,"a":[1,{"RPM":7}]},
                          "TPS":4,"list":[[],{},null,true,false,"s",1e400],"RR":3,"RPM":2,
                          "flag":null,"VSS":1,"TIME":0,"more":-Infinity}])");
    QTest::newRow("names that differ only in case or blanks are other members")
        << QByteArray(R"([{"vss":99,"VSS ":98," VSS":97,"VSSX":96,"VS":95,
                          "TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6}])");
    QTest::newRow("name written with an escape")
        << QByteArray(R"([{"TIME":0,"V\u0053S":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6}])");
    // Decoded, these names are VSS followed by a quote, and V, a backslash and SS. A reader that
    // dropped the backslashes or ended the name at the escaped quote could take 99 or 98 for VSS.
    QTest::newRow("escaped name that is another member")
        << QByteArray(R"([{"TIME":0,"VSS":1,"VSS\"":99,"V\\SS":98,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6}])");
    QTest::newRow("last of repeated members counts")
        << QByteArray(R"([{"VSS":99,"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6,"RPM":2}])");
    // Whether a value is a number is judged only for the repeat that counts, so "fast" is no error
    // here.
    QTest::newRow("earlier repeat holds a string that is not a number")
        << QByteArray(R"([{"VSS":"fast","TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6}])");
    QTest::newRow("earlier repeats hold an object, a list, null and a bad string")
        << QByteArray(R"([{"TIME":{"a":1},"VSS":[1,2],"RPM":null,"RR":"\ud800","TIME":0,"VSS":1,"RPM":2,"RR":3,)"
                      R"("TPS":4,"ALPHA":5,"VBAT":6}])");
    // The innermost string holds a closing bracket and a closing brace. Skipping by counting
    // brackets has to ignore those inside strings, or the member would seem to end too early.
    QTest::newRow("skipped member ten levels deep")
        << QByteArray(R"([{"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6,)"
                      R"("deep":[[[[[{"a":[[[[{"b":"]}"}]]]]}]]]]]}])");
    QTest::newRow("leading byte-order mark")
        << QByteArray("\xEF\xBB\xBF" + QByteArray(R"([{"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6}])"));
    QTest::newRow("blanks and CRLF line ends")
        << QByteArray("\r\n [ \r\n\t{ \"TIME\" : 0 , \"VSS\" : 1 ,\r\n \"RPM\":2,\"RR\":3,\"TPS\":4,"
                      "\"ALPHA\":5,\"VBAT\":6 } \r\n ] \r\n");
}

// Guards against members matched loosely (prefix, case, nested objects), escaped names
// missed, the first of repeated members kept, and a byte-order mark refused.
void TestLogReader::members()
{
    QFETCH(QByteArray, json);

    // One plain record is the yardstick for all rows: whatever surrounds the seven members, the
    // series must come out the same.
    const LogReadResult expected = readJson(logWith(1, 0, {}));
    QVERIFY2(expected, qPrintable(expected.error));
    const LogReadResult result = readJson(json);
    QVERIFY2(result, qPrintable(result.error));
    COMPARE_ALL_SERIES(*result.series, *expected.series);
}

void TestLogReader::badDocument_data()
{
    // The prefix is what the message must start with. An empty one accepts any message, as long as
    // there is one.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("fragment");

    const QByteArray rec = plainRecord;
    QTest::newRow("empty") << QByteArray() << "" << "";
    QTest::newRow("blanks only") << QByteArray(" \r\n\t") << "the file holds no JSON document, only white space" << "";
    QTest::newRow("byte-order mark only") << QByteArray("\xEF\xBB\xBF") << "" << "";
    QTest::newRow("plain text") << QByteArray("TIME,VSS\n0,1\n") << "not JSON:" << "";
    QTest::newRow("content after the list") << "[" + rec + "] x" << "not JSON:" << "";
    QTest::newRow("second list after the list") << "[" + rec + "][" + rec + "]" << "not JSON:" << "";
    QTest::newRow("extra closing bracket") << "[" + rec + "]]" << "not JSON:" << "";
    QTest::newRow("empty list") << QByteArray("[]") << "no records" << "";
    QTest::newRow("empty object") << QByteArray("{}") << "not a list of records" << "";
    QTest::newRow("single record not in a list") << rec << "not a list of records" << "";
    QTest::newRow("number") << QByteArray("5") << "not a list of records" << "";
    QTest::newRow("string") << QByteArray(R"("log")") << "not a list of records" << "";
    QTest::newRow("number in the list") << QByteArray("[1]") << "record 1 is not an object" << "";
    // Records are counted from 1 in messages, so the second element is record 2.
    QTest::newRow("list as record 2") << "[" + rec + ",[" + rec + "]]" << "record 2 is not an object" << "";
    QTest::newRow("null as record 3") << logWith(3, 3, "null") << "record 3 is not an object" << "";
    QTest::newRow("record 8 without RPM")
        << logWith(9, 8, R"({"TIME":0,"VSS":1,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})") << R"(record 8 has no "RPM")" << "";
    QTest::newRow("record 1 without TIME")
        << logWith(2, 1, R"({"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})") << R"(record 1 has no "TIME")" << "";
    // All seven members are absent, so the prefix stops before the name and leaves open which one
    // is reported.
    QTest::newRow("record 2 empty") << logWith(2, 2, "{}") << "record 2 has no " << "";
    QTest::newRow("record 2 with the member only nested")
        << logWith(2, 2, R"({"TIME":0,"x":{"VSS":1},"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})")
        << R"(record 2 has no "VSS")" << "";
    QTest::newRow("cut off inside a record") << logWith(2, 0, {}).left(90) << "not JSON:" << "";
    QTest::newRow("cut off after a record") << "[" + rec + "," << "not JSON:" << "";
    QTest::newRow("cut off before the closing bracket") << "[" + rec << "not JSON:" << "";
    QTest::newRow("comma before the closing bracket") << "[" + rec + ",]" << "not JSON:" << "";
    QTest::newRow("missing comma between records") << "[" + rec + rec + "]" << "not JSON:" << "";
    QTest::newRow("unterminated string in a skipped member")
        << logWith(2, 2, R"({"note":"abc})") << "not JSON:" << "";
    // The length 14 is given because the literal holds a NUL, at which a constructor without a
    // length would stop. rec.mid(1) drops the plain record's opening brace, as the literal brings
    // its own.
    QTest::newRow("NUL byte in a skipped string")
        << logWith(2, 2, QByteArray("{\"note\":\"a\0b\",", 14) + rec.mid(1)) << "not JSON:" << "";
    QTest::newRow("NUL byte between records") << "[" + rec + QByteArray(1, '\0') + "," + rec + "]" << "not JSON:" << "";
    // The reverse of a bad value that is replaced later: here the earlier VSS is fine, but the
    // last one counts and is refused.
    QTest::newRow("last repeat of VSS is not a number")
        << logWith(2, 2, R"({"VSS":1,"TIME":0,"VSS":"fast","RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})")
        << R"(record 2: "VSS" is not a number ("fast"))" << "";
    // The first bad value in the text is RR's "x", but a later RR replaces it. Among the values
    // that count, RPM's true comes before RR's "y", so RPM is named.
    QTest::newRow("two bad members: the first in the record is named")
        << logWith(2, 2, R"({"TIME":0,"RR":"x","VSS":1,"RPM":true,"RR":"y","TPS":4,"ALPHA":5,"VBAT":6})")
        << R"(record 2: "RPM" is not a number)" << "";
    QTest::newRow("lower-case bare nan") << logWith(2, 2, withVss("nan")) << "" << "";
    QTest::newRow("number with a leading zero") << logWith(2, 2, withVss("01")) << "" << "";
    QTest::newRow("number ending in a point") << logWith(2, 2, withVss("1.")) << "" << "";
    QTest::newRow("number with a plus sign") << logWith(2, 2, withVss("+1")) << "" << "";
    QTest::newRow("number without an exponent") << logWith(2, 2, withVss("1e")) << "" << "";
    QTest::newRow("bare word run on") << logWith(2, 2, withVss("Infinityx")) << "" << "";
}

// Guards against documents that are not a list of complete records being read anyway
// (partly, or with defaults), and against messages without the record number or member.
void TestLogReader::badDocument()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, prefix);
    QFETCH(QString, fragment);

    const LogReadResult result = readJson(json);
    QVERIFY2(!result, "read without error");
    // A failed reading hands out no series at all, not even the records before the fault.
    QVERIFY(!result.series);
    QVERIFY(!result.error.isEmpty());
    QVERIFY2(result.error.startsWith(prefix), qPrintable(result.error));
    QVERIFY2(result.error.contains(fragment), qPrintable(result.error));
}

void TestLogReader::badSyntax_data()
{
    QTest::addColumn<QByteArray>("fragment");

    QTest::newRow("bare word tru") << QByteArray("tru");
    QTest::newRow("bare word nul") << QByteArray("nul");
    QTest::newRow("True in capitals") << QByteArray("True");
    QTest::newRow("lower-case nan") << QByteArray("nan");
    QTest::newRow("undefined") << QByteArray("undefined");
    QTest::newRow("list without a comma") << QByteArray("[1 2]");
    QTest::newRow("object without a colon") << QByteArray(R"({"a" 1})");
    QTest::newRow("object with a number as name") << QByteArray("{1:2}");
    QTest::newRow("object with a name only") << QByteArray(R"({"a"})");
    QTest::newRow("two points in a number") << QByteArray("1.2.3");
    // C's strtod would take 01, 1., .5, +1 and 0x10 as numbers, and would read 1e as 1 with a
    // letter left over. JSON's grammar allows none of them, so the rows from here to the hex
    // number fail for a reader that leaves the syntax to such a function.
    QTest::newRow("number with a leading zero") << QByteArray("01");
    QTest::newRow("number ending in a point") << QByteArray("1.");
    QTest::newRow("number starting with a point") << QByteArray(".5");
    QTest::newRow("number with a plus sign") << QByteArray("+1");
    QTest::newRow("minus alone") << QByteArray("-");
    QTest::newRow("exponent without digits") << QByteArray("1e");
    QTest::newRow("hex number") << QByteArray("0x10");
    QTest::newRow("invalid escape") << QByteArray(R"("\x")");
    QTest::newRow("short \\u escape") << QByteArray(R"("\u12")");
    QTest::newRow("single quotes") << QByteArray("'a'");
    QTest::newRow("list closed by a brace") << QByteArray("[1}");
    QTest::newRow("object closed by a bracket") << QByteArray(R"({"a":1])");
    QTest::newRow("comma before the closing bracket") << QByteArray("[1,]");
    QTest::newRow("comma before the closing brace") << QByteArray(R"({"a":1,})");
    QTest::newRow("two commas") << QByteArray("[1,,2]");
    QTest::newRow("comma first") << QByteArray("[,1]");
    QTest::newRow("object members without a comma") << QByteArray(R"({"a":1 "b":2})");
    // From here on some fragments are made of pieces that are valid JSON by themselves. The fault
    // is only that a second piece follows where a comma or a closing brace is due.
    QTest::newRow("two strings") << QByteArray(R"("a" "b")");
    QTest::newRow("string, colon, value") << QByteArray(R"("a":0)");
    QTest::newRow("two lists") << QByteArray("[] []");
    QTest::newRow("bad value deep inside") << QByteArray(R"([{"a":[1,{"b":[tru]}]}])");
    QTest::newRow("bad escape deep inside") << QByteArray(R"({"a":{"b":["\q"]}})");
    // JSON allows only space, tab, line feed and carriage return between tokens. C's isspace also
    // accepts vertical tab and form feed, so a reader using it would let this row and the next
    // through.
    QTest::newRow("vertical tab between elements") << QByteArray("[1,\v2]");
    QTest::newRow("form feed between a name and its value") << QByteArray("{\"a\":\f1}");
}

// Guards against a document that is not JSON read as a log: a fault in a member nobody
// reads, in a read member, or in an earlier repeat of one that a later value replaces,
// in whole and sliced reading alike, with the position of the fault.
void TestLogReader::badSyntax()
{
    QFETCH(QByteArray, fragment);

    const QByteArray before = R"({"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6,"x":)";
    // Each pair is the text before and after the fragment, so every fragment is tried in three
    // places. In the last one a valid VSS follows, and the fault must be reported all the same.
    const QList<QPair<QByteArray, QByteArray>> records = {
        {before, "}"},                                                    // a member nobody reads
        {R"({"TIME":0,"VSS":)", R"(,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})"}, // a read member
        {R"({"VSS":)", R"(,"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})"}, // replaced later
    };
    for (const auto &[head, tail] : records) {
        QByteArray json = "[";
        // Forty good records come first, so with small slices the fault lies far beyond the first
        // slice. An offset counted from the start of a slice would then fall below the expected
        // range.
        for (int i = 0; i < 40; ++i)
            json += QByteArray(plainRecord) + ",\n";
        // The offset of the fragment's first byte in the whole document: all that is written so
        // far plus the head.
        const qsizetype start = json.size() + head.size();
        json += head + fragment + tail + ",\n" + plainRecord + "]";
        const std::string_view text(json.constData(), std::size_t(json.size()));
        // One piece, then slices smaller than a record, down to a single byte. Both the refusal
        // and the position must hold for each.
        for (const std::size_t slice : {std::size_t(1) << 30, std::size_t(64), std::size_t(1)}) {
            const LogReadResult result = cvtlog::read_log_json(text, slice);
            QVERIFY2(!result, qPrintable(QStringLiteral("read without error: ") + QString::fromLatin1(head + fragment)));
            QVERIFY2(result.error.startsWith(QStringLiteral("not JSON: ")), qPrintable(result.error));
            const qsizetype at = result.error.indexOf(QStringLiteral(" at byte "));
            QVERIFY2(at > 0, qPrintable(result.error));
            // " at byte " is 9 characters long, so the number starts at at + 9 and runs to the
            // next blank. Text that is no number converts to 0, which is below start and fails the
            // next check.
            const qsizetype offset = result.error.mid(at + 9).section(QLatin1Char(' '), 0, 0).toLongLong();
            // The end is included because some faults show only at the byte after the fragment:
            // "tru" or "1e" could still go on until the next character is seen.
            QVERIFY2(offset >= start && offset <= start + fragment.size(), qPrintable(result.error));
        }
    }
}

void TestLogReader::legacyText_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("error"); // empty: reads like the plain record

    // insert(1, ...) puts the member right after the record's opening brace. The literal is split
    // before the C because a hex escape takes in every hex digit that follows, and \xB0C would be
    // one escape.
    QTest::newRow("Latin-1 note") << withVss("1").insert(1, "\"note\":\"Temp\xE9rature \xB0" "C\",") << "";
    // In UTF-8 the bytes 0x93, 0x94 and 0x80 can only continue a character that a lead byte has
    // begun. Here they stand alone, so the text is not valid UTF-8.
    QTest::newRow("Windows-1252 quotes and euro sign")
        << withVss("1").insert(1, "\"note\":\"\x93ok\x94 \x80 5\",") << "";
    QTest::newRow("Latin-1 member name") << withVss("1").insert(1, "\"Stra\xDF" "e\":1,") << "";
    QTest::newRow("Latin-1 inside a nested member")
        << withVss("1").insert(1, "\"x\":[{\"a\":\"\xE4\xF6\xFC\"}],") << "";
    // In UTF-8, 0xE9 announces two more bytes. A reader that skipped them unchecked would swallow
    // the backslash and the quote and lose track of where the string ends.
    QTest::newRow("Latin-1 byte before an escaped quote")
        << withVss("1").insert(1, "\"note\":\"\xE9\\\"\xE9\",") << "";
    // 0xC3 0xA9 is a complete UTF-8 character and the 0xE9 after it is not, so one string holds
    // both kinds of bytes.
    QTest::newRow("valid UTF-8 next to Latin-1")
        << withVss("1").insert(1, "\"note\":\"\xC3\xA9\xE9\",") << "";
    // Here the text is needed, so the record is refused, and the message shows the undecodable
    // byte as U+FFFD, the replacement character.
    QTest::newRow("Latin-1 in VSS's string") << withVss("\"12,5\xB0\"")
                                             << QStringLiteral("record 2: \"VSS\" is not a number (\"12,5\uFFFD\")");
    QTest::newRow("Latin-1 byte outside any string") << withVss("1\xB0") << "not JSON: ";
}

// Guards against logs from a legacy 8-bit code page refused for text nobody reads, and
// against such bytes read as a number or let through outside strings.
void TestLogReader::legacyText()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, error);

    const LogReadResult expected = readJson(logWith(3, 0, {}));
    QVERIFY2(expected, qPrintable(expected.error));
    const QByteArray json = logWith(3, 2, record);
    // Legacy bytes must be handled alike in one piece and in the smallest slices.
    for (const std::size_t slice : {std::size_t(1) << 30, std::size_t(1)}) {
        const LogReadResult result = cvtlog::read_log_json(std::string_view(json.constData(), std::size_t(json.size())), slice);
        if (error.isEmpty()) {
            QVERIFY2(result, qPrintable(result.error));
            COMPARE_ALL_SERIES(*result.series, *expected.series);
        } else {
            QVERIFY(!result);
            QVERIFY2(result.error.startsWith(error), qPrintable(result.error));
        }
    }
}

void TestLogReader::wideEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");

    const QString text = QString::fromLatin1(logWith(1, 0, {}));
    // Writes each character as width bytes. For "[" (0x5B) at width 2, big-endian shifts by 8 and
    // then 0, giving 00 5B; little-endian shifts by 0 and then 8, giving 5B 00. The text is plain
    // ASCII, so it needs no surrogate pairs and one unit per character is enough.
    const auto encode = [&](bool bigEndian, int width, bool mark) {
        QByteArray out;
        const QString withMark = mark ? QChar(0xFEFF) + text : text;
        for (const QChar c : withMark) {
            const char32_t u = c.unicode();
            for (int k = 0; k < width; ++k) {
                const int shift = 8 * (bigEndian ? width - 1 - k : k);
                out += char((u >> shift) & 0xFF);
            }
        }
        return out;
    };
    for (const bool mark : {true, false}) {
        const char *with = mark ? "with" : "without";
        QTest::addRow("UTF-16LE %s byte-order mark", with) << encode(false, 2, mark) << "UTF-16LE";
        QTest::addRow("UTF-16BE %s byte-order mark", with) << encode(true, 2, mark) << "UTF-16BE";
        // The UTF-32LE mark is FF FE 00 00 and begins with the UTF-16LE mark FF FE. A reader that
        // tries the shorter mark first would name the wrong encoding.
        QTest::addRow("UTF-32LE %s byte-order mark", with) << encode(false, 4, mark) << "UTF-32LE";
        QTest::addRow("UTF-32BE %s byte-order mark", with) << encode(true, 4, mark) << "UTF-32BE";
    }
}

// Guards against a UTF-16 or UTF-32 log reported as a mere syntax fault: the message names
// the encoding.
void TestLogReader::wideEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);

    const LogReadResult result = readJson(bytes);
    QVERIFY(!result);
    // Such logs are refused, not converted. The name includes the byte order, so a message with
    // the wrong order fails too.
    QVERIFY2(result.error.contains(encoding), qPrintable(result.error));
}

void TestLogReader::slicesReadLikeWhole_data()
{
    QTest::addColumn<QByteArray>("json");

    // Records whose strings and nested members hold what a cut between records looks
    // for (a comma and an opening brace), so many cuts land in the wrong place.
    QByteArray tricky = "[";
    for (int i = 0; i < 300; ++i) {
        tricky += i ? ",\n  " : "";
        // Each record holds ",{" five times where no record begins: three times in the note, once
        // behind an escaped quote, and twice in the list. The real boundary has a line break and
        // blanks between comma and brace.
        tricky += QStringLiteral(R"({"TIME":%1,"note":"a,{b},{\",{c","VSS":%2,"RPM":"%3","RR":1.5,)"
                                 R"("list":[{"x":1},{"y":[{"z":2},{}]}],"TPS":%4,"ALPHA":-1,"VBAT":12.5})")
                      .arg(i / 3)
                      .arg(i * 0.7)
                      .arg(900 + i)
                      .arg(i % 100)
                      .toUtf8();
    }
    tricky += "]";
    QTest::newRow("cuts inside strings and nested members") << tricky;

    // The list is left open here so that the rows below can each give it their own ending, or
    // none.
    QByteArray plain = "[";
    for (int i = 0; i < 400; ++i)
        plain += (i ? "," : "") + QByteArray(plainRecord);
    QTest::newRow("plain records") << (plain + "]");
    // The message must give the record's number in the whole log, 377, and not its place within a
    // slice.
    QTest::newRow("bad value in a late slice") << logWith(400, 377, withVss("\"abc\""));
    // Record 390 is a list that itself contains ",{", so a cut may fall inside the very record
    // that has to be reported.
    QTest::newRow("record not an object in a late slice") << logWith(400, 390, "[1,{\"a\":2}]");
    QTest::newRow("trailing content") << (plain + "] {}");
    QTest::newRow("unclosed list") << plain;
    QTest::newRow("byte-order mark and blanks") << ("\xEF\xBB\xBF \n" + plain + "]\n");
}

// Guards the sliced reading of large logs against cuts in the wrong place: same series, same errors as reading whole.
void TestLogReader::slicesReadLikeWhole()
{
    QFETCH(QByteArray, json);
    const std::string_view text(json.constData(), std::size_t(json.size()));
    const LogReadResult whole = cvtlog::read_log_json(text, std::size_t(1) << 30);
    // The sizes run from one byte, less than any record, to 4096, which holds several, so that
    // cuts fall at many different places.
    for (std::size_t slice : {std::size_t(1), std::size_t(50), std::size_t(333), std::size_t(4096)}) {
        const LogReadResult sliced = cvtlog::read_log_json(text, slice);
        // The whole message is compared, so record numbers and byte positions must agree as well.
        // For a log that is refused, this and the next line are the entire check.
        QCOMPARE(sliced.error, whole.error);
        QCOMPARE(bool(sliced), bool(whole));
        // A failed reading has no series to dereference.
        if (!whole)
            continue;
        COMPARE_ALL_SERIES(*sliced.series, *whole.series);
    }
}

// Supplies a main with a QCoreApplication, so the tests need no display. The .moc file is included
// below because a Q_OBJECT class defined in a .cpp file needs its generated code compiled after
// the class is known.
QTEST_GUILESS_MAIN(TestLogReader)
#include "tst_log_reader.moc"
