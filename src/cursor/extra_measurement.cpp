/*
 * Measures the channels a log carries beyond its fixed ones. The constructor builds one span index
 * per extra channel in the order of the series' list, so a channel's place there also finds its
 * index. To measure, each requested name is looked up, the minimum, maximum, mean and gaps come
 * from the index, and the end values are read straight from the column.
 */
#include "cursor/extra_measurement.h"

#include <algorithm>

ExtraMeasurementIndex::ExtraMeasurementIndex(std::shared_ptr<const cvtlog::LogSeries> series)
    : m_series(std::move(series))
{
    m_indexes.reserve(m_series->extra.size());
    for (const cvtlog::SeriesColumn &column : m_series->extra) {
        // Only the samples the time axis has: the span's ends are the time axis's.
        const std::size_t size = std::min(column.values.size(), m_series->size());
        m_indexes.emplace_back(std::span<const double>(column.values.data(), size));
    }
}

std::vector<ExtraMeasurement> ExtraMeasurementIndex::measure(const cvtlog::SampleSpan &span,
                                                             const std::vector<std::string> &names) const
{
    std::vector<ExtraMeasurement> result;
    result.reserve(names.size());
    const std::vector<cvtlog::SeriesColumn> &extras = m_series->extra;
    for (const std::string &name : names) {
        const auto column = std::find_if(extras.begin(), extras.end(),
                                         [&name](const cvtlog::SeriesColumn &c) { return c.name == name; });
        ExtraMeasurement measured;
        measured.name = name;
        const std::size_t at = std::size_t(column - extras.begin());
        // For an unknown name, at is one past the last index, so the name test must come first. A
        // column shorter than the time axis also counts as not present when the span runs past it:
        // with 80 samples indexed, an end at 79 is measured and one at 80 is not.
        if (column == extras.end() || span.b >= m_indexes[at].size()) {
            measured.present = false;
            result.push_back(std::move(measured));
            continue;
        }
        measured.unit = column->unit;
        measured.decimals = column->decimals;
        const cvtlog::SpanStats stats = m_indexes[at].stats(span.a, span.b);
        cvtlog::TraceMeasurement &values = measured.values;
        values.atA = column->values[span.a];
        values.atB = column->values[span.b];
        values.delta = values.atB - values.atA;
        values.min = stats.min;
        values.max = stats.max;
        values.mean = stats.mean;
        values.gaps = stats.gaps;
        result.push_back(std::move(measured));
    }
    return result;
}

std::vector<ExtraMeasurement> ExtraMeasurementIndex::measure(const cvtlog::SampleSpan &span) const
{
    return measure(span, extraNames(*m_series));
}

std::vector<std::string> extraNames(const cvtlog::LogSeries &series)
{
    std::vector<std::string> names;
    names.reserve(series.extra.size());
    for (const cvtlog::SeriesColumn &column : series.extra)
        names.push_back(column.name);
    return names;
}
