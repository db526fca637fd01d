#include "log/table/table_bins.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cvtlog::table {

std::optional<const char *> binProblem(const BinAxis &axis)
{
    if (axis.count < 1 || axis.count > maxBinCount)
        return "the count of bins lies from 1 to 256";
    if (!(axis.width > 0.0) || !std::isfinite(axis.width))
        return "the width must be a positive number";
    if (!std::isfinite(axis.first))
        return "the first edge must be a finite number";
    if (!std::isfinite(axis.edge(axis.count)))
        return "the last edge lies beyond a double";
    return std::nullopt;
}

namespace {

constexpr double targetBins = 20.0;

// The smallest of 1, 2, 2.5, 5 times a power of ten at least `least`.
double roundWidth(double least)
{
    double power = std::pow(10.0, std::floor(std::log10(least)));
    for (;;) {
        for (const double step : {1.0, 2.0, 2.5, 5.0}) {
            if (step * power >= least)
                return step * power;
        }
        power *= 10.0;
    }
}

} // namespace

BinAxis automaticAxis(double lowest, double highest)
{
    const double span = highest - lowest;
    // A single value, or a span too narrow for its magnitude, gets bins of a round width
    // about a twentieth of the value itself.
    const double magnitude = std::max(std::fabs(lowest), std::fabs(highest));
    double least = span / targetBins;
    if (!(least > magnitude * 1e-12))
        least = magnitude > 0.0 ? magnitude / targetBins : 1.0;
    for (double width = roundWidth(least); std::isfinite(width); width = roundWidth(width * 1.01)) {
        BinAxis axis;
        axis.width = width;
        axis.first = std::floor(lowest / width) * width;
        const double bins = std::floor((highest - axis.first) / width) + 1.0;
        axis.count = int(std::clamp(bins, 1.0, double(maxBinCount)));
        // Rounding may leave an end outside: one more bin on that side.
        if (lowest < axis.first)
            axis.first -= width;
        while (highest > axis.edge(axis.count) && axis.count < maxBinCount)
            ++axis.count;
        if (axis.binOf(lowest) >= 0 && axis.binOf(highest) >= 0)
            return axis;
    }
    // Near the ends of the doubles no round edge exists: bins from lowest on, widened
    // until the last holds highest.
    BinAxis axis {lowest, highest / targetBins - lowest / targetBins, int(targetBins)};
    while (axis.binOf(highest) < 0)
        axis.width = std::nextafter(axis.width, HUGE_VAL);
    return axis;
}

} // namespace cvtlog::table
