#pragma once

#include "log/series.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace cvtlog {

// A channel of a read log, fixed or further, as code that goes by name sees it. It
// points into the series, which must outlive it.
struct LogChannel
{
    std::string_view name;
    std::string_view unit;
    int decimals;
    SeriesColumn::Kind kind; // the rates are Derived
    std::span<const double> values;
};

// Every channel of the log in order: the nine of channels.h, then LogSeries::extra.
std::vector<LogChannel> channelList(const LogSeries &series);

// The position of the channel of that name in channelList(), or nullopt.
std::optional<int> channelPosition(const LogSeries &series, std::string_view name);

} // namespace cvtlog
