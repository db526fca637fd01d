#include "test_support.h"

#include "log/log_clock.h"
#include "log/number_text.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Times = std::vector<double>;

// The jumps of a list of TIMEs found one pair after the other: where the second of two
// neighbours is not the first plus one, as (record after the jump, step).
std::vector<std::pair<std::size_t, double>> bruteForceJumps(const Times &times)
{
    std::vector<std::pair<std::size_t, double>> jumps;
    for (std::size_t r = 1; r < times.size(); ++r) {
        if (times[r] != times[r - 1] + 1.0)
            jumps.emplace_back(r, times[r] - times[r - 1]);
    }
    return jumps;
}

Times counting(double from, int count)
{
    Times times;
    for (int i = 0; i < count; ++i)
        times.push_back(from + i);
    return times;
}

Times joined(std::initializer_list<Times> parts)
{
    Times all;
    for (const Times &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

Q_DECLARE_METATYPE(Times)

class TestLogClock : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void keepsEveryTime_data();
    void keepsEveryTime();
    void timeOfSample();
    void jumpText_data();
    void jumpText();
    void loggedTenthsText_data();
    void loggedTenthsText();
};

void TestLogClock::init()
{
    failOnAnyWarning();
}

void TestLogClock::keepsEveryTime_data()
{
    QTest::addColumn<Times>("times");

    QTest::newRow("a true clock from 0") << counting(0, 200);
    QTest::newRow("a true clock from 123456") << counting(123456, 50);
    QTest::newRow("a 55 s dropout after record 50") << joined({counting(0, 50), counting(600, 50)});
    QTest::newRow("a repeated TIME") << joined({counting(0, 10), counting(9, 10)});
    QTest::newRow("a step back") << joined({counting(100, 10), counting(90, 10)});
    QTest::newRow("every TIME the same") << Times(40, 7.0);
    QTest::newRow("halves of a tenth") << counting(0.5, 30);
    QTest::newRow("a tenth that is no whole double") << joined({counting(0.1, 5), Times {5.3}, counting(7.7, 4)});
    QTest::newRow("past 2^53, where +1 is lost") << joined({Times {9007199254740992.0, 9007199254740992.0}, counting(1, 3)});
    QTest::newRow("negative and huge") << Times {-5, -4, -3, 1e300, -1e300, 0};
    QTest::newRow("one record") << Times {42};
}

// Guards the runs against giving back any record's TIME other than logged, and against
// jumps missed or made up, by a pass over neighbours.
void TestLogClock::keepsEveryTime()
{
    QFETCH(Times, times);
    cvtlog::LogClock clock;
    for (double t : times)
        clock.append(t);

    QCOMPARE(clock.records(), times.size());
    for (std::size_t r = 0; r < times.size(); ++r)
        QCOMPARE(clock.timeOfRecord(r), times[r]);
    const auto expected = bruteForceJumps(times);
    QCOMPARE(clock.jumpCount(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(clock.jump(i).record, expected[i].first);
        QCOMPARE(clock.jump(i).step, expected[i].second);
    }
}

// Guards the chart's rule that sample k holds record k - 1 (sample 0 record 0).
void TestLogClock::timeOfSample()
{
    cvtlog::LogClock clock;
    for (double t : {600.0, 601.0, 700.0})
        clock.append(t);
    QCOMPARE(clock.timeOfSample(0), std::optional<double>(600.0));
    QCOMPARE(clock.timeOfSample(1), std::optional<double>(600.0));
    QCOMPARE(clock.timeOfSample(2), std::optional<double>(601.0));
    QCOMPARE(clock.timeOfSample(3), std::optional<double>(700.0));
    QCOMPARE(clock.timeOfSample(4), std::nullopt);
    QCOMPARE(cvtlog::LogClock().timeOfSample(0), std::nullopt);
}

void TestLogClock::jumpText_data()
{
    QTest::addColumn<Times>("times");
    QTest::addColumn<QString>("expected");

    QTest::newRow("dropout") << joined({counting(0, 50), counting(600, 50)})
                             << "TIME jumps by +55.0 s after record 50";
    QTest::newRow("repeat") << Times {0, 1, 2, 2} << "TIME jumps by -0.1 s after record 3";
    QTest::newRow("step back") << Times {100, 90} << "TIME jumps by -1.1 s after record 1";
    QTest::newRow("a tenth too many") << Times {0, 2} << "TIME jumps by +0.1 s after record 1";
    QTest::newRow("half a tenth") << Times {0, 1.5} << "TIME jumps by +0.05 s after record 1";
}

// Guards the words of the time axis's marks: the jump beyond the regular tenth, signed,
// after the record counted from 1.
void TestLogClock::jumpText()
{
    QFETCH(Times, times);
    QFETCH(QString, expected);
    cvtlog::LogClock clock;
    for (double t : times)
        clock.append(t);
    QCOMPARE(clock.jumpCount(), std::size_t(1));
    QCOMPARE(cvtlog::clockJumpText(clock.jump(0)), expected);
}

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
}

QTEST_GUILESS_MAIN(TestLogClock)
#include "tst_log_clock.moc"
