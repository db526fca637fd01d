/*
 * Collects a log's channels under their names and finds them again. tableChannels() appends to
 * names and values in step, so an index from find() or from the lookup serves both.
 */
#include "log/table/table_channels.h"

#include "log/channels.h"

namespace cvtlog::table {

std::optional<std::size_t> TableChannels::find(std::string_view name) const
{
    // The first match wins: an extra column named like an earlier entry, such as "time", is not
    // reached by name.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name)
            return i;
    }
    return std::nullopt;
}

formula::ChannelLookup TableChannels::lookup() const
{
    // Captures this, so the TableChannels must outlive the lookup and not be moved meanwhile.
    return [this](std::string_view name) -> std::optional<int> {
        if (const std::optional<std::size_t> i = find(name))
            return int(*i);
        return std::nullopt;
    };
}

TableChannels tableChannels(const LogSeries &series)
{
    TableChannels list;
    for (const Channel &channel : channels) {
        list.names.push_back(channel.name);
        list.values.emplace_back(series.*channel.series);
    }
    list.names.push_back("time");
    list.values.emplace_back(series.x);
    for (const SeriesColumn &column : series.extra) {
        list.names.push_back(column.name);
        list.values.emplace_back(column.values);
    }
    return list;
}

} // namespace cvtlog::table
