/*
 * Compares decimation, which reduces many samples to a minimum and maximum for each pixel column,
 * with direct scans of the same samples. Series come from makeSeries(), awayFromZero() or the test
 * itself and are paired with a MinMaxBlocks cache of the row's block size or with an empty one;
 * the fast result then has to equal bruteForce(), plainExtremes() or a loop in the test, with the
 * order of the extremes included. Further tests cover a column plan shared by two series, the
 * search for the first sample not below a value, and columns without finite samples.
 */
#include "plot/decimation.h"
#include "test_support.h"

#include <algorithm>

#include <cmath>
#include <random>
#include <utility>

using plot::ColumnExtent;
using plot::MinMaxBlocks;

// Lets QTest::addColumn() and QFETCH carry a vector of doubles. It has to stand in the global
// namespace and before their first use with this type.
Q_DECLARE_METATYPE(std::vector<double>)

namespace {

struct Series
{
    // Ascending, since makeSeries() adds a step of at least 0.2 each time. y has the same length
    // and may hold NaN and infinities.
    std::vector<double> x;
    std::vector<double> y;
};

// Irregular sampling, a noisy walk with tall spikes and runs of NaN and infinity, some
// longer than a whole block. A quantum above zero rounds the values to its multiples, so
// that extremes repeat within and across blocks (a stepped signal).
Series makeSeries(std::size_t count, unsigned seed, double quantum = 0.0)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> step(0.2, 1.8);
    std::normal_distribution<double> noise(0.0, 1.0);
    // Gives 0 to 999, so a roll counts in thousandths: below 3 starts a gap, 3 to 9 is a spike and
    // 10 to 13 a single NaN. Outside gaps that is 0.3, 0.7 and 0.4 percent of the samples.
    std::uniform_int_distribution<int> percent(0, 999);
    Series s;
    s.x.reserve(count);
    s.y.reserve(count);
    double t = 0.0;
    double level = 0.0;
    std::size_t gapLeft = 0;
    for (std::size_t i = 0; i < count; ++i) {
        t += step(random);
        level += noise(random);
        double value = level;
        const int roll = percent(random);
        // A gap runs on for gapLeft more samples, at most 149 after the first, with an infinity
        // wherever the remaining count is a multiple of 3: with 4 left the values are infinity,
        // NaN, NaN, infinity.
        if (gapLeft > 0) {
            --gapLeft;
            value = gapLeft % 3 == 0 ? qInf() : qQNaN();
        } else if (roll < 3) {
            gapLeft = std::size_t(percent(random) % 150);
            value = qQNaN();
        } else if (roll < 10) {
            value = level + (roll % 2 ? 500.0 : -500.0);
        } else if (roll < 14) {
            value = qQNaN();
        }
        s.x.push_back(t);
        // With a quantum of 40, 57 becomes 40 and -15 becomes -0.0; NaN and infinities pass
        // through unchanged.
        s.y.push_back(quantum > 0.0 ? std::round(value / quantum) * quantum : value);
    }
    return s;
}

// The plain definition: each sample checked against every column's bounds.
std::vector<ColumnExtent> bruteForce(const Series &s, double left, double width, int columns)
{
    std::vector<ColumnExtent> out;
    for (int c = 0; c < columns; ++c) {
        const double low = left + c * width;
        const double high = left + (c + 1) * width;
        bool any = false;
        bool first = true;
        ColumnExtent e;
        e.column = c;
        std::size_t minIndex = 0;
        std::size_t maxIndex = 0;
        for (std::size_t i = 0; i < s.x.size(); ++i) {
            // Half-open bounds: a sample exactly on an edge belongs to the column that starts
            // there and is not counted twice.
            if (s.x[i] < low || s.x[i] >= high)
                continue;
            // begin, end and connected go by the samples in the column, finite or not, while the
            // extremes below take finite ones only. The sample before may lie left of the window
            // and still joins the line.
            if (first) {
                first = false;
                e.connected = i > 0 && std::isfinite(s.y[i]) && std::isfinite(s.y[i - 1]);
                e.begin = i;
            }
            e.end = i + 1;
            const double v = s.y[i];
            if (!std::isfinite(v))
                continue;
            // Strict comparisons keep the first of equal extremes, which minFirst depends on: 3,
            // 9, 3, 9 gives minIndex 0 and maxIndex 1, so minFirst is true. A single finite sample
            // gives equal indexes and also true.
            if (!any || v < e.min) {
                e.min = v;
                minIndex = i;
            }
            if (!any || v > e.max) {
                e.max = v;
                maxIndex = i;
            }
            any = true;
        }
        if (any) {
            e.minFirst = minIndex <= maxIndex;
            out.push_back(e);
        }
    }
    return out;
}

