#include "plot/decimation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plot {

void MinMaxBlocks::Extremes::add(double value, std::size_t index)
{
    if (!std::isfinite(value))
        return;
    if (isEmpty()) {
        min = max = value;
        minIndex = maxIndex = index;
        return;
    }
    if (value < min) {
        min = value;
        minIndex = index;
    }
    if (value > max) {
        max = value;
        maxIndex = index;
    }
}

void MinMaxBlocks::Extremes::add(const Extremes &later)
{
    if (later.isEmpty())
        return;
    if (isEmpty()) {
        *this = later;
        return;
    }
    if (later.min < min) {
        min = later.min;
        minIndex = later.minIndex;
    }
    if (later.max > max) {
        max = later.max;
        maxIndex = later.maxIndex;
    }
}

namespace {

// The hot loop of drawing: comparisons alone skip NaN, and the infinity checks skip the
// infinities, with no call per sample.
void scanExtremes(const double *values, std::size_t from, std::size_t to, MinMaxBlocks::Extremes &extremes)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    double low = extremes.isEmpty() ? inf : extremes.min;
    double high = extremes.isEmpty() ? -inf : extremes.max;
    std::size_t lowIndex = extremes.minIndex;
    std::size_t highIndex = extremes.maxIndex;
    for (std::size_t i = from; i < to; ++i) {
        const double v = values[i];
        if (v < low && v != -inf) {
            low = v;
            lowIndex = i;
        }
        if (v > high && v != inf) {
            high = v;
            highIndex = i;
        }
    }
    if (lowIndex != MinMaxBlocks::npos) {
        extremes.min = low;
        extremes.max = high;
        extremes.minIndex = lowIndex;
        extremes.maxIndex = highIndex;
    }
}

} // namespace

MinMaxBlocks::MinMaxBlocks(const double *values, std::size_t count, std::size_t blockSize)
    : m_blockSize(std::max<std::size_t>(blockSize, 1))
    , m_count(count)
{
    m_blocks.resize((count + m_blockSize - 1) / m_blockSize);
    for (std::size_t block = 0; block < m_blocks.size(); ++block) {
        const std::size_t end = std::min(count, (block + 1) * m_blockSize);
        scanExtremes(values, block * m_blockSize, end, m_blocks[block]);
    }
}


MinMaxBlocks::Extremes MinMaxBlocks::extremes(const double *values, std::size_t begin, std::size_t end) const
{
    Extremes result;
    if (!isBuilt() || end > m_count) {
        scanExtremes(values, begin, end, result);
        return result;
    }
    const std::size_t firstWhole = (begin + m_blockSize - 1) / m_blockSize;
    const std::size_t endWhole = end / m_blockSize;
    if (firstWhole >= endWhole) {
        scanExtremes(values, begin, end, result);
        return result;
    }
    // A part of a block holds the block's extremes when their first occurrences lie in
    // it: then the block's extremes are the part's, and its samples need no scan.
    const auto addPart = [&](std::size_t from, std::size_t to) {
        if (from >= to)
            return;
        const Extremes &block = m_blocks[from / m_blockSize];
        if (!block.isEmpty() && block.minIndex >= from && block.minIndex < to && block.maxIndex >= from
            && block.maxIndex < to)
            result.add(block);
        else
            scanExtremes(values, from, to, result);
    };
    addPart(begin, firstWhole * m_blockSize);
    for (std::size_t block = firstWhole; block < endWhole; ++block)
        result.add(m_blocks[block]);
    addPart(endWhole * m_blockSize, end);
    return result;
}

std::size_t lowerIndex(const double *x, std::size_t count, double value, std::size_t from)
{
    if (from >= count || !(x[from] < value))
        return std::min(from, count);
    // A time axis is nearly always evenly spaced: a guess from the spacing at `from`
    // usually is the answer, which two comparisons confirm.
    if (from + 1 < count) {
        const double steps = (value - x[from]) / (x[from + 1] - x[from]);
        if (steps > 0.0 && steps < double(count - from)) {
            const std::size_t guess = from + std::max<std::size_t>(std::size_t(std::ceil(steps)), 1);
            if (guess <= count && x[guess - 1] < value && (guess == count || !(x[guess] < value)))
                return guess;
        }
    }
    // Galloping from the previous column's end: the answer is usually near, and the
    // probes stay in nearby memory.
    std::size_t below = from;
    std::size_t step = 1;
    while (below + step < count && x[below + step] < value) {
        below += step;
        step *= 2;
    }
    const std::size_t limit = std::min(count, below + step);
    return static_cast<std::size_t>(std::lower_bound(x + below + 1, x + limit, value) - x);
}

void decimateColumns(const double *x, const double *y, std::size_t count, const MinMaxBlocks &blocks,
                     double left, double columnWidth, int columns, std::vector<ColumnExtent> &out,
                     const std::vector<ColumnExtent> *previous)
{
    out.clear();
    if (count == 0 || columns <= 0 || !(columnWidth > 0.0))
        return;
    std::size_t known = 0;
    std::size_t begin = lowerIndex(x, count, left);
    for (int column = 0; column < columns && begin < count; ++column) {
        const std::size_t end = lowerIndex(x, count, left + (column + 1) * columnWidth, begin);
        if (end == begin)
            continue;
        if (previous) {
            while (known < previous->size() && (*previous)[known].begin < begin)
                ++known;
            if (known < previous->size() && (*previous)[known].begin == begin && (*previous)[known].end == end) {
                out.push_back((*previous)[known]);
                out.back().column = column;
                begin = end;
                continue;
            }
        }
        const MinMaxBlocks::Extremes extremes = blocks.extremes(y, begin, end);
        if (!extremes.isEmpty()) {
            const bool connected = begin > 0 && std::isfinite(y[begin]) && std::isfinite(y[begin - 1]);
            out.push_back({column, extremes.min, extremes.max, extremes.minIndex <= extremes.maxIndex, connected,
                           begin, end});
        }
        begin = end;
    }
}

} // namespace plot
