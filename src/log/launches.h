#pragma once

#include "log/series.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace cvtlog {

// What makes a pull-away: the speed above which the vehicle moves (km/h), the throttle
// that starts and holds a launch and the one counted as full (%), and the speeds whose
// time from the start is taken (km/h, increasing).
struct LaunchParameters
{
    double moving = 1.0;
    double launchThrottle = 10.0;
    double fullThrottle = 80.0;
    std::vector<double> marks {30.0, 60.0, 90.0};
};

// One pull-away from a stop, on sample indexes (the time of sample k is k / 10 s).
//
// It starts at a sample s >= 1 where VSS > moving and TPS >= launchThrottle while the
// nearest earlier sample with a VSS that is not NaN stood at VSS <= moving; it ends at the
// sample before the first one after s where TPS < launchThrottle or VSS <= moving, or at
// the log's last sample. A comparison with NaN is false throughout.
//
// The shifting samples are those of the launch at TPS >= fullThrottle with an RPM, whose
// RR lies at least 0.05 from RR at the start and from the launch's RR farthest from it
// (the earliest of equals), whichever way RR runs; none where RR at the start is NaN.
// With five or more of them the shift fields hold their median RPM (the mean of the two
// middle ones for an even count), minimum and maximum; with fewer they are empty.
struct Launch
{
    std::size_t start = 0;
    std::size_t end = 0;
    std::optional<double> engagementRpm;   // RPM at the start
    std::size_t shiftingSamples = 0;
    std::optional<std::size_t> firstShifting; // the span of the shifting samples, with five or more
    std::optional<std::size_t> lastShifting;
    std::optional<double> shiftRpm;
    std::optional<double> shiftRpmMin;
    std::optional<double> shiftRpmMax;
    // Per mark, in the parameters' order: samples from the start to the first one at
    // VSS >= mark; empty where the launch never reaches it.
    std::vector<std::optional<std::size_t>> toMark;
    std::optional<double> peakVss;
    std::optional<double> peakRpm;

    // The shift time in tenths of a second (one sample each); meaningful with a shift RPM.
    std::size_t shiftTenths() const { return shiftingSamples; }
    friend bool operator==(const Launch &, const Launch &) = default;
};

// Every launch of the series, in time order.
std::vector<Launch> findLaunches(const LogSeries &series, const LaunchParameters &parameters = {});

// The launches as CSV: the header launch,start,end,engagement_rpm,shift_rpm,shift_rpm_min,
// shift_rpm_max,shift_time,t_<mark>...,peak_vss,peak_rpm (each mark written as given in
// markTexts), then a row per launch numbered from 1; times as counts of tenths with one
// decimal, other values the shortest round-trip text, an empty field for no value.
// separator ',' gives CSV, '\t' the same as tab-separated text. Lines end in '\n'.
std::string launchesTable(const std::vector<Launch> &launches, const std::vector<std::string> &markTexts,
                          char separator = ',');

} // namespace cvtlog
