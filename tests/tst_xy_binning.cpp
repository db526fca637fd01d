/*
 * Checks how x-y samples are sorted into the pixels of a grid, summarized and painted.
 * randomData() makes samples, bruteForce() places them one by one with intervalOf(), and the
 * result is compared with binSamples() and summarize(). For several threads, reused memory and the
 * summary index, another call of the same library serves as the yardstick. The remaining tests use
 * grids small enough to work out by hand. Samples are handed over as plain pointers, so the
 * vectors behind them must outlive the calls.
 */
#include "xy/xy_binning.h"

#include "test_support.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <cmath>
#include <limits>
#include <map>
#include <random>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// Not constexpr like the line above, because std::nan() is an ordinary function call.
const double notANumber = std::nan("");

struct Data
{
    // Three parallel series of equal length; an index into them is the sample number that the bins
    // report.
    std::vector<double> x, y, c;
};

// Random samples spread a little beyond the grid [0, 100] x [-50, 50], with every
// `badEvery`th value of some series NaN or an infinity (0: none).
Data randomData(std::size_t n, unsigned seed, int badEvery)
{
    // A fixed seed repeats the same data on one platform. The distributions may differ between
    // standard libraries, so no expected value is written down from them.
    std::mt19937_64 rng(seed);
    // Each axis runs 5 beyond both ends of a span of 100, so about one value in eleven (10 of 110)
    // falls outside on that axis.
    std::uniform_real_distribution<double> ux(-5.0, 105.0), uy(-55.0, 55.0), uc(0.0, 100.0);
    // Nine cases: three series times three kinds of bad value.
    std::uniform_int_distribution<int> which(0, 8);
    Data d;
    for (std::size_t i = 0; i < n; ++i) {
        d.x.push_back(ux(rng));
        d.y.push_back(uy(rng));
        d.c.push_back(uc(rng));
        // The first test keeps 0 from reaching the remainder, which would divide by zero. Sample 0
        // is hit whenever badEvery is set, and with 1 every sample is.
        if (badEvery && i % std::size_t(badEvery) == 0) {
            const int w = which(rng);
            // The remainder picks the value and the quotient the series: w = 5 gives 5 % 3 = 2,
            // negative infinity, and 5 / 3 = 1, so it goes into y.
            const double bad = w % 3 == 0 ? notANumber : (w % 3 == 1 ? inf : -inf);
            (w / 3 == 0 ? d.x : w / 3 == 1 ? d.y : d.c)[i] = bad;
        }
    }
    return d;
}

// What the slow pass finds, in a form that can be compared field by field with the bins and the
// summary.
struct Reference
{
    struct Pixel
    {
        std::uint32_t count = 0;
        double sum = 0.0;
        // The number of the last sample that fell in the pixel, in sample order.
        std::size_t sample = 0;
    };
    // Keyed by row * width + column. The map is ordered, so walking it gives pixels in ascending
    // index, the order expected of the list of occupied ones.
    std::map<long long, Pixel> pixels;
    // Counts finite samples, also those outside the grid; leftOut counts the rest, so the two add
    // up to the window.
    std::size_t shown = 0;
    std::size_t leftOut = 0;
};

// The pixel interval a value falls in, by trying every one (the last also takes its upper
// end); -1 outside.
int intervalOf(double v, double low, double high, int cells)
{
    // Over [0, 10] in 10 cells, 3 lies in cell 3 and not in cell 2, while 10 lies in cell 9. NaN
    // fails each comparison and ends as -1.
    const double w = (high - low) / cells;
    for (int k = 0; k < cells; ++k) {
        const double a = low + k * w;
        // The last cell ends at high itself, since low + cells * w may be rounded to a slightly
        // different number and lose the edge.
        const double b = k + 1 == cells ? high : low + (k + 1) * w;
        if (v >= a && (v < b || (k + 1 == cells && v == b)))
            return k;
    }
    return -1;
}

