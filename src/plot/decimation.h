#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plot {

// The finite minimum and maximum of a series over index ranges, and which of them comes
// first, sped up by a cache of the extremes of blocks of the series at several sizes:
// blockSize consecutive values (rounded up to a power of two), then fanOut such blocks,
// fanOut of those, and so on (the last block of each size may be shorter). A range costs
// at most 2 * (fanOut - 1) blocks of each size, the few largest blocks, and the partial
// blocks of the smallest size at its ends, whose values are read only where the block's
// own extremes do not lie strictly within those of the whole blocks: a cost that grows
// with the logarithm of its length.
//
// The cache holds two doubles per block: 16 bytes per blockSize values, plus a seventh of
// that for the larger sizes, and a byte per smallest block saying whether all its values
// are finite.
class MinMaxBlocks
{
public:
    static constexpr std::size_t defaultBlockSize = 64;
    static constexpr std::size_t fanOut = 8;
    // Block sizes a 64-bit count can have: one value, then fanOut times the last.
    static constexpr std::size_t maxLevels = 22;

    struct Extremes
    {
        double min = 0.0;
        double max = 0.0;
        // The first occurrence of the minimum is not after that of the maximum.
        bool minFirst = true;
        bool empty = true;

        bool isEmpty() const { return empty; }
        // Adds the extremes of values that all come after those already added.
        void add(const Extremes &later)
        {
            if (later.empty)
                return;
            if (empty) {
                *this = later;
                return;
            }
            // Selections, not branches: which side holds an extreme is a coin toss the
            // processor would often guess wrong. Ties keep the earlier occurrence.
            const bool laterMin = later.min < min;
            const bool laterMax = later.max > max;
            minFirst = (laterMin & laterMax & later.minFirst) | (!laterMin & !laterMax & minFirst)
                | (laterMax & !laterMin);
            min = laterMin ? later.min : min;
            max = laterMax ? later.max : max;
        }
    };

    // An empty cache: extremes() then scans every value.
    MinMaxBlocks() = default;
    MinMaxBlocks(const double *values, std::size_t count, std::size_t blockSize = defaultBlockSize);

    bool isBuilt() const { return !m_levels.empty(); }
    // The values the cache was built from.
    std::size_t size() const { return m_count; }

    // Extremes of the finite values among values[begin, end) of the series the cache was
    // built from (NaN and the infinities left out).
    Extremes extremes(const double *values, std::size_t begin, std::size_t end) const;

    // Whether values[index] is finite: known from the cache for a smallest block without
    // NaN or infinities, read otherwise.
    bool isFinite(const double *values, std::size_t index) const
    {
        if (index < m_count && !m_finiteBlocks.empty() && m_finiteBlocks[index >> m_shifts.front()])
            return true;
        return std::isfinite(values[index]);
    }

private:
    friend struct BlockCodec;
    friend class RangeQuery;
    friend class ColumnPlan;
    // A block's extremes in the order of their first occurrences; NaN when it has no
    // finite value.
    struct Block
    {
        double first;
        double second;
    };

    std::size_t m_count = 0;
    // Level k holds blocks of 2^m_shifts[k] values.
    std::vector<unsigned> m_shifts;
    std::vector<std::vector<Block>> m_levels;
    // Per block of the smallest size: all its values are finite (a byte each, quicker to
    // read than a bit).
    std::vector<unsigned char> m_finiteBlocks;
};

// What a pixel column draws of a sampled series: the vertical extent of its finite
// samples, in the order the extremes occur.
struct ColumnExtent
{
    int column = 0;
    double min = 0.0;
    double max = 0.0;
    bool minFirst = true;
    // The column's first sample is finite and so is the sample just before it: the line
    // goes on from the previous point drawn instead of starting anew.
    bool connected = false;
    // The column's samples: [begin, end).
    std::size_t begin = 0;
    std::size_t end = 0;

    bool operator==(const ColumnExtent &) const = default;
};

// Where each pixel column's samples begin and end along x, and how they split into whole
// blocks of a cache's sizes and partial blocks at either end: what decimateColumns() needs
// of x and of the cache's layout. Series of one length drawn against one x in one view
// (a chart's traces) share one plan, so it is worked out once for all of them.
class ColumnPlan
{
public:
    // Columns of x finite and ascending: column c holds the samples with
    // left + c * columnWidth <= x < left + (c + 1) * columnWidth, for c in [0, columns).
    void find(const double *x, std::size_t count, double left, double columnWidth, int columns);

    // The first sample of column 0; column c holds [c == 0 ? first() : ends()[c - 1],
    // ends()[c]). Columns after the last sample are left out of ends().
    std::size_t first() const { return m_first; }
    const std::vector<std::size_t> &ends() const { return m_ends; }

private:
    friend class RangeQuery;
    friend void decimateColumns(const double *, std::size_t, const MinMaxBlocks &, ColumnPlan &,
                                std::vector<ColumnExtent> &, const std::vector<ColumnExtent> *);

    // Blocks [first, first + count) of level.
    struct Run
    {
        unsigned level;
        std::size_t first;
        std::size_t count;
    };
    // A column's whole blocks lie in [firstWhole, lastWhole), m_runs[runsBegin, runsEnd);
    // without any, the column is read value by value. Worked out when first needed.
    struct Split
    {
        bool known = false;
        std::size_t firstWhole = 0;
        std::size_t lastWhole = 0;
        std::uint32_t runsBegin = 0;
        std::uint32_t runsEnd = 0;
    };

    // Starts over for blocks' layout unless the splits so far were made for it.
    void useLayout(const MinMaxBlocks &blocks);
    // Works out the column's split unless it is known.
    void ensureSplit(const MinMaxBlocks &blocks, std::size_t column);

    std::size_t m_first = 0;
    std::vector<std::size_t> m_ends;
    std::vector<unsigned> m_layoutShifts;
    std::vector<Split> m_splits;
    std::vector<Run> m_runs;
    // Scratch room of decimateColumns(): the column of an earlier result each column takes.
    std::vector<const ColumnExtent *> m_reused;
};

// The extents of y's columns (count samples, the length of the x the plan was found for).
// Only columns with a finite y are reported, in column order; a non-finite y breaks the
// line. out is cleared first (and reused to spare allocations). blocks may be empty.
// previous, when given, is an earlier result for the same series: a column holding the
// same samples as one of it takes that one's extent instead of scanning again, so a pan by
// whole pixels costs only the columns that came into view.
void decimateColumns(const double *y, std::size_t count, const MinMaxBlocks &blocks, ColumnPlan &plan,
                     std::vector<ColumnExtent> &out, const std::vector<ColumnExtent> *previous = nullptr);

// The same, finding the columns of x first.
void decimateColumns(const double *x, const double *y, std::size_t count, const MinMaxBlocks &blocks,
                     double left, double columnWidth, int columns, std::vector<ColumnExtent> &out,
                     const std::vector<ColumnExtent> *previous = nullptr);

// Whether every one of count values is finite.
bool allFinite(const double *values, std::size_t count);

// The first index in [from, count) with x[index] >= value (count when none), x ascending.
std::size_t lowerIndex(const double *x, std::size_t count, double value, std::size_t from = 0);

} // namespace plot
