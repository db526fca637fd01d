#include "plot/decimation.h"

#include "plot/simd_kernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plot {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

using kernels::LowHigh;

constexpr LowHigh none{inf, -inf};

LowHigh combined(LowHigh a, LowHigh b)
{
    return {b.low < a.low ? b.low : a.low, b.high > a.high ? b.high : a.high};
}

// The extremes of values whose least and greatest finite ones are all's; firstOf(a, b)
// gives the first of the values, in the order they occur, equal to a or b.
template<typename FirstOf>
MinMaxBlocks::Extremes orderedExtremes(LowHigh all, FirstOf firstOf)
{
    if (!(all.low <= all.high))
        return {};
    const double first = firstOf(all.low, all.high);
    if (all.low == all.high)
        return {first, first, true, false};
    const bool minFirst = first == all.low;
    double min = minFirst ? first : all.low;
    double max = minFirst ? all.high : first;
    // Equal zeros of either sign: the first one stands for them.
    if (!minFirst && min == 0.0)
        min = firstOf(all.low, all.low);
    else if (minFirst && max == 0.0)
        max = firstOf(all.high, all.high);
    return {min, max, minFirst, false};
}

// The extremes of n values, NaN and the infinities left out; allFinite, when given, tells
// whether every value is finite.
MinMaxBlocks::Extremes valuesExtremes(const double *p, std::size_t n, bool *allFinite = nullptr)
{
    return orderedExtremes(kernels::finiteLowHigh(p, n, allFinite),
                           [&](double a, double b) { return p[kernels::firstEqual(p, n, a, b)]; });
}

// Below this many values a span is read once, keeping where its extremes are, instead of
// once for them and again for the first of them: the columns of a log a few times wider
// than the view hold a handful of samples each.
constexpr std::size_t shortSpan = 16;

// The extremes of n values, NaN and the infinities left out, for n below shortSpan.
inline MinMaxBlocks::Extremes shortExtremes(const double *p, std::size_t n)
{
    const kernels::ExtremePositions at = kernels::firstExtremePositions(p, n);
    if (at.low == n)
        return {};
    return {p[at.low], p[at.high], at.low <= at.high, false};
}

// The extremes of n values read one by one, NaN and the infinities left out.
MinMaxBlocks::Extremes spanExtremes(const double *p, std::size_t n)
{
    return n < shortSpan ? shortExtremes(p, n) : valuesExtremes(p, n);
}

} // namespace

// The two doubles of a block stand for its extremes in the order they come: a minimum that
// comes first is not above the maximum after it, a maximum that comes first is above the
// minimum after it (equal extremes share their first occurrence).
struct BlockCodec
{
    using Block = MinMaxBlocks::Block;
    using Extremes = MinMaxBlocks::Extremes;
    // The runs of blocks a RangeQuery reads are runs of doubles.
    static_assert(sizeof(Block) == 2 * sizeof(double));

    static Block of(const Extremes &extremes)
    {
        if (extremes.empty)
            return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
        return extremes.minFirst ? Block{extremes.min, extremes.max} : Block{extremes.max, extremes.min};
    }

    // The blocks of each size as doubles, two a block, into levels (maxLevels of room).
    static void levels(const MinMaxBlocks &blocks, const double **levels)
    {
        for (std::size_t level = 0; level < blocks.m_levels.size(); ++level)
            levels[level] = &blocks.m_levels[level].front().first;
    }
    // A smallest block holds 2^baseShift values.
    static unsigned baseShift(const MinMaxBlocks &blocks) { return blocks.m_shifts.front(); }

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
// A range is read as a partial block of values (the head), whole blocks of the cache, and
// another partial block (the tail), in the order they occur. A block's two doubles are in
// the order of its extremes' first occurrences, and a block without finite values is two
// NaN, which the search for extremes passes over.
class RangeQuery
{
public:
    using Run = ColumnPlan::Run;
    // A range of a 64-bit count has, for each of at most 22 block sizes, a run of blocks
    // on either side of the largest.
    static constexpr int maxRuns = 2 * int(MinMaxBlocks::maxLevels);