// Goes through the samples from begin up to but not including end, in ascending order; the last
// sample kept for a pixel depends on that order.
Reference bruteForce(const Data &d, std::size_t begin, std::size_t end, const xy::XyGrid &grid, bool colour,
                     bool byTime)
{
    Reference ref;
    for (std::size_t i = begin; i < end; ++i) {
        // Time is the sample number times 0.1, counted from the start of the data and not from
        // begin. With neither colour nor time the constant 0.0 is finite, so a bad value in c then
        // leaves nothing out.
        const double c = colour ? d.c[i] : (byTime ? double(i) * 0.1 : 0.0);
        if (!std::isfinite(d.x[i]) || !std::isfinite(d.y[i]) || !std::isfinite(c)) {
            ++ref.leftOut;
            continue;
        }
        // Counted before the grid is looked at, since a sample outside the grid is still a shown
        // one.
        ++ref.shown;
        // Both axes use the same search, y with its sign turned. On [0, 10] with 10 rows, y = 10
        // falls in row 0, y = 9 on a border goes to the lower row 1, and y = 0 is taken into row
        // 9.
        const int column = intervalOf(d.x[i], grid.x.min, grid.x.max, grid.width);
        // Rows count from the top: the interval of the mirrored value.
        const int row = intervalOf(-d.y[i], -grid.y.max, -grid.y.min, grid.height);
        if (column < 0 || row < 0)
            continue;
        // The cast widens before multiplying. Indexing the map makes a zeroed pixel at the first
        // hit, so the map holds occupied pixels alone and its size can be compared with the bins'
        // list.
        Reference::Pixel &p = ref.pixels[(long long)row * grid.width + column];
        ++p.count;
        p.sum += c;
        // Overwritten at each hit, which leaves the last sample.
        p.sample = i;
    }
    return ref;
}

} // namespace

class TestXyBinning : public QObject
{
    Q_OBJECT
private slots:
    void init() { failOnAnyWarning(); }

    void binsMatchBruteForce_data();
    void binsMatchBruteForce();
    void edgesAndOutsideHandWorked();
    void threadsGiveTheSameBins_data();
    void threadsGiveTheSameBins();
    void summaryIndexMatchesAPass_data();
    void summaryIndexMatchesAPass();
    void nearestOccupiedPixel_data();
    void nearestOccupiedPixel();
    void paintedColoursAndDots();
    void unusableGridBinsNothing();
};

void TestXyBinning::binsMatchBruteForce_data()
{
    QTest::addColumn<int>("count");
    // The window runs from begin up to but not including end.
    QTest::addColumn<int>("begin");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("badEvery");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("colourMode"); // 0 trace, 1 time, 2 none

    QTest::newRow("3000 samples, colour trace") << 3000 << 0 << 3000 << 0 << 40 << 30 << 0;
    QTest::newRow("3000 samples, some NaN or infinite") << 3000 << 0 << 3000 << 7 << 40 << 30 << 0;
    // With badEvery at 1 nothing is shown, which leads to the early return in the test, where the
    // bounds must be missing.
    QTest::newRow("every sample NaN or infinite") << 200 << 0 << 200 << 1 << 40 << 30 << 0;
    // Starting at 500 shows whether time is counted from sample 0 or from the start of the window.
    QTest::newRow("coloured by time, a middle part") << 3000 << 500 << 2200 << 11 << 25 << 25 << 1;
    // Without a colour series, a sample whose only bad value is in c must still be counted as
    // shown.
    QTest::newRow("one colour") << 3000 << 0 << 3000 << 5 << 25 << 25 << 2;
    QTest::newRow("empty window") << 3000 << 1200 << 1200 << 0 << 40 << 30 << 0;
    QTest::newRow("single sample") << 3000 << 1200 << 1201 << 0 << 40 << 30 << 0;
    // The one column is both first and last, so it takes both ends of the range.
    QTest::newRow("one pixel column") << 3000 << 0 << 3000 << 9 << 1 << 30 << 0;
    QTest::newRow("one pixel") << 1000 << 0 << 1000 << 9 << 1 << 1 << 0;
    // Twelve pixels for 20000 samples, so each sum gathers a great many values.
    QTest::newRow("dense: few pixels, many samples") << 20000 << 0 << 20000 << 13 << 4 << 3 << 0;
}

