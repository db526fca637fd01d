/*
 * Checks a log's clock by comparing it with an oracle that works in whole numbers. Each row of
 * TIMEs is held as text and fed to a LogClock, as a double and, for long numbers, with its text as
 * well. The same texts are turned into 128-bit integers, whose differences between neighbours say
 * where the clock must report a jump and how large it is. The remaining tests compare fixed
 * expectations: the record behind a chart sample, the wording of a jump, and tenths written as
 * seconds.
 */
#include "test_support.h"

#include "log/log_clock.h"
#include "log/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Texts = QByteArrayList; // TIMEs as a log writes them

// The oracle: a TIME as a whole count of millionths of a tenth, in 128 bits, so that
// every TIME of the tables below and every difference of two is an exact integer.
using Scaled = __int128;
// One tenth is therefore 1'000'000, the figure that counting() and keepsEveryTime() use. Table
// texts need at most six decimals, because scaled() pads missing ones but doesn't cut extra ones.
constexpr int scaleDigits = 6;

// Reads sign, digits and point only, so TIMEs with an exponent, such as 1e300, stay out of the
// tables that use the oracle. "-123.25" gathers 12325 with two decimals, gains four zeros and
// returns as -123250000.
Scaled scaled(const QByteArray &text)
{
    Scaled value = 0;
    int decimals = -1;
    for (char c : text) {
        // Counting starts at the point; -1 until then means a whole number, which gets all six
        // zeros.
        if (c == '.') {
            decimals = 0;
        } else if (c != '-') {
            value = value * 10 + (c - '0');
            if (decimals >= 0)
                ++decimals;
        }
    }
    for (int d = std::max(decimals, 0); d < scaleDigits; ++d)
        value *= 10;
    return text.startsWith('-') ? -value : value;
}

// An oracle's value written as a decimal, for the clock's exact values to be read from.
std::string scaledText(Scaled value)
{
    const bool negative = value < 0;
    std::string digits;
    // Works on the magnitude, since % on a negative value would give negative digits. Running on
    // to seven digits leaves one before the point: 500000 becomes 0500000, then 0.500000, and zero
    // becomes 0.000000.
    for (Scaled v = negative ? -value : value; v != 0 || digits.size() <= scaleDigits; v /= 10)
        digits.insert(digits.begin(), char('0' + int(v % 10)));
    digits.insert(digits.end() - scaleDigits, '.');
    return (negative ? "-" : "") + digits;
}

cvtlog::ExactDecimal exact(Scaled value)
{
    // The result is dereferenced unchecked, which relies on scaledText() writing a plain decimal:
    // an optional minus, digits and one point.
    return *cvtlog::ExactDecimal::fromText(scaledText(value));
}

// Gives the nearest double, so past 2^53 neighbouring TIMEs can merge: 9007199254740993 reads as
// 9007199254740992.
double readDouble(const QByteArray &text)
{
    double value = 0.0;
    std::from_chars(text.constData(), text.constData() + text.size(), value);
    return value;
}

// Appends as the reader does: the text too where it has more significant digits than a
// double keeps.
void append(cvtlog::LogClock &clock, const QByteArray &text)
{
    qsizetype digits = 0;
    bool significant = false;
    for (char c : text) {
        // Leading zeros don't count but later ones do: 0.500000 has 6 digits,
        // 9007199254740993.000000 has 22.
        significant = significant || (c >= '1' && c <= '9');
        digits += significant && c >= '0' && c <= '9';
    }
    // Up to 15 significant digits survive the way into a double and back, so such a TIME goes in
    // as a double alone. 10.300000 is one, and the clock must still give exactly 10.3 for it.
    if (digits > 15)
        clock.append(readDouble(text), std::string_view(text.constData(), std::size_t(text.size())));
    else
        clock.append(readDouble(text));
}

cvtlog::LogClock clockOf(const Texts &times)
{
    cvtlog::LogClock clock;
    for (const QByteArray &time : times)
        append(clock, time);
    return clock;
}

// Each TIME lies one tenth after the one before, so a run holds no jump in itself. The texts carry
// all six decimals: from "0.5" come 0.500000 and 1.500000.
Texts counting(const char *from, int count)
{
    Texts times;
    for (int i = 0; i < count; ++i)
        times << QByteArray::fromStdString(scaledText(scaled(from) + Scaled(i) * 1'000'000));
    return times;
}

// A jump arises at a seam unless the next part goes on by one tenth: 100 to 109 followed by 90 is
// a step of -19 tenths.
Texts joined(std::initializer_list<Texts> parts)
{
    Texts all;
    for (const Texts &part : parts)
        all += part;
    return all;
}

} // namespace