    // The whole blocks of [begin, end): [firstWhole, returned end) as runs (at most
    // maxRuns). firstWhole is the first block edge in the range; no runs when there is
    // no whole block.
    static std::size_t split(const MinMaxBlocks &blocks, std::size_t begin, std::size_t end, std::size_t &firstWhole,
                             Run *runs, int &runCount)
    {
        runCount = 0;
        const unsigned baseShift = blocks.m_shifts.front();
        firstWhole = ((begin + (std::size_t(1) << baseShift) - 1) >> baseShift) << baseShift;
        if (firstWhole + (std::size_t(1) << baseShift) > end)
            return firstWhole;
        std::size_t at = firstWhole;
        // Blocks of one size from at while they end by until and by end.
        const auto addBlocks = [&](unsigned level, std::size_t until) {
            const unsigned shift = blocks.m_shifts[level];
            const std::size_t stop = std::min(until, end);
            const std::size_t count = at < stop ? (stop - at) >> shift : 0;
            if (count > 0) {
                runs[runCount++] = {level, at >> shift, count};
                at += count << shift;
            }
        };
        // Up through the sizes while the range goes on past the next larger block's
        // start, then down again towards its end.
        unsigned level = 0;
        while (level + 1 < blocks.m_shifts.size()) {
            const std::size_t larger = std::size_t(1) << blocks.m_shifts[level + 1];
            addBlocks(level, (at + larger - 1) & ~(larger - 1));
            if ((at & (larger - 1)) != 0 || at + larger > end)
                break;
            ++level;
        }
        for (unsigned down = level + 1; down-- > 0;)
            addBlocks(down, end);
        return at;
    }

    // levels: the blocks of each size of blocks, as doubles.
    void prepare(const MinMaxBlocks &blocks, const double *const *levels, const double *values, std::size_t begin,
                 std::size_t end, std::size_t firstWhole, std::size_t lastWhole, const Run *runs, int runCount)
    {
        m_levels = levels;
        m_runs = runs;
        m_runCount = runCount;
        m_whole = none;
        m_head = m_tail = Span{};
        if (runCount == 0) {
            m_tail = fetched(values + begin, end - begin);
            return;
        }
        kernels::PairsLowHigh whole;
        for (int run = 0; run < runCount; ++run)
            whole.add(levels[runs[run].level] + 2 * runs[run].first, runs[run].count);
        m_whole = whole.result();
        // The values of a partial block are read only where they could hold an extreme
        // of the range, or one as great: not where the block's own extremes (of a
        // superset of them) lie strictly within those of the whole blocks. Most ranges
        // drawn as pixel columns read no values at all.
        const unsigned baseShift = blocks.m_shifts.front();
        const auto mayHold = [&](std::size_t index) {
            const double *block = levels[0] + 2 * (index >> baseShift);
            if (std::isnan(block[0]))
                return false;
            return !(std::min(block[0], block[1]) > m_whole.low && std::max(block[0], block[1]) < m_whole.high);
        };
        if (firstWhole > begin && mayHold(begin))
            m_head = fetched(values + begin, firstWhole - begin, blocks.m_finiteBlocks[begin >> baseShift]);
        if (end > lastWhole && mayHold(lastWhole))
            m_tail = fetched(values + lastWhole, end - lastWhole, blocks.m_finiteBlocks[lastWhole >> baseShift]);
    }

    MinMaxBlocks::Extremes finish() const
    {
        if (m_runCount == 0)
            return spanExtremes(m_tail.data, m_tail.count);
        const LowHigh head = lowHighOf(m_head);
        const LowHigh tail = lowHighOf(m_tail);
        const Parts parts{head, m_whole, tail};
        return orderedExtremes(combined(combined(head, m_whole), tail),
                               [&](double a, double b) { return firstOf(parts, a, b); });
    }

private:
    struct Span
    {
        const double *data = nullptr;
        std::size_t count = 0;
        bool finite = false; // every value is finite
    };


    static LowHigh lowHighOf(const Span &span)
    {
        if (span.count == 0)
            return none;
        return span.finite ? kernels::finiteLowHigh<false>(span.data, span.count)
                           : kernels::finiteLowHigh(span.data, span.count);
    }
    // The head, the whole blocks and the tail.
    using Parts = LowHigh[3];

    static Span fetched(const double *data, std::size_t count, bool finite = false)
    {
        constexpr std::size_t line = 64 / sizeof(double);
        for (std::size_t i = 0; i < count; i += line)
            __builtin_prefetch(data + i);
        __builtin_prefetch(data + count - 1);
        return {data, count, finite};
    }