void TestXyBinning::binsMatchBruteForce()
{
    QFETCH(int, count);
    QFETCH(int, begin);
    QFETCH(int, end);
    QFETCH(int, badEvery);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, colourMode);

    // The seed follows the count, so rows of equal count and without bad values work on the same
    // samples.
    const Data d = randomData(std::size_t(count), 7u + unsigned(count), badEvery);
    xy::XySamples s;
    s.x = d.x.data();
    s.y = d.y.data();
    // A null colour with byTime false means one colour for the whole, the third mode.
    s.colour = colourMode == 0 ? d.c.data() : nullptr;
    s.byTime = colourMode == 1;
    s.begin = std::size_t(begin);
    s.end = std::size_t(end);
    const xy::XyGrid grid {{0.0, 100.0}, {-50.0, 50.0}, width, height};

    const Reference ref = bruteForce(d, s.begin, s.end, grid, colourMode == 0, colourMode == 1);
    const xy::XyBins bins = xy::binSamples(s, grid);
    const xy::XySummary summary = xy::summarize(s);

    QCOMPARE(summary.shown, ref.shown);
    QCOMPARE(summary.leftOut, ref.leftOut);
    QCOMPARE(summary.shown + summary.leftOut, s.size());
    // Compared first so that the index k below stays inside the list.
    QCOMPARE(bins.occupied.size(), ref.pixels.size());
    // Walks the list of occupied pixels beside the ordered map, which also proves that list
    // ascending and free of doubles.
    std::size_t k = 0;
    for (const auto &[pixel, p] : ref.pixels) {
        QCOMPARE((long long)bins.occupied[k], pixel);
        QCOMPARE(bins.count(std::size_t(pixel)), p.count);
        QCOMPARE(bins.sample(std::size_t(pixel)), p.sample);
        // The tolerance grows with the sum, because the same values added in another order round
        // differently. A pixel in the map has a count of at least 1, so the division is sound.
        QVERIFY(std::abs(bins.meanColour(std::size_t(pixel)) - p.sum / p.count) <= 1e-9 * (1.0 + std::abs(p.sum)));
        ++k;
    }

    // The bounds are those of the shown samples.
    if (ref.shown == 0) {
        // With nothing shown the optional bounds are empty, and the checks further down would
        // dereference them.
        QVERIFY(!summary.x && !summary.y && !summary.colour);
        return;
    }
    // Turned-round infinities let the first shown sample set both ends.
    double xMin = inf, xMax = -inf, cMin = inf, cMax = -inf;
    for (std::size_t i = s.begin; i < s.end; ++i) {
        const double c = s.colour ? d.c[i] : (s.byTime ? double(i) * 0.1 : 0.0);
        // No look at the grid here: samples beyond its edges widen the bounds as well.
        if (std::isfinite(d.x[i]) && std::isfinite(d.y[i]) && std::isfinite(c)) {
            xMin = std::min(xMin, d.x[i]);
            xMax = std::max(xMax, d.x[i]);
            cMin = std::min(cMin, c);
            cMax = std::max(cMax, c);
        }
    }
    QCOMPARE(summary.x->min, xMin);
    QCOMPARE(summary.x->max, xMax);
    // With one colour there are bounds for x but none for colour.
    QCOMPARE(bool(summary.colour), colourMode != 2);
    if (summary.colour) {
        QCOMPARE(summary.colour->min, cMin);
        QCOMPARE(summary.colour->max, cMax);
    }
}

