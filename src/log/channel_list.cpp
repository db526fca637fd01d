/*
 * Puts a log's fixed and extra channels into one numbering, the fixed ones first, so that a
 * position from channelPosition() indexes the list channelList() builds.
 */
#include "log/channel_list.h"

#include "log/channels.h"

namespace cvtlog {

std::vector<LogChannel> channelList(const LogSeries &series)
{
    std::vector<LogChannel> list;
    list.reserve(channels.size() + series.extra.size());
    for (const Channel &channel : channels) {
        // The values are a view of the series' own vector, reached through the member pointer;
        // nothing is copied.
        list.push_back({channel.name, channel.unit, channel.decimals,
                        channel.kind == Channel::Recorded ? SeriesColumn::Recorded : SeriesColumn::Derived,
                        series.*channel.series});
    }
    for (const SeriesColumn &column : series.extra)
        list.push_back({column.name, column.unit, column.decimals, column.kind, column.values});
    return list;
}

std::optional<int> channelPosition(const LogSeries &series, std::string_view name)
{
    // A fixed channel wins over an extra one of the same name.
    if (const int index = channelIndex(name); index >= 0)
        return index;
    for (std::size_t j = 0; j < series.extra.size(); ++j) {
        if (series.extra[j].name == name)
            return int(channels.size() + j);
    }
    return std::nullopt;
}

} // namespace cvtlog
