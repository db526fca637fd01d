#pragma once

#include "log/log_clock.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvtlog {

// A channel beyond the nine fixed ones: a further member of the records (Recorded) or one
// made from other channels after reading (Derived). Its values are laid out as the fixed
// channels' are: N + 1 of them, element 0 repeating the first record.
struct SeriesColumn
{
    enum Kind { Recorded, Derived };

    std::string name; // a member's name as the log spells it, after JSON unescaping
    Kind kind = Recorded;
    std::string unit; // empty for a recorded member: the log does not say
    int decimals = 2; // readout rounding
    std::vector<double> values;
};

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
    LogClock clock;                     // TIME as logged, one entry per record (not per sample)
    // The further channels, after the nine above: the log's other number members in the
    // order they first hold a number, then the derived channels that are not fixed (see
    // log_reader.h for which members become channels).
    std::vector<SeriesColumn> extra;

    std::size_t size() const { return x.size(); }
};

// The further channel of that name, or nullptr.
const SeriesColumn *findExtra(const LogSeries &series, std::string_view name);

// The element that belongs to time t on the chart: t rounded to two decimals, times 10,
// truncated toward zero (t on the grid k * 0.1 gives exactly k). The result may lie
// outside the series; nullopt where t is not finite or too large for an index.
std::optional<long long> sample_index(double t);

// sample_index(t) when it is a valid element of a series of `size` elements.
std::optional<std::size_t> sample_index_in(double t, std::size_t size);

} // namespace cvtlog
