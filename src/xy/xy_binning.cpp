/*
 * Turns a selection of samples into per-pixel bins, summaries, images and outline masks for a
 * scatter plot. binSamples maps points to pixels through a GridMap, fills one accumulator per part
 * in parallel, then merges them into bins.pixels and bins.occupied, which nearestOccupied,
 * paintBins and outlineMask read. Summaries follow a like path: scan fills a Block, merge joins
 * Blocks and summaryOf turns the result into ranges, while XySummaryIndex keeps Blocks so that
 * whole stretches need no second scan. inParts shares out both kinds of work, so each part must
 * write to state of its own.
 */
#include "xy/xy_binning.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <QSemaphore>
#include <QThreadPool>

namespace xy {

namespace {

// Pixel coordinates of the grid as scales and origins, worked out once per binning.
struct GridMap
{
    double xMin, yMax, xScale, yScale;
    int width, height;
    // pixelOf does not test this, so its callers must: with a width of 0 the cap at width - 1
    // would give column -1.
    bool usable;

    explicit GridMap(const XyGrid &grid)
        : xMin(grid.x.min)
        , yMax(grid.y.max)
        , xScale(grid.x.scale(grid.width))
        , yScale(grid.y.scale(grid.height))
        , width(grid.width)
        , height(grid.height)
        , usable(grid.width > 0 && grid.height > 0 && plot::isUsable(grid.x) && plot::isUsable(grid.y)
                 && std::isfinite(xScale) && std::isfinite(yScale))
    {
    }

