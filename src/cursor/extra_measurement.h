#pragma once

#include "log/measurement.h"
#include "log/series.h"
#include "log/span_index.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// An extra channel of a log (LogSeries::extra) over a span of samples, as the nine are
// measured (cvtlog::TraceMeasurement), with the channel's name and unit. present: whether
// the log measured has a channel of that name (a compared log may not); where not, the
// values are nothing.
struct ExtraMeasurement
{
    std::string name;
    std::string unit;
    int decimals = 2;
    cvtlog::TraceMeasurement values {};
    bool present = true;
};

// The span indexes of a log's extra channels, built once (a pass over each channel), that
// measure any span of them as cvtlog::MeasurementIndex does the nine. It shares the series
// it was built on.
class ExtraMeasurementIndex
{
public:
    explicit ExtraMeasurementIndex(std::shared_ptr<const cvtlog::LogSeries> series);

    const cvtlog::LogSeries &series() const { return *m_series; }

    // The channels named, in that order, over the span (whose ends must lie in the log);
    // a name the log has no channel of gives an entry that is not present.
    std::vector<ExtraMeasurement> measure(const cvtlog::SampleSpan &span, const std::vector<std::string> &names) const;
    // The log's own extra channels, in its order.
    std::vector<ExtraMeasurement> measure(const cvtlog::SampleSpan &span) const;

private:
    std::shared_ptr<const cvtlog::LogSeries> m_series;
    std::vector<cvtlog::SpanIndex> m_indexes; // by place in LogSeries::extra
};

// The names of a log's extra channels, in its order.
std::vector<std::string> extraNames(const cvtlog::LogSeries &series);