void TestXyBinning::edgesAndOutsideHandWorked()
{
    // A 10 x 10 grid over [0, 10] x [0, 10]: a pixel per unit, row 0 at the top.
    const std::vector<double> x = {0.5, 10.0, 0.0, 10.0001, 5.0, -0.0001, 3.0, 3.2};
    // Taken together with x: samples 0 and 2 fall in the top left pixel, 1 is the bottom right
    // corner, 3, 4 and 5 lie just outside, and 6 and 7 share a pixel.
    const std::vector<double> y = {9.5, 0.0, 10.0, 5.0, 10.5, 5.0, 4.1, 4.9};
    const std::vector<double> c = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 10.0, 20.0};
    xy::XySamples s {x.data(), y.data(), c.data(), false, 0, x.size()};
    const xy::XyGrid grid {{0.0, 10.0}, {0.0, 10.0}, 10, 10};
    QCOMPARE(grid.pixelOf(0.5, 9.5), 0LL);
    // Both values lie on an outer edge that still belongs to the grid: column 9 and row 9 give 9 *
    // 10 + 9 = 99.
    QCOMPARE(grid.pixelOf(10.0, 0.0), 99LL);
    QCOMPARE(grid.pixelOf(0.0, 10.0), 0LL);
    QCOMPARE(grid.pixelOf(10.0001, 5.0), -1LL);
    QCOMPARE(grid.pixelOf(5.0, 10.5), -1LL);
    // Converting NaN or an infinity to an integer is undefined in C++, so such values must be
    // turned away before the pixel is computed.
    QCOMPARE(grid.pixelOf(notANumber, 5.0), -1LL);
    QCOMPARE(grid.pixelOf(5.0, inf), -1LL);

    const xy::XyBins bins = xy::binSamples(s, grid);
    // (3.0, 4.1) and (3.2, 4.9) share column 3, row 5 (5.9 and 5.1 units from the top).
    QCOMPARE(bins.occupied, (std::vector<std::uint32_t> {0, 53, 99}));
    QCOMPARE(bins.count(0), 2u);
    // Samples 0 and 2 with colours 1 and 3: the mean is 2, and the last of them is sample 2.
    QCOMPARE(bins.meanColour(0), 2.0);
    QCOMPARE(bins.sample(0), std::size_t(2));
    QCOMPARE(bins.count(53), 2u);
    // Samples 6 and 7 with colours 10 and 20, so 30 / 2 = 15.
    QCOMPARE(bins.meanColour(53), 15.0);
    QCOMPARE(bins.sample(53), std::size_t(7));
}

void TestXyBinning::threadsGiveTheSameBins_data()
{
    QTest::addColumn<bool>("poolBusy");
    QTest::newRow("the shared pool free") << false;
    // Every thread of the pool held: the parts wait for none, the calling thread does them.
    QTest::newRow("the shared pool busy") << true;
}

