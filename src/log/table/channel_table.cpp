#include "log/table/channel_table.h"

#include "log/formula/formula_eval.h"
#include "log/pool_parts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cvtlog::table {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Samples a block: the filter's values and the inputs' stay in the first caches.
constexpr std::size_t blockSize = 1024;
// Fewer samples than this a part are not worth a thread.
constexpr std::size_t leastShare = std::size_t(1) << 16;

bool truth(double x)
{
    return x < 0.0 || x > 0.0;
}

std::size_t partCount(const TableRequest &request, int threads)
{
    const std::size_t n = request.to > request.from ? request.to - request.from : 0;
    // An integral is summed from the log's start: one part, or each part would sum it.
    if (request.filter && request.filter->hasIntegral())
        return 1;
    return std::clamp<std::size_t>(n / leastShare, 1, std::size_t(std::max(threads, 1)));
}

// Hands [lo, hi) with the filter's values there (null: no filter) to take, block by
// block, for the samples [from, to).
template<typename Take>
void forEachBlock(const TableRequest &request, std::size_t from, std::size_t to, const Take &take)
{
    if (request.filter) {
        formula::evaluateFormulaInBlocks(
            *request.filter, request.filterInputs, request.x.size(), from, to,
            [&](std::size_t first, std::span<const double> values) { take(first, first + values.size(), values.data()); },
            blockSize);
        return;
    }
    for (std::size_t b = from; b < to; b += blockSize)
        take(b, std::min(b + blockSize, to), static_cast<const double *>(nullptr));
}

// A cell of one share of the samples (one thread's): the value channel's numbers summed
// about the cell's first finite one, so that the sums stay as small as the spread. One
// cache line each.
struct alignas(64) ShareCell
{
    std::size_t count = 0;
    std::size_t values = 0;
    double shift = 0.0;
    double sum = 0.0;
    double squares = 0.0;
    double min = 0.0;
    double max = 0.0;
};

// A cell's values as count, mean and sum of squared deviations, for merging.
struct Moments
{
    std::size_t values = 0;
    double mean = 0.0;
    double m2 = 0.0;
    double min = 0.0;
    double max = 0.0;
};

Moments moments(const ShareCell &cell)
{
    if (cell.values == 0)
        return {};
    const double n = double(cell.values);
    const double m2 = cell.squares - cell.sum * cell.sum / n;
    return {cell.values, cell.shift + cell.sum / n, std::isnan(m2) ? m2 : std::max(m2, 0.0), cell.min, cell.max};
}

// Chan's pairwise merge; an infinite mean stays one (or NaN beside its opposite).
Moments merged(const Moments &a, const Moments &b)
{
    if (a.values == 0)
        return b;
    if (b.values == 0)
        return a;
    Moments m;
    m.values = a.values + b.values;
    const double n = double(m.values);
    if (std::isfinite(a.mean) && std::isfinite(b.mean)) {
        const double delta = b.mean - a.mean;
        m.mean = a.mean + delta * (double(b.values) / n);
        m.m2 = a.m2 + b.m2 + delta * delta * (double(a.values) * double(b.values) / n);
    } else {
        m.mean = a.mean + b.mean;
        m.m2 = nan;
    }
    m.min = std::min(a.min, b.min);
    m.max = std::max(a.max, b.max);
    return m;
}

// BinAxis::binOf() for a pass over millions of samples: the edges looked up, not
// computed, and the guess truncated rather than floored (the value is at least the first
// edge there), which without SSE4.1 is a call of its own.
class FastAxis
{
public:
    // edges: room for axis.count + 1 values, kept as long as the FastAxis and its copies.
    FastAxis(const BinAxis &axis, std::vector<double> &edges)
        : m_first(axis.first)
        , m_last(axis.edge(axis.count))
        , m_inverseWidth(1.0 / axis.width)
        , m_lastBin(axis.count - 1)
    {
        edges.clear();
        for (int i = 0; i <= axis.count; ++i)
            edges.push_back(axis.edge(i));
        m_edges = edges.data();
    }

    int binOf(double value) const
    {
        if (!(value >= m_first && value <= m_last))
            return -1;
        const double guess = (value - m_first) * m_inverseWidth;
        int i = guess < double(m_lastBin) ? int(guess) : m_lastBin;
        const double *edges = m_edges;
        while (i > 0 && value < edges[i])
            --i;
        while (i < m_lastBin && value >= edges[i + 1])
            ++i;
        return i;
    }

private:
    double m_first;
    double m_last;
    double m_inverseWidth;
    int m_lastBin;
    const double *m_edges;
};