    long long pixelOf(double px, double py) const
    {
        const double cx = (px - xMin) * xScale;
        // Rows count down from yMax, so the highest y lands in row 0.
        const double cy = (yMax - py) * yScale;
        // Written so that NaN fails too.
        if (!(cx >= 0.0 && cx <= width && cy >= 0.0 && cy <= height))
            return -1;
        // The upper edge belongs to the last pixel: with width 100 a point at x.max gives cx =
        // 100, pulled back to column 99.
        const int column = std::min(int(cx), width - 1);
        const int row = std::min(int(cy), height - 1);
        // Widened before multiplying, since row * width may exceed an int. Row 2, column 5 at
        // width 100 is pixel 205.
        return (long long)row * width + column;
    }
};

using Accumulator = std::vector<XyBins::Pixel>;

// Runs work(part, from, to) on parts of [begin, end), the first on the calling thread and
// each other on a thread of the shared pool where one is free at once, else on the calling
// thread after the first: a caller on a pool thread never waits for work queued behind it.
template <typename Work>
void inParts(std::size_t begin, std::size_t end, std::size_t parts, Work work)
{
    // parts must be at least 1, as n is divided by it and part 0 runs regardless.
    const std::size_t n = end - begin;
    // The last part takes the remainder: 10 items in 3 parts give [0, 3), [3, 6) and [6, 10).
    const auto bound = [=](std::size_t p) { return p == parts ? end : begin + n / parts * p; };
    QSemaphore done;
    int started = 0;
    std::vector<std::size_t> left;
    for (std::size_t p = 1; p < parts; ++p) {
        // The task refers to work, bound and done in this call's frame, so the function must not
        // return before each started task has released done.
        const bool free = QThreadPool::globalInstance()->tryStart([&work, &bound, &done, p] {
            work(p, bound(p), bound(p + 1));
            done.release();
        });
        if (free)
            ++started;
        else
            left.push_back(p);
    }
    work(0, bound(0), bound(1));
    for (const std::size_t p : left)
        work(p, bound(p), bound(p + 1));
    // Waits for one release per started task, and returns at once if none was started. After it
    // the caller may read what the parts wrote.
    done.acquire(started);
}

// i rises through the range, so overwriting p.sample leaves the last sample of the range in the
// pixel. map must be usable and acc must have one entry per grid pixel, because neither is checked
// here.
template <typename ColourOf>
void binRange(const XySamples &s, const GridMap &map, std::size_t from, std::size_t to, Accumulator &acc,
              ColourOf colourOf)
{
    XyBins::Pixel *pixels = acc.data();
    for (std::size_t i = from; i < to; ++i) {
        const double c = colourOf(i);
        if (!std::isfinite(c))
            continue;
        const long long pixel = map.pixelOf(s.x[i], s.y[i]);
        if (pixel < 0)
            continue;
        XyBins::Pixel &p = pixels[pixel];
        ++p.count;
        p.colourSum += c;
        p.sample = std::uint32_t(i);
    }
}

// Picks the colour source once, outside the loop. The 0.0 used without a colour is finite, so no
// sample is dropped for lacking one.
void binInto(const XySamples &s, const GridMap &map, std::size_t from, std::size_t to, Accumulator &acc)
{
    // NaN and infinities in X or Y fall outside the grid; only the colour needs a check.
    if (s.colour)
        binRange(s, map, from, to, acc, [&s](std::size_t i) { return s.colour[i]; });
    else if (s.byTime)
        binRange(s, map, from, to, acc, [](std::size_t i) { return double(i) * 0.1; });
    else
        binRange(s, map, from, to, acc, [](std::size_t) { return 0.0; });
}

// Below this many samples a thread of its own costs more than it saves.
constexpr std::size_t samplesPerThread = 250000;

} // namespace

// Chooses in the same order as binInto and scan: a colour trace wins over byTime. By time, sample
// 25 gives 2.5. i is not checked against begin and end.
double XySamples::colourAt(std::size_t i) const
{
    if (colour)
        return colour[i];
    if (byTime)
        return double(i) * 0.1;
    return std::nan("");
}

namespace {

using Block = XySummaryIndex::Block;

// Adds the samples [from, to) to into, which may already hold others. The bounds gather in locals
// and join the block at the end; an empty range leaves the locals infinite, which changes nothing
// in into.
template <typename ColourOf>
void scan(const XySamples &s, Block &into, std::size_t from, std::size_t to, ColourOf colourOf)
{
    std::size_t shown = 0;
    double xMin = INFINITY, xMax = -INFINITY, yMin = INFINITY, yMax = -INFINITY, cMin = INFINITY, cMax = -INFINITY;
    for (std::size_t i = from; i < to; ++i) {
        const double px = s.x[i];
        const double py = s.y[i];
        const double c = colourOf(i);
        // A NaN or an infinity in any of them makes the sum NaN; finite values give 0.
        const bool ok = (px - px) + (py - py) + (c - c) == 0.0;
        // A rejected sample adds 0 here and leaves each bound below as it was.
        shown += ok;
        xMin = ok && px < xMin ? px : xMin;
        xMax = ok && px > xMax ? px : xMax;
        yMin = ok && py < yMin ? py : yMin;
        yMax = ok && py > yMax ? py : yMax;
        cMin = ok && c < cMin ? c : cMin;
        cMax = ok && c > cMax ? c : cMax;
    }
    into.shown += shown;
    into.xMin = std::min(into.xMin, xMin);
    into.xMax = std::max(into.xMax, xMax);
    into.yMin = std::min(into.yMin, yMin);
    into.yMax = std::max(into.yMax, yMax);
    into.cMin = std::min(into.cMin, cMin);
    into.cMax = std::max(into.cMax, cMax);
}

// Without a colour, the 0.0 leaves cMin = cMax = 0 in the block, so summaryOf has to ask
// hasColour() before it reports them.
void scan(const XySamples &s, Block &into, std::size_t from, std::size_t to)
{
    if (s.colour)
        scan(s, into, from, to, [&s](std::size_t i) { return s.colour[i]; });
    else if (s.byTime)
        scan(s, into, from, to, [](std::size_t i) { return double(i) * 0.1; });
    else
        scan(s, into, from, to, [](std::size_t) { return 0.0; });
}

// A Block still at its defaults is neutral here, so parts that saw no finite sample need no
// special case.
void merge(Block &into, const Block &block)
{
    into.shown += block.shown;
    into.xMin = std::min(into.xMin, block.xMin);
    into.xMax = std::max(into.xMax, block.xMax);
    into.yMin = std::min(into.yMin, block.yMin);
    into.yMax = std::max(into.yMax, block.yMax);
    into.cMin = std::min(into.cMin, block.cMin);
    into.cMax = std::max(into.cMax, block.cMax);
}

// all must cover exactly the samples of s, or leftOut comes out wrong. With nothing shown the
// ranges stay unset, since the bounds are still infinite.
XySummary summaryOf(const XySamples &s, const Block &all)
{
    XySummary summary;
    summary.shown = all.shown;
    summary.leftOut = s.size() - all.shown;
    if (summary.shown) {
        summary.x = plot::Range {all.xMin, all.xMax};
        summary.y = plot::Range {all.yMin, all.yMax};
        if (s.hasColour())
            summary.colour = plot::Range {all.cMin, all.cMax};
    }
    return summary;
}

std::size_t partsFor(std::size_t samples, int threads)
{
    // 1,000,000 samples and 8 threads give 4 parts; 100,000 samples give 0, raised to 1. A thread
    // count below 1 counts as 1.
    return std::clamp<std::size_t>(samples / samplesPerThread, 1, std::size_t(std::max(threads, 1)));
}

} // namespace

XySummary summarize(const XySamples &s, int threads)
{
    std::vector<Block> parts(partsFor(s.size(), threads));
    // The max turns an end before begin into an empty range; otherwise the unsigned length in
    // inParts would wrap around.
    inParts(s.begin, std::max(s.begin, s.end), parts.size(),
            [&](std::size_t p, std::size_t from, std::size_t to) { scan(s, parts[p], from, to); });
    Block all;
    for (const Block &part : parts)
        merge(all, part);
    return summaryOf(s, all);
}

XySummaryIndex::XySummaryIndex(const XySamples &whole, int threads)
    : m_whole(whole)
{
    // Only full blocks are stored: an end of 5000 gives 4 blocks over [0, 4096), and summarize
    // scans the other 904 samples when asked for them. Blocks count from index 0 whatever
    // whole.begin is.
    const std::size_t blocks = whole.end / blockSize;
    m_blocks.resize(blocks);
    // The number of parts follows from the samples, but what is shared out is blocks, so one
    // thread fills each block.
    const std::size_t parts = partsFor(whole.end, threads);
    inParts(0, blocks, parts, [&](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t b = from; b < to; ++b)
            scan(whole, m_blocks[b], b * blockSize, (b + 1) * blockSize);
    });
}