// count values of one sign, their magnitudes stepping through 1 ... 7, a NaN and an
// infinity among them, with the given values at the given places.
std::vector<double> awayFromZero(std::size_t count, double sign,
                                 std::initializer_list<std::pair<std::size_t, double>> placed)
{
    std::vector<double> values(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = sign * double(1 + i % 7);
    // The placed values are written last and win: with 8 values the NaN falls on index 2, where
    // two of the rows put a zero instead. Other magnitudes start at 1, so a placed zero is the
    // minimum of a positive series and the maximum of a negative one.
    values[count / 3] = qQNaN();
    values[count / 2] = sign * qInf();
    for (const auto &[at, value] : placed)
        values[at] = value;
    return values;
}

// The plain definition: the first least and the first greatest finite value.
MinMaxBlocks::Extremes plainExtremes(const std::vector<double> &values, std::size_t begin, std::size_t end)
{
    MinMaxBlocks::Extremes e;
    std::size_t minAt = 0;
    std::size_t maxAt = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (!std::isfinite(values[i]))
            continue;
        // -0.0 < 0.0 is false, so among zeros the first index stays, and the value read back at
        // the end keeps that zero's sign. e.empty doubles as the mark that minAt and maxAt hold
        // nothing yet, so it has to start true.
        if (e.empty || values[i] < values[minAt])
            minAt = i;
        if (e.empty || values[i] > values[maxAt])
            maxAt = i;
        e.empty = false;
    }
    if (!e.empty)
        e = {values[minAt], values[maxAt], minAt <= maxAt, false};
    return e;
}

} // namespace

