#pragma once

#include "log/measurement.h"
#include "log/series_csv.h"

#include <span>
#include <string>

// Computed channels in the export's CSV.
namespace cvtlog::formula {

// The rows --stats adds for computed channels, after the measurement's: each as a
// channel's row of measurementCsv() (name,at_A,at_B,delta,min,max,mean), min, max and
// mean measured as the measurement measures a channel, NaN samples left out.
std::string computedStatsRows(std::span<const CsvColumn> columns, const SampleSpan &span);

} // namespace cvtlog::formula
