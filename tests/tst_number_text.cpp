/*
 * Checks how numbers become text and how typed text becomes numbers, along with the mapping from a
 * time to a sample index. Most tests take fixed rows from a _data slot, chosen at ties, signed
 * zeros, infinities and range limits; two others draw 20000 pseudo-random values and read the
 * printed text back, and one walks a grid of times. Where a sign of zero or a last bit matters,
 * results go through sameDouble instead of QCOMPARE, and exact prints the values for the failure
 * message. Expected values rest on the exact binary value of a double, not on the decimal literal
 * in the source.
 */
#include "test_support.h"

#include "log/decimal_text.h"
#include "log/number_text.h"
#include "log/series.h"

#include <QRandomGenerator>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// Negating this sets its sign bit, which the negative nan rows use to show that no sign reaches
// the text.
constexpr double qnan = std::numeric_limits<double>::quiet_NaN();

// Compares bits because == treats 0.0 and -0.0 as equal, and QCOMPARE on doubles is fuzzy and
// would accept a close neighbour of the right result.
bool sameDouble(double a, double b)
{
    // Two nans count as the same whatever their sign or payload, since neither == nor the bits
    // would say so reliably.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b);
}

// Shortest text that reads back as the same double, so two values that differ in the last bit also
// look different in a failure message.
QByteArray exact(double v)
{
    // The longest shortest form of a double has 24 characters, as in -1.7976931348623157e+308, so
    // to_chars cannot run out of room and its error code needs no test.
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    // to_chars writes no terminating zero; the length has to come from the returned end pointer.
    return QByteArray(buffer, result.ptr - buffer);
}

} // namespace

// Qt Test runs the test slots in the order declared here. initTestCase runs once before the first,
// init before each data row.
class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void numberText_data();
    void numberText();
    void roundToDecimals_data();
    void roundToDecimals();
    void shortestText_data();
    void shortestText();
    void shortestTextRoundTrips();
    void sampleTimeText_data();
    void sampleTimeText();
    void tenthsText_data();
    void tenthsText();
    void numberTextReadsBackAsRounded();
    void sampleIndex_data();
    void sampleIndex();
    void sampleIndexOnTheGrid();
    void sampleIndexIn_data();
    void sampleIndexIn();
    void decimalText_data();
    void decimalText();
    void speedMarks_data();
    void speedMarks();
};

void TestNumberText::initTestCase()
{
    failOnAnyWarning();
}

void TestNumberText::init()
{
    failOnAnyWarning();
}