class TestPlotDecimation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { failOnAnyWarning(); }
    void init() { failOnAnyWarning(); }

    void matchesBruteForce_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("leftFraction");
        QTest::addColumn<double>("widthFraction");
        QTest::addColumn<int>("blockSize");
        QTest::addColumn<double>("previousShift");
        QTest::addColumn<double>("step");
        // leftFraction and widthFraction place the columns relative to the data's x span;
        // previousShift (in columns), when not NaN, first decimates a shifted window and
        // hands that result over for reuse.
        const double none = qQNaN();
        QTest::newRow("thousands of samples per column") << 200000 << 60 << 0.0 << 1.0 << 64 << none << 0.0;
        QTest::newRow("one or two samples per column") << 400 << 300 << 0.0 << 1.0 << 64 << none << 0.0;
        QTest::newRow("more columns than samples") << 150 << 400 << 0.0 << 1.0 << 64 << none << 0.0;
        QTest::newRow("window inside the data") << 100000 << 97 << 0.37 << 0.21 << 64 << none << 0.0;
        // The data begins 0.1 spans into 80 columns of 0.01625 spans, after about 6 of them, and
        // ends in column 67. The columns outside hold no samples and must be missing from the
        // result.
        QTest::newRow("window past both ends") << 20000 << 80 << -0.1 << 1.3 << 64 << none << 0.0;
        QTest::newRow("block size not a power of two") << 30000 << 41 << 0.05 << 0.9 << 7 << none << 0.0;
        QTest::newRow("columns over several cache levels") << 200000 << 45 << 0.013 << 0.97 << 2 << none << 0.0;
        QTest::newRow("several cache levels, reusing a zoomed window") << 200000 << 45 << 0.1 << 0.8 << 4 << 0.0 << 0.0;
        QTest::newRow("without a block cache") << 5000 << 33 << 0.0 << 1.0 << 0 << none << 0.0;
        // The previous window starts 5 columns further right at the same width, so new column 5
        // covers what previous column 0 did, and columns 0 to 4 have no counterpart. In the next
        // row the edges fall in the middle of the new columns, so none covers the same stretch.
        QTest::newRow("reusing a window panned by whole columns") << 100000 << 70 << 0.2 << 0.5 << 64 << 5.0 << 0.0;
        QTest::newRow("reusing a window panned by a fraction of a column") << 100000 << 70 << 0.2 << 0.5 << 64 << -2.5 << 0.0;
        QTest::newRow("reusing a zoomed window") << 100000 << 70 << 0.2 << 0.5 << 64 << 0.0 << 0.0;
        QTest::newRow("stepped values, extremes repeated at block edges") << 200000 << 60 << 0.0 << 1.0 << 32 << none
                                                                          << 40.0;
        QTest::newRow("stepped values on two levels") << 100000 << 90 << 0.1 << 0.8 << 8 << none << 1000.0;
        QTest::newRow("stepped values, narrow columns") << 20000 << 300 << 0.3 << 0.2 << 4 << none << 10.0;
        // Short columns are scanned directly, longer ones through the cache: both side by side.
        QTest::newRow("stepped values, columns of about sixteen samples") << 20000 << 1250 << 0.0 << 1.0 << 4 << none
                                                                          << 10.0;
    }
    // Guards lost spikes, wrong extremes or order at block and column edges, lines joined across gaps.
    void matchesBruteForce()
    {
        QFETCH(int, count);
        QFETCH(int, columns);
        QFETCH(double, leftFraction);
        QFETCH(double, widthFraction);
        QFETCH(int, blockSize);
        QFETCH(double, previousShift);
        QFETCH(double, step);
        const Series s = makeSeries(std::size_t(count), unsigned(count + columns), step);
        const double span = s.x.back() - s.x.front();
        const double left = s.x.front() + leftFraction * span;
        const double width = widthFraction * span / columns;
        const MinMaxBlocks blocks = blockSize > 0 ? MinMaxBlocks(s.y.data(), s.y.size(), std::size_t(blockSize))
                                                  : MinMaxBlocks();
        std::vector<ColumnExtent> previous;
        if (!std::isnan(previousShift)) {
            // A zero shift stands for a zoom: columns a third narrower.
            const double previousWidth = previousShift == 0.0 ? width * 2.0 / 3.0 : width;
            // After a zoom, previous column 0 starts with new column 0 but ends a third earlier,
            // so an equal start alone does not make a column fit for reuse.
            plot::decimateColumns(s.x.data(), s.y.data(), s.x.size(), blocks, left + previousShift * width,
                                  previousWidth, columns, previous);
            QVERIFY(!previous.empty());
        }
        std::vector<ColumnExtent> fast;
        plot::decimateColumns(s.x.data(), s.y.data(), s.x.size(), blocks, left, width, columns, fast,
                              std::isnan(previousShift) ? nullptr : &previous);
        const std::vector<ColumnExtent> expected = bruteForce(s, left, width, columns);
        // Columns without finite samples are missing from both lists, so the sizes have to agree
        // before entries can be compared by position.
        QCOMPARE(fast.size(), expected.size());
        for (std::size_t i = 0; i < fast.size(); ++i) {
            if (!(fast[i] == expected[i])) {
                QFAIL(qPrintable(QStringLiteral("column %1: min %2/%3 max %4/%5 minFirst %6/%7 connected %8/%9 "
                                                "samples from %10/%11")
                                     .arg(expected[i].column)
                                     .arg(fast[i].min)
                                     .arg(expected[i].min)
                                     .arg(fast[i].max)
                                     .arg(expected[i].max)
                                     .arg(fast[i].minFirst)
                                     .arg(expected[i].minFirst)
                                     .arg(fast[i].connected)
                                     .arg(expected[i].connected)
                                     .arg(fast[i].begin)
                                     .arg(expected[i].begin)));
            }
        }
    }

    void sharedPlanMatchesBruteForce_data()
    {
        QTest::addColumn<int>("firstBlockSize");
        QTest::addColumn<int>("secondBlockSize");
        QTest::newRow("two series, caches of one layout") << 64 << 64;
        QTest::newRow("the second cache of another block size") << 64 << 8;
        QTest::newRow("the second series without a cache") << 16 << 0;
    }
    // Guards a column plan, found once for the series drawn against one x, carrying one
    // series' splits or reused columns over to the next.
    void sharedPlanMatchesBruteForce()
    {
        QFETCH(int, firstBlockSize);
        QFETCH(int, secondBlockSize);
        const Series first = makeSeries(60000, 3);
        // Both series have 60000 samples and x is replaced by the first one's, so one plan fits
        // both. Rounding to multiples of 5 gives the second repeated extremes.
        Series second = makeSeries(60000, 4, 5.0);
        second.x = first.x;
        const double span = first.x.back() - first.x.front();
        const double left = first.x.front() + 0.1 * span;
        const int columns = 70;
        const double width = 0.7 * span / columns;
        plot::ColumnPlan plan;
        // find() sees x alone and has to run before the decimation calls below, which take the
        // plan in place of x, left, width and columns. About 600 samples fall into a column.
        plan.find(first.x.data(), first.x.size(), left, width, columns);
        // The order matters: the second series meets a plan already used with the first one's
        // cache. Where the block sizes differ, splits made for the first cache do not fit the
        // second.
        for (const auto &[s, blockSize] : {std::pair<const Series *, int>{&first, firstBlockSize}, {&second, secondBlockSize}}) {
            const MinMaxBlocks blocks = blockSize > 0 ? MinMaxBlocks(s->y.data(), s->y.size(), std::size_t(blockSize))
                                                      : MinMaxBlocks();
            std::vector<ColumnExtent> out;
            plot::decimateColumns(s->y.data(), s->y.size(), blocks, plan, out);
            QVERIFY(out == bruteForce(*s, left, width, columns));
            // Again, the plan's splits now made for this cache.
            plot::decimateColumns(s->y.data(), s->y.size(), blocks, plan, out);
            // out still held the first result, so this also fails if the call appends to the
            // vector and does not replace its contents.
            QVERIFY(out == bruteForce(*s, left, width, columns));
        }
    }

    void extremesMatchBruteForce_data()
    {
        QTest::addColumn<int>("begin");
        QTest::addColumn<int>("end");
        // The series: a noisy walk with a run of NaN at [1000, 1300), infinities at
        // 2000 (+inf) and 2001 (-inf), and blocks of 4 values, so four levels reach 2048.
        QTest::newRow("inside one block") << 5 << 7;
        QTest::newRow("one value") << 501 << 502;
        // Block edges lie at multiples of 4: 6 to 11 crosses the one at 8, 32 to 64 needs no
        // partial block, and 3 to 19997 leaves a partial block at both ends.
        QTest::newRow("across a block edge") << 6 << 11;
        QTest::newRow("whole blocks of one size") << 32 << 64;
        QTest::newRow("over every level") << 3 << 19997;
        QTest::newRow("the whole series") << 0 << 20000;
        QTest::newRow("partly NaN") << 990 << 1010;
        QTest::newRow("all NaN") << 1003 << 1297;
        QTest::newRow("with both infinities") << 1995 << 2005;
        QTest::newRow("only the infinities") << 2000 << 2002;
        QTest::newRow("empty range") << 700 << 700;
    }
    // Guards extremes of a range that miss a value, take a NaN or an infinity, or swap the order of first occurrences.
    void extremesMatchBruteForce()
    {
        QFETCH(int, begin);
        QFETCH(int, end);
        std::mt19937 random(5);
        std::normal_distribution<double> noise(0.0, 1.0);
        std::vector<double> y(20000);
        double level = 0.0;
        for (std::size_t i = 0; i < y.size(); ++i) {
            level += noise(random);
            y[i] = i >= 1000 && i < 1300 ? qQNaN() : level;
        }
        y[2000] = qInf();
        y[2001] = -qInf();
        const MinMaxBlocks blocks(y.data(), y.size(), 4);
        const MinMaxBlocks::Extremes fast = blocks.extremes(y.data(), std::size_t(begin), std::size_t(end));

        // y.size() stands for no finite value found. For an empty range, or one of NaN or
        // infinities alone, both marks stay there and the fast result has to be empty; its min and
        // max are then not looked at.
        std::size_t minAt = y.size();
        std::size_t maxAt = y.size();
        for (std::size_t i = std::size_t(begin); i < std::size_t(end); ++i) {
            if (!std::isfinite(y[i]))
                continue;
            if (minAt == y.size() || y[i] < y[minAt])
                minAt = i;
            if (maxAt == y.size() || y[i] > y[maxAt])
                maxAt = i;
        }
        QCOMPARE(fast.isEmpty(), minAt == y.size());
        if (!fast.isEmpty()) {
            QCOMPARE(fast.min, y[minAt]);
            QCOMPARE(fast.max, y[maxAt]);
            QCOMPARE(fast.minFirst, minAt <= maxAt);
        }
    }

    void zeroExtremesKeepTheFirstSign_data()
    {
        QTest::addColumn<std::vector<double>>("values");
        // Read from the second value to the one before the last: through the cache, that
        // makes partial blocks at both ends. Fewer than sixteen are read in one pass.
        QTest::newRow("few values, +0 before -0 as the minimum") << awayFromZero(8, 1.0, {{2, 0.0}, {5, -0.0}});
        // The test reads indexes 1 to 6 of this row, which hold 2, -0, 4, infinity, +0 and 7. The
        // minimum is the -0 at index 2 and the maximum the 7 at index 6, so minFirst is true.
        QTest::newRow("few values, -0 before +0 as the minimum") << awayFromZero(8, 1.0, {{2, -0.0}, {5, 0.0}});
        QTest::newRow("few values, -0 before +0 as the maximum") << awayFromZero(8, -1.0, {{1, -0.0}, {6, 0.0}});
        QTest::newRow("few values, only zeros") << std::vector<double>{1.0, -0.0, qQNaN(), 0.0, -qInf(), -0.0, 1.0};
        QTest::newRow("a zero minimum after the maximum, +0 first")
            << awayFromZero(300, 1.0, {{5, 50.0}, {70, 0.0}, {141, -0.0}});
        QTest::newRow("a zero minimum after the maximum, -0 first")
            << awayFromZero(300, 1.0, {{5, 50.0}, {70, -0.0}, {141, 0.0}});
        QTest::newRow("a zero maximum after the minimum, -0 first")
            << awayFromZero(300, -1.0, {{6, -50.0}, {64, -0.0}, {203, 0.0}});
        QTest::newRow("a zero maximum after the minimum, +0 first")
            << awayFromZero(300, -1.0, {{6, -50.0}, {64, 0.0}, {203, -0.0}});
        QTest::newRow("a zero minimum before the maximum, -0 first")
            << awayFromZero(300, 1.0, {{33, -0.0}, {200, 0.0}, {250, 50.0}});
        QTest::newRow("zeros in a partial block, -0 first") << awayFromZero(300, 1.0, {{2, -0.0}, {3, 0.0}, {9, 50.0}});
        // Index 0 holds +0, but the test reads from index 1, a -0, so both extremes have to come
        // out as -0. Every fifth value is NaN.
        std::vector<double> zeros(300);
        for (std::size_t i = 0; i < zeros.size(); ++i)
            zeros[i] = i % 5 == 4 ? qQNaN() : i % 3 == 1 ? -0.0 : 0.0;
        QTest::newRow("many zeros, -0 first") << zeros;
    }
    // Guards a zero extreme reported with the sign of a later zero, or with a sign none of
    // the zeros has (-0.0 + 0.0 is +0.0).
    void zeroExtremesKeepTheFirstSign()
    {
        QFETCH(std::vector<double>, values);
        const std::size_t begin = 1;
        const std::size_t end = values.size() - 1;
        const MinMaxBlocks::Extremes expected = plainExtremes(values, begin, end);
        QVERIFY(!expected.isEmpty());
        QVERIFY(expected.min == 0.0 || expected.max == 0.0);
        std::vector<double> x(values.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = double(i);
        for (const std::size_t blockSize : {std::size_t(0), std::size_t(4)}) {
            const MinMaxBlocks blocks = blockSize > 0 ? MinMaxBlocks(values.data(), values.size(), blockSize)
                                                      : MinMaxBlocks();
            const MinMaxBlocks::Extremes range = blocks.extremes(values.data(), begin, end);
            std::vector<ColumnExtent> column;
            // One column from begin to end, with x equal to the index, takes in exactly the
            // samples of the range: 300 values give [1, 299). The range query and the decimation
            // can so be held against one expected result.
            plot::decimateColumns(x.data(), values.data(), values.size(), blocks, double(begin), double(end - begin), 1,
                                  column);
            QCOMPARE(column.size(), std::size_t(1));
            const std::pair<const char *, MinMaxBlocks::Extremes> found[] = {
                {"range", range}, {"column", {column[0].min, column[0].max, column[0].minFirst, false}}};
            for (const auto &[what, fast] : found) {
                const QString where = QStringLiteral("%1, block size %2").arg(QLatin1String(what)).arg(blockSize);
                QVERIFY2(!fast.isEmpty(), qPrintable(where));
                QVERIFY2(fast.min == expected.min && fast.max == expected.max && fast.minFirst == expected.minFirst,
                         qPrintable(where));
                // The comparison above takes -0 and +0 as equal, so the sign needs a check of its
                // own.
                QVERIFY2(std::signbit(fast.min) == std::signbit(expected.min),
                         qPrintable(where + QStringLiteral(": sign of the minimum")));
                QVERIFY2(std::signbit(fast.max) == std::signbit(expected.max),
                         qPrintable(where + QStringLiteral(": sign of the maximum")));
            }
        }
    }

    void lowerIndexFromAnyStart_data()
    {
        QTest::addColumn<bool>("even");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("from");
        for (const bool even : {true, false}) {
            const char *spacing = even ? "even spacing" : "uneven spacing";
            QTest::addRow("%s, before all samples", spacing) << even << -1.0 << 0;
            QTest::addRow("%s, equal to a sample", spacing) << even << 25.0 << 0;
            QTest::addRow("%s, between samples", spacing) << even << 5.5 << 2;
            QTest::addRow("%s, far from the start", spacing) << even << 98.2 << 1;
            QTest::addRow("%s, just past the start", spacing) << even << 1.0001 << 1;
            QTest::addRow("%s, after all samples", spacing) << even << 500.0 << 3;
            QTest::addRow("%s, start already past the value", spacing) << even << 3.0 << 10;
            QTest::addRow("%s, start at the end", spacing) << even << 50.0 << 100;
        }
    }
    // Guards the search (spacing guess, then galloping) overshooting or stopping short of the first sample not below the value.
    void lowerIndexFromAnyStart()
    {
        QFETCH(bool, even);
        QFETCH(double, value);
        QFETCH(int, from);
        std::vector<double> x(100);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = even ? double(i) : double(i) * double(i) / 100.0 + (i % 3 ? 0.0 : 0.5);
        // The uneven values are out of order at first (0.5 for i = 0, 0.01 for i = 1), and
        // lower_bound() needs them ascending.
        std::sort(x.begin(), x.end());
        const std::size_t start = std::size_t(from);
        // The search does not go back: a start at or past the value is returned as it is, so on
        // the even axis 3.0 searched from 10 gives 10. The size test comes first, so start 100 is
        // not used as an index. Otherwise the result is the first sample not below the value, such
        // as 6 for 5.5 from 2, or 100, the size, for 500.0.
        const std::size_t expected = start >= x.size() || !(x[start] < value)
            ? std::min(start, x.size())
            : std::size_t(std::lower_bound(x.begin() + start, x.end(), value) - x.begin());
        QCOMPARE(plot::lowerIndex(x.data(), x.size(), value, start), expected);
    }

    // Guards a column reported for samples that are all NaN or infinite.
    void nonFiniteColumnsLeftOut()
    {
        const std::vector<double> x{0.0, 1.0, 2.0, 3.0};
        const std::vector<double> y{1.0, qQNaN(), -qInf(), 2.0};
        std::vector<ColumnExtent> out;
        // Four columns of one sample each; blocks of 2 put one finite and one non-finite value
        // into either block.
        plot::decimateColumns(x.data(), y.data(), x.size(), MinMaxBlocks(y.data(), y.size(), 2), 0.0, 1.0, 4, out);
        QCOMPARE(out.size(), std::size_t(2));
        QCOMPARE(out[0].column, 0);
        QCOMPARE(out[1].column, 3);
        // Not joined because the sample before, -infinity at index 2, is not finite. The column
        // number stays 3 although this is the second entry.
        QVERIFY(!out[1].connected);
    }
};

// Runs without a GUI application, since the tests here work on plain vectors.
QTEST_GUILESS_MAIN(TestPlotDecimation)
#include "tst_plot_decimation.moc"