// Compares the addresses of the arrays, not their values, so new data written into the same arrays
// still matches. begin and end are left out, so that a selection of the series matches too.
bool XySummaryIndex::isFor(const XySamples &s) const
{
    return s.x == m_whole.x && s.y == m_whole.y && s.colour == m_whole.colour && s.byTime == m_whole.byTime;
}

// The ends are read through s and the middle comes from the stored blocks, so s must satisfy isFor
// or two series would be mixed.
XySummary XySummaryIndex::summarize(const XySamples &s) const
{
    Block all;
    const std::size_t end = std::max(s.begin, s.end);
    // Rounds inwards to the blocks lying wholly in the selection: [1000, 5000) takes blocks 1 to 3
    // and scans [1000, 1024) and [4096, 5000).
    const std::size_t firstBlock = (s.begin + blockSize - 1) / blockSize;
    const std::size_t endBlock = std::min(end / blockSize, m_blocks.size());
    // [1100, 1900) holds no full block: firstBlock is 2 and endBlock 1, and the split below would
    // scan [1100, 2048) and [1024, 1900), counting samples twice. An index without blocks ends up
    // here as well.
    if (firstBlock >= endBlock) {
        scan(s, all, s.begin, end);
        return summaryOf(s, all);
    }
    scan(s, all, s.begin, firstBlock * blockSize);
    for (std::size_t b = firstBlock; b < endBlock; ++b)
        merge(all, m_blocks[b]);
    scan(s, all, endBlock * blockSize, end);
    return summaryOf(s, all);
}

long long XyGrid::pixelOf(double px, double py) const
{
    const GridMap map(*this);
    return map.usable ? map.pixelOf(px, py) : -1;
}

long long XyBins::nearestOccupied(double column, double row, double radius) const
{
    const int width = grid.width;
    const int height = grid.height;
    // The radius test is negated so that NaN fails it too.
    if (pixels.empty() || !(radius >= 0.0) || !std::isfinite(column) || !std::isfinite(row))
        return -1;
    // A box around the circle, cut to the grid; the distance test decides which of its pixels
    // count.
    const int c0 = std::max(0, int(std::floor(column - radius)));
    const int c1 = std::min(width - 1, int(std::ceil(column + radius)));
    const int r0 = std::max(0, int(std::floor(row - radius)));
    const int r1 = std::min(height - 1, int(std::ceil(row + radius)));
    long long best = -1;
    double bestDistance = radius * radius;
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const std::size_t pixel = std::size_t(r) * std::size_t(width) + std::size_t(c);
            if (!pixels[pixel].count)
                continue;
            // Distance to the pixel's centre.
            const double dx = c + 0.5 - column;
            const double dy = r + 0.5 - row;
            const double d = dx * dx + dy * dy;
            // Equality is accepted for the first hit alone, so a pixel exactly at radius counts:
            // from column 10.5, radius 1 reaches pixel 11 of that row, whose centre is 11.5. Later
            // ties lose, which leaves the lower index.
            if (d < bestDistance || (d == bestDistance && best < 0)) {
                best = (long long)pixel;
                bestDistance = d;
            }
        }
    }
    return best;
}

