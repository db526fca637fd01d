#pragma once

#include "log/channels.h"
#include "log/log_clock.h"
#include "log/span_index.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace cvtlog {

// The samples between two cursor lines: A is the earlier end, B the later; both included.
struct SampleSpan
{
    std::size_t a = 0;
    std::size_t b = 0;
    bool aClamped = false; // A's time lay outside the log and was moved to its first or last sample
    bool bClamped = false;

    // The times of the samples used, as the time axis holds them (index x 0.1).
    double tA() const { return double(a) * 0.1; }
    double tB() const { return double(b) * 0.1; }
    double dt() const { return tB() - tA(); }
    bool clamped() const { return aClamped || bClamped; }
};

// The span between the samples of times t1 and t2 (sample_index(), in either order) in a
// log of `size` samples. A time whose sample lies before the log (-inf included) goes to
// the first sample, one after it (+inf included) to the last, and is flagged. nullopt for
// an empty log or a NaN time.
std::optional<SampleSpan> sampleSpan(double t1, double t2, std::size_t size);

// One trace over a span. min, max and mean as in SpanStats: NaN samples left out and
// counted in gaps, nan where the span holds NaN only.
struct TraceMeasurement
{
    double atA;
    double atB;
    double delta; // atB - atA
    double min;
    double max;
    double mean;
    std::size_t gaps;
};

struct Measurement
{
    SampleSpan span;
    std::array<TraceMeasurement, dataChannels.size()> traces; // in the order of dataChannels
    // TIME as logged (tenths of a second, exactly as written) of the records the span's
    // two samples hold; nullopt for series without a clock.
    std::optional<ExactDecimal> loggedA;
    std::optional<ExactDecimal> loggedB;
};

// The index of a page: built once over the nine data traces of a log (about 5 bytes per
// sample), it measures any span in microseconds. It shares the series it was built on.
class MeasurementIndex
{
public:
    explicit MeasurementIndex(std::shared_ptr<const LogSeries> series);

    const LogSeries &series() const { return *m_series; }
    std::size_t size() const { return m_series->size(); }

    // The span's ends must lie in the log (sampleSpan() gives such spans).
    Measurement measure(const SampleSpan &span) const;

    std::size_t memoryBytes() const;

private:
    std::shared_ptr<const LogSeries> m_series;
    std::array<SpanIndex, dataChannels.size()> m_traces;
};

// The measurement as CSV for scripts: header trace,at_A,at_B,delta,min,max,mean, then
// time,tA,tB,dt,,, (times with one decimal, as sample_time_text() writes them), then
// TIME,TA,TB,dT,,, (the logged TIME of the two samples' records in seconds, and their
// exact difference, as loggedTenthsText() writes them; left out for series without a clock), and one row per data channel, every value in full precision (shortest round-trip text). Lines
// end in '\n'.
std::string measurementCsv(const Measurement &measurement);

} // namespace cvtlog
