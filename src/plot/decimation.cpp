#include "plot/decimation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <emmintrin.h>

namespace plot {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// The least and greatest of some finite values; low > high when there are none.
struct LowHigh
{
    double low;
    double high;

    bool holds(double value) const { return value == low || value == high; }
};

constexpr LowHigh none{inf, -inf};

LowHigh combined(LowHigh a, LowHigh b)
{
    return {b.low < a.low ? b.low : a.low, b.high > a.high ? b.high : a.high};
}

// The least and greatest finite values among n values, two to an SSE2 register: v + (v - v)
// is v for a finite v and NaN otherwise, and minpd / maxpd keep their second operand where
// the first is NaN. A zero may come out with the wrong sign; callers take the value itself
// from the series.
LowHigh finiteLowHigh(const double *p, std::size_t n)
{
    __m128d low0 = _mm_set1_pd(inf);
    __m128d low1 = low0;
    __m128d high0 = _mm_set1_pd(-inf);
    __m128d high1 = high0;
    const auto add = [](__m128d v, __m128d &low, __m128d &high) {
        v = _mm_add_pd(v, _mm_sub_pd(v, v));
        low = _mm_min_pd(v, low);
        high = _mm_max_pd(v, high);
    };
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        add(_mm_loadu_pd(p + i), low0, high0);
        add(_mm_loadu_pd(p + i + 2), low1, high1);
    }
    if (i + 2 <= n) {
        add(_mm_loadu_pd(p + i), low0, high0);
        i += 2;
    }
    if (i < n)
        add(_mm_load1_pd(p + i), low1, high1);
    low0 = _mm_min_pd(low0, low1);
    high0 = _mm_max_pd(high0, high1);
    low0 = _mm_min_sd(low0, _mm_unpackhi_pd(low0, low0));
    high0 = _mm_max_sd(high0, _mm_unpackhi_pd(high0, high0));
    return {_mm_cvtsd_f64(low0), _mm_cvtsd_f64(high0)};
}

} // namespace

// The two doubles of a block stand for its extremes in the order they come: a minimum that
// comes first is not above the maximum after it, a maximum that comes first is above the
// minimum after it (equal extremes share their first occurrence).
struct BlockCodec
{
    using Block = MinMaxBlocks::Block;
    using Extremes = MinMaxBlocks::Extremes;
    // The runs of blocks extremes() reads are runs of doubles.
    static_assert(sizeof(Block) == 2 * sizeof(double));

    static Block of(const Extremes &extremes)
    {
        if (extremes.empty)
            return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
        return extremes.minFirst ? Block{extremes.min, extremes.max} : Block{extremes.max, extremes.min};
    }

    // The blocks of a size as doubles, two a block; the size is 2^shift(level) values.
    static const double *level(const MinMaxBlocks &blocks, std::size_t level) { return &blocks.m_levels[level].front().first; }
    static unsigned shift(const MinMaxBlocks &blocks, std::size_t level) { return blocks.m_shifts[level]; }

    static void addTo(const Block &block, Extremes &extremes)
    {
        if (std::isnan(block.first))
            return;
        const bool minFirst = block.first <= block.second;
        extremes.add({minFirst ? block.first : block.second, minFirst ? block.second : block.first, minFirst, false});
    }
};

// A range's extremes in two steps. prepare() reads the cache and decides which of the
// range's values must be read, and asks the processor for them; finish() reads them and
// gives the extremes. Between the two steps of one range others are prepared, so that
// the values of many ranges, far apart in a long series, arrive together.
//
// A range is read as a partial block of values (the head), whole blocks of the cache,
// and another partial block (the tail), in the order they occur. A block's two doubles
// are in the order of its extremes' first occurrences, and a block without finite values
// is two NaN, which minpd / maxpd pass over.
class RangeQuery
{
public:
    static MinMaxBlocks::Extremes ofValues(const double *values, std::size_t count)
    {
        RangeQuery query;
        query.m_tail = {values, count};
        return query.finish();
    }

