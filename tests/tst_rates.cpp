/*
 * Checks the rates computed between two log records against a table of expected values. The data
 * method fills the table, and Qt Test then runs the test method once per row, with the set-up
 * method before each run. Results must match to the last bit, so expected values have to follow
 * the same order of arithmetic.
 */
#include "test_support.h"

#include "log/rates.h"

#include <bit>
#include <cmath>
#include <limits>

using cvtlog::RateInputs;
using cvtlog::Rates;

// Lets QVariant carry the struct, as addColumn and QFETCH need; it must stand outside any
// namespace and before their first use.
Q_DECLARE_METATYPE(RateInputs)

class TestRates : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void ratesBetween_data();
    void ratesBetween();
};

void TestRates::init()
{
    failOnAnyWarning();
}

void TestRates::ratesBetween_data()
{
    QTest::addColumn<RateInputs>("previous");
    QTest::addColumn<RateInputs>("current");
    QTest::addColumn<double>("ms2");
    QTest::addColumn<double>("revs2");
    QTest::addColumn<double>("irr");

    // TIME 10 apart is one second: 3.6 km/h is 1 m/s, 60 RPM is 1 rev/s.
    QTest::newRow("one second: units turned") << RateInputs{0, 0, 0, 0} << RateInputs{10, 3.6, 60, 0.5} << 1.0 << 1.0
                                             << 0.5;
    // A step of 25 - 20 = 5 is 0.5 s, so a gain of 1 m/s gives 1 / 0.5 = 2, and irr gives (2.5 -
    // 2) / 0.5 = 1.
    QTest::newRow("half a second doubles the rates")
        << RateInputs{20, 0, 600, 2} << RateInputs{25, 3.6, 660, 2.5} << 2.0 << 2.0 << 1.0;
    QTest::newRow("TIME going back: signs turn") << RateInputs{10, 0, 0, 0} << RateInputs{0, 3.6, 60, 0.5} << -1.0
                                                << -1.0 << -0.5;
    QTest::newRow("falling values") << RateInputs{0, 7.2, 120, 1} << RateInputs{10, 3.6, 60, 0.5} << -1.0 << -1.0
                                   << -0.5;
    QTest::newRow("equal TIME: zeros, not inf") << RateInputs{3, 0, 0, 0} << RateInputs{3, 3.6, 60, 0.5} << 0.0 << 0.0
                                               << 0.0;
    // 5e-324 is the smallest positive double, so a tenth of it rounds to 0 s although the TIMEs
    // differ.
    QTest::newRow("step whose tenth underflows: zeros")
        << RateInputs{0, 0, 0, 0} << RateInputs{5e-324, 3.6, 60, 0.5} << 0.0 << 0.0 << 0.0;
    // 0.1 km/h over a tenth of a second: (0.1 / 3.6) / 0.01, not 0.1 / (3.6 * 0.01).
    QTest::newRow("arithmetic order: difference, unit, then seconds")
        << RateInputs{0, 0, 0, 0} << RateInputs{0.1, 0.1, 0.1, 0.1} << (0.1 / 3.6) / 0.01 << (0.1 / 60) / 0.01
        << 0.1 / 0.01;
    QTest::newRow("nan value: nan rate") << RateInputs{0, 0, 0, 0}
                                        << RateInputs{10, std::numeric_limits<double>::quiet_NaN(), 60, 0.5}
                                        << std::numeric_limits<double>::quiet_NaN() << 1.0 << 0.5;
}

// Guards against rates with the operands swapped, a unit division missing or misplaced,
// a TIME step not taken as tenths of a second, and inf or nan for a zero step.
void TestRates::ratesBetween()
{
    QFETCH(RateInputs, previous);
    QFETCH(RateInputs, current);
    QFETCH(double, ms2);
    QFETCH(double, revs2);
    QFETCH(double, irr);

    const Rates rates = cvtlog::rates_between(previous, current);
    // Comparing bits tells 0.0 from -0.0 and catches a last-bit rounding difference; nan is
    // matched separately because its bit patterns vary.
    const auto same = [](double a, double b) {
        return std::isnan(a) ? std::isnan(b) : std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b);
    };
    // 17 significant digits tell any two doubles apart, so even a last-bit miss shows in the
    // message.
    QVERIFY2(same(rates.ms2, ms2), qPrintable(QString::number(rates.ms2, 'g', 17)));
    QVERIFY2(same(rates.revs2, revs2), qPrintable(QString::number(rates.revs2, 'g', 17)));
    QVERIFY2(same(rates.irr, irr), qPrintable(QString::number(rates.irr, 'g', 17)));
}

QTEST_GUILESS_MAIN(TestRates)
#include "tst_rates.moc"
