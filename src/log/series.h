#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace cvtlog {

// The series of one log of N records, each of length N + 1: element k belongs to the
// time k * 0.1 s. Element 0 of every channel repeats the first record; the rates
// (ms2, revs2, irr) start with two zeros.
struct LogSeries
{
    std::vector<double> x;              // time axis: element k is k * 0.1
    std::vector<double> data_VSS;
    std::vector<double> data_RPM;
    std::vector<double> data_RR;
    std::vector<double> data_TPS;
    std::vector<double> data_ALPHA;
    std::vector<double> data_VBAT;
    std::vector<double> data_ms2;
    std::vector<double> data_revs2;
    std::vector<double> data_irr;
    std::vector<double> WHITEforLabel;  // all zero: the invisible label trace

    std::size_t size() const { return x.size(); }
};

// The members the reader takes from every record, each with the series it fills ("TIME"
// feeds the rates only). A new data channel is a field above and a row here.
struct LogMember
{
    std::string_view name;
    std::vector<double> LogSeries::*series; // nullptr: read, not kept
};

inline constexpr std::array<LogMember, 7> logMembers = {{
    {"TIME", nullptr},
    {"VSS", &LogSeries::data_VSS},
    {"RPM", &LogSeries::data_RPM},
    {"RR", &LogSeries::data_RR},
    {"TPS", &LogSeries::data_TPS},
    {"ALPHA", &LogSeries::data_ALPHA},
    {"VBAT", &LogSeries::data_VBAT},
}};

// One series of a LogSeries as an entry of a list.
struct SeriesChannel
{
    enum Kind { Time, Member, Rate, Label };

    std::string_view name; // as the export's column header names it
    std::vector<double> LogSeries::*values;
    Kind kind;
};

namespace detail {
inline constexpr std::size_t keptMembers =
    std::size_t(std::count_if(logMembers.begin(), logMembers.end(), [](const LogMember &m) { return m.series; }));
}

// Every series of a LogSeries: the time axis, the members' series in the order of
// logMembers, the rates, and the all-zero label trace last.
inline constexpr std::array<SeriesChannel, detail::keptMembers + 5> seriesChannels = [] {
    std::array<SeriesChannel, detail::keptMembers + 5> channels {};
    std::size_t i = 0;
    channels[i++] = {"time", &LogSeries::x, SeriesChannel::Time};
    for (const LogMember &member : logMembers) {
        if (member.series)
            channels[i++] = {member.name, member.series, SeriesChannel::Member};
    }
    channels[i++] = {"ms2", &LogSeries::data_ms2, SeriesChannel::Rate};
    channels[i++] = {"revs2", &LogSeries::data_revs2, SeriesChannel::Rate};
    channels[i++] = {"irr", &LogSeries::data_irr, SeriesChannel::Rate};
    channels[i++] = {"WHITEforLabel", &LogSeries::WHITEforLabel, SeriesChannel::Label};
    return channels;
}();

// The element that belongs to time t on the chart: t rounded to two decimals, times 10,
// truncated toward zero (t on the grid k * 0.1 gives exactly k). The result may lie
// outside the series; nullopt where t is not finite or too large for an index.
std::optional<long long> sample_index(double t);

// sample_index(t) when it is a valid element of a series of `size` elements.
std::optional<std::size_t> sample_index_in(double t, std::size_t size);

} // namespace cvtlog