    void prepare(const MinMaxBlocks &blocks, const double *values, std::size_t begin, std::size_t end)
    {
        m_runCount = 0;
        m_whole = none;
        m_head = m_tail = Span{};
        if (!blocks.isBuilt() || end > blocks.m_count || begin >= end) {
            if (begin < end)
                m_tail = fetched(values + begin, end - begin);
            return;
        }
        const unsigned baseShift = blocks.m_shifts.front();
        const std::size_t firstWhole = ((begin + (std::size_t(1) << baseShift) - 1) >> baseShift) << baseShift;
        if (firstWhole + (std::size_t(1) << baseShift) > end) {
            m_tail = fetched(values + begin, end - begin);
            return;
        }
        std::size_t at = firstWhole;
        __m128d low = _mm_set1_pd(inf);
        __m128d high = _mm_set1_pd(-inf);
        // Blocks of one size from at while they end by until and by end.
        const auto addBlocks = [&](std::size_t level, std::size_t until) {
            const unsigned shift = blocks.m_shifts[level];
            const std::size_t stop = std::min(until, end);
            const std::size_t count = at < stop ? (stop - at) >> shift : 0;
            if (count == 0)
                return;
            const MinMaxBlocks::Block *run = &blocks.m_levels[level][at >> shift];
            m_runs[m_runCount++] = {run, count};
            for (std::size_t i = 0; i < count; ++i) {
                const __m128d block = _mm_loadu_pd(&run[i].first);
                low = _mm_min_pd(block, low);
                high = _mm_max_pd(block, high);
            }
            at += count << shift;
        };
        // Up through the sizes while the range goes on past the next larger block's
        // start, then down again towards its end.
        std::size_t level = 0;
        while (level + 1 < blocks.m_shifts.size()) {
            const std::size_t larger = std::size_t(1) << blocks.m_shifts[level + 1];
            addBlocks(level, (at + larger - 1) & ~(larger - 1));
            if ((at & (larger - 1)) != 0 || at + larger > end)
                break;
            ++level;
        }
        for (std::size_t down = level + 1; down-- > 0;)
            addBlocks(down, end);
        low = _mm_min_sd(low, _mm_unpackhi_pd(low, low));
        high = _mm_max_sd(high, _mm_unpackhi_pd(high, high));
        m_whole = {_mm_cvtsd_f64(low), _mm_cvtsd_f64(high)};
        // The values of a partial block are read only where they could hold an extreme
        // of the range, or one as great: not where the block's own extremes (of a
        // superset of them) lie strictly within those of the whole blocks. Most ranges
        // drawn as pixel columns read no values at all.
        const auto mayHold = [&](std::size_t index) {
            const MinMaxBlocks::Block &block = blocks.m_levels.front()[index >> baseShift];
            if (std::isnan(block.first))
                return false;
            return !(std::min(block.first, block.second) > m_whole.low
                     && std::max(block.first, block.second) < m_whole.high);
        };
        if (firstWhole > begin && mayHold(begin))
            m_head = fetched(values + begin, firstWhole - begin);
        if (end > at && mayHold(at))
            m_tail = fetched(values + at, end - at);
    }

    MinMaxBlocks::Extremes finish() const
    {
        const LowHigh head = m_head.count > 0 ? finiteLowHigh(m_head.data, m_head.count) : none;
        const LowHigh tail = m_tail.count > 0 ? finiteLowHigh(m_tail.data, m_tail.count) : none;
        const LowHigh all = combined(combined(head, m_whole), tail);
        if (!(all.low <= all.high))
            return {};
        const Parts parts{head, m_whole, tail};
        const double first = firstOf(parts, [&](LowHigh part) { return part.holds(all.low) || part.holds(all.high); },
                                     [&](double v) { return all.holds(v); });
        if (all.low == all.high)
            return {first, first, true, false};
        const bool minFirst = first == all.low;
        double min = minFirst ? first : all.low;
        double max = minFirst ? all.high : first;
        // Equal zeros of either sign: the first one stands for them.
        if (!minFirst && min == 0.0)
            min = firstOf(parts, [&](LowHigh part) { return part.low == all.low; }, [&](double v) { return v == all.low; });
        else if (minFirst && max == 0.0)
            max = firstOf(parts, [&](LowHigh part) { return part.high == all.high; }, [&](double v) { return v == all.high; });
        return {min, max, minFirst, false};
    }

private:
    struct Span
    {
        const double *data = nullptr;
        std::size_t count = 0;
    };
    struct Run
    {
        const MinMaxBlocks::Block *blocks;
        std::size_t count;
    };
    // The head, the whole blocks and the tail.
    using Parts = LowHigh[3];

