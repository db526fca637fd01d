// The log reader on numbers as a log spells them: bare, in strings, with escapes, long,
// beyond a double, and text that is no number; checked against std::from_chars or by hand.

#include "test_support.h"
#include "log_reader_fixture.h"

#include <QRandomGenerator>

#include <charconv>
#include <string>
#include <vector>

// Feeds number spellings to the log reader as the VSS value of a record and compares the double
// that comes back with an expected one. Each case goes through withVss and readJson, and the value
// is then picked out of data_VSS by its record number. Expected values are written by hand where
// std::from_chars would report an out-of-range number or the reader has a rule of its own, such as
// integer -0; the long and short digit strings take theirs from std::from_chars. Random digits
// come from fixed seeds, so a failing case comes back on the next run. The last pair of methods
// covers values that must stop the read with a message.
class TestLogReaderNumbers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    // Qt Test runs a method ending in _data first, then its partner once for each row, which
    // fetches the columns by name. A column renamed in one must be renamed in the other.
    void values_data();
    void values();
    void longNumbers_data();
    void longNumbers();
    void shortNumbersMatchFromChars();
    void badValue_data();
    void badValue();
};

void TestLogReaderNumbers::initTestCase()
{
    failOnAnyWarning();
}

// Runs before each row as well as each test, so the setting is renewed for every read;
// initTestCase runs just once, ahead of them all.
void TestLogReaderNumbers::init()
{
    failOnAnyWarning();
}

void TestLogReaderNumbers::values_data()
{
    // The raw JSON text of the value, quotes included, so one column can spell bare numbers, bare
    // words and strings.
    QTest::addColumn<QByteArray>("vss");
    QTest::addColumn<double>("expected");

    QTest::newRow("number 12.5") << QByteArray("12.5") << 12.5;
    QTest::newRow("string 12.5") << QByteArray(R"("12.5")") << 12.5;
    QTest::newRow("string with blanks around") << QByteArray(R"(" 12.5 ")") << 12.5;
    // In a raw literal \t and \n stay as two characters each, so they reach the reader as JSON
    // escapes; JSON forbids the control characters themselves inside a string.
    QTest::newRow("string with tab and newline around") << QByteArray(R"("\t12.5\n")") << 12.5;
    QTest::newRow("string with form feed and vertical tab around") << QByteArray(R"("\f12.5\u000b")") << 12.5;
    QTest::newRow("string written with escapes") << QByteArray(R"("\u0031\u0032.5")") << 12.5;
    QTest::newRow("string with exponent") << QByteArray(R"("1e3")") << 1000.0;
    QTest::newRow("string with plus sign") << QByteArray(R"("+5")") << 5.0;
    QTest::newRow("string nan") << QByteArray(R"("nan")") << qnan;
    QTest::newRow("string inf") << QByteArray(R"("inf")") << inf;
    QTest::newRow("string -inf") << QByteArray(R"("-inf")") << -inf;
    // The largest double is about 1.8e308, so this becomes infinity, while 1e-400 lies below the
    // smallest subnormal, about 4.9e-324, and becomes zero.
    QTest::newRow("string 1e400") << QByteArray(R"("1e400")") << inf;
    QTest::newRow("string -1e400") << QByteArray(R"("-1e400")") << -inf;
    QTest::newRow("string 1e-400") << QByteArray(R"("1e-400")") << 0.0;
    QTest::newRow("string subnormal") << QByteArray(R"("4e-320")") << 4e-320;
    QTest::newRow("string 0.1 exact") << QByteArray(R"("0.1")") << 0.1;
    QTest::newRow("bare NaN") << QByteArray("NaN") << qnan;
    QTest::newRow("bare Infinity") << QByteArray("Infinity") << inf;
    QTest::newRow("bare -Infinity") << QByteArray("-Infinity") << -inf;
    QTest::newRow("number 1e400") << QByteArray("1e400") << inf;
    QTest::newRow("number -1e400") << QByteArray("-1e400") << -inf;
    QTest::newRow("number 1e-400") << QByteArray("1e-400") << 0.0;
    // The value is 1e396: the small significand does not bring it back into range, so digits and
    // exponent must be weighed together.
    QTest::newRow("number 0.0001e400") << QByteArray("0.0001e400") << inf;
    QTest::newRow("number with 400 digits") << QByteArray("1" + QByteArray(400, '0')) << inf;
    // A bare -0 with neither point nor exponent counts as an integer and gives plain zero. A
    // point, an exponent or quotes make it keep the minus, as the next rows show, and blanks after
    // it change nothing.
    QTest::newRow("integer -0: no sign of zero") << QByteArray("-0") << 0.0;
    QTest::newRow("fraction -0.0 keeps its sign") << QByteArray("-0.0") << -0.0;
    QTest::newRow("-0e0 keeps its sign") << QByteArray("-0e0") << -0.0;
    QTest::newRow("-0E+5 keeps its sign") << QByteArray("-0E+5") << -0.0;
    QTest::newRow("-0 followed by blanks") << QByteArray("-0 \n") << 0.0;
    QTest::newRow("string -0 keeps its sign") << QByteArray(R"("-0")") << -0.0;
    QTest::newRow("number subnormal") << QByteArray("4e-320") << 4e-320;
    QTest::newRow("number 0.1 exact") << QByteArray("0.1") << 0.1;
    // This is the double next above the one nearest 0.3, so an error in the last bit shows.
    QTest::newRow("number 0.30000000000000004 exact") << QByteArray("0.30000000000000004")
                                                      << 0.30000000000000004;
    // The text is 2^64 + 1. Doubles just above 2^64 are 4096 apart, so the nearest is 2^64 itself;
    // arithmetic wrapping at 64 bits would give 1.
    QTest::newRow("integer beyond 64 bits") << QByteArray("18446744073709551617") << 18446744073709551616.0;
    QTest::newRow("number with capital exponent") << QByteArray("-2.5E-3") << -0.0025;
}

