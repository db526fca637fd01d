#pragma once

#include "log/log_clock.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace cvtlog {

struct SeriesColumn {
    enum Kind { Recorded, Derived };
    std::string name;      // as the log names the member
    Kind kind;
    std::string unit;      // empty for an extra member
    int decimals;          // readout rounding; 2 for an extra member
    std::vector<double> values; // laid out like data_VSS: N+1 elements, element 0 repeats the first record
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
    std::vector<SeriesColumn> extra;    // after the nine, in the order first seen, at most 64

    std::size_t size() const { return x.size(); }
};

// The element that belongs to time t on the chart: t rounded to two decimals, times 10,
// truncated toward zero (t on the grid k * 0.1 gives exactly k). The result may lie
// outside the series; nullopt where t is not finite or too large for an index.
std::optional<long long> sample_index(double t);

// sample_index(t) when it is a valid element of a series of `size` elements.
std::optional<std::size_t> sample_index_in(double t, std::size_t size);

} // namespace cvtlog