// QtTest pairs the slots by name: a slot ending in _data fills the table, and its partner runs
// once for each row.
class TestLogClock : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void keepsEveryTime_data();
    void keepsEveryTime();
    void sameTimeRepeats_data();
    void sameTimeRepeats();
    void timeOfSample();
    void jumpText_data();
    void jumpText();
    void loggedTenthsText_data();
    void loggedTenthsText();
};

// QtTest calls this before each test function and each data row, so the setting is made anew every
// time.
void TestLogClock::init()
{
    failOnAnyWarning();
}

void TestLogClock::keepsEveryTime_data()
{
    QTest::addColumn<Texts>("times");

    QTest::newRow("a true clock from 0") << counting("0", 200);
    QTest::newRow("a true clock from 123456") << counting("123456", 50);
    QTest::newRow("a 55 s dropout after record 50") << joined({counting("0", 50), counting("600", 50)});
    QTest::newRow("a repeated TIME") << joined({counting("0", 10), counting("9", 10)});
    QTest::newRow("a step back") << joined({counting("100", 10), counting("90", 10)});
    QTest::newRow("every TIME the same") << Texts(40, "7");
    QTest::newRow("halves of a tenth") << counting("0.5", 30);
    QTest::newRow("a tenth that is no whole double") << joined({counting("0.1", 5), Texts {"5.3"}, counting("7.7", 4)});
    QTest::newRow("decimals no double holds, counting") << counting("10.3", 40);
    QTest::newRow("a true clock past 2^53") << counting("9007199254740993", 30);
    QTest::newRow("past 2^53, 803 tenths apart") << joined({counting("9007199254740993", 3), counting("9007199254741798", 3)});
    QTest::newRow("past 2^53, a repeat") << Texts {"9007199254740992", "9007199254740992", "9007199254740993"};
    // As doubles these read 996, 994, 996 in their last digits, steps of -2 and +2. Exactly they
    // are -1 and +1, so only record 1 is a jump.
    QTest::newRow("past 2^53, a step back of one") << Texts {"9007199254740995", "9007199254740994", "9007199254740995"};
    QTest::newRow("negative") << joined({counting("-5", 3), counting("-123.25", 3), Texts {"0"}});
    QTest::newRow("one record") << Texts {"42"};
}