void TestXyBinning::threadsGiveTheSameBins()
{
    QFETCH(bool, poolBusy);
    QThreadPool *pool = QThreadPool::globalInstance();
    QSemaphore gate;
    const int held = poolBusy ? pool->maxThreadCount() : 0;
    // Each task blocks on the gate and so occupies one thread of the pool until the guard below
    // opens it.
    for (int i = 0; i < held; ++i)
        pool->start([&gate] { gate.acquire(); });
    // Starting a task does not mean that it runs yet, so this waits until the pool is really full,
    // or in the other row idle.
    QTRY_COMPARE(pool->activeThreadCount(), held);
    // A failing check returns from the function at once; the guard still frees the threads then.
    // It waits for the tasks to end because they use the gate, which is destroyed after it.
    const auto release = qScopeGuard([&] {
        gate.release(held);
        pool->waitForDone();
    });
    // The window begins at 3 and so holds 1,000,000 samples, which three threads cannot share
    // evenly.
    const Data d = randomData(1'000'003, 99u, 17);
    xy::XySamples s {d.x.data(), d.y.data(), d.c.data(), false, 3, d.x.size()};
    const xy::XyGrid grid {{0.0, 100.0}, {-50.0, 50.0}, 97, 61};
    const xy::XyBins one = xy::binSamples(s, grid, 1);
    for (int threads : {2, 3, 8}) {
        const xy::XyBins many = xy::binSamples(s, grid, threads);
        QCOMPARE(many.occupied, one.occupied);
        // Equal sizes make the index in the loop below valid for both.
        QCOMPARE(many.pixels.size(), one.pixels.size());
        for (std::size_t pixel = 0; pixel < one.pixels.size(); ++pixel) {
            QCOMPARE(many.count(pixel), one.count(pixel));
            // The last sample must come from the order of the samples, not from whichever thread
            // finished last.
            QCOMPARE(many.sample(pixel), one.sample(pixel));
        }
        // Means are compared for occupied pixels, as an empty one has nothing to average. Sums
        // added up in parts round differently, hence the tolerance, while counts and bounds must
        // match exactly.
        for (std::uint32_t pixel : one.occupied)
            QVERIFY(std::abs(many.meanColour(pixel) - one.meanColour(pixel)) <= 1e-9);
        const xy::XySummary summary = xy::summarize(s, threads);
        QCOMPARE(summary.shown, xy::summarize(s).shown);
        QCOMPARE(summary.leftOut, xy::summarize(s).leftOut);
        QCOMPARE(*summary.x, *xy::summarize(s).x);
        QCOMPARE(*summary.colour, *xy::summarize(s).colour);
        // The index covers the data from sample 0 and is then asked about the narrower window from
        // 3 on.
        xy::XySamples whole = s;
        whole.begin = 0;
        const xy::XySummary indexed = xy::XySummaryIndex(whole, threads).summarize(s);
        QCOMPARE(indexed.shown, summary.shown);
        QCOMPARE(indexed.y, summary.y);
    }

    // Bins made again into the memory of earlier ones, on another grid, are those made afresh.
    xy::XyBins reused = xy::binSamples(s, grid, 4);
    // The pixel count goes from 5917 to 4950, back to 5917 and down to 25, so the memory is both
    // shrunk and grown, and a count left from an earlier grid would show.
    for (const xy::XyGrid &other : {xy::XyGrid {{10.0, 60.0}, {-20.0, 0.0}, 33, 150}, grid,
                                    xy::XyGrid {{0.0, 100.0}, {-50.0, 50.0}, 5, 5}}) {
        // The old bins are given up by the move and replaced by the result, so reused is valid
        // again for the next round.
        reused = xy::binSamples(s, other, 4, std::move(reused));
        const xy::XyBins fresh = xy::binSamples(s, other, 1);
        QCOMPARE(reused.occupied, fresh.occupied);
        QCOMPARE(reused.pixels.size(), fresh.pixels.size());
        for (std::size_t pixel = 0; pixel < fresh.pixels.size(); ++pixel) {
            QCOMPARE(reused.count(pixel), fresh.count(pixel));
            QCOMPARE(reused.sample(pixel), fresh.sample(pixel));
        }
    }
}

void TestXyBinning::summaryIndexMatchesAPass_data()
{
    QTest::addColumn<int>("begin");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("colourMode"); // 0 trace, 1 time, 2 none

    // The rows are built from the block size, so they keep hitting the same borders if it changes.
    const int block = int(xy::XySummaryIndex::blockSize);
    QTest::newRow("everything") << 0 << 10 * block + 77 << 0;
    // Holds no whole block, so nothing stored per block can answer for it alone.
    QTest::newRow("inside one block") << block + 3 << block + 500 << 0;
    QTest::newRow("exactly one block") << 2 * block << 3 * block << 0;
    // One sample, then the six whole blocks 1 to 6, then one sample more.
    QTest::newRow("across blocks, ragged ends") << block - 1 << 7 * block + 1 << 0;
    // Starts inside the last whole block and runs through the 77 samples after it, which do not
    // fill a block.
    QTest::newRow("the tail after the last whole block") << 9 * block + 5 << 10 * block + 77 << 1;
    QTest::newRow("empty") << 3 * block << 3 * block << 0;
    QTest::newRow("single sample") << 4 * block << 4 * block + 1 << 2;
    QTest::newRow("by time, across blocks") << 500 << 6 * block + 20 << 1;
}

