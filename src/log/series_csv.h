#pragma once

#include "log/series.h"

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

namespace cvtlog {

// The series of a log as CSV, the export's format: a header naming every series but the
// invisible label trace in the channel list's order (time,VSS,...,irr), then one row per
// sample: its time as sample_time_text() writes it, every value in full precision
// (shortest round-trip text, nan for NaN). Lines end in '\n'.
//
// Writes the header and the samples first ... last (both included; last must lie in the
// series) through `write`, in pieces of about a megabyte, and stops as soon as `write`
// returns false. Returns whether everything was written.
//
// More columns, such as computed channels, follow the channels, written the same way.
struct CsvColumn
{
    std::string_view name;
    std::span<const double> values; // one per sample of the series
};
bool writeSeriesCsv(const LogSeries &series, std::size_t first, std::size_t last,
                    const std::function<bool(std::string_view)> &write, std::span<const CsvColumn> more = {});

} // namespace cvtlog
