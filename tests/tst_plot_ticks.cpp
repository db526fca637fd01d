/*
 * Checks the axis tick functions of plot/ticks.h with Qt Test: the choice of a step, the multiples
 * of it inside a range, their texts as numbers or clock times, and where the texts go along the
 * axis. A slot ending in _data fills a table, and the slot of the same name without it runs once
 * per row, fetching the columns by name. The small functions are tested on their own first, then
 * chooseTicks, which yields a step, values and labels together. Text widths come from a callback,
 * so the expected steps can be worked out by hand and do not depend on a font.
 */
#include "plot/ticks.h"
#include "test_support.h"

#include <charconv>
#include <cmath>
#include <limits>

using plot::Range;
using plot::TickStep;

// QTest columns and QFETCH carry their values through Qt's meta-type system, which these
// declarations make the vector types known to. They have to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(std::vector<double>)
Q_DECLARE_METATYPE(std::vector<QString>)

namespace {

// A stand-in font: every character is 6 pixels wide.
double sixPerCharacter(const QString &text)
{
    // The size counts UTF-16 units, which for digits, signs, points and colons is the number of
    // characters: "0:05" is 24 pixels wide.
    return 6.0 * text.size();
}

} // namespace

class TestPlotTicks : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once before the first test and init before every row, so the
    // setting is made anew for each row.
    void initTestCase() { failOnAnyWarning(); }
    void init() { failOnAnyWarning(); }

    // A step is mantissa times ten to the exponent, and each row expects the smallest step that is
    // not below the minimum.
    void stepAtLeast_data()
    {
        QTest::addColumn<double>("minimum");
        QTest::addColumn<int>("mantissa");
        QTest::addColumn<int>("exponent");
        QTest::newRow("exact power of ten") << 1.0 << 1 << 0;
        // Even a hair above 1 has to go up to 2: there is no tolerance that would round the
        // minimum down.
        QTest::newRow("just above one") << 1.0000001 << 2 << 0;
        QTest::newRow("between two and five") << 2.5 << 5 << 0;
        // Above 5 the mantissa wraps to 1 and the exponent goes up: 7 gives 1 and 1, a step of 10.
        QTest::newRow("above five") << 7.0 << 1 << 1;
        QTest::newRow("small fraction") << 0.32 << 5 << -1;
        // 0.001 has no exact double, yet it must be taken as a power of ten and not pushed on to
        // 0.002.
        QTest::newRow("thousandth") << 0.001 << 1 << -3;
        QTest::newRow("large") << 3.0e7 << 5 << 7;
    }
    // Guards a step below the minimum, or one not of the 1, 2, 5 series.
    void stepAtLeast()
    {
        QFETCH(double, minimum);
        QFETCH(int, mantissa);
        QFETCH(int, exponent);
        const TickStep step = TickStep::atLeast(minimum);
        QCOMPARE(step.mantissa, mantissa);
        QCOMPARE(step.exponent, exponent);
        // Compared without tolerance, so a value() that rounds to just under the minimum fails
        // even when mantissa and exponent are right.
        QVERIFY(step.value() >= minimum);
    }

    // Guards multiples of decimal steps piling up rounding errors (0.30000000000000004).
    void multiplesAreNearestDoubles()
    {
        QCOMPARE(TickStep({1, -1}).multiple(3.0), 0.3);
        // 7 steps of 0.002 are 0.014. The braces stand inside parentheses because the preprocessor
        // would otherwise split the macro's arguments at their comma.
        QCOMPARE(TickStep({2, -3}).multiple(7.0), 0.014);
        QCOMPARE(TickStep({5, 2}).multiple(-3.0), -1500.0);
    }

    void labels_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        // The text column holds QString; Qt Test converts the string literals given to it.
        QTest::newRow("zero") << 0.0 << 0 << "0";
        QTest::newRow("negative zero") << -0.0 << 1 << "0.0";
        QTest::newRow("tiny negative rounding to zero") << -1e-17 << 2 << "0.00";
        // The sign has to be judged after rounding: -0.04 is not zero, but with one decimal it
        // reads as zero and must lose its minus.
        QTest::newRow("small negative rounding to zero") << -0.04 << 1 << "0.0";
        QTest::newRow("negative half") << -0.5 << 1 << "-0.5";
        QTest::newRow("sum with rounding error") << 0.1 + 0.2 << 1 << "0.3";
        // tickLabel keeps plain decimals here at nine characters. The change to exponent form is
        // tested on tickLabels, which sees all the labels of an axis.
        QTest::newRow("large with decimals") << 1000000.2 << 1 << "1000000.2";
        QTest::newRow("negative integer") << -2.0 << 0 << "-2";
    }
    // Guards "-0" labels and a wrong number of decimals.
    void labels()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(plot::tickLabel(value, decimals), text);
    }

    void decimalsFollowStep_data()
    {
        QTest::addColumn<int>("mantissa");
        QTest::addColumn<int>("exponent");
        QTest::addColumn<int>("decimals");
        // The decimals are the negated exponent, but not below 0: a step of 10 needs none, 0.5
        // needs one and 0.02 needs two.
        QTest::newRow("tens") << 1 << 1 << 0;
        QTest::newRow("units") << 5 << 0 << 0;
        QTest::newRow("halves") << 5 << -1 << 1;
        QTest::newRow("fiftieths") << 2 << -2 << 2;
    }
    // Guards labels that cannot tell neighbouring ticks apart, or show useless zeros.
    void decimalsFollowStep()
    {
        QFETCH(int, mantissa);
        QFETCH(int, exponent);
        QFETCH(int, decimals);
        QCOMPARE(TickStep({mantissa, exponent}).decimals(), decimals);
    }

    void axisLabels_data()
    {
        QTest::addColumn<std::vector<double>>("values");
        QTest::addColumn<int>("mantissa");
        QTest::addColumn<int>("exponent");
        QTest::addColumn<std::vector<QString>>("labels");
        using Labels = std::vector<QString>;
        QTest::newRow("fixed while short") << std::vector<double>{0.0, 0.5, 1.0} << 5 << -1
                                           << Labels{"0.0", "0.5", "1.0"};
        // This row and the next hold the limit from both sides: 10000000 has eight characters and
        // stays, 100000000 has nine and becomes 1e+8.
        QTest::newRow("eight characters stay fixed") << std::vector<double>{1e7, 2e7} << 1 << 7
                                                     << Labels{"10000000", "20000000"};
        QTest::newRow("nine characters in exponent form") << std::vector<double>{1e8, 2e8} << 1 << 8
                                                          << Labels{"1e+8", "2e+8"};
        // Nine characters are over the limit, but telling these two apart in exponent form takes
        // 1.0000002e+6, which is twelve.
        QTest::newRow("fixed where exponent form is no shorter")
            << std::vector<double>{1000000.0, 1000000.2} << 2 << -1 << Labels{"1000000.0", "1000000.2"};
        // Zero stays a bare "0" among labels in exponent form, with no exponent or decimals of its
        // own.
        QTest::newRow("bad-reading marker") << std::vector<double>{0.0, 1e38, 2e38, 3e38} << 1 << 38
                                            << Labels{"0", "1e+38", "2e+38", "3e+38"};
        QTest::newRow("same significant digits on every label")
            << std::vector<double>{1.5e13, 2e13, 2.5e13} << 5 << 12 << Labels{"1.5e+13", "2.0e+13", "2.5e+13"};
        // The largest value sets the digits for the whole axis: 1.5e38 with a step of 5e37 needs
        // one decimal, so 5e37 is written 5.0e+37 although 5e+37 would be exact.
        QTest::newRow("across a decade") << std::vector<double>{5e37, 1e38, 1.5e38} << 5 << 37
                                         << Labels{"5.0e+37", "1.0e+38", "1.5e+38"};
        // With the eight decimals of the step 5e-8, the plain form would be -0.00000030, eleven
        // characters against seven.
        QTest::newRow("small negative values") << std::vector<double>{-3e-7, -2.5e-7, -2e-7} << 5 << -8
                                               << Labels{"-3.0e-7", "-2.5e-7", "-2.0e-7"};
        QTest::newRow("largest powers of ten") << std::vector<double>{-1e308, 0.0, 1e308} << 1 << 308
                                               << Labels{"-1e+308", "0", "1e+308"};
        QTest::newRow("smallest powers of ten") << std::vector<double>{1e-300, 2e-300} << 1 << -300
                                                << Labels{"1e-300", "2e-300"};
    }
    // Guards labels of dozens of digits, and labels of one axis with differing precision.
    void axisLabels()
    {
        QFETCH(std::vector<double>, values);
        QFETCH(int, mantissa);
        QFETCH(int, exponent);
        QFETCH(std::vector<QString>, labels);
        QCOMPARE(plot::tickLabels(values, TickStep{mantissa, exponent}), labels);
    }

    void extremeRangesGetShortLabels_data()
    {
        QTest::addColumn<Range>("range");
        const double largest = std::numeric_limits<double>::max();
        QTest::newRow("engine speeds and a 3.4e38 marker") << Range{-6.8e36, 3.468e38};
        // The difference of these ends overflows to infinity although both are finite, as it does
        // in the next row with 2.08e308. Such ranges still have to get ticks, unlike one with an
        // infinite end in noTicks.
        QTest::newRow("all the finite doubles") << Range{-largest, largest};
        QTest::newRow("plus and minus 1e308") << Range{-1.04e308, 1.04e308};
        // The span is 1e288, a millionth of a millionth of the values; the row at 1e16 has the
        // same proportion, with a span of 1e4.
        QTest::newRow("about 1e300 at the finest span") << Range{1e300 - 5e287, 1e300 + 5e287};
        QTest::newRow("about 1e16 at the finest span") << Range{1e16 - 5e3, 1e16 + 5e3};
        QTest::newRow("between 1.5e16 and 3e16") << Range{1.5e16, 3e16};
        QTest::newRow("tiny values about zero") << Range{-2.2e-300, 2.2e-300};
        QTest::newRow("negative millionths") << Range{-3.1e-6, -2.9e-6};
    }
    // Guards unreadably long labels, labels that do not read back as their ticks, and an
    // axis whose labels disagree in precision.
    void extremeRangesGetShortLabels()
    {
        QFETCH(Range, range);
        const plot::Ticks ticks = plot::chooseTicks(range, 400.0, sixPerCharacter, 10.0);
        QVERIFY(!ticks.values.empty());
        // A failed QCOMPARE returns from the test, so the loop below can index both lists with one
        // counter.
        QCOMPARE(ticks.labels.size(), ticks.values.size());
        const double step = ticks.step.value();
        // -1 means that no label in exponent form has been met yet.
        qsizetype mantissaDigits = -1;
        for (std::size_t i = 0; i < ticks.values.size(); ++i) {
            const QString &label = ticks.labels[i];
            QVERIFY2(label.size() <= plot::maximumLabelLength, qPrintable(label));
            const QByteArray text = label.toLatin1();
            double read = 0.0;
            // from_chars ignores the locale and reports a number too large for a double as an
            // error, so a top label rounded up to 1.8e+308 fails. Checking the end pointer makes
            // sure the whole text was read as the number.
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
            QVERIFY2(error == std::errc() && end == text.data() + text.size(), text.constData());
            // This asks that the label lie within half a step of its tick, so that it is nearer to
            // it than to a neighbour. Both sides are halved because the difference of two values
            // near the largest double could overflow.
            QVERIFY2(std::abs(read / 2.0 - ticks.values[i] / 2.0) < step / 4.0, text.constData());
            if (i > 0)
                QVERIFY(ticks.values[i] > ticks.values[i - 1]);
            const qsizetype e = label.indexOf(QLatin1Char('e'));
            if (e >= 0) {
                // Counts the digits before the e, so 1.5e+13 gives 2 with or without a minus. The
                // first label in exponent form sets the count for the rest; a bare "0" has no e
                // and is passed over.
                const qsizetype digits = label.left(e).count(QRegularExpression(QStringLiteral("[0-9]")));
                QVERIFY2(mantissaDigits < 0 || digits == mantissaDigits, text.constData());
                mantissaDigits = digits;
            }
        }
    }

    void values_data()
    {
        QTest::addColumn<Range>("range");
        QTest::addColumn<int>("mantissa");
        QTest::addColumn<int>("exponent");
        QTest::addColumn<std::vector<double>>("values");
        // In doubles 0.3 / 0.1 is 2.9999999999999996, so rounding it down without a tolerance
        // would lose the tick at 0.3.
        QTest::newRow("ends on ticks despite rounding") << Range{0.1, 0.3} << 1 << -1 << std::vector<double>{0.1, 0.2, 0.3};
        QTest::newRow("across zero") << Range{-0.25, 0.95} << 5 << -1 << std::vector<double>{0.0, 0.5};
        // A range that lies between two multiples gives an empty list, which is a valid result.
        QTest::newRow("no multiple inside") << Range{0.1, 0.9} << 1 << 0 << std::vector<double>{};
        QTest::newRow("negative") << Range{-30.0, -9.0} << 1 << 1 << std::vector<double>{-30.0, -20.0, -10.0};
    }
    // Guards ticks lost at the range ends or placed off the step's multiples.
    void values()
    {
        QFETCH(Range, range);
        QFETCH(int, mantissa);
        QFETCH(int, exponent);
        QFETCH(std::vector<double>, values);
        // The vectors are compared with ==, element by element, so 3 * 0.1, which is
        // 0.30000000000000004, would not pass for 0.3.
        QCOMPARE(plot::tickValues(range, TickStep{mantissa, exponent}), values);
    }

    void choose_data()
    {
        QTest::addColumn<Range>("range");
        QTest::addColumn<double>("pixels");
        QTest::addColumn<int>("mantissa");
        QTest::addColumn<int>("exponent");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("last");
        // A step of 1 is 50 pixels and "10" needs 12 + 10 = 22. The next finer step, 0.5, is 25
        // pixels, but "10.0" needs 34.
        QTest::newRow("0 to 10 on 500 px") << Range{0.0, 10.0} << 500.0 << 1 << 0 << 0.0 << 10.0;
        QTest::newRow("-1 to 1 on 100 px") << Range{-1.0, 1.0} << 100.0 << 1 << 0 << -1.0 << 1.0;
        // A step of 0.2 is 80 pixels and "1000000.2" needs 54 + 10 = 64; a step of 0.1 would leave
        // only 40.
        QTest::newRow("long labels of large values") << Range{1e6, 1e6 + 1.0} << 400.0 << 2 << -1 << 1e6 << 1e6 + 1.0;
        QTest::newRow("thousandths") << Range{0.001, 0.002} << 300.0 << 2 << -4 << 0.001 << 0.002;
    }
    // Guards overlapping labels (step too fine) and needlessly sparse ticks (too coarse).
    void choose()
    {
        QFETCH(Range, range);
        QFETCH(double, pixels);
        QFETCH(int, mantissa);
        QFETCH(int, exponent);
        QFETCH(double, first);
        QFETCH(double, last);
        constexpr double gap = 10.0;
        const plot::Ticks ticks = plot::chooseTicks(range, pixels, sixPerCharacter, gap);
        QCOMPARE(ticks.step.mantissa, mantissa);
        QCOMPARE(ticks.step.exponent, exponent);
        // Has to come before front() and back(), which are undefined on an empty vector.
        QVERIFY(!ticks.values.empty());
        QCOMPARE(ticks.values.front(), first);
        QCOMPARE(ticks.values.back(), last);
        QCOMPARE(ticks.labels.size(), ticks.values.size());
        double widest = 0.0;
        for (const QString &label : ticks.labels)
            widest = std::max(widest, sixPerCharacter(label));
        // The step in pixels must hold the widest label and the gap. This catches only a step too
        // fine; one too coarse is caught by the exact mantissa and exponent above.
        QVERIFY(ticks.step.value() * pixels / range.span() >= widest + gap);
    }

    void clockLabel_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<bool>("withHours");
        QTest::addColumn<QString>("expected");
        // The cast is needed because a row's values must have exactly the column's type, and a
        // plain 0 is an int.
        QTest::newRow("zero") << qint64(0) << false << "0:00";
        QTest::newRow("under a minute") << qint64(59) << false << "0:59";
        QTest::newRow("a minute and a second") << qint64(61) << false << "1:01";
        QTest::newRow("minutes past the hour without hours") << qint64(4500) << false << "75:00";
        // The sign goes in front once and the parts come from the magnitude: 65 s is 1 min 5 s,
        // hence -1:05.
        QTest::newRow("before the start") << qint64(-65) << false << "-1:05";
        QTest::newRow("zero with hours") << qint64(0) << true << "0:00:00";
        QTest::newRow("minutes with hours") << qint64(250) << true << "0:04:10";
        // 493600 s is 137 h (493200 s) and 400 s, which is 6 min 40 s. Hours are neither wrapped
        // into days nor padded.
        QTest::newRow("the 10M-record log's end") << qint64(493600) << true << "137:06:40";
        QTest::newRow("eight weeks") << qint64(4936000) << true << "1371:06:40";
        QTest::newRow("before the start with hours") << qint64(-3601) << true << "-1:00:01";
    }
    // Guards clock labels with a missing zero ("1:1"), minutes past 59 with hours, or a lost sign.
    void clockLabel()
    {
        QFETCH(qint64, seconds);
        QFETCH(bool, withHours);
        // QTEST compares with the "expected" column directly, so that column needs no QFETCH.
        QTEST(plot::clockLabel(seconds, withHours), "expected");
    }

    void clockTicks_data()
    {
        QTest::addColumn<Range>("range");
        QTest::addColumn<double>("pixels");
        QTest::addColumn<double>("step");
        QTest::addColumn<QStringList>("some"); // the first two labels and the last
        QTest::addColumn<int>("count");
        // Worked by hand for six pixels a character and a gap of ten: a step fits when
        // it gives each label its width and the gap.
        QTest::newRow("under a minute: seconds as before")
            << Range{0.0, 50.0} << 500.0 << 5.0 << QStringList{"0", "5", "50"} << 11;
        QTest::newRow("a minute exactly: m:ss")
            << Range{0.0, 60.0} << 600.0 << 5.0 << QStringList{"0:00", "0:05", "1:00"} << 13;
        QTest::newRow("the sample drive's 276 s: m:ss by 10 s")
            << Range{0.0, 276.0} << 1000.0 << 10.0 << QStringList{"0:00", "0:10", "4:30"} << 28;
        QTest::newRow("ten minutes exactly: still m:ss")
            << Range{0.0, 600.0} << 1000.0 << 30.0 << QStringList{"0:00", "0:30", "10:00"} << 21;
        QTest::newRow("fifteen minutes: h:mm:ss by the minute")
            << Range{0.0, 900.0} << 1000.0 << 60.0 << QStringList{"0:00:00", "0:01:00", "0:15:00"} << 16;
        // 12 h is 87.5 pixels and "132:00:00" needs 54 + 10 = 64, while 6 h would leave 43.8. The
        // last multiple inside is 11 * 12 h = 132 h, which makes twelve labels with the one at 0.
        QTest::newRow("the 10M-record log: by 12 h, not 493600")
            << Range{0.0, 493600.0} << 1000.0 << 43200.0 << QStringList{"0:00:00", "12:00:00", "132:00:00"} << 12;
        QTest::newRow("thirty days: by two days")
            << Range{0.0, 2592000.0} << 1000.0 << 172800.0 << QStringList{"0:00:00", "48:00:00", "720:00:00"} << 16;
        // Hours are shown because the times reach an hour, though the span is only 120 s. They
        // also decide the step: "1:00:15" needs 52 pixels and 10 s is only 50, so 15 s is taken.
        QTest::newRow("two minutes an hour in: hours shown, by 15 s")
            << Range{3600.0, 3720.0} << 600.0 << 15.0 << QStringList{"1:00:00", "1:00:15", "1:02:00"} << 9;
        QTest::newRow("two minutes across the start: signed")
            << Range{-90.0, 30.0} << 600.0 << 10.0 << QStringList{"-1:30", "-1:20", "0:30"} << 13;
    }
    // Guards a long time axis labelled in bare seconds ("493600"), clock ticks off the
    // clock's steps, and labels that overlap.
    void clockTicks()
    {
        QFETCH(Range, range);
        QFETCH(double, pixels);
        QFETCH(double, step);
        QFETCH(QStringList, some);
        QFETCH(int, count);
        constexpr double gap = 10.0;
        const plot::Ticks ticks = plot::chooseTicks(range, pixels, sixPerCharacter, gap, plot::TickFormat::Clock);
        QCOMPARE(ticks.step.value(), step);
        // Checked before the labels are indexed below, which needs at least two of them; the
        // smallest count in the table is 9.
        QCOMPARE(int(ticks.labels.size()), count);
        QCOMPARE(ticks.values.size(), ticks.labels.size());
        QCOMPARE(QStringList({ticks.labels[0], ticks.labels[1], ticks.labels.back()}), some);
        // Every multiple of the step in the range, from the first.
        for (std::size_t i = 0; i < ticks.values.size(); ++i)
            QCOMPARE(ticks.values[i], std::ceil(range.min / step) * step + double(i) * step);
        for (const QString &label : ticks.labels)
            QVERIFY2(step * pixels / range.span() >= sixPerCharacter(label) + gap, qPrintable(label));
    }

    void noTicks_data()
    {
        QTest::addColumn<Range>("range");
        QTest::addColumn<double>("pixels");
        // A span of zero leaves no scale to divide the pixels by; each row here must give an empty
        // list and not a failure.
        QTest::newRow("empty range") << Range{2.0, 2.0} << 300.0;
        QTest::newRow("reversed range") << Range{3.0, 1.0} << 300.0;
        QTest::newRow("infinite end") << Range{0.0, qInf()} << 300.0;
        QTest::newRow("axis without length") << Range{0.0, 1.0} << 0.0;
    }
    // Guards endless loops or garbage ticks for ranges an axis cannot show.
    void noTicks()
    {
        QFETCH(Range, range);
        QFETCH(double, pixels);
        QVERIFY(plot::chooseTicks(range, pixels, sixPerCharacter, 10.0).values.empty());
    }

    // Guards ticks that doubles cannot tell apart when the span is tiny next to the values.
    void tinySpanAtLargeValuesGivesDistinctTicks()
    {
        // Near 1e9 neighbouring doubles are about 1.2e-7 apart, so this span holds only some 84 of
        // them, and a step finer than that would repeat values. An empty list passes too, since
        // the loop starts at the second tick.
        const plot::Ticks ticks = plot::chooseTicks(Range{1e9, 1e9 + 1e-5}, 1000.0, sixPerCharacter, 10.0);
        for (std::size_t i = 1; i < ticks.values.size(); ++i)
            QVERIFY(ticks.values[i] > ticks.values[i - 1]);
        QVERIFY(ticks.values.size() < 1000);
    }

    void placement_data()
    {
        QTest::addColumn<std::vector<double>>("anchors");
        QTest::addColumn<std::vector<double>>("extents");
        QTest::addColumn<double>("high");
        QTest::addColumn<std::vector<double>>("starts");
        // NaN marks a label that is left out, so that the starts keep the same indices as the
        // anchors.
        const double none = qQNaN();
        QTest::newRow("centred when they fit") << std::vector<double>{10, 50} << std::vector<double>{10, 10} << 100.0
                                               << std::vector<double>{5, 45};
        // Centring gives -5 for the first label, which is moved to 0, and 95 for the last, which
        // would end at 105 and is moved to 90.
        QTest::newRow("end labels moved inside") << std::vector<double>{0, 50, 100} << std::vector<double>{10, 10, 10}
                                                 << 100.0 << std::vector<double>{0, 45, 90};
        // The first label is moved to 0 and takes up 0 to 10; the second would start at 3 and is
        // dropped, and the third is placed as if it had not been there.
        QTest::newRow("overlapping label left out") << std::vector<double>{0, 8, 30} << std::vector<double>{10, 10, 10}
                                                    << 100.0 << std::vector<double>{0, none, 25};
        QTest::newRow("label longer than the axis") << std::vector<double>{5} << std::vector<double>{20} << 10.0
                                                    << std::vector<double>{none};
    }
    // Guards labels clipped at the axis ends or drawn over each other.
    void placement()
    {
        QFETCH(std::vector<double>, anchors);
        QFETCH(std::vector<double>, extents);
        QFETCH(double, high);
        QFETCH(std::vector<double>, starts);
        const std::vector<double> placed = plot::placeLabels(anchors, extents, 0.0, high, 2.0);
        // Equal sizes are needed before the loop, which reads placed at the indices of starts.
        QCOMPARE(placed.size(), starts.size());
        for (std::size_t i = 0; i < starts.size(); ++i) {
            if (std::isnan(starts[i]))
                QVERIFY2(std::isnan(placed[i]), qPrintable(QString::number(i)));
            else
                QCOMPARE(placed[i], starts[i]);
        }
    }
};

// Starts only a QCoreApplication, which is enough because no font is measured. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPlotTicks)
#include "tst_plot_ticks.moc"