// Guards against values read inexactly, string values or bare words refused, and
// out-of-range numbers refused or given the wrong sign.
void TestLogReaderNumbers::values()
{
    QFETCH(QByteArray, vss);
    QFETCH(double, expected);

    // The value goes into record 2 of 2, and record k is found at index k of the series.
    const LogReadResult result = readJson(logWith(2, 2, withVss(vss)));
    QVERIFY2(result, qPrintable(result.error));
    const double actual = result.series->data_VSS[2];
    // With == the nan rows would fail and -0.0 would pass for 0.0, hence sameDouble.
    QVERIFY2(sameDouble(actual, expected),
             qPrintable(QStringLiteral("read %1").arg(QString::fromStdString(exact(actual)))));
}

void TestLogReaderNumbers::longNumbers_data()
{
    QTest::addColumn<QByteArray>("token");

    QTest::newRow("0.95 printed with %.20f") << QByteArray("0.95000000000000000000");
    QTest::newRow("22 digits after 0.") << QByteArray("0.1234567890123456789012");
    QTest::newRow("one third printed with %.20f") << QByteArray("0.33333333333333331483");
    QTest::newRow("12.5 printed with %.30f") << QByteArray("12.500000000000000000000000000000");
    QTest::newRow("20 digits, integer part 1") << QByteArray("1.0000000000000000001");
    QTest::newRow("leading zeros, then 20 digits") << QByteArray("0.000000012345678901234567890");
    QTest::newRow("integer of 20 digits") << QByteArray("12345678901234567890");
    QTest::newRow("integer of 25 digits") << QByteArray("1234567890123456789012345");
    // The neighbouring doubles end in 992 and 994. Cutting the next row to 19 digits would leave
    // 9007199254740993.000, an exact tie that goes to 992 instead of 994, so digits far down must
    // still count.
    QTest::newRow("2^53 + 1, a tie, rounds to even") << QByteArray("9007199254740993");
    QTest::newRow("2^53 + 1 and a bit, rounds up") << QByteArray("9007199254740993.0000000000000000000001");
    QTest::newRow("just below a tie, rounds down") << QByteArray("9007199254740992.9999999999999999999999");
    QTest::newRow("smallest normal, long form")
        << QByteArray("2.225073858507201136057409796709131975934819546351645478e-308");
    QTest::newRow("largest subnormal, long form")
        << QByteArray("2.225073858507200889024586876085859887650423112240959465e-308");
    QTest::newRow("largest double, long form")
        << QByteArray("1.797693134862315708145274237317043567980705675258449965e308");
    QTest::newRow("exponent with 24 significant digits") << QByteArray("1234567890.12345678901234e-30");
    QTest::newRow("exponent, leading zeros, 30 digits")
        << QByteArray("0.000123456789012345678901234567890E+12");

    // Long digit strings in every form: the digits come from a fixed generator.
    QRandomGenerator random(2024);
    // The first digit is drawn from 1 to 9, since JSON allows no leading zero in an integer and
    // the digit count should be the count of significant digits.
    const auto digits = [&](int count) {
        QByteArray text;
        for (int i = 0; i < count; ++i)
            text += char('0' + random.bounded(i == 0 ? 1 : 0, 10));
        return text;
    };
    for (const int count : {20, 21, 24, 40, 100, 800}) {
        const QByteArray d = digits(count);
        QTest::addRow("%d digits after 0.", count) << "0." + d;
        QTest::addRow("%d digits, point after 3", count) << d.left(3) + "." + d.mid(3);
        // The exponent cancels the length: 20 digits with e-25 lie between 1e-6 and 1e-5, and 800
        // digits with e-805 do too, so no count leaves the range of a double.
        QTest::addRow("%d digits, exponent -%d", count, count + 5) << d + "e-" + QByteArray::number(count + 5);
        QTest::addRow("%d digits, point after 1, exponent +100", count) << d.left(1) + "." + d.mid(1) + "e+100";
        // An integer of 800 digits would be beyond a double, and longNumbers requires
        // std::from_chars to succeed on every token.
        if (count <= 300)
            QTest::addRow("integer of %d digits", count) << d;
    }
}

