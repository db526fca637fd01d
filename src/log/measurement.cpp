/*
 * Turns two cursor times into a span of samples, measures the data traces over it and writes the
 * result as CSV. sampleSpan() comes first: it keeps both ends inside the log, which measure() does
 * not check. Each trace has a SpanIndex built up front for min, max, mean and gaps, while the
 * values at the ends are read from the series.
 */
#include "log/measurement.h"

#include "log/number_text.h"

#include <cmath>
#include <utility>

namespace cvtlog {

namespace {

struct End
{
    std::size_t index;
    bool clamped;
};

End spanEnd(double t, std::size_t size)
{
    const std::optional<long long> index = sample_index(t);
    // A time without an index goes by its sign, above zero to the last sample. The caller has
    // ruled out NaN and a size of 0, where size - 1 would wrap.
    if (!index)
        return {t > 0 ? size - 1 : 0, true};
    if (*index < 0)
        return {0, true};
    // Negative indexes must be gone before this cast, which would make -1 a huge number. With 100
    // samples, index 100 becomes 99 and is flagged.
    if (static_cast<unsigned long long>(*index) >= size)
        return {size - 1, true};
    return {static_cast<std::size_t>(*index), false};
}

} // namespace

std::optional<SampleSpan> sampleSpan(double t1, double t2, std::size_t size)
{
    if (size == 0 || std::isnan(t1) || std::isnan(t2))
        return std::nullopt;
    End a = spanEnd(t1, size);
    End b = spanEnd(t2, size);
    // Whole ends are swapped, so each clamped flag stays with its sample.
    if (a.index > b.index)
        std::swap(a, b);
    return SampleSpan {a.index, b.index, a.clamped, b.clamped};
}

MeasurementIndex::MeasurementIndex(std::shared_ptr<const LogSeries> series)
    : m_series(std::move(series))
{
    for (std::size_t i = 0; i < dataChannels.size(); ++i)
        m_traces[i] = SpanIndex((*m_series).*dataChannels[i].values);
}

Measurement MeasurementIndex::measure(const SampleSpan &span) const
{
    Measurement measurement {span, {}, m_series->clock.timeOfSample(span.a), m_series->clock.timeOfSample(span.b)};
    for (std::size_t i = 0; i < dataChannels.size(); ++i) {
        const std::vector<double> &values = (*m_series).*dataChannels[i].values;
        const SpanStats stats = m_traces[i].stats(span.a, span.b);
        TraceMeasurement &trace = measurement.traces[i];
        trace.atA = values[span.a];
        trace.atB = values[span.b];
        // NaN at either end makes delta NaN, though min, max and mean leave it out.
        trace.delta = trace.atB - trace.atA;
        trace.min = stats.min;
        trace.max = stats.max;
        trace.mean = stats.mean;
        trace.gaps = stats.gaps;
    }
    return measurement;
}

std::size_t MeasurementIndex::memoryBytes() const
{
    std::size_t bytes = 0;
    for (const SpanIndex &index : m_traces)
        bytes += index.memoryBytes();
    return bytes;
}

std::string measurementCsv(const Measurement &measurement)
{
    const SampleSpan &span = measurement.span;
    std::string out = "trace,at_A,at_B,delta,min,max,mean\n";
    out += "time,";
    // A sample index is itself a count of tenths: 17 and 276 give 1.7, 27.6 and a difference of
    // 25.9.
    appendTenthsText(out, static_cast<long long>(span.a));
    out += ',';
    appendTenthsText(out, static_cast<long long>(span.b));
    out += ',';
    appendTenthsText(out, static_cast<long long>(span.b) - static_cast<long long>(span.a));
    out += ",,,\n";
    if (measurement.loggedA && measurement.loggedB) {
        out += "TIME,";
        appendLoggedTenthsText(out, *measurement.loggedA);
        out += ',';
        appendLoggedTenthsText(out, *measurement.loggedB);
        out += ',';
        // Subtracted as decimals before any text is made; negative where TIME went back between
        // the two samples.
        appendLoggedTenthsText(out, *measurement.loggedB - *measurement.loggedA);
        out += ",,,\n";
    }
    for (std::size_t i = 0; i < dataChannels.size(); ++i) {
        const TraceMeasurement &trace = measurement.traces[i];
        out += dataChannels[i].name;
        appendShortestRow(out, ',', {trace.atA, trace.atB, trace.delta, trace.min, trace.max, trace.mean});
        out += '\n';
    }
    return out;
}

} // namespace cvtlog
