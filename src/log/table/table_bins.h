#pragma once

#include <cmath>
#include <cstddef>
#include <optional>

// The bins of one axis of a table: COUNT bins of WIDTH from FIRST. Bin i runs from
// edge(i) = FIRST + i * WIDTH to edge(i + 1), both computed so in double precision; a
// value belongs to bin i where it is at least the lower edge and below the upper one,
// the last bin also holding its upper edge. NaN belongs to no bin, nor does an
// infinity unless an edge is one.
namespace cvtlog::table {

inline constexpr int maxBinCount = 256;

struct BinAxis
{
    double first = 0.0;
    double width = 1.0; // positive and finite
    int count = 1;      // 1 ... maxBinCount

    double edge(int i) const { return first + double(i) * width; }
    // The bin value belongs to, or -1. Inline: it runs once a sample and axis.
    int binOf(double value) const
    {
        if (!(value >= first && value <= edge(count)))
            return -1;
        // A first guess from the division, then moved to the bin whose edges, as
        // computed, hold the value: the division rounds, the edges are the definition.
        const double guess = std::floor((value - first) / width);
        int i = guess >= double(count - 1) ? count - 1 : guess > 0.0 ? int(guess) : 0;
        while (i > 0 && value < edge(i))
            --i;
        while (i < count - 1 && value >= edge(i + 1))
            ++i;
        return i;
    }
};

// Why bins cannot be used as given, or nullopt: a count of 0 or above maxBinCount, a
// width not positive or not finite, a first edge or a last edge not finite.
std::optional<const char *> binProblem(const BinAxis &axis);

// Round bins over [lowest, highest] (lowest <= highest, their difference finite): a width of 1, 2, 2.5
// or 5 times a power of ten, the smallest that covers the span in about 20 bins, the
// first edge a multiple of it; every value from lowest to highest belongs to one of
// them.
BinAxis automaticAxis(double lowest, double highest);

} // namespace cvtlog::table
