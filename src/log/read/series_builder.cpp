/*
 * Joins the parsed slices into one LogSeries, whose series each end up one element longer than the
 * number of records. Room is reserved first, so that its addresses can be handed out; slices are
 * then appended in file order, since the last record of one is kept for the rate into the next.
 * The time axis is filled only at the end, from the final count.
 */
#include "log/read/series_builder.h"

#include "log/read/platform.h"

#include <algorithm>

namespace cvtlog::reader {

void SeriesBuilder::reserve(std::size_t records, std::size_t expected)
{
    for (const SeriesChannel &channel : seriesChannels) {
        std::vector<double> &values = (*m_series).*channel.values;
        // One more than the records, for element 0.
        values.reserve(records + 1);
        platform::adviseHugePages(values.data(), std::min(records, expected) * sizeof(double));
    }
}

std::vector<std::pair<char *, std::size_t>> SeriesBuilder::expectedRegions(std::size_t expected) const
{
    std::vector<std::pair<char *, std::size_t>> regions;
    for (const SeriesChannel &channel : seriesChannels) {
        std::vector<double> &values = (*m_series).*channel.values;
        // These addresses hold only until a series grows. The capacity bounds the length, so a
        // region never runs past its allocation.
        regions.emplace_back(reinterpret_cast<char *>(values.data()),
                             std::min(values.capacity(), expected) * sizeof(double));
    }
    return regions;
}

void SeriesBuilder::append(const SliceRecords &records)
{
    const std::size_t n = records.size();
    // An empty slice has no first or last record to read below, and leaves m_previous as it was.
    if (n == 0)
        return;
    LogSeries &s = *m_series;
    // Past the room reserved, each series grows by a quarter, not the double a vector
    // takes by itself: less memory held for a moment, and at the end.
    for (const SeriesChannel &channel : seriesChannels) {
        std::vector<double> &values = s.*channel.values;
        // For example, 1001 elements in a capacity of 1001 and 100 more records: max(1103, 1251)
        // reserves 1251. x is left out because finish() fills it.
        if (channel.values != &LogSeries::x && values.size() + n + 2 > values.capacity())
            values.reserve(std::max(values.size() + n + 2, values.capacity() + values.capacity() / 4));
    }
    std::vector<double> LogSeries::*const rateSeries[3] = {&LogSeries::data_ms2, &LogSeries::data_revs2,
                                                            &LogSeries::data_irr};
    if (m_count == 0) {
        // The first record is also element 0; the rates start with two zeros.
        for (int i = 0; i < memberCount; ++i) {
            if (logMembers[i].series)
                (s.*logMembers[i].series).push_back(records.members[i][0]);
        }
        s.WHITEforLabel.push_back(0.0);
        for (auto series : rateSeries)
            (s.*series).insert((s.*series).end(), 2, 0.0);
    } else {
        // The rate into a slice's first record needs the record before it, which only the builder
        // has.
        const Rates rates = rates_between(m_previous, records.inputs(0));
        s.data_ms2.push_back(rates.ms2);
        s.data_revs2.push_back(rates.revs2);
        s.data_irr.push_back(rates.irr);
    }
    // The slice's own first rate is skipped, its place being filled above: 3 records in the first
    // slice give 2 zeros and 2 rates, 4 elements like the other series.
    for (int k = 0; k < 3; ++k)
        (s.*rateSeries[k]).insert((s.*rateSeries[k]).end(), records.rates[k].begin() + 1, records.rates[k].end());
    for (int i = 0; i < memberCount; ++i) {
        if (logMembers[i].series)
            (s.*logMembers[i].series).insert((s.*logMembers[i].series).end(), records.members[i].begin(), records.members[i].end());
    }
    s.WHITEforLabel.insert(s.WHITEforLabel.end(), n, 0.0);
    auto written = records.writtenTimes.begin();
    for (std::size_t k = 0; k < n; ++k) {
        const double time = records.members[timeMember][k];
        // writtenTimes ascends by record index, so one pass pairs each text with its record.
        if (written != records.writtenTimes.end() && written->first == k)
            s.clock.append(time, (written++)->second);
        else
            s.clock.append(time);
    }
    m_previous = records.inputs(n - 1);
    m_count += n;
}

std::shared_ptr<const LogSeries> SeriesBuilder::finish()
{
    if (m_series->x.capacity() < m_count + 1) {
        // More records than reserved for: the room is made anew, not added to.
        m_series->x = std::vector<double>();
        m_series->x.reserve(m_count + 1);
    }
    // Runs to m_count inclusive, to match element 0 of the other series. Multiplying keeps
    // rounding errors from adding up.
    for (std::size_t k = 0; k <= m_count; ++k)
        m_series->x.push_back(double(k) * 0.1);
    return std::move(m_series);
}

} // namespace cvtlog::reader