// Two rules meet in these rows. The exact double is rounded to the given places with ties to even,
// then the result is printed in its shortest form, with a point and at least one digit after it in
// fixed notation. From 1e16 upwards the exponent form takes over.
void TestNumberText::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");

    QTest::newRow("exact tie 0.125 goes to the even 0.12") << 0.125 << 2 << "0.12";
    QTest::newRow("exact tie 0.375 goes to the even 0.38") << 0.375 << 2 << "0.38";
    // The nearest double to 2.675 is about 2.67499999999999982, so this is no tie and rounds down.
    // Multiplying by 100 first would give 267.5 and then 2.68.
    QTest::newRow("2.675 lies below the tie") << 2.675 << 2 << "2.67";
    // Rounds to 1.00, and the shortest form keeps a single zero after the point.
    QTest::newRow("1.005 lies below the tie") << 1.005 << 2 << "1.0";
    QTest::newRow("rate 0.0125 lies above the tie") << 0.0125 << 3 << "0.013";
    QTest::newRow("rate 0.0115 lies below the tie") << 0.0115 << 3 << "0.011";
    QTest::newRow("tie 0.5 to no places goes to 0") << 0.5 << 0 << "0.0";
    QTest::newRow("tie 1.5 to no places goes to 2") << 1.5 << 0 << "2.0";
    QTest::newRow("tie 2.5 to no places goes to 2") << 2.5 << 0 << "2.0";
    QTest::newRow("negative tie -1.25 to one place") << -1.25 << 1 << "-1.2";
    QTest::newRow("negative value kept") << -1.25 << 2 << "-1.25";
    QTest::newRow("whole number gets one zero after the point") << 12.0 << 2 << "12.0";
    QTest::newRow("0.3 printed shortest") << 0.3 << 1 << "0.3";
    QTest::newRow("0.1 + 0.2 rounded prints 0.3") << 0.1 + 0.2 << 2 << "0.3";
    QTest::newRow("123.4 printed shortest") << 123.4 << 1 << "123.4";
    QTest::newRow("123.456 to one place rounds up") << 123.456 << 1 << "123.5";
    QTest::newRow("no trailing zeros added") << 12.3 << 2 << "12.3";
    // At 20 places the exact value rounds to 0.10000000000000000555, which reads back as the same
    // double and therefore prints as 0.1.
    QTest::newRow("0.1 with many places stays 0.1") << 0.1 << 20 << "0.1";
    QTest::newRow("small value stays in fixed notation") << 0.000001 << 6 << "0.000001";
    QTest::newRow("positive zero") << 0.0 << 3 << "0.0";
    QTest::newRow("negative zero") << -0.0 << 2 << "-0.0";
    QTest::newRow("small negative rounds to negative zero") << -0.0004 << 3 << "-0.0";
    QTest::newRow("just below 1e16 stays fixed") << 1e15 << 0 << "1000000000000000.0";
    // The literal lies halfway between two doubles and reads as the even one, 9007199254740992.
    // Being below 1e16, it keeps fixed notation and its .0.
    QTest::newRow("2^53 + 1 reads as 2^53, fixed") << 9007199254740993.0 << 2 << "9007199254740992.0";
    QTest::newRow("1e16 in exponent form") << 1e16 << 2 << "1e+16";
    QTest::newRow("-1e16 in exponent form") << -1e16 << 2 << "-1e+16";
    QTest::newRow("1.5e17 in exponent form") << 1.5e17 << 0 << "1.5e+17";
    // Doubles near this size are 16 apart, so the last digit of the literal is not kept and 17
    // digits suffice to name the value.
    QTest::newRow("17 significant digits in exponent form") << 123456789012345678.0 << 2
                                                             << "1.2345678901234568e+17";
    QTest::newRow("1e300 in exponent form") << 1e300 << 2 << "1e+300";
    QTest::newRow("inf") << inf << 2 << "inf";
    QTest::newRow("-inf") << -inf << 2 << "-inf";
    QTest::newRow("nan") << qnan << 2 << "nan";
    QTest::newRow("negative nan") << -qnan << 2 << "nan";
}

// Guards against wrong tie handling, rounding of the decimal literal instead of the
// exact double, padded zeros, lost signs of zero and the wrong notation.
void TestNumberText::numberText()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(number_text(value, decimals), expected);
}

void TestNumberText::roundToDecimals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("expected");

    QTest::newRow("exact tie 0.125 to 0.12") << 0.125 << 2 << 0.12;
    QTest::newRow("2.675 to 2.67") << 2.675 << 2 << 2.67;
    QTest::newRow("0.1 + 0.2 to the double nearest 0.3") << 0.1 + 0.2 << 2 << 0.3;
    QTest::newRow("tie 123456.5 to the even 123456") << 123456.5 << 0 << 123456.0;
    QTest::newRow("-0.0004 to negative zero") << -0.0004 << 3 << -0.0;
    QTest::newRow("negative zero stays") << -0.0 << 2 << -0.0;
    QTest::newRow("0.1 to 30 places unchanged") << 0.1 << 30 << 0.1;
    // The value is about 4.94e-324, while half a unit at 323 places is 5e-324, so it rounds down
    // to zero. One place more and it rounds to 5e-324, which reads back as the same subnormal.
    QTest::newRow("smallest subnormal to 323 places is zero") << 5e-324 << 323 << 0.0;
    QTest::newRow("smallest subnormal to 324 places unchanged") << 5e-324 << 324 << 5e-324;
    // Written out with 400 places this takes 309 digits before the point, so a fixed buffer sized
    // for ordinary numbers would be too short.
    QTest::newRow("largest double to 400 places unchanged") << 1.7976931348623157e308 << 400
                                                            << 1.7976931348623157e308;
    QTest::newRow("inf unchanged") << inf << 2 << inf;
    QTest::newRow("-inf unchanged") << -inf << 2 << -inf;
    QTest::newRow("nan stays nan") << qnan << 2 << qnan;
}

