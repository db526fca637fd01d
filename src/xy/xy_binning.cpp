#include "xy/xy_binning.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

namespace xy {

namespace {

// Pixel coordinates of the grid as scales and origins, worked out once per binning.
struct GridMap
{
    double xMin, yMax, xScale, yScale;
    int width, height;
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
        const double cy = (yMax - py) * yScale;
        // Written so that NaN fails too.
        if (!(cx >= 0.0 && cx <= width && cy >= 0.0 && cy <= height))
            return -1;
        const int column = std::min(int(cx), width - 1);
        const int row = std::min(int(cy), height - 1);
        return (long long)row * width + column;
    }
};

struct Accumulator
{
    std::vector<std::uint32_t> count;
    std::vector<double> colourSum;
    std::vector<std::size_t> sample;

    explicit Accumulator(std::size_t pixels)
        : count(pixels, 0)
        , colourSum(pixels, 0.0)
        , sample(pixels, 0)
    {
    }
};

template <typename ColourOf>
void binRange(const XySamples &s, const GridMap &map, std::size_t from, std::size_t to, Accumulator &acc,
              ColourOf colourOf)
{
    for (std::size_t i = from; i < to; ++i) {
        const double c = colourOf(i);
        if (!std::isfinite(c))
            continue;
        const long long pixel = map.pixelOf(s.x[i], s.y[i]);
        if (pixel < 0)
            continue;
        ++acc.count[std::size_t(pixel)];
        acc.colourSum[std::size_t(pixel)] += c;
        acc.sample[std::size_t(pixel)] = i;
    }
}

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
constexpr std::size_t samplesPerThread = 400000;

} // namespace

double XySamples::colourAt(std::size_t i) const
{
    if (colour)
        return colour[i];
    if (byTime)
        return double(i) * 0.1;
    return std::nan("");
}

XySummary summarize(const XySamples &s)
{
    XySummary summary;
    double xMin = INFINITY, xMax = -INFINITY, yMin = INFINITY, yMax = -INFINITY, cMin = INFINITY, cMax = -INFINITY;
    for (std::size_t i = s.begin; i < s.end; ++i) {
        const double px = s.x[i];
        const double py = s.y[i];
        const double c = s.colour ? s.colour[i] : (s.byTime ? double(i) * 0.1 : 0.0);
        if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(c)) {
            ++summary.leftOut;
            continue;
        }
        ++summary.shown;
        xMin = std::min(xMin, px);
        xMax = std::max(xMax, px);
        yMin = std::min(yMin, py);
        yMax = std::max(yMax, py);
        cMin = std::min(cMin, c);
        cMax = std::max(cMax, c);
    }
    if (summary.shown) {
        summary.x = plot::Range {xMin, xMax};
        summary.y = plot::Range {yMin, yMax};
        if (s.hasColour())
            summary.colour = plot::Range {cMin, cMax};
    }
    return summary;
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
    if (count.empty() || !(radius >= 0.0) || !std::isfinite(column) || !std::isfinite(row))
        return -1;
    const int c0 = std::max(0, int(std::floor(column - radius)));
    const int c1 = std::min(width - 1, int(std::ceil(column + radius)));
    const int r0 = std::max(0, int(std::floor(row - radius)));
    const int r1 = std::min(height - 1, int(std::ceil(row + radius)));
    long long best = -1;
    double bestDistance = radius * radius;
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const std::size_t pixel = std::size_t(r) * std::size_t(width) + std::size_t(c);
            if (!count[pixel])
                continue;
            // Distance to the pixel's centre.
            const double dx = c + 0.5 - column;
            const double dy = r + 0.5 - row;
            const double d = dx * dx + dy * dy;
            if (d < bestDistance || (d == bestDistance && best < 0)) {
                best = (long long)pixel;
                bestDistance = d;
            }
        }
    }
    return best;
}

XyBins binSamples(const XySamples &s, const XyGrid &grid, int threads)
{
    XyBins bins;
    bins.grid = grid;
    const GridMap map(grid);
    if (!map.usable)
        return bins;
    const std::size_t pixels = std::size_t(grid.width) * std::size_t(grid.height);
    const std::size_t n = s.size();
    const std::size_t parts = std::clamp<std::size_t>(n / samplesPerThread, 1, std::size_t(std::max(threads, 1)));

    Accumulator first(pixels);
    if (parts == 1) {
        binInto(s, map, s.begin, s.end, first);
    } else {
        std::vector<Accumulator> others;
        others.reserve(parts - 1);
        for (std::size_t p = 1; p < parts; ++p)
            others.emplace_back(pixels);
        const auto bound = [&s, n, parts](std::size_t p) { return s.begin + n / parts * p; };
        {
            std::vector<std::jthread> workers;
            for (std::size_t p = 1; p < parts; ++p)
                workers.emplace_back([&, p] { binInto(s, map, bound(p), p + 1 == parts ? s.end : bound(p + 1), others[p - 1]); });
            binInto(s, map, s.begin, bound(1), first);
        }
        // Later parts hold later samples, so their sample stands for the pixel.
        for (const Accumulator &other : others) {
            for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
                if (!other.count[pixel])
                    continue;
                first.count[pixel] += other.count[pixel];
                first.colourSum[pixel] += other.colourSum[pixel];
                first.sample[pixel] = other.sample[pixel];
            }
        }
    }
    for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
        if (first.count[pixel])
            bins.occupied.push_back(std::uint32_t(pixel));
    }
    bins.count = std::move(first.count);
    bins.colourSum = std::move(first.colourSum);
    bins.sample = std::move(first.sample);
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
    if (std::isnan(fraction))
        fraction = 0.5;
    const double at = std::clamp(fraction, 0.0, 1.0) * double(stops.size() - 1);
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
    if (bins.count.empty())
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
    for (std::size_t k = 0; k < bins.occupied.size(); ++k)
        image[bins.occupied[k]] = colours[k];
    return image;
}

} // namespace xy
