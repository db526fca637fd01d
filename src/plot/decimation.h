#pragma once

#include <cstddef>
#include <vector>

namespace plot {

// The finite minimum and maximum of a series over index ranges, sped up by a cache of
// the extremes of each block of blockSize consecutive values (the last block may be
// shorter), so a range costs its whole blocks plus at most two partial ones.
class MinMaxBlocks
{
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    static constexpr std::size_t defaultBlockSize = 64;

    struct Extremes
    {
        double min = 0.0;
        double max = 0.0;
        // First occurrences; npos when no finite value was seen.
        std::size_t minIndex = npos;
        std::size_t maxIndex = npos;

        bool isEmpty() const { return minIndex == npos; }
        void add(double value, std::size_t index);
        // Adds the extremes of values that all come after those already added.
        void add(const Extremes &later);
    };

    // An empty cache: extremes() then scans every value.
    MinMaxBlocks() = default;
    MinMaxBlocks(const double *values, std::size_t count, std::size_t blockSize = defaultBlockSize);

    bool isBuilt() const { return !m_blocks.empty(); }

    // Extremes of values[begin, end) of the series the cache was built from.
    Extremes extremes(const double *values, std::size_t begin, std::size_t end) const;

private:
    std::size_t m_blockSize = defaultBlockSize;
    std::size_t m_count = 0;
    std::vector<Extremes> m_blocks;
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

// Columns of a series y(x), x finite and ascending: column c holds the samples with
// left + c * columnWidth <= x < left + (c + 1) * columnWidth, for c in [0, columns).
// Only columns with a finite y are reported, in column order; a non-finite y breaks the
// line. out is cleared first (and reused to spare allocations). blocks may be empty.
// previous, when given, is an earlier result for the same series: a column holding the
// same samples as one of it takes that one's extent instead of scanning again, so a pan
// by whole pixels costs only the columns that came into view.
void decimateColumns(const double *x, const double *y, std::size_t count, const MinMaxBlocks &blocks,
                     double left, double columnWidth, int columns, std::vector<ColumnExtent> &out,
                     const std::vector<ColumnExtent> *previous = nullptr);

// The first index in [from, count) with x[index] >= value (count when none), x ascending.
std::size_t lowerIndex(const double *x, std::size_t count, double value, std::size_t from = 0);

} // namespace plot