    // The first value equal to a or b, in the parts that may hold one, in order (there is
    // one).
    double firstOf(const Parts &parts, double a, double b) const
    {
        const auto mayHold = [a, b](LowHigh part) { return part.holds(a) || part.holds(b); };
        if (mayHold(parts[0])) {
            const std::size_t at = kernels::firstEqual(m_head.data, m_head.count, a, b);
            if (at < m_head.count)
                return m_head.data[at];
        }
        if (mayHold(parts[1])) {
            for (int run = 0; run < m_runCount; ++run) {
                const double *blocks = m_levels[m_runs[run].level] + 2 * m_runs[run].first;
                const std::size_t at = kernels::firstEqual(blocks, 2 * m_runs[run].count, a, b);
                if (at < 2 * m_runs[run].count)
                    return blocks[at];
            }
        }
        const std::size_t at = kernels::firstEqual(m_tail.data, m_tail.count, a, b);
        return at < m_tail.count ? m_tail.data[at] : 0.0;
    }

    const double *const *m_levels = nullptr;
    const Run *m_runs = nullptr; // the caller's, kept until finish()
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
    m_finiteBlocks.assign(blocks.size(), 0);
    for (std::size_t block = 0; block < blocks.size(); ++block) {
        const std::size_t from = block * size;
        bool allFinite = false;
        blocks[block] = BlockCodec::of(valuesExtremes(values + from, std::min(count, from + size) - from, &allFinite));
        m_finiteBlocks[block] = allFinite;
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

MinMaxBlocks::Extremes MinMaxBlocks::extremes(const double *values, std::size_t begin, std::size_t end) const
{
    if (!isBuilt() || end > m_count || begin >= end)
        return begin < end ? spanExtremes(values + begin, end - begin) : Extremes{};
    const double *levels[maxLevels];
    BlockCodec::levels(*this, levels);
    RangeQuery::Run runs[RangeQuery::maxRuns];
    int runCount = 0;
    std::size_t firstWhole = 0;
    const std::size_t lastWhole = RangeQuery::split(*this, begin, end, firstWhole, runs, runCount);
    RangeQuery query;
    query.prepare(*this, levels, values, begin, end, firstWhole, lastWhole, runs, runCount);
    return query.finish();
}

bool allFinite(const double *values, std::size_t count)
{
    bool finite = true;
    kernels::finiteLowHigh(values, count, &finite);
    return finite;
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

void ColumnPlan::find(const double *x, std::size_t count, double left, double columnWidth, int columns)
{
    m_ends.clear();
    m_first = 0;
    m_splits.clear();
    m_runs.clear();
    if (count == 0 || columns <= 0 || !(columnWidth > 0.0))
        return;
    m_first = lowerIndex(x, count, left);
    for (std::size_t at = m_first; int(m_ends.size()) < columns && at < count;) {
        at = lowerIndex(x, count, left + double(m_ends.size() + 1) * columnWidth, at);
        m_ends.push_back(at);
    }
}

void ColumnPlan::useLayout(const MinMaxBlocks &blocks)
{
    if (m_splits.size() == m_ends.size() && m_layoutShifts == blocks.m_shifts)
        return;
    m_layoutShifts = blocks.m_shifts;
    m_splits.assign(m_ends.size(), Split{});
    m_runs.clear();
}

void ColumnPlan::ensureSplit(const MinMaxBlocks &blocks, std::size_t column)
{
    Split &split = m_splits[column];
    if (!split.known) {
        RangeQuery::Run runs[RangeQuery::maxRuns];
        int runCount = 0;
        const std::size_t begin = column == 0 ? m_first : m_ends[column - 1];
        split.lastWhole = RangeQuery::split(blocks, begin, m_ends[column], split.firstWhole, runs, runCount);
        split.runsBegin = std::uint32_t(m_runs.size());
        m_runs.insert(m_runs.end(), runs, runs + runCount);
        split.runsEnd = std::uint32_t(m_runs.size());
        split.known = true;
    }
}

void decimateColumns(const double *y, std::size_t count, const MinMaxBlocks &blocks, ColumnPlan &plan,
                     std::vector<ColumnExtent> &out, const std::vector<ColumnExtent> *previous)
{
    out.clear();
    const std::vector<std::size_t> &ends = plan.ends();
    if (count == 0 || ends.empty() || ends.back() > count)
        return;
    // Which columns hold the same samples as one of previous, and so take its extent
    // and read nothing: one walk through both.
    std::vector<const ColumnExtent *> &reused = plan.m_reused;
    reused.assign(ends.size(), nullptr);
    if (previous && !previous->empty()) {
        std::size_t walk = 0;
        std::size_t begin = plan.first();
        for (std::size_t column = 0; column < ends.size() && walk < previous->size(); begin = ends[column++]) {
            while (walk < previous->size() && (*previous)[walk].begin < begin)
                ++walk;
            if (walk < previous->size() && (*previous)[walk].begin == begin && (*previous)[walk].end == ends[column])
                reused[column] = &(*previous)[walk];
        }
    }
    // Without a cache every column is read value by value: its split has no whole blocks.
    const bool cached = blocks.isBuilt();
    const double *levels[MinMaxBlocks::maxLevels] = {};
    if (cached) {
        plan.useLayout(blocks);
        // Every split the columns need, before any query holds on to the plan's runs.
        for (std::size_t column = 0, begin = plan.first(); column < ends.size(); begin = ends[column++]) {
            if (ends[column] != begin && !reused[column])
                plan.ensureSplit(blocks, column);
        }
        BlockCodec::levels(blocks, levels);
        // A column reads most at its edges: the blocks of the smallest size there and
        // beside them. In a long series these lie far apart; asked for all at once, before
        // any column is computed, their fetches overlap instead of waiting one after
        // another. (Written out in the loop: the compiler drops calls to a function that
        // does nothing but prefetch.)
        const unsigned shift = BlockCodec::baseShift(blocks);
        const std::size_t lastBlock = (count - 1) >> shift;
        for (std::size_t column = 0; column <= ends.size(); ++column) {
            if (column > 0 && reused[column - 1])
                continue;
            const std::size_t edge = column == 0 ? plan.first() : ends[column - 1];
            // The block at the edge and its fanOut - 1 siblings: two cache lines.
            const std::size_t first = std::min((edge >> shift) & ~(MinMaxBlocks::fanOut - 1), lastBlock);
            __builtin_prefetch(levels[0] + 2 * first);
            __builtin_prefetch(levels[0] + 2 * std::min(first + MinMaxBlocks::fanOut / 2, lastBlock));
        }
    }
    // Each column is prepared a few columns ahead of being finished: the values it must
    // read are on their way meanwhile.
    constexpr std::size_t ahead = 8;
    RangeQuery queries[ahead];
    std::size_t prepared = 0;
    std::size_t preparedBegin = plan.first();
    const auto prepareUpTo = [&](std::size_t columns) {
        for (; prepared < std::min(columns, ends.size()); preparedBegin = ends[prepared++]) {
            const std::size_t end = ends[prepared];
            if (end - preparedBegin < shortSpan || reused[prepared])
                continue;
            const ColumnPlan::Split &split = cached ? plan.m_splits[prepared] : ColumnPlan::Split{};
            queries[prepared % ahead].prepare(blocks, levels, y, preparedBegin, end, split.firstWhole, split.lastWhole,
                                              plan.m_runs.data() + split.runsBegin,
                                              int(split.runsEnd - split.runsBegin));
        }
    };
    std::size_t begin = plan.first();
    for (std::size_t column = 0; column < ends.size(); begin = ends[column++]) {
        const std::size_t end = ends[column];
        prepareUpTo(column + ahead);
        if (end == begin)
            continue;
        if (reused[column]) {
            out.push_back(*reused[column]);
            out.back().column = int(column);
            continue;
        }
        const MinMaxBlocks::Extremes extremes
            = end - begin < shortSpan ? shortExtremes(y + begin, end - begin) : queries[column % ahead].finish();
        if (!extremes.isEmpty()) {
            const bool connected = begin > 0 && blocks.isFinite(y, begin) && blocks.isFinite(y, begin - 1);
            out.push_back({int(column), extremes.min, extremes.max, extremes.minFirst, connected, begin, end});
        }
    }
}

void decimateColumns(const double *x, const double *y, std::size_t count, const MinMaxBlocks &blocks,
                     double left, double columnWidth, int columns, std::vector<ColumnExtent> &out,
                     const std::vector<ColumnExtent> *previous)
{
    ColumnPlan plan;
    plan.find(x, count, left, columnWidth, columns);
    decimateColumns(y, count, blocks, plan, out, previous);
}

} // namespace plot