// Guards against double rounding (value * 10^d), lost negative zero, and failures on
// extreme magnitudes or long outputs.
void TestNumberText::roundToDecimals()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(double, expected);
    const double actual = cvtlog::roundToDecimals(value, decimals);
    QVERIFY2(sameDouble(actual, expected), exact(actual) + " != " + exact(expected));
}

// Unlike number_text, this form takes no decimals and adds no .0: 100.0 gives 100 and -0.0 gives
// -0.
void TestNumberText::shortestText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("0.1") << 0.1 << "0.1";
    QTest::newRow("0.1 + 0.2 keeps all digits") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("whole number without a point") << 100.0 << "100";
    QTest::newRow("1e16 in its shortest form") << 1e16 << "1e+16";
    QTest::newRow("smallest subnormal") << 5e-324 << "5e-324";
    QTest::newRow("largest double") << 1.7976931348623157e308 << "1.7976931348623157e+308";
    QTest::newRow("negative zero") << -0.0 << "-0";
    QTest::newRow("inf") << inf << "inf";
    QTest::newRow("-inf") << -inf << "-inf";
    QTest::newRow("nan") << qnan << "nan";
    // std::to_chars may write a sign for such a nan, so the plain text has to be produced on
    // purpose.
    QTest::newRow("negative nan") << -qnan << "nan";
}

// Guards against fixed precision (losing or padding digits) and sign-carrying nan text.
void TestNumberText::shortestText()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(cvtlog::shortestText(value), expected);
}

// Guards against shortest text that does not read back as the same double.
void TestNumberText::shortestTextRoundTrips()
{
    // The fixed seed makes each run test the same values, so a failure can be repeated.
    QRandomGenerator random(20240611);
    for (int i = 0; i < 20000; ++i) {
        // Random bit patterns reach subnormals, huge magnitudes and both signs, which a uniform
        // draw from a range would hardly touch.
        const double value = std::bit_cast<double>(random.generate64());
        // The text nan keeps neither sign nor payload. About 1 pattern in 2048 is a nan, so
        // roughly ten draws are skipped.
        if (std::isnan(value))
            continue;
        const QByteArray text = cvtlog::shortestText(value).toLatin1();
        double back = 0.0;
        const auto result = std::from_chars(text.constData(), text.constData() + text.size(), back);
        // All three conditions count: no read error, no character left over and identical bits.
        // Without the end pointer, text with trailing characters would pass.
        QVERIFY2(result.ec == std::errc() && result.ptr == text.constData() + text.size()
                     && sameDouble(back, value),
                 text + " does not read back as " + exact(value));
    }
}

// Here k counts tenths of a second, so the expected text is k / 10, a point and k % 10 in whole
// numbers: 2764 gives 276 and 4.
void TestNumberText::sampleTimeText_data()
{
    QTest::addColumn<quint64>("k");
    QTest::addColumn<QString>("expected");

    QTest::newRow("first sample") << quint64(0) << "0.0";
    QTest::newRow("one tenth") << quint64(1) << "0.1";
    QTest::newRow("17, whose double prints 1.7000000000000002") << quint64(17) << "1.7";
    QTest::newRow("2764, whose double prints 276.40000000000003") << quint64(2764) << "276.4";
    QTest::newRow("whole second") << quint64(2760) << "276.0";
    QTest::newRow("last sample of 10M records") << quint64(4936000) << "493600.0";
    // Doubles of this size are 16 apart, so a trip through one would turn 90071992547409934 into
    // ...936 and the final 4 into a 6.
    QTest::newRow("beyond the doubles' exact integers")
        << quint64(90071992547409934) << "9007199254740993.4";
    QTest::newRow("largest count") << quint64(18446744073709551615ULL) << "1844674407370955161.5";
}

// Guards sample times written through a double (float noise, lost digits at large k)
// or without their one decimal.
void TestNumberText::sampleTimeText()
{
    QFETCH(quint64, k);
    QFETCH(QString, expected);
    // The two largest rows need a 64-bit std::size_t, or the cast would cut them.
    QCOMPARE(cvtlog::sample_time_text(std::size_t(k)), expected);
}