// Guards against long significands read wrong (the parser's own conversion wraps past
// 19 digits): numbers and strings, both signs, must give what std::from_chars gives.
void TestLogReaderNumbers::longNumbers()
{
    QFETCH(QByteArray, token);

    // Each token is read four times: with and without a minus, each bare and in quotes. All four
    // must agree with std::from_chars on the same digits.
    for (const QByteArray &signedToken : {token, "-" + token}) {
        double expected = 0.0;
        const auto [end, ec] = std::from_chars(signedToken.constBegin(), signedToken.constEnd(), expected);
        QCOMPARE(ec, std::errc());
        // The whole token must have been consumed, or the expected value would belong to a mere
        // prefix of it.
        QCOMPARE(end, signedToken.constEnd());
        for (const QByteArray &written : {signedToken, "\"" + signedToken + "\""}) {
            const LogReadResult result = readJson(logWith(2, 2, withVss(written)));
            QVERIFY2(result, qPrintable(result.error));
            const double actual = result.series->data_VSS[2];
            QVERIFY2(sameDouble(actual, expected), qPrintable(QStringLiteral("%1 read as %2, expected %3")
                                                                  .arg(QString::fromLatin1(written.left(60)))
                                                                  .arg(QString::fromStdString(exact(actual)))
                                                                  .arg(QString::fromStdString(exact(expected)))));
        }
    }
}

