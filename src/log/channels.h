#pragma once

#include "log/series.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace cvtlog {

// A channel of a log: a series every page shows, read from a member of each record or
// derived from them as a rate.
struct Channel
{
    enum Kind { Recorded, Rate };

    std::string_view name;                  // the record's member; the export's column header
    std::vector<double> LogSeries::*series;
    Kind kind;
    std::string_view unit;                  // in the readout and the measurement
    int decimals;                           // readout rounding
};

// The one list of channels, in the order every part shows them (readout, measurement,
// export, toggles). A new channel is a field of LogSeries and a row here; every other
// list below, and the trace table, follows from it.
inline constexpr std::array<Channel, 9> channels = {{
    {"VSS", &LogSeries::data_VSS, Channel::Recorded, "km/h", 2},
    {"RPM", &LogSeries::data_RPM, Channel::Recorded, "RPM", 2},
    {"RR", &LogSeries::data_RR, Channel::Recorded, "RR", 2},
    {"TPS", &LogSeries::data_TPS, Channel::Recorded, "%", 2},
    {"ALPHA", &LogSeries::data_ALPHA, Channel::Recorded, "ALPHA", 2},
    {"VBAT", &LogSeries::data_VBAT, Channel::Recorded, "V", 2},
    {"ms2", &LogSeries::data_ms2, Channel::Rate, "m/s2", 3},
    {"revs2", &LogSeries::data_revs2, Channel::Rate, "rev/s2", 3},
    {"irr", &LogSeries::data_irr, Channel::Rate, "irr/s2", 3},
}};

// The index of a channel by name, or -1.
constexpr int channelIndex(std::string_view name)
{
    for (std::size_t i = 0; i < channels.size(); ++i) {
        if (channels[i].name == name)
            return int(i);
    }
    return -1;
}

// The members the reader takes from every record, each with the series it fills: "TIME"
// (which feeds the rates only, and is kept nowhere) and the recorded channels.
struct LogMember
{
    std::string_view name;
    std::vector<double> LogSeries::*series; // nullptr: read, not kept
};

namespace detail {
inline constexpr std::size_t recordedChannels =
    std::size_t(std::count_if(channels.begin(), channels.end(), [](const Channel &c) { return c.kind == Channel::Recorded; }));
}

inline constexpr std::array<LogMember, 1 + detail::recordedChannels> logMembers = [] {
    std::array<LogMember, 1 + detail::recordedChannels> members {};
    std::size_t i = 0;
    members[i++] = {"TIME", nullptr};
    for (const Channel &channel : channels) {
        if (channel.kind == Channel::Recorded)
            members[i++] = {channel.name, channel.series};
    }
    return members;
}();

// One series of a LogSeries as an entry of a list.
struct SeriesChannel
{
    enum Kind { Time, Member, Rate, Label };

    std::string_view name; // as the export's column header names it
    std::vector<double> LogSeries::*values;
    Kind kind;
};

// Every series of a LogSeries: the time axis, the channels in their order, and the
// all-zero label trace last.
inline constexpr std::array<SeriesChannel, channels.size() + 2> seriesChannels = [] {
    std::array<SeriesChannel, channels.size() + 2> list {};
    std::size_t i = 0;
    list[i++] = {"time", &LogSeries::x, SeriesChannel::Time};
    for (const Channel &channel : channels)
        list[i++] = {channel.name, channel.series, channel.kind == Channel::Recorded ? SeriesChannel::Member : SeriesChannel::Rate};
    list[i++] = {"WHITEforLabel", &LogSeries::WHITEforLabel, SeriesChannel::Label};
    return list;
}();

// The traces a measurement covers: the channels, as series entries, in their order.
inline constexpr std::array<SeriesChannel, channels.size()> dataChannels = [] {
    std::array<SeriesChannel, channels.size()> list {};
    for (std::size_t i = 0; i < channels.size(); ++i)
        list[i] = seriesChannels[i + 1];
    return list;
}();

} // namespace cvtlog