void TestNumberText::tenthsText_data()
{
    QTest::addColumn<qint64>("tenths");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nothing") << qint64(0) << "0.0";
    QTest::newRow("3, whose double difference prints 0.30000000000000004") << qint64(3) << "0.3";
    // -3 / 10 is 0 in whole numbers and carries no sign, so the minus must be written separately
    // from the quotient.
    QTest::newRow("-3: less than a second back") << qint64(-3) << "-0.3";
    QTest::newRow("-2764") << qint64(-2764) << "-276.4";
    // This value has no positive counterpart in qint64, so negating it as a signed number would
    // overflow.
    QTest::newRow("most negative") << std::numeric_limits<qint64>::min() << "-922337203685477580.8";
}

// Guards signed spans of samples (B before A) losing the sign below a second or overflowing.
void TestNumberText::tenthsText()
{
    QFETCH(qint64, tenths);
    QFETCH(QString, expected);
    // Starts non-empty to show that the text is appended and what was there before survives.
    std::string text = "x";
    cvtlog::appendTenthsText(text, tenths);
    QCOMPARE(QString::fromStdString(text), QStringLiteral("x") + expected);
}

// Guards against printed text that is not the rounded double (too few digits, or
// exponent form below 1e16).
void TestNumberText::numberTextReadsBackAsRounded()
{
    QRandomGenerator random(7);
    for (int i = 0; i < 20000; ++i) {
        // bounded leaves out its upper limit, so the power runs from -8 to 15 and the magnitude
        // stays at or below 5e14. That is under 1e16, which is why exponent form counts as a
        // failure below.
        const double value = (random.generateDouble() - 0.5) * std::pow(10.0, random.bounded(-8, 16));
        const int decimals = random.bounded(0, 10);
        const QByteArray text = number_text(value, decimals).toLatin1();
        QVERIFY2(text.contains('.') && !text.contains('e'), text);
        double back = 0.0;
        const auto result = std::from_chars(text.constData(), text.constData() + text.size(), back);
        const double rounded = cvtlog::roundToDecimals(value, decimals);
        // The reference is roundToDecimals on the same value and places, so this ties the printed
        // text to the rounding tested separately above. Small negative values that round to -0.0
        // must keep their sign in both.
        QVERIFY2(result.ec == std::errc() && result.ptr == text.constData() + text.size()
                     && sameDouble(back, rounded),
                 text + " is not " + exact(rounded));
    }
}

// The rows follow two steps: round the time to two decimals, then cut to whole tenths toward zero.
// So 1.234 becomes 1.23 and then 12, and 0.29 stays 0.29 and gives 2.
void TestNumberText::sampleIndex_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<std::optional<long long>>("expected");

    QTest::newRow("1.234 to element 12") << 1.234 << std::optional<long long>(12);
    QTest::newRow("0.29 truncated to 2") << 0.29 << std::optional<long long>(2);
    QTest::newRow("0.3 to 3") << 0.3 << std::optional<long long>(3);
    QTest::newRow("0.1 + 0.2 to 3") << 0.1 + 0.2 << std::optional<long long>(3);
    // The nearest double lies just below 0.995 and rounds to 0.99. As a product, 0.995 * 100 gives
    // exactly 99.5, a tie that would go to 100 and so to element 10.
    QTest::newRow("0.995 rounds to 0.99, not 1.0") << 0.995 << std::optional<long long>(9);
    QTest::newRow("0.999 rounds up to 1.0") << 0.999 << std::optional<long long>(10);
    QTest::newRow("0.15 truncated to 1") << 0.15 << std::optional<long long>(1);
    QTest::newRow("zero") << 0.0 << std::optional<long long>(0);
    QTest::newRow("-0.05 truncates toward zero") << -0.05 << std::optional<long long>(0);
    QTest::newRow("-0.1 to -1") << -0.1 << std::optional<long long>(-1);
    QTest::newRow("-0.29 truncated to -2") << -0.29 << std::optional<long long>(-2);
    // No index exists here, which an empty optional keeps apart from element 0.
    QTest::newRow("inf") << inf << std::optional<long long>();
    QTest::newRow("-inf") << -inf << std::optional<long long>();
    QTest::newRow("nan") << qnan << std::optional<long long>();
    // Finite, yet far outside long long, and casting such a double to an integer is undefined in
    // C++. The range must be checked before the cast.
    QTest::newRow("1e300 too large for an index") << 1e300 << std::optional<long long>();
    QTest::newRow("-1e300 too large for an index") << -1e300 << std::optional<long long>();
}