// Guards the runs against giving back any record's TIME other than written, and against
// jumps missed or made up, by a pass over neighbours in exact integers.
void TestLogClock::keepsEveryTime()
{
    QFETCH(Texts, times);
    const cvtlog::LogClock clock = clockOf(times);

    QCOMPARE(clock.records(), std::size_t(times.size()));
    std::vector<std::pair<std::size_t, Scaled>> expected;
    for (std::size_t r = 0; r < clock.records(); ++r) {
        QVERIFY2(clock.exactTimeOfRecord(r) == exact(scaled(times[qsizetype(r)])), times[qsizetype(r)].constData());
        // QCOMPARE lets doubles differ by a tiny relative amount; the exact comparison before it
        // is the strict one.
        QCOMPARE(clock.timeOfRecord(r), readDouble(times[qsizetype(r)]));
        // Record 0 has no neighbour before it and can't be a jump. In the dropout row record 50
        // goes from 49 to 600, a step of 551 tenths.
        const Scaled step = r == 0 ? 0 : scaled(times[qsizetype(r)]) - scaled(times[qsizetype(r) - 1]);
        if (r > 0 && step != 1'000'000)
            expected.emplace_back(r, step);
    }
    QCOMPARE(clock.jumpCount(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(clock.jump(i).record, expected[i].first);
        QCOMPARE(clock.jumpRecord(i), expected[i].first);
        QVERIFY2(clock.jump(i).step == exact(expected[i].second), scaledText(expected[i].second).c_str());
    }
}

void TestLogClock::sameTimeRepeats_data()
{
    QTest::addColumn<QByteArray>("time");

    QTest::newRow("7") << QByteArray("7");
    QTest::newRow("1e300, where adding one changes no double") << QByteArray("1e300");
    QTest::newRow("2^53") << QByteArray("9007199254740992");
    QTest::newRow("-1e300") << QByteArray("-1e300");
}

// Guards a TIME that never changes being taken alike wherever it lies: every record
// after the first a repeat, not one run counting by one that doubles cannot see.
void TestLogClock::sameTimeRepeats()
{
    QFETCH(QByteArray, time);
    const cvtlog::LogClock clock = clockOf(Texts(5, time));
    QCOMPARE(clock.jumpCount(), std::size_t(4));
    for (std::size_t i = 0; i < 4; ++i) {
        QCOMPARE(clock.jump(i).record, i + 1);
        QCOMPARE(clock.jump(i).step.sign(), 0);
        QCOMPARE(clock.timeOfRecord(i + 1), readDouble(time));
    }
    // A jump's record counts from 0 and the text from 1, so index 4, the last repeat, reads as
    // "after record 4", the record before it.
    QCOMPARE(cvtlog::clockJumpText(clock.jump(3)), QStringLiteral("TIME repeats after record 4"));
}

// Guards the chart's rule that sample k holds record k - 1 (sample 0 record 0).
void TestLogClock::timeOfSample()
{
    const cvtlog::LogClock clock = clockOf({"600", "601", "700"});
    const auto at = [](const char *text) { return std::optional(*cvtlog::ExactDecimal::fromText(text)); };
    QVERIFY(clock.timeOfSample(0) == at("600"));
    QVERIFY(clock.timeOfSample(1) == at("600"));
    QVERIFY(clock.timeOfSample(2) == at("601"));
    QVERIFY(clock.timeOfSample(3) == at("700"));
    // Sample 4 would need record 3, but the three records end at 2.
    QVERIFY(clock.timeOfSample(4) == std::nullopt);
    QVERIFY(cvtlog::LogClock().timeOfSample(0) == std::nullopt);
}

void TestLogClock::jumpText_data()
{
    QTest::addColumn<Texts>("times");
    QTest::addColumn<QString>("expected");

    QTest::newRow("dropout") << joined({counting("0", 50), counting("600", 50)})
                             << "TIME jumps ahead by 55.0 s after record 50";
    QTest::newRow("repeat") << Texts {"0", "1", "2", "2"} << "TIME repeats after record 3";
    QTest::newRow("step back") << Texts {"100", "90"} << "TIME steps back by 1.0 s after record 1";
    QTest::newRow("a tenth too many") << Texts {"0", "2"} << "TIME jumps ahead by 0.1 s after record 1";
    QTest::newRow("half a tenth too many") << Texts {"0", "1.5"} << "TIME jumps ahead by 0.05 s after record 1";
    QTest::newRow("half a tenth") << Texts {"0", "0.5"} << "TIME steps by only 0.05 s after record 1";
    QTest::newRow("past 2^53") << Texts {"9007199254740993", "9007199254741797"} << "TIME jumps ahead by 80.3 s after record 1";
    QTest::newRow("decimals no double holds") << Texts {"10.3", "799.2"} << "TIME jumps ahead by 78.79 s after record 1";
    QTest::newRow("back by decimals") << Texts {"799.2", "10.3"} << "TIME steps back by 78.89 s after record 1";
}

// Guards the words of the time axis's marks: what happened to TIME after the record
// counted from 1, by how much, worked from the values written.
void TestLogClock::jumpText()
{
    QFETCH(Texts, times);
    QFETCH(QString, expected);
    const cvtlog::LogClock clock = clockOf(times);
    QCOMPARE(clock.jumpCount(), std::size_t(1));
    QCOMPARE(cvtlog::clockJumpText(clock.jump(0)), expected);
}

// Tenths become seconds by moving the point one place: 12.5 gives 1.25. A whole count keeps one
// decimal, even zero.
void TestLogClock::loggedTenthsText_data()
{
    QTest::addColumn<double>("tenths");
    QTest::addColumn<QString>("expected");

    QTest::newRow("whole count") << 2764.0 << "276.4";
    QTest::newRow("negative whole count") << -11.0 << "-1.1";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("half a tenth") << 12.5 << "1.25";
    QTest::newRow("2^53, still whole") << 9007199254740991.0 << "900719925474099.1";
    QTest::newRow("past 2^53: shortest of a tenth") << 1e300 << "1e+299";
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "inf";
}

void TestLogClock::loggedTenthsText()
{
    QFETCH(double, tenths);
    QFETCH(QString, expected);
    QCOMPARE(cvtlog::loggedTenthsText(tenths), expected);
    // Infinity has no decimal digits to hold, so only finite values are also sent through the
    // ExactDecimal overload, which must give the same text.
    if (std::isfinite(tenths))
        QCOMPARE(cvtlog::loggedTenthsText(cvtlog::ExactDecimal::fromDouble(tenths)), expected);
}

// Runs without a GUI application. The moc output is included below because the Q_OBJECT class is
// declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestLogClock)
#include "tst_log_clock.moc"
