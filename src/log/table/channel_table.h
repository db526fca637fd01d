#pragma once

#include "log/formula/formula_program.h"
#include "log/table/table_bins.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

// A table of a log's channels: the samples binned by one channel (X) or two (X and Y),
// with per bin their count, their time and a statistic of a third channel.
//
// A sample counts where it lies in the sample range, the filter is true there (neither
// 0 nor NaN) and X (and Y) belong to a bin. Cells run with X's bins outer and Y's inner:
// cell (i, j) is cells[i * yBins + j]. The statistics of a cell cover those of its
// samples where the value channel is a number (NaN left out, infinities kept).
//
// Computed in one pass over the inputs, in blocks that stay in cache, split over the
// shared pool (QThreadPool::globalInstance()) with per-part tables merged; a caller that
// is itself a pool task never waits for work queued behind it. The standard deviation
// is summed about a sample of each cell and merged by Chan's pairwise formula, so that
// values near 1e9 keep their spread.
namespace cvtlog::table {

struct TableRequest
{
    std::span<const double> x; // one value per sample; every channel as many samples
    BinAxis xBins;
    std::span<const double> y; // empty: a 1-D table
    BinAxis yBins;
    std::span<const double> value; // empty: counts only
    // The filter over the inputs (as its lookup numbered them); none: true everywhere.
    const formula::Program *filter = nullptr;
    std::span<const std::span<const double>> filterInputs;
    // The samples [from, to) looked at.
    std::size_t from = 0;
    std::size_t to = 0;
};

struct TableCell
{
    std::size_t count = 0;  // the samples in the cell
    std::size_t values = 0; // those of them with a number for the value channel
    double mean = 0.0;      // of those; the rest NaN where values is 0
    double min = 0.0;
    double max = 0.0;
    double sd = 0.0;        // with n - 1; NaN below 2 values

    double seconds() const { return double(count) / 10.0; }
};

struct Table
{
    BinAxis xBins;
    std::optional<BinAxis> yBins;
    std::vector<TableCell> cells;

    int yCount() const { return yBins ? yBins->count : 1; }
    const TableCell &at(int i, int j = 0) const { return cells[std::size_t(i) * std::size_t(yCount()) + std::size_t(j)]; }
};

// The table of the request. threads: how many threads may share the work (1: the
// calling thread alone); the others are those of the shared pool free at the time.
Table computeTable(const TableRequest &request, int threads);

// The lowest and highest finite values of X and of Y at the samples that would count
// with automatic bins: in the range, the filter true, X (and Y) a finite number, and
// within the axis's bins where they are given (xGiven, yGiven). nullopt where no
// sample would count. threads as for computeTable().
struct ValueRange
{
    double lowest = 0.0;
    double highest = 0.0;
};
struct UsedRanges
{
    std::optional<ValueRange> x;
    std::optional<ValueRange> y;
};
UsedRanges usedRanges(const TableRequest &request, bool xGiven, bool yGiven, int threads);

} // namespace cvtlog::table
