#include "plot/decimation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plot {

namespace {

// The hot loop of drawing. The extremes first, with selections rather than branches (in
// a noisy series whether a value is a new extreme is a coin toss the processor would
// often guess wrong), then where each first occurs: a search that ends once.
MinMaxBlocks::Extremes scanExtremes(const double *values, std::size_t from, std::size_t to)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    double low = inf;
    double high = -inf;
    for (std::size_t i = from; i < to; ++i) {
        const double v = values[i];
        // v - v is 0 for a finite v only: NaN and the infinities are left out.
        const bool finite = v - v == 0.0;
        const double forLow = finite ? v : inf;
        const double forHigh = finite ? v : -inf;
        low = forLow < low ? forLow : low;
        high = forHigh > high ? forHigh : high;
    }
    if (!(low <= high))
        return {};
    std::size_t lowIndex = from;
    while (!(values[lowIndex] == low))
        ++lowIndex;
    std::size_t highIndex = from;
    while (!(values[highIndex] == high))
        ++highIndex;
    // Equal zeros of either sign: the first one stands for them.
    return {values[lowIndex], values[highIndex], lowIndex <= highIndex, false};
}

} // namespace

// The two doubles of a block stand for its extremes in the order they come: a minimum that
// comes first is not above the maximum after it, a maximum that comes first is above the
// minimum after it (equal extremes share their first occurrence).
struct BlockCodec
{
    using Block = MinMaxBlocks::Block;
    using Extremes = MinMaxBlocks::Extremes;

    static Block of(const Extremes &extremes)
    {
        if (extremes.empty)
            return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
        return extremes.minFirst ? Block{extremes.min, extremes.max} : Block{extremes.max, extremes.min};
    }

    static void addTo(const Block &block, Extremes &extremes)
    {
        if (std::isnan(block.first))
            return;
        const bool minFirst = block.first <= block.second;
        extremes.add({minFirst ? block.first : block.second, minFirst ? block.second : block.first, minFirst, false});
    }
};

MinMaxBlocks::MinMaxBlocks(const double *values, std::size_t count, std::size_t blockSize)
    : m_count(count)
{
    unsigned shift = 0;
    while ((std::size_t(1) << shift) < blockSize)
        ++shift;
    std::size_t size = std::size_t(1) << shift;
    std::vector<Block> blocks((count + size - 1) / size);
    for (std::size_t block = 0; block < blocks.size(); ++block)
        blocks[block] = BlockCodec::of(scanExtremes(values, block * size, std::min(count, (block + 1) * size)));
    // Larger sizes while a range could still hold many blocks of the largest.
    while (true) {
        const std::size_t below = blocks.size();
        m_shifts.push_back(shift);
        m_levels.push_back(std::move(blocks));
        if (below <= fanOut)
            break;
        const std::vector<Block> &lower = m_levels.back();
        blocks.assign((below + fanOut - 1) / fanOut, Block{});
        for (std::size_t block = 0; block < blocks.size(); ++block) {
            Extremes merged;
            for (std::size_t i = block * fanOut; i < std::min(below, (block + 1) * fanOut); ++i)
                BlockCodec::addTo(lower[i], merged);
            blocks[block] = BlockCodec::of(merged);
        }
        shift += 3;
        static_assert(fanOut == 8);
    }
}

std::size_t MinMaxBlocks::memoryBytes() const
{
    std::size_t bytes = 0;
    for (const std::vector<Block> &level : m_levels)
        bytes += level.capacity() * sizeof(Block);
    return bytes;
}

double MinMaxBlocks::touch(const double *values, std::size_t index) const
{
    if (!isBuilt() || index >= m_count)
        return 0.0;
    constexpr std::size_t lineValues = 64 / sizeof(double);
    const unsigned baseShift = m_shifts.front();
    const std::size_t start = index >> baseShift << baseShift;
    const std::size_t stop = std::min(m_count, start + (std::size_t(1) << baseShift));
    double sum = 0.0;
    for (std::size_t i = start; i < stop; i += lineValues)
        sum += values[i];
    // The blocks of each size either side of index that a range may take.
    constexpr std::size_t lineBlocks = 64 / sizeof(Block);
    for (std::size_t level = 0; level < m_levels.size(); ++level) {
        const std::vector<Block> &blocks = m_levels[level];
        const std::size_t at = index >> m_shifts[level];
        const std::size_t to = std::min(blocks.size(), at + fanOut);
        for (std::size_t i = at >= fanOut ? at - fanOut : 0; i < to; i += lineBlocks)
            sum += blocks[i].second;
    }
    return sum;
}