// Guards against rounding from the scaled value (t * 100) instead of the exact double,
// rounding instead of truncating, and overflowing casts of huge or non-finite times.
void TestNumberText::sampleIndex()
{
    QFETCH(double, t);
    QFETCH(std::optional<long long>, expected);
    QCOMPARE(cvtlog::sample_index(t), expected);
}

// Guards against grid times k * 0.1 landing on element k - 1 (0.7 * 10 style errors).
void TestNumberText::sampleIndexOnTheGrid()
{
    for (long long k = 0; k <= 5000; ++k) {
        // The product carries float noise that the division k / 10.0 would not: 3 gives
        // 0.30000000000000004. Rounding to two decimals removes it before the cut to tenths.
        const double t = double(k) * 0.1;
        const auto index = cvtlog::sample_index(t);
        QVERIFY2(index && *index == k, QByteArray::number(k));
        // Cutting toward zero makes the negative side a mirror of the positive one. At k = 0 the
        // argument is -0.0 and the index still 0.
        QCOMPARE(cvtlog::sample_index(-t), std::optional<long long>(-k));
    }
}

void TestNumberText::sampleIndexIn_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<qulonglong>("size");
    QTest::addColumn<std::optional<std::size_t>>("expected");

    // A series of n + 1 = 1235 elements has the valid indices 0 to 1234, so 123.4 is the last
    // accepted time here and 123.5 the first refused.
    const std::size_t n = 1234;
    QTest::newRow("first element") << 0.0 << qulonglong(n + 1) << std::optional<std::size_t>(0);
    // Cut toward zero, -0.05 gives index 0 and is accepted, while -0.1 gives -1 and is refused.
    // The boundary before the start is therefore not at time 0.
    QTest::newRow("-0.05 still element 0") << -0.05 << qulonglong(n + 1) << std::optional<std::size_t>(0);
    QTest::newRow("-0.1 before the start") << -0.1 << qulonglong(n + 1) << std::optional<std::size_t>();
    QTest::newRow("last element") << double(n) * 0.1 << qulonglong(n + 1) << std::optional<std::size_t>(n);
    QTest::newRow("one past the last element") << double(n + 1) * 0.1 << qulonglong(n + 1)
                                               << std::optional<std::size_t>();
    // Time 0 maps to index 0, which a series of size 0 does not have.
    QTest::newRow("empty series") << 0.0 << qulonglong(0) << std::optional<std::size_t>();
    QTest::newRow("nan") << qnan << qulonglong(n + 1) << std::optional<std::size_t>();
    QTest::newRow("inf") << inf << qulonglong(n + 1) << std::optional<std::size_t>();
}

// Guards against off-by-one at the end of a series and negative indices wrapping to
// huge unsigned values that look valid.
void TestNumberText::sampleIndexIn()
{
    QFETCH(double, t);
    QFETCH(qulonglong, size);
    QFETCH(std::optional<std::size_t>, expected);
    QCOMPARE(cvtlog::sample_index_in(t, std::size_t(size)), expected);
}