XyBins binSamples(const XySamples &s, const XyGrid &grid, int threads, XyBins reuse)
{
    // Taking over reuse keeps the capacity of its vectors; the contents that matter are reset
    // below.
    XyBins bins = std::move(reuse);
    bins.grid = grid;
    bins.occupied.clear();
    const GridMap map(grid);
    if (!map.usable) {
        // Empty pixels mark bins without a usable grid, which nearestOccupied and paintBins test
        // for.
        bins.pixels.clear();
        return bins;
    }
    const std::size_t pixels = std::size_t(grid.width) * std::size_t(grid.height);
    const std::size_t parts = std::clamp<std::size_t>(s.size() / samplesPerThread, 1, std::size_t(std::max(threads, 1)));
    bins.pixels.assign(pixels, XyBins::Pixel());
    // Part 0 writes straight into bins.pixels, so 4 parts need 3 extra accumulators. The list does
    // not shrink, and entries past parts - 1 may hold old counts, so the merge must stop there.
    bins.parts.resize(std::max(bins.parts.size(), parts - 1));
    for (std::size_t p = 0; p + 1 < parts; ++p)
        bins.parts[p].assign(pixels, XyBins::Pixel());
    inParts(s.begin, std::max(s.begin, s.end), parts, [&](std::size_t p, std::size_t from, std::size_t to) {
        binInto(s, map, from, to, p == 0 ? bins.pixels : bins.parts[p - 1]);
    });
    // Later parts hold later samples, so their sample stands for the pixel.
    for (std::size_t p = 0; p + 1 < parts; ++p) {
        const Accumulator &other = bins.parts[p];
        for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
            if (!other[pixel].count)
                continue;
            XyBins::Pixel &into = bins.pixels[pixel];
            into.count += other[pixel].count;
            into.colourSum += other[pixel].colourSum;
            into.sample = other[pixel].sample;
        }
    }
    // Has to follow the merge, as a pixel may have samples from a later part alone.
    for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
        if (bins.pixels[pixel].count)
            bins.occupied.push_back(std::uint32_t(pixel));
    }
    return bins;
}

QRgb scaleColour(double fraction)
{
    // Dark blue through cyan, green and yellow to dark red: low and high stay apart on a
    // white background, and neighbouring values are told apart along the whole scale.
    static constexpr std::array<QRgb, 9> stops = {
        qRgb(0x30, 0x12, 0x3b), qRgb(0x46, 0x62, 0xd7), qRgb(0x36, 0xaa, 0xf9), qRgb(0x1a, 0xe4, 0xb6),
        qRgb(0x72, 0xfe, 0x5e), qRgb(0xc8, 0xef, 0x34), qRgb(0xfa, 0xba, 0x39), qRgb(0xf6, 0x6b, 0x19),
        qRgb(0x7a, 0x04, 0x03),
    };
    // Must come before the clamp, which would pass NaN on to the cast to an index.
    if (std::isnan(fraction))
        fraction = 0.5;
    const double at = std::clamp(fraction, 0.0, 1.0) * double(stops.size() - 1);
    // The cap keeps i + 1 valid: fraction 1 gives at = 8, i = 7 and t = 1, which is the last stop.
    const std::size_t i = std::min(std::size_t(at), stops.size() - 2);
    const double t = at - double(i);
    const auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return qRgb(mix(qRed(stops[i]), qRed(stops[i + 1])), mix(qGreen(stops[i]), qGreen(stops[i + 1])),
                mix(qBlue(stops[i]), qBlue(stops[i + 1])));
}

