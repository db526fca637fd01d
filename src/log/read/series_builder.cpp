#include "log/read/series_builder.h"

#include "log/derived/derived_channels.h"
#include "log/read/extra_members.h"
#include "log/read/platform.h"

#include <algorithm>
#include <cmath>

namespace cvtlog::reader {

void SeriesBuilder::reserve(std::size_t records, std::size_t expected)
{
    m_reserved = records;
    for (const SeriesChannel &channel : seriesChannels) {
        std::vector<double> &values = (*m_series).*channel.values;
        values.reserve(records + 1);
        platform::adviseHugePages(values.data(), std::min(records, expected) * sizeof(double));
    }
    m_time.reserve(records + 1);
    platform::adviseHugePages(m_time.data(), std::min(records, expected) * sizeof(double));
    for (SeriesColumn &column : m_series->extra) {
        column.values.reserve(records + 1);
        platform::adviseHugePages(column.values.data(), std::min(records, expected) * sizeof(double));
    }
}

std::vector<std::pair<char *, std::size_t>> SeriesBuilder::expectedRegions(std::size_t expected) const
{
    std::vector<std::pair<char *, std::size_t>> regions;
    for (const SeriesChannel &channel : seriesChannels) {
        std::vector<double> &values = (*m_series).*channel.values;
        regions.emplace_back(reinterpret_cast<char *>(values.data()),
                             std::min(values.capacity(), expected) * sizeof(double));
    }
    const auto add = [&](const std::vector<double> &values) {
        regions.emplace_back(reinterpret_cast<char *>(const_cast<double *>(values.data())),
                             std::min(values.capacity(), expected) * sizeof(double));
    };
    add(m_time);
    for (const SeriesColumn &column : m_series->extra)
        add(column.values);
    return regions;
}

namespace {

// Past the room reserved, a series grows by a quarter, not the double a vector takes by
// itself: less memory held for a moment, and at the end.
void makeRoom(std::vector<double> &values, std::size_t more)
{
    if (values.size() + more > values.capacity())
        values.reserve(std::max(values.size() + more, values.capacity() + values.capacity() / 4));
}

// Appends a slice's values of a channel; the first record is element 0 as well.
template<class Values>
void appendValues(std::vector<double> &series, const Values &values, bool first)
{
    makeRoom(series, values.size() + 1);
    if (first)
        series.push_back(values[0]);
    series.insert(series.end(), values.begin(), values.end());
}

} // namespace

void SeriesBuilder::appendExtras(const SliceRecords &records)
{
    const std::size_t n = records.size();
    std::vector<SeriesColumn> &extra = m_series->extra;
    const std::size_t before = extra.size();
    std::vector<const SliceRecords::Values *> slices(before, nullptr);
    for (std::size_t i = 0; i < records.extraNames.size(); ++i) {
        const std::string &name = records.extraNames[i];
        auto found = std::find_if(extra.begin(), extra.end(), [&](const SeriesColumn &c) { return c.name == name; });
        if (found == extra.end()) {
            if (extra.size() >= maxExtraChannels)
                continue;
            // A channel new to the log: NaN for every record before.
            SeriesColumn column {name, SeriesColumn::Recorded, {}, 2, {}};
            column.values.reserve(std::max(m_reserved, m_count + n) + 1);
            column.values.assign(m_count ? m_count + 1 : 0, NAN);
            extra.push_back(std::move(column));
            slices.push_back(&records.extraValues[i]);
        } else {
            slices[std::size_t(found - extra.begin())] = &records.extraValues[i];
        }
    }
    for (std::size_t j = 0; j < extra.size(); ++j) {
        std::vector<double> &values = extra[j].values;
        if (slices[j]) {
            appendValues(values, *slices[j], m_count == 0);
        } else {
            makeRoom(values, n + 1);
            values.insert(values.end(), n + (m_count == 0 ? 1 : 0), NAN);
        }
    }
}

void SeriesBuilder::append(const SliceRecords &records)
{
    const std::size_t n = records.size();
    if (n == 0)
        return;
    LogSeries &s = *m_series;
    const bool first = m_count == 0;
    for (int i = 0; i < memberCount; ++i)
        appendValues(logMembers[i].series ? s.*logMembers[i].series : m_time, records.members[i], first);
    // The label trace, and the room of the fixed derived channels: taken as the records
    // come, while their memory is faulted in ahead, they are written once all are in.
    for (const SeriesChannel &channel : seriesChannels) {
        if (channel.kind == SeriesChannel::Label || channel.kind == SeriesChannel::Rate) {
            std::vector<double> &values = s.*channel.values;
            makeRoom(values, n + 1);
            values.insert(values.end(), n + (first ? 1 : 0), 0.0);
        }
    }
    if (!records.extraNames.empty() || !s.extra.empty())
        appendExtras(records);
    auto written = records.writtenTimes.begin();
    for (std::size_t k = 0; k < n; ++k) {
        const double time = records.members[timeMember][k];
        if (written != records.writtenTimes.end() && written->first == k)
            s.clock.append(time, (written++)->second);
        else
            s.clock.append(time);
    }
    m_count += n;
}

std::shared_ptr<const LogSeries> SeriesBuilder::finish()
{
    if (m_series->x.capacity() < m_count + 1) {
        // More records than reserved for: the room is made anew, not added to.
        m_series->x = std::vector<double>();
        m_series->x.reserve(m_count + 1);
    }
    for (std::size_t k = 0; k <= m_count; ++k)
        m_series->x.push_back(double(k) * 0.1);
    derived::deriveChannels(*m_series, m_time);
    m_time = std::vector<double>();
    return std::move(m_series);
}

} // namespace cvtlog::reader
