#pragma once

#include "log/table/table_bins.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// A table's axis as a person writes it, CHANNEL:FIRST:WIDTH:COUNT or CHANNEL alone (for
// automatic bins), and the samples of a span of time.
namespace cvtlog::table {

struct AxisText
{
    std::string channel;
    std::optional<BinAxis> bins; // none: automatic
    std::string problem;         // "WIDTH \"0\": the width must be a positive number"; empty where read

    explicit operator bool() const { return problem.empty(); }
};

// The channel's name may hold ':' where the numbers follow; each number is read as every
// number of the export (no '+', no nan) and the bins checked as binProblem() does.
AxisText readAxisText(std::string_view text);

// The samples [first, end) of a series of `size` whose time k / 10 s, as the export
// writes it, lies from `from` to `to` (both included; either may be infinite).
struct SampleRange
{
    std::size_t first = 0;
    std::size_t end = 0;
};
SampleRange samplesInTime(double from, double to, std::size_t size);

} // namespace cvtlog::table