std::vector<QRgb> paintBins(const XyBins &bins, const std::optional<plot::Range> &colourRange, QRgb single, int dot)
{
    const int width = bins.grid.width;
    const int height = bins.grid.height;
    std::vector<QRgb> image(std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0)), qRgb(255, 255, 255));
    if (bins.pixels.empty())
        return image;
    std::vector<QRgb> colours(bins.occupied.size(), single);
    if (colourRange) {
        for (std::size_t k = 0; k < bins.occupied.size(); ++k) {
            const double mean = bins.meanColour(bins.occupied[k]);
            // A single value sits in the scale's middle.
            const double fraction = colourRange->max > colourRange->min ? colourRange->fraction(mean) : 0.5;
            colours[k] = scaleColour(fraction);
        }
    }
    // An even dot reaches one pixel further right and down: 4 gives 1 before and 2 after, 3 gives
    // 1 and 1.
    const int before = (dot - 1) / 2;
    const int after = dot / 2;
    if (dot > 1) {
        for (std::size_t k = 0; k < bins.occupied.size(); ++k) {
            const int row = int(bins.occupied[k] / std::uint32_t(width));
            const int column = int(bins.occupied[k] % std::uint32_t(width));
            for (int r = std::max(0, row - before); r <= std::min(height - 1, row + after); ++r) {
                for (int c = std::max(0, column - before); c <= std::min(width - 1, column + after); ++c)
                    image[std::size_t(r) * std::size_t(width) + std::size_t(c)] = colours[k];
            }
        }
    }
    // Comes after the squares, so that an occupied pixel keeps its own colour where a neighbour's
    // square ran over it.
    for (std::size_t k = 0; k < bins.occupied.size(); ++k)
        image[bins.occupied[k]] = colours[k];
    return image;
}

namespace {

// Each pixel set where any pixel within radius along a row (rows: false) or a column
// (rows: true) is set: one pass with a running count.
std::vector<std::uint8_t> dilate(const std::vector<std::uint8_t> &in, int width, int height, int radius, bool rows)
{
    std::vector<std::uint8_t> out(in.size(), 0);
    const int lines = rows ? width : height;
    const int length = rows ? height : width;
    const auto at = [&](int line, int i) { return rows ? std::size_t(i) * std::size_t(width) + std::size_t(line)
                                                       : std::size_t(line) * std::size_t(width) + std::size_t(i); };
    for (int line = 0; line < lines; ++line) {
        int count = 0;
        for (int i = 0; i < std::min(radius, length); ++i)
            count += in[at(line, i)];
        for (int i = 0; i < length; ++i) {
            if (i + radius < length)
                count += in[at(line, i + radius)];
            if (i - radius - 1 >= 0)
                count -= in[at(line, i - radius - 1)];
            out[at(line, i)] = count > 0;
        }
    }
    return out;
}

} // namespace

std::vector<std::uint8_t> outlineMask(const XyBins &bins, int outer, int inner)
{
    const int width = bins.grid.width;
    const int height = bins.grid.height;
    std::vector<std::uint8_t> occupied(std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0)), 0);
    if (occupied.empty())
        return occupied;
    for (const std::uint32_t pixel : bins.occupied)
        occupied[pixel] = 1;
    // A pass along the rows and one down the columns widen a pixel to a square. For a lone pixel
    // away from the edges, outer 2 and inner 1 leave 5 x 5 less 3 x 3, a ring of 16 pixels.
    const std::vector<std::uint8_t> wide = dilate(dilate(occupied, width, height, outer, false), width, height, outer, true);
    const std::vector<std::uint8_t> near = dilate(dilate(occupied, width, height, inner, false), width, height, inner, true);
    for (std::size_t i = 0; i < occupied.size(); ++i)
        occupied[i] = wide[i] && !near[i];
    return occupied;
}

std::pair<std::size_t, std::size_t> samplesInWindow(const plot::Range &window, std::size_t size)
{
    // Times are scaled to indices, with a slack of 1e-6 so that rounding does not lose a sample on
    // the window's edge. A window from 1.25 to 2.0 gives [13, 21).
    const double from = std::ceil(window.min * 10.0 - 1e-6);
    const double to = std::floor(window.max * 10.0 + 1e-6) + 1.0;
    const auto clampIndex = [size](double v) { return std::size_t(std::clamp(v, 0.0, double(size))); };
    const std::size_t begin = clampIndex(from);
    // A window that falls between two samples gives an empty range, not a reversed one.
    return {begin, std::max(begin, clampIndex(to))};
}

} // namespace xy