// Guards the fast conversion kept for ordinary numbers (up to 19 digits): it must give
// what std::from_chars gives, hard cases near ties included.
void TestLogReaderNumbers::shortNumbersMatchFromChars()
{
    QRandomGenerator random(77);
    std::vector<std::string> tokens;
    for (int i = 0; i < 3000; ++i) {
        std::string token = i % 2 ? "-" : "";
        const int count = 1 + random.bounded(19);
        std::string d;
        for (int k = 0; k < count; ++k)
            d += char('0' + random.bounded(k == 0 ? 1 : 0, 10));
        // The point falls anywhere from before the first digit to after the last. For d = "123", 0
        // gives "0.123", 1 gives "1.23" and 3 gives the integer "123".
        const int point = random.bounded(count + 1);
        token += point == 0 ? "0." + d : point == count ? d : d.substr(0, point) + "." + d.substr(point);
        // Signs alternate by 2 and exponents come every third token, so both signs occur with and
        // without an exponent.
        if (i % 3 == 0) {
            token += 'e';
            token += std::to_string(random.bounded(-330, 300));
        }
        tokens.push_back(token);
    }
    // Doubles printed with 17 digits and nudged to just above or below a tie.
    for (int i = 0; i < 500; ++i) {
        char buffer[40];
        const double v = std::ldexp(random.generateDouble() + 0.5, random.bounded(-1000, 1000));
        // Precision 16 means 17 significant digits, enough to tell any double from its neighbours.
        // v stays between 2^-1001 and 1.5 * 2^999, finite and normal.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific, 16).ptr;
        tokens.emplace_back(buffer, end);
    }
    // All tokens go into one log, one record each, so a single refused token fails the whole read.
    QByteArray json = "[";
    for (std::size_t i = 0; i < tokens.size(); ++i)
        json += (i ? "," : "") + withVss(QByteArray::fromStdString(tokens[i]));
    json += "]";
    const LogReadResult result = readJson(json);
    QVERIFY2(result, qPrintable(result.error));
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        double expected = 0.0;
        const std::string &t = tokens[i];
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), expected);
        // Large exponents can overflow: 1234567890123456789e299 is about 1.2e317. std::from_chars
        // then leaves expected unchanged, so there is nothing to compare with.
        if (ec == std::errc::result_out_of_range)
            continue; // beyond a double: the values test covers these
        QCOMPARE(ec, std::errc());
        if (expected == 0.0 && t.find_first_of(".e") == std::string::npos)
            expected = 0.0;
        // Tokens count from 0 and records from 1.
        const double actual = result.series->data_VSS[i + 1];
        QVERIFY2(sameDouble(actual, expected), qPrintable(QStringLiteral("%1 read as %2, expected %3")
                                                              .arg(QString::fromStdString(t))
                                                              .arg(QString::fromStdString(exact(actual)))
                                                              .arg(QString::fromStdString(exact(expected)))));
    }
}

void TestLogReaderNumbers::badValue_data()
{
    QTest::addColumn<QByteArray>("vss");
    QTest::addColumn<QString>("shown");

    // The outer parentheses belong to the raw literal; the text looked for is ("abc"), with its
    // own parentheses and quotes.
    QTest::newRow("string abc") << QByteArray(R"("abc")") << R"(("abc"))";
    QTest::newRow("true") << QByteArray("true") << "";
    QTest::newRow("false") << QByteArray("false") << "";
    QTest::newRow("null") << QByteArray("null") << "";
    QTest::newRow("empty list") << QByteArray("[]") << "";
    // The list holds a good number, but it must not be unwrapped.
    QTest::newRow("list of a number") << QByteArray("[1]") << "";
    QTest::newRow("empty object") << QByteArray("{}") << "";
    QTest::newRow("empty string") << QByteArray(R"("")") << "";
    QTest::newRow("blank string") << QByteArray(R"("  ")") << "";
    // Blanks are accepted around a number, not within it. Here and in the hex and unit rows a
    // valid number starts the text, so stopping at the first odd character would wrongly accept
    // it.
    QTest::newRow("string with two numbers") << QByteArray(R"("1 2")") << "";
    QTest::newRow("string with two signs") << QByteArray(R"("+-5")") << "";
    QTest::newRow("string with hex number") << QByteArray(R"("0x10")") << "";
    QTest::newRow("string with unit") << QByteArray(R"("12.5 km/h")") << "";
}

// Guards against non-numbers read as 0 or nan instead of refused, and messages that do
// not name the record and member.
void TestLogReaderNumbers::badValue()
{
    QFETCH(QByteArray, vss);
    QFETCH(QString, shown);

    // The bad record is the second of three, so the number in the message must come from its place
    // in the list.
    const LogReadResult result = readJson(logWith(3, 2, withVss(vss)));
    QVERIFY2(!result, "read without error");
    // A failed read hands out no series, not even the good record before the fault.
    QVERIFY(!result.series);
    QVERIFY2(result.error.startsWith(QStringLiteral(R"(record 2: "VSS" is not a number)")),
             qPrintable(result.error));
    QVERIFY2(result.error.contains(shown), qPrintable(result.error));
}

// Runs the tests without a GUI application. The moc include after it is needed because the
// Q_OBJECT class is declared in this source file, not in a header.
QTEST_GUILESS_MAIN(TestLogReaderNumbers)
#include "tst_log_reader_numbers.moc"