void TestXyBinning::summaryIndexMatchesAPass()
{
    QFETCH(int, begin);
    QFETCH(int, end);
    QFETCH(int, colourMode);
    const Data d = randomData(10 * xy::XySummaryIndex::blockSize + 77, 5u, 3);
    xy::XySamples whole {d.x.data(), d.y.data(), colourMode == 0 ? d.c.data() : nullptr, colourMode == 1, 0, d.x.size()};
    for (int threads : {1, 3}) {
        const xy::XySummaryIndex index(whole, threads);
        xy::XySamples s = whole;
        s.begin = std::size_t(begin);
        s.end = std::size_t(end);
        // An index answers for other windows of the same series, so the changed begin and end must
        // not matter.
        QVERIFY(index.isFor(s));
        const xy::XySummary expected = xy::summarize(s);
        const xy::XySummary got = index.summarize(s);
        QCOMPARE(got.shown, expected.shown);
        QCOMPARE(got.leftOut, expected.leftOut);
        // Compares the optionals themselves, so for the empty window both sides must be without
        // bounds.
        QCOMPARE(got.x, expected.x);
        QCOMPARE(got.y, expected.y);
        QCOMPARE(got.colour, expected.colour);
    }
    xy::XySamples other = whole;
    // Same length and same window but another y array, for which the index must not be used.
    other.y = d.c.data();
    QVERIFY(!xy::XySummaryIndex(whole).isFor(other));
}

void TestXyBinning::nearestOccupiedPixel_data()
{
    // Positions are in pixels and may be fractions, with the centre of pixel (2, 2) at 2.5, 2.5.
    QTest::addColumn<double>("column");
    QTest::addColumn<double>("row");
    QTest::addColumn<double>("radius");
    QTest::addColumn<long long>("pixel");

    // Occupied: (2, 2) = 22 and (7, 2) = 27 and (5, 8) = 85 on a 10 x 10 grid.
    QTest::newRow("on an occupied pixel") << 2.5 << 2.5 << 3.0 << 22LL;
    QTest::newRow("nearer the right one") << 6.0 << 2.5 << 3.0 << 27LL;
    // 2.4 to the left centre against 2.6 to the right one, both within the radius.
    QTest::newRow("nearer the left one") << 4.9 << 2.5 << 3.0 << 22LL;
    QTest::newRow("halfway: the lower index") << 5.0 << 2.5 << 3.0 << 22LL;
    // One column and two rows away from the centre at 5.5, 8.5: the root of 5, about 2.24, is
    // below 3.
    QTest::newRow("diagonal within the radius") << 6.5 << 6.5 << 3.0 << 85LL;
    // The nearest centres are about 3.5 away, beyond the radius of 2.
    QTest::newRow("nothing within the radius") << 5.0 << 5.0 << 2.0 << -1LL;
    // The position itself may lie off the grid; the centre at 2.5 is 3.5 away and within 4.
    QTest::newRow("outside the grid, near a pixel") << -1.0 << 2.5 << 4.0 << 22LL;
}

void TestXyBinning::nearestOccupiedPixel()
{
    QFETCH(double, column);
    QFETCH(double, row);
    QFETCH(double, radius);
    QFETCH(long long, pixel);
    const std::vector<double> x = {2.5, 7.5, 5.5};
    // y runs upward and rows downward, so 7.5 becomes row 2 and 1.5 becomes row 8.
    const std::vector<double> y = {7.5, 7.5, 1.5};
    xy::XySamples s {x.data(), y.data(), nullptr, false, 0, 3};
    const xy::XyBins bins = xy::binSamples(s, xy::XyGrid {{0.0, 10.0}, {0.0, 10.0}, 10, 10});
    QCOMPARE(bins.nearestOccupied(column, row, radius), pixel);
}