template<bool twoAxes, bool withValue>
void binShare(const TableRequest &request, std::size_t from, std::size_t to, std::vector<ShareCell> &cells)
{
    std::vector<double> xEdges, yEdges;
    const FastAxis xBins(request.xBins, xEdges);
    const FastAxis yBins(request.yBins, yEdges);
    const std::size_t yCount = twoAxes ? std::size_t(request.yBins.count) : 1;
    const double *x = request.x.data();
    const double *y = request.y.data();
    const double *v = request.value.data();
    ShareCell *out = cells.data();
    forEachBlock(request, from, to, [&](std::size_t lo, std::size_t hi, const double *filter) {
        // Copies the loop keeps in registers: through the references the compiler would
        // read them again after every store to a cell.
        const FastAxis xAxis = xBins;
        const FastAxis yAxis = yBins;
        ShareCell *const cellsOut = out;
        const double *const xs = x;
        const double *const ys = y;
        const double *const vs = v;
        const std::size_t ny = yCount;
        for (std::size_t k = lo; k < hi; ++k) {
            if (filter && !truth(filter[k - lo]))
                continue;
            const int i = xAxis.binOf(xs[k]);
            if (i < 0)
                continue;
            int j = 0;
            if constexpr (twoAxes) {
                j = yAxis.binOf(ys[k]);
                if (j < 0)
                    continue;
            }
            ShareCell &cell = cellsOut[std::size_t(i) * ny + std::size_t(j)];
            ++cell.count;
            if constexpr (withValue) {
                const double value = vs[k];
                if (std::isnan(value))
                    continue;
                if (cell.values++ == 0) {
                    cell.shift = std::isfinite(value) ? value : 0.0;
                    cell.min = cell.max = value;
                }
                const double d = value - cell.shift;
                cell.sum += d;
                cell.squares += d * d;
                cell.min = value < cell.min ? value : cell.min;
                cell.max = value > cell.max ? value : cell.max;
            }
        }
    });
}

} // namespace

Table computeTable(const TableRequest &request, int threads)
{
    Table table;
    table.xBins = request.xBins;
    const bool twoAxes = !request.y.empty();
    if (twoAxes)
        table.yBins = request.yBins;
    const std::size_t cellCount = std::size_t(request.xBins.count) * std::size_t(table.yCount());
    const std::size_t from = std::min(request.from, request.x.size());
    const std::size_t to = std::clamp(request.to, from, request.x.size());

    const std::size_t parts = partCount(request, threads);
    std::vector<std::vector<ShareCell>> shareCells(parts);
    const bool withValue = !request.value.empty();
    inParts(parts, [&](std::size_t p) {
        shareCells[p].assign(cellCount, ShareCell {});
        const std::size_t n = to - from;
        const std::size_t a = from + n / parts * p;
        const std::size_t b = p + 1 == parts ? to : from + n / parts * (p + 1);
        if (twoAxes)
            withValue ? binShare<true, true>(request, a, b, shareCells[p]) : binShare<true, false>(request, a, b, shareCells[p]);
        else
            withValue ? binShare<false, true>(request, a, b, shareCells[p]) : binShare<false, false>(request, a, b, shareCells[p]);
    });

    table.cells.resize(cellCount);
    for (std::size_t c = 0; c < cellCount; ++c) {
        Moments m;
        std::size_t count = 0;
        for (const std::vector<ShareCell> &part : shareCells) {
            count += part[c].count;
            m = merged(m, moments(part[c]));
        }
        TableCell &cell = table.cells[c];
        cell.count = count;
        cell.values = m.values;
        if (m.values == 0) {
            cell.mean = cell.min = cell.max = cell.sd = nan;
            continue;
        }
        cell.mean = m.mean;
        cell.min = m.min;
        cell.max = m.max;
        cell.sd = m.values >= 2 ? std::sqrt(m.m2 / double(m.values - 1)) : nan;
    }
    return table;
}

UsedRanges usedRanges(const TableRequest &request, bool xGiven, bool yGiven, int threads)
{
    const bool twoAxes = !request.y.empty();
    const std::size_t from = std::min(request.from, request.x.size());
    const std::size_t to = std::clamp(request.to, from, request.x.size());
    const std::size_t parts = partCount(request, threads);
    struct Found
    {
        double xLow = HUGE_VAL, xHigh = -HUGE_VAL, yLow = HUGE_VAL, yHigh = -HUGE_VAL;
        bool any = false;
    };
    std::vector<Found> found(parts);
    inParts(parts, [&](std::size_t p) {
        const std::size_t n = to - from;
        const std::size_t a = from + n / parts * p;
        const std::size_t b = p + 1 == parts ? to : from + n / parts * (p + 1);
        Found &part = found[p];
        forEachBlock(request, a, b, [&](std::size_t lo, std::size_t hi, const double *filter) {
            const BinAxis xBins = request.xBins;
            const BinAxis yBins = request.yBins;
            const double *const xs = request.x.data();
            const double *const ys = request.y.data();
            for (std::size_t k = lo; k < hi; ++k) {
                if (filter && !truth(filter[k - lo]))
                    continue;
                const double x = xs[k];
                if (!std::isfinite(x) || (xGiven && xBins.binOf(x) < 0))
                    continue;
                const double y = twoAxes ? ys[k] : 0.0;
                if (twoAxes && (!std::isfinite(y) || (yGiven && yBins.binOf(y) < 0)))
                    continue;
                part.any = true;
                part.xLow = std::min(part.xLow, x);
                part.xHigh = std::max(part.xHigh, x);
                part.yLow = std::min(part.yLow, y);
                part.yHigh = std::max(part.yHigh, y);
            }
        });
    });
    UsedRanges ranges;
    for (const Found &part : found) {
        if (!part.any)
            continue;
        ranges.x = ValueRange {std::min(part.xLow, ranges.x ? ranges.x->lowest : HUGE_VAL),
                               std::max(part.xHigh, ranges.x ? ranges.x->highest : -HUGE_VAL)};
        if (twoAxes)
            ranges.y = ValueRange {std::min(part.yLow, ranges.y ? ranges.y->lowest : HUGE_VAL),
                                   std::max(part.yHigh, ranges.y ? ranges.y->highest : -HUGE_VAL)};
    }
    return ranges;
}

} // namespace cvtlog::table
