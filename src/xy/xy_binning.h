#pragma once

#include "plot/view_range.h"

#include <QRgb>

#include <cmath>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace xy {

// The samples a scatter of one trace against another reads: [begin, end) of series x,
// y and, where colour is given, the colour trace. Without a colour trace the colour of a
// sample is its time (index / 10) when byTime is set, and none otherwise.
struct XySamples
{
    const double *x = nullptr;
    const double *y = nullptr;
    const double *colour = nullptr;
    bool byTime = false;
    std::size_t begin = 0;
    std::size_t end = 0;

    std::size_t size() const { return end > begin ? end - begin : 0; }
    bool hasColour() const { return colour || byTime; }
    // The colour value of sample i (a time when byTime); NaN without a colour.
    double colourAt(std::size_t i) const;
};

// What a selection holds: the samples with finite X, Y and colour value (shown), those
// left out for a NaN or an infinity in any of them, and the bounds of the shown ones.
struct XySummary
{
    std::size_t shown = 0;
    std::size_t leftOut = 0;
    std::optional<plot::Range> x;
    std::optional<plot::Range> y;
    std::optional<plot::Range> colour;
};

// threads: how many threads may share the work (1: the calling thread alone); the others
// are those of the shared pool (QThreadPool::globalInstance()) free at the time.
XySummary summarize(const XySamples &samples, int threads = 1);

// The summaries of fixed blocks of a series' samples for one choice of X, Y and colour,
// made in one pass, so that the summary of any selection of them takes a pass over the
// blocks it covers and the samples at its two ends only.
class XySummaryIndex
{
public:
    static constexpr std::size_t blockSize = 1024;

    XySummaryIndex() = default;
    // whole: the series' samples from 0 on; threads as for summarize().
    XySummaryIndex(const XySamples &whole, int threads = 1);

    // The summary of selection, which reads the same series as the index was made from.
    XySummary summarize(const XySamples &selection) const;
    // Whether the index was made from these series and colour.
    bool isFor(const XySamples &samples) const;

    struct Block
    {
        std::size_t shown = 0;
        double xMin = INFINITY, xMax = -INFINITY, yMin = INFINITY, yMax = -INFINITY;
        double cMin = INFINITY, cMax = -INFINITY;
    };

private:
    XySamples m_whole;
    std::vector<Block> m_blocks;
};

// A grid of width x height pixels over the data ranges x (left to right) and y (bottom
// to top). Pixel column c holds x in [x.min + c w, x.min + (c + 1) w) with w the span /
// width, the last column also its upper end; rows count down from the top likewise.
struct XyGrid
{
    plot::Range x;
    plot::Range y;
    int width = 0;
    int height = 0;

    // The pixel of a point, or -1 when it lies outside the grid or the grid is unusable.
    long long pixelOf(double px, double py) const;
};

// The samples of a selection binned into a grid: per pixel (row by row) the count of
// shown samples in it, the sum of their colour values, and one of them (the last in time)
// to stand for the pixel. occupied lists the pixels holding samples, in ascending order.
// Sample indices are kept in 32 bits: a log of 2^32 samples would not fit in memory.
struct XyBins
{
    struct Pixel
    {
        std::uint32_t count = 0;
        std::uint32_t sample = 0;
        double colourSum = 0.0;
    };

    XyGrid grid;
    std::vector<Pixel> pixels;
    std::vector<std::uint32_t> occupied;
    // What the other threads bin into, kept for the next binning so that its memory is
    // not asked for (and faulted in) again.
    std::vector<std::vector<Pixel>> parts;

    std::uint32_t count(std::size_t pixel) const { return pixels[pixel].count; }
    std::size_t sample(std::size_t pixel) const { return pixels[pixel].sample; }
    double meanColour(std::size_t pixel) const { return pixels[pixel].colourSum / double(pixels[pixel].count); }
    // The occupied pixel nearest to (column, row) within radius pixels (Euclidean), ties
    // to the lower pixel index; -1 when there is none.
    long long nearestOccupied(double column, double row, double radius) const;
};

// Bins the shown samples (finite X, Y and colour value) that fall in the grid. threads:
// how many threads may share the work (1: the calling thread alone); the result does not
// depend on it but for the rounding of colour sums. reuse: bins made before, whose memory
// the new ones take over.
XyBins binSamples(const XySamples &samples, const XyGrid &grid, int threads = 1, XyBins reuse = {});

// The colour scale: fraction 0 (low) to 1 (high), clamped; NaN gives the scale's middle.
QRgb scaleColour(double fraction);

// Pixels of an image of the grid's size (row by row, 0xffRRGGBB, white where empty): each
// occupied pixel the colour of its mean colour value on the scale over colourRange (one
// colour, single, without a colour trace), each sample drawn as a square of dot x dot
// pixels around its pixel where no occupied pixel lies, so sparse samples stay visible.
std::vector<QRgb> paintBins(const XyBins &bins, const std::optional<plot::Range> &colourRange, QRgb single,
                            int dot);

// The outlines of the occupied pixels of bins, row by row in the grid's size, 1 where an
// outline runs: the pixels at most outer pixels from an occupied one (across or down, a
// square) that lie more than inner from every occupied one. A lone sample is a hollow
// square, a crowd of samples the outline of the crowd; inner < outer.
std::vector<std::uint8_t> outlineMask(const XyBins &bins, int outer, int inner);

// The samples of a log of `size` whose time k / 10 lies in window, [first, second).
std::pair<std::size_t, std::size_t> samplesInWindow(const plot::Range &window, std::size_t size);

} // namespace xy