void TestNumberText::decimalText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("problem"); // a cvtlog::DecimalProblem

    using P = cvtlog::DecimalProblem;
    // 400 zeros go past both ends of a double's range, about 1e308 upwards and 5e-324 downwards,
    // without needing an exponent.
    const QByteArray zeros(400, '0');
    QTest::newRow("whole") << QByteArray("30") << int(P::none);
    QTest::newRow("negative decimal") << QByteArray("-12.5") << int(P::none);
    QTest::newRow("no digit before the point") << QByteArray(".5") << int(P::none);
    QTest::newRow("no digit after the point") << QByteArray("5.") << int(P::none);
    QTest::newRow("exponent") << QByteArray("1e3") << int(P::none);
    QTest::newRow("exponent with signs") << QByteArray("-2.5E+2") << int(P::none);
    QTest::newRow("a tenth, no double") << QByteArray("0.1") << int(P::none);
    QTest::newRow("more digits than a double holds") << QByteArray("3.14159265358979323846264338327950288") << int(P::none);
    QTest::newRow("the largest double") << QByteArray("1.7976931348623157e308") << int(P::none);
    QTest::newRow("a subnormal") << QByteArray("1e-310") << int(P::none);
    // Underflow is accepted as a zero that keeps the sign of the text, whereas overflow is refused
    // as tooLarge.
    QTest::newRow("below a double, exponent: 0") << QByteArray("1e-400") << int(P::none);
    QTest::newRow("below a double, negative: -0") << QByteArray("-1e-400") << int(P::none);
    QTest::newRow("below a double, no exponent: 0") << "0." + zeros + "1" << int(P::none);
    // 1 with 400 zeros and e-800 amounts to 1e-400. Digits and exponent have to be weighed
    // together, since the digits alone would suggest overflow.
    QTest::newRow("below a double, many digits and an exponent: 0") << "1" + zeros + "e-800" << int(P::none);
    QTest::newRow("zero written long") << "0." + zeros << int(P::none);
    QTest::newRow("empty") << QByteArray() << int(P::empty);
    QTest::newRow("a plus sign") << QByteArray("+30") << int(P::plusSign);
    QTest::newRow("nan") << QByteArray("nan") << int(P::notFinite);
    QTest::newRow("NaN with a payload") << QByteArray("nan(1)") << int(P::notFinite);
    QTest::newRow("inf") << QByteArray("inf") << int(P::notFinite);
    QTest::newRow("-Infinity") << QByteArray("-Infinity") << int(P::notFinite);
    QTest::newRow("above a double") << QByteArray("1e400") << int(P::tooLarge);
    // The largest double ends in ...3157e308 and the rounding limit lies near ...3158e308, so this
    // text is past it and would round to infinity.
    QTest::newRow("just above the largest double") << QByteArray("1.7976931348623159e308") << int(P::tooLarge);
    QTest::newRow("above a double, no exponent") << "-1" + zeros << int(P::tooLarge);
    // 400 zeros after the point and then 1e800 amount to 1e399, too large although the number
    // starts with 0.
    QTest::newRow("above a double, small digits, large exponent") << "0." + zeros + "1e800" << int(P::tooLarge);
    QTest::newRow("a leading blank") << QByteArray(" 30") << int(P::notNumber);
    QTest::newRow("a trailing blank") << QByteArray("30 ") << int(P::notNumber);
    QTest::newRow("a unit") << QByteArray("30kmh") << int(P::notNumber);
    QTest::newRow("a decimal comma") << QByteArray("1,5") << int(P::notNumber);
    QTest::newRow("an exponent without digits") << QByteArray("1e") << int(P::notNumber);
    // from_chars would read the 0 and stop at the x, so a reader must also check that the whole
    // text was used.
    QTest::newRow("hexadecimal") << QByteArray("0x10") << int(P::notNumber);
    QTest::newRow("a minus alone") << QByteArray("-") << int(P::notNumber);
    QTest::newRow("two minus signs") << QByteArray("--1") << int(P::notNumber);
}

// Guards the reader of typed numbers against std::from_chars: the same value wherever
// from_chars reads the whole text to a finite double, 0 (of the text's sign) where it
// finds the value below a double, and every other text refused for its reason.
void TestNumberText::decimalText()
{
    QFETCH(QByteArray, text);
    QFETCH(int, problem);
    const cvtlog::DecimalValue read = cvtlog::readDecimalText(std::string_view(text.constData(), std::size_t(text.size())));
    QCOMPARE(int(read.problem), problem);
    // For refused text the reason is the whole result checked; value is compared just for accepted
    // text.
    if (read.problem != cvtlog::DecimalProblem::none)
        return;
    double expected = 0.0;
    const auto [end, error] = std::from_chars(text.constData(), text.constData() + text.size(), expected);
    QCOMPARE(end, text.constData() + text.size());
    // from_chars uses this one code for overflow and underflow and does not store a result.
    // Overflow was already ruled out by the problem being none, so what remains is underflow, and
    // the expected zero takes its sign from the text.
    if (error == std::errc::result_out_of_range)
        expected = text.startsWith('-') ? -0.0 : 0.0;
    else
        QCOMPARE(error, std::errc());
    QVERIFY2(sameDouble(read.value, expected), exact(read.value).constData());
}