void TestXyBinning::paintedColoursAndDots()
{
    // Two samples of colour 0 and 100 in pixel (1, 1), one of 100 alone at (4, 3), on a
    // 6 x 5 grid over [0, 6] x [0, 5].
    const std::vector<double> x = {1.2, 1.7, 4.5};
    // Measured from the top at 5, the first two lie 1.5 and 1.8 down, in row 1, and the third 3.5
    // down, in row 3.
    const std::vector<double> y = {3.5, 3.2, 1.5};
    const std::vector<double> c = {0.0, 100.0, 100.0};
    xy::XySamples s {x.data(), y.data(), c.data(), false, 0, 3};
    const xy::XyBins bins = xy::binSamples(s, xy::XyGrid {{0.0, 6.0}, {0.0, 5.0}, 6, 5});
    const QRgb white = qRgb(255, 255, 255);
    const QRgb single = qRgb(1, 2, 3);

    // The first pixel's mean of 50 lies halfway along the range and the second's of 100 at its
    // end, giving 0.5 and 1.0 on the scale.
    const std::vector<QRgb> scaled = xy::paintBins(bins, plot::Range {0.0, 100.0}, single, 2);
    // The image is stored row by row from the top, six pixels to a row, so (4, 3) is element 22.
    const auto at = [](const std::vector<QRgb> &image, int column, int row) { return image[std::size_t(row * 6 + column)]; };
    QCOMPARE(at(scaled, 1, 1), xy::scaleColour(0.5));
    QCOMPARE(at(scaled, 4, 3), xy::scaleColour(1.0));
    // Each sample a 2 x 2 dot: its pixel, the one right of it and the two below.
    QCOMPARE(at(scaled, 2, 1), xy::scaleColour(0.5));
    QCOMPARE(at(scaled, 1, 2), xy::scaleColour(0.5));
    QCOMPARE(at(scaled, 2, 2), xy::scaleColour(0.5));
    // The last pixel of the image, so this dot just fits in the corner.
    QCOMPARE(at(scaled, 5, 4), xy::scaleColour(1.0));
    // A dot grows to the right and downward, so the neighbours to the left and above stay white.
    QCOMPARE(at(scaled, 0, 1), white);
    QCOMPARE(at(scaled, 1, 0), white);
    QCOMPARE(at(scaled, 3, 3), white);
    // Counting finds stray pixels that the single checks would miss: two dots of four pixels that
    // do not overlap make 8.
    int coloured = 0;
    for (QRgb p : scaled)
        coloured += p != white;
    QCOMPARE(coloured, 8);

    // Without a range the given colour is used, and a dot of size 1 stays within its own pixel.
    const std::vector<QRgb> plain = xy::paintBins(bins, std::nullopt, single, 1);
    QCOMPARE(at(plain, 1, 1), single);
    QCOMPARE(at(plain, 4, 3), single);
    QCOMPARE(at(plain, 2, 1), white);

    // The scale's ends and its middle for a single value.
    QCOMPARE(xy::scaleColour(-3.0), xy::scaleColour(0.0));
    // Positions beyond 0 to 1 take the colour of the nearer end.
    QCOMPARE(xy::scaleColour(7.0), xy::scaleColour(1.0));
    QVERIFY(xy::scaleColour(0.0) != xy::scaleColour(1.0));
    // The range has no width to divide by, so the middle of the scale is used, even though the
    // pixel's mean of 50 lies outside the range.
    const std::vector<QRgb> flat = xy::paintBins(bins, plot::Range {5.0, 5.0}, single, 1);
    QCOMPARE(at(flat, 1, 1), xy::scaleColour(0.5));
}

void TestXyBinning::unusableGridBinsNothing()
{
    const std::vector<double> v = {1.0, 2.0};
    xy::XySamples s {v.data(), v.data(), nullptr, false, 0, 2};
    // In turn no columns, an x range without width, and one that is infinite.
    for (const xy::XyGrid &grid : {xy::XyGrid {{0.0, 10.0}, {0.0, 10.0}, 0, 10},
                                   xy::XyGrid {{5.0, 5.0}, {0.0, 10.0}, 10, 10},
                                   xy::XyGrid {{0.0, inf}, {0.0, 10.0}, 10, 10}}) {
        const xy::XyBins bins = xy::binSamples(s, grid);
        QVERIFY(bins.occupied.empty());
        // pixelOf() has to refuse such a grid by itself too. The point (1, 1) lies within the
        // ranges of the first and third grid, so there the grid is the reason for -1.
        QCOMPARE(grid.pixelOf(1.0, 1.0), -1LL);
    }
}

// Runs without a GUI application: the painted image is a plain vector of colour numbers, so no
// widget or screen is needed.
QTEST_GUILESS_MAIN(TestXyBinning)
#include "tst_xy_binning.moc"