MinMaxBlocks::Extremes MinMaxBlocks::extremes(const double *values, std::size_t begin, std::size_t end) const
{
    if (!isBuilt() || end > m_count || begin >= end)
        return begin < end ? scanExtremes(values, begin, end) : Extremes{};
    const unsigned baseShift = m_shifts.front();
    const std::size_t firstWhole = ((begin + (std::size_t(1) << baseShift) - 1) >> baseShift) << baseShift;
    if (firstWhole + (std::size_t(1) << baseShift) > end)
        return scanExtremes(values, begin, end);
    Extremes result = scanExtremes(values, begin, firstWhole);
    std::size_t at = firstWhole;
    // Blocks of one size from at while they end by until and by end.
    const auto addBlocks = [&](std::size_t level, std::size_t until) {
        const unsigned shift = m_shifts[level];
        const std::size_t size = std::size_t(1) << shift;
        const Block *blocks = m_levels[level].data();
        while (at < until && at + size <= end) {
            BlockCodec::addTo(blocks[at >> shift], result);
            at += size;
        }
    };
    // Up through the sizes while the range goes on past the next larger block's start,
    // then down again towards its end.
    std::size_t level = 0;
    while (level + 1 < m_shifts.size()) {
        const std::size_t larger = std::size_t(1) << m_shifts[level + 1];
        addBlocks(level, (at + larger - 1) & ~(larger - 1));
        if ((at & (larger - 1)) != 0 || at + larger > end)
            break;
        ++level;
    }
    for (std::size_t down = level + 1; down-- > 0;)
        addBlocks(down, end);
    result.add(scanExtremes(values, at, end));
    return result;
}

namespace {

// Scratch room for decimateColumns(), kept between calls: drawing runs on one thread.
std::vector<std::size_t> &columnEnds()
{
    static std::vector<std::size_t> ends;
    return ends;
}

} // namespace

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
    // First where every column's samples end, and what their extremes read is read
    // ahead, all at once.
    std::vector<std::size_t> &ends = columnEnds();
    ends.clear();
    const std::size_t first = lowerIndex(x, count, left);
    for (std::size_t at = first; int(ends.size()) < columns && at < count;) {
        at = lowerIndex(x, count, left + double(ends.size() + 1) * columnWidth, at);
        ends.push_back(at);
    }
    // A column taken over from previous reads nothing.
    const auto reused = [previous](std::size_t &walk, std::size_t begin, std::size_t end) {
        if (!previous)
            return false;
        while (walk < previous->size() && (*previous)[walk].begin < begin)
            ++walk;
        return walk < previous->size() && (*previous)[walk].begin == begin && (*previous)[walk].end == end;
    };
    double touched = blocks.touch(y, first);
    std::size_t walk = 0;
    for (std::size_t column = 0; column < ends.size(); ++column) {
        if (!reused(walk, column == 0 ? first : ends[column - 1], ends[column]))
            touched += blocks.touch(y, ends[column]);
    }
    // Kept, so that the reads are not optimised away.
    static volatile double keep;
    keep = keep + touched;
    std::size_t known = 0;
    std::size_t begin = first;
    for (int column = 0; column < int(ends.size()); ++column) {
        const std::size_t end = ends[std::size_t(column)];
        if (end == begin)
            continue;
        if (reused(known, begin, end)) {
            out.push_back((*previous)[known]);
            out.back().column = column;
            begin = end;
            continue;
        }
        const MinMaxBlocks::Extremes extremes = blocks.extremes(y, begin, end);
        if (!extremes.isEmpty()) {
            const bool connected = begin > 0 && std::isfinite(y[begin]) && std::isfinite(y[begin - 1]);
            out.push_back({column, extremes.min, extremes.max, extremes.minFirst, connected, begin, end});
        }
        begin = end;
    }
}

} // namespace plot
