#pragma once

#include "log/formula/formula_parser.h"
#include "log/series.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The channels of a log a table reads, by name: the nine of channels.h in their order
// (so that a formula's inputs number them as logChannelLookup() does), `time`, then the
// log's extra channels in their order. Spans into the series, which must outlive them.
namespace cvtlog::table {

struct TableChannels
{
    std::vector<std::string_view> names;
    std::vector<std::span<const double>> values;

    // The index of the channel named so, or nullopt.
    std::optional<std::size_t> find(std::string_view name) const;
    // The same as a formula's lookup, for the filter.
    formula::ChannelLookup lookup() const;
};

TableChannels tableChannels(const LogSeries &series);

} // namespace cvtlog::table