    static Span fetched(const double *data, std::size_t count)
    {
        constexpr std::size_t line = 64 / sizeof(double);
        for (std::size_t i = 0; i < count; i += line)
            __builtin_prefetch(data + i);
        __builtin_prefetch(data + count - 1);
        return {data, count};
    }

    // The first value that is a hit, in the parts that may hold one, in order.
    template<typename MayHold, typename Hit>
    double firstOf(const Parts &parts, MayHold mayHold, Hit hit) const
    {
        if (mayHold(parts[0])) {
            for (std::size_t i = 0; i < m_head.count; ++i) {
                if (hit(m_head.data[i]))
                    return m_head.data[i];
            }
        }
        if (mayHold(parts[1])) {
            for (int run = 0; run < m_runCount; ++run) {
                for (std::size_t i = 0; i < m_runs[run].count; ++i) {
                    const MinMaxBlocks::Block &block = m_runs[run].blocks[i];
                    if (hit(block.first))
                        return block.first;
                    if (hit(block.second))
                        return block.second;
                }
            }
        }
        for (std::size_t i = 0; i < m_tail.count; ++i) {
            if (hit(m_tail.data[i]))
                return m_tail.data[i];
        }
        return 0.0;
    }

    // For each of the at most 22 block sizes of a 64-bit count, the blocks on either
    // side of the largest.
    Run m_runs[2 * 22];
    int m_runCount = 0;
    LowHigh m_whole = none;
    Span m_head;
    Span m_tail;
};

MinMaxBlocks::MinMaxBlocks(const double *values, std::size_t count, std::size_t blockSize)
    : m_count(count)
{
    unsigned shift = 0;
    while ((std::size_t(1) << shift) < blockSize)
        ++shift;
    std::size_t size = std::size_t(1) << shift;
    std::vector<Block> blocks((count + size - 1) / size);
    m_finiteBlocks.assign(blocks.size(), false);
    for (std::size_t block = 0; block < blocks.size(); ++block) {
        const double *from = values + block * size;
        const double *to = values + std::min(count, (block + 1) * size);
        blocks[block] = BlockCodec::of(RangeQuery::ofValues(from, std::size_t(to - from)));
        m_finiteBlocks[block] = std::all_of(from, to, [](double v) { return v - v == 0.0; });
    }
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
    return bytes + m_finiteBlocks.capacity() / 8;
}

MinMaxBlocks::Extremes MinMaxBlocks::extremes(const double *values, std::size_t begin, std::size_t end) const
{
    RangeQuery query;
    query.prepare(*this, values, begin, end);
    return query.finish();
}