// Marks are counted from 1 in the messages. Faults of a single mark name its number and, unless it
// is empty, quote its text; faults of the list as a whole do not.
void TestNumberText::speedMarks_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<double>>("marks"); // empty where refused
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("problem");

    QTest::newRow("no blanks") << QByteArray("30,60,90") << QList<double>{30, 60, 90} << QStringList{"30", "60", "90"} << "";
    QTest::newRow("blanks after commas") << QByteArray("30, 60, 90") << QList<double>{30, 60, 90} << QStringList{"30", "60", "90"} << "";
    // Blanks and tabs around a mark are dropped, but its spelling stays: 1e2 has the value 100 and
    // the text 1e2.
    QTest::newRow("blanks around") << QByteArray(" 0.5 ,\t1e2 ") << QList<double>{0.5, 100} << QStringList{"0.5", "1e2"} << "";
    QTest::newRow("one mark") << QByteArray("42") << QList<double>{42} << QStringList{"42"} << "";
    QTest::newRow("20 marks") << QByteArray("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20")
                              << QList<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}
                              << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
                                             "11", "12", "13", "14", "15", "16", "17", "18", "19", "20"}
                              << "";
    QTest::newRow("21 marks") << QByteArray("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21") << QList<double>()
                              << QStringList() << "21 marks, at most 20";
    QTest::newRow("empty") << QByteArray("") << QList<double>() << QStringList() << "no speed marks given";
    // The comma opens a second mark with nothing in it, so the list is refused instead of being
    // read as the single mark 30.
    QTest::newRow("a trailing comma") << QByteArray("30,") << QList<double>() << QStringList() << "mark 2 is empty";
    QTest::newRow("two commas") << QByteArray("30,,60") << QList<double>() << QStringList() << "mark 2 is empty";
    QTest::newRow("negative") << QByteArray("-5") << QList<double>() << QStringList() << "the marks must be positive";
    // 1e-400 reads as 0 without being a malformed number, so it is the demand for positive marks
    // that refuses it.
    QTest::newRow("zero, below a double") << QByteArray("1e-400,5") << QList<double>() << QStringList() << "the marks must be positive";
    QTest::newRow("falling") << QByteArray("60,30") << QList<double>() << QStringList() << "the marks must increase";
    QTest::newRow("equal") << QByteArray("30,30") << QList<double>() << QStringList() << "the marks must increase";
    // Both texts read as the same double, so the order is judged by value and not by the digits
    // written.
    QTest::newRow("equal as doubles") << QByteArray("0.1,0.10000000000000000001") << QList<double>() << QStringList() << "the marks must increase";
    QTest::newRow("inf") << QByteArray("30,inf") << QList<double>() << QStringList() << "mark 2 (inf): not a finite number";
    QTest::newRow("plus") << QByteArray("+30") << QList<double>() << QStringList() << "mark 1 (+30): a number is written without a '+' sign";
    QTest::newRow("beyond a double") << QByteArray("1e400") << QList<double>() << QStringList() << "mark 1 (1e400): too large for a double";
    QTest::newRow("blank inside a mark") << QByteArray("3 0") << QList<double>() << QStringList() << "mark 1 (3 0): not a number";
}

// Guards the marks the export tool and the launches panel both read: blanks around each
// allowed, each as written kept for its column, every fault refused with its reason and
// nothing kept, never a list cut short.
void TestNumberText::speedMarks()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<double>, marks);
    QFETCH(QStringList, texts);
    QFETCH(QString, problem);
    const cvtlog::SpeedMarks read = cvtlog::readSpeedMarks(std::string_view(text.constData(), std::size_t(text.size())));
    // The column may hold just the start of a message. An empty expectation matches any text here,
    // so the check of bool(read) that follows is what separates accepted from refused lists.
    QVERIFY2(QString::fromStdString(read.problem).startsWith(problem), read.problem.c_str());
    QCOMPARE(bool(read), problem.isEmpty());
    // For refused input the expected list is empty, which shows that marks read before the fault
    // are not handed out either.
    QCOMPARE(QList<double>(read.marks.begin(), read.marks.end()), marks);
    QStringList readTexts;
    for (const std::string &mark : read.texts)
        readTexts << QString::fromStdString(mark);
    QCOMPARE(readTexts, texts);
}

// The guiless main creates a QCoreApplication, enough for these tests and usable without a
// display.
QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_number_text.moc"
