#pragma once

#include <QString>

#include <cstddef>

namespace cvtlog {

struct LogSeries;

// The readout of a cursor line at `time` showing element `index` of every series: an
// HTML table with the time and the nine data traces in their colours and units, each
// value rounded as the trace table says. index must be a valid element.
QString readout_text(double time, std::size_t index, const LogSeries &series);

} // namespace cvtlog