bool MinMaxBlocks::isFinite(const double *values, std::size_t index) const
{
    if (index < m_count && !m_finiteBlocks.empty() && m_finiteBlocks[index >> m_shifts.front()])
        return true;
    return std::isfinite(values[index]);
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

void findColumnBounds(const double *x, std::size_t count, double left, double columnWidth, int columns,
                      ColumnBounds &out)
{
    out.ends.clear();
    out.first = 0;
    if (count == 0 || columns <= 0 || !(columnWidth > 0.0))
        return;
    out.first = lowerIndex(x, count, left);
    for (std::size_t at = out.first; int(out.ends.size()) < columns && at < count;) {
        at = lowerIndex(x, count, left + double(out.ends.size() + 1) * columnWidth, at);
        out.ends.push_back(at);
    }
}

void decimateColumns(const double *y, std::size_t count, const MinMaxBlocks &blocks, const ColumnBounds &bounds,
                     std::vector<ColumnExtent> &out, const std::vector<ColumnExtent> *previous)
{
    out.clear();
    const std::vector<std::size_t> &ends = bounds.ends;
    if (count == 0 || ends.empty() || ends.back() > count)
        return;
    // A column taken over from previous reads nothing.
    const auto reused = [previous](std::size_t &walk, std::size_t begin, std::size_t end) {
        if (!previous)
            return false;
        while (walk < previous->size() && (*previous)[walk].begin < begin)
            ++walk;
        return walk < previous->size() && (*previous)[walk].begin == begin && (*previous)[walk].end == end;
    };
    // A column reads most at its edges: the blocks of the smallest size there and beside
    // them. In a long series these lie far apart; asked for all at once, before any
    // column is computed, their fetches overlap instead of waiting one after another.
    // (Written out in the loop: the compiler drops calls to a function that does nothing
    // but prefetch.)
    if (blocks.isBuilt()) {
        const double *smallest = BlockCodec::level(blocks, 0);
        const unsigned shift = BlockCodec::shift(blocks, 0);
        const std::size_t lastBlock = (count - 1) >> shift;
        std::size_t walk = 0;
        for (std::size_t column = 0; column <= ends.size(); ++column) {
            const std::size_t edge = column == 0 ? bounds.first : ends[column - 1];
            if (column > 0 && reused(walk, column == 1 ? bounds.first : ends[column - 2], edge))
                continue;
            // The block at the edge and its fanOut - 1 siblings: two cache lines.
            const std::size_t first = std::min((edge >> shift) & ~(MinMaxBlocks::fanOut - 1), lastBlock);
            __builtin_prefetch(smallest + 2 * first);
            __builtin_prefetch(smallest + 2 * std::min(first + MinMaxBlocks::fanOut / 2, lastBlock));
        }
    }
    // Each column is prepared a few columns ahead of being finished: the values it must
    // read are on their way meanwhile.
    constexpr std::size_t ahead = 8;
    RangeQuery queries[ahead];
    std::size_t prepared = 0;
    std::size_t preparedBegin = bounds.first;
    std::size_t preparedWalk = 0;
    const auto prepareUpTo = [&](std::size_t columns) {
        for (; prepared < std::min(columns, ends.size()); ++prepared) {
            const std::size_t end = ends[prepared];
            if (end != preparedBegin && !reused(preparedWalk, preparedBegin, end))
                queries[prepared % ahead].prepare(blocks, y, preparedBegin, end);
            preparedBegin = end;
        }
    };
    std::size_t known = 0;
    std::size_t begin = bounds.first;
    for (std::size_t column = 0; column < ends.size(); ++column) {
        const std::size_t end = ends[column];
        prepareUpTo(column + ahead);
        if (end == begin)
            continue;
        if (reused(known, begin, end)) {
            out.push_back((*previous)[known]);
            out.back().column = int(column);
            begin = end;
            continue;
        }
        const MinMaxBlocks::Extremes extremes = queries[column % ahead].finish();
        if (!extremes.isEmpty()) {
            const bool connected = begin > 0 && blocks.isFinite(y, begin) && blocks.isFinite(y, begin - 1);
            out.push_back({int(column), extremes.min, extremes.max, extremes.minFirst, connected, begin, end});
        }
        begin = end;
    }
}

void decimateColumns(const double *x, const double *y, std::size_t count, const MinMaxBlocks &blocks,
                     double left, double columnWidth, int columns, std::vector<ColumnExtent> &out,
                     const std::vector<ColumnExtent> *previous)
{
    ColumnBounds bounds;
    findColumnBounds(x, count, left, columnWidth, columns, bounds);
    decimateColumns(y, count, blocks, bounds, out, previous);
}

} // namespace plot
