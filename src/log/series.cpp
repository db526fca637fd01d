/*
 * Turns a chart time into an element number, first unbounded, then checked against a series' size.
 */
#include "log/series.h"

#include "log/number_text.h"

#include <cmath>

namespace cvtlog {

std::optional<long long> sample_index(double t)
{
    const double scaled = std::trunc(roundToDecimals(t, 2) * 10.0);
    // Within this bound, below 2^53, the cast is defined and whole numbers are exact in a double.
    if (!std::isfinite(scaled) || std::fabs(scaled) > 9.0e15)
        return std::nullopt;
    return static_cast<long long>(scaled);
}

std::optional<std::size_t> sample_index_in(double t, std::size_t size)
{
    const auto index = sample_index(t);
    if (!index || *index < 0 || static_cast<unsigned long long>(*index) >= size)
        return std::nullopt;
    return static_cast<std::size_t>(*index);
}

} // namespace cvtlog
