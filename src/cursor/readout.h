#pragma once

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace cvtlog {

struct LogSeries;
struct Trace;

// The readout of a cursor line at `time` showing element `index` of every series: an
// HTML table with the time and the nine data traces in their colours and units, each
// value rounded as the trace table says. index must be a valid element.
QString readout_text(double time, std::size_t index, const LogSeries &series);

// What a readout shows of a compared log: the two logs' names, and the compared log's
// sample at the line's chart time (nullopt outside its samples).
struct ComparedReadout
{
    const LogSeries *series = nullptr;
    std::optional<std::size_t> index;
    QString ownName;
    QString comparedName;
};

// The readout above with a compared log: a line under the time names both logs,
// "own | compared", and after each value comes " | " and the compared log's value of the
// trace, in the trace's colour, or "\u2013" where the compared log has no sample at
// that time. Without a compared series the text is readout_text()'s.
//
// extras: the extra channels (traces of cvtlog::PageTraces) to show after the nine, each
// a line as theirs, its value followed by its unit or, where it has none, by its name; a
// compared log without a channel of that name reads "\u2013" for it.
QString readout_text(double time, std::size_t index, const LogSeries &series, const ComparedReadout &compared,
                     const std::vector<const Trace *> &extras = {});

} // namespace cvtlog
