#pragma once

#include "log/series.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvtlog {

// What makes a pull-away: the speed above which the vehicle moves (km/h), the throttle
// that starts and holds a launch and the one counted as full (%), the speeds whose time
// from the start is taken (km/h, increasing), how long a launch's speed must stay below
// its value plus the moving speed for the pull to have ended there (s, 0 to 60), and the
// distances whose time from the start is taken (m, increasing).
struct LaunchParameters
{
    double moving = 1.0;
    double launchThrottle = 10.0;
    double fullThrottle = 80.0;
    std::vector<double> marks {30.0, 60.0, 90.0};
    double settle = 3.0;
    std::vector<double> distanceMarks;

    friend bool operator==(const LaunchParameters &, const LaunchParameters &) = default;
};

// One pull-away from a stop, on sample indexes (the time of sample k is k / 10 s).
//
// It starts at a sample s >= 1 where VSS > moving and TPS >= launchThrottle while the
// nearest earlier sample with a VSS that is not NaN stood at VSS <= moving; it runs at
// most to the sample E before the first one after s where TPS < launchThrottle or
// VSS <= moving, or to the log's last sample. A comparison with NaN is false throughout.
//
// A pull ends at its peak: with S = settle x 10 samples (S > 0), the launch ends at the
// first sample k >= s whose VSS is a number, with k + S <= E, such that no sample of
// k+1 ... k+S has VSS >= VSS[k] + moving (NaN reaches nothing); at E where there is no
// such k. A settle of 0 keeps E. Every figure below is taken over s ... end.
//
// The shifting samples are those of the launch at TPS >= fullThrottle with an RPM, whose
// RR lies at least 0.05 from RR at the start and from the launch's RR farthest from it
// (the earliest of equals), whichever way RR runs; none where RR at the start is NaN.
// With five or more of them the shift fields hold their median RPM (the mean of the two
// middle ones for an even count), minimum and maximum; with fewer they are empty.
// The part-throttle shift takes the same samples at any throttle: with five or more, the
// median RPM and the median of those of them with a TPS. The search leaves it empty (a
// long launch's samples at any throttle cost more to gather than the search itself);
// fillPartShift() works it out for the rows a table writes or shows.
//
// A launch holds nothing per speed mark: a log of days has hundreds of thousands of
// launches and the user may ask for many marks, so the times to the marks are read from
// the series for the rows that are shown or written (samplesToMarks, samplesToDistances).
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
    std::optional<double> peakVss;
    std::optional<double> peakRpm;
    std::optional<double> partShiftRpm;
    std::optional<double> partShiftTps;

    // The shift time in tenths of a second (one sample each); meaningful with a shift RPM.
    std::size_t shiftTenths() const { return shiftingSamples; }
    friend bool operator==(const Launch &, const Launch &) = default;
};

// Per mark, in the order of the marks: samples from a launch's start to its first one at
// VSS >= mark; empty where the launch never reaches it.
using MarkSamples = std::vector<std::optional<std::size_t>>;

// The launch's samples to each of marks (increasing), read in one pass over its samples of
// series, the log it was found in. `out` is resized to the marks.
void samplesToMarks(const LogSeries &series, const Launch &launch, const std::vector<double> &marks, MarkSamples &out);
MarkSamples samplesToMarks(const LogSeries &series, const Launch &launch, const std::vector<double> &marks);

// The launch's part-throttle shift (partShiftRpm, partShiftTps) from its samples of
// series; scratch is room for the values.
void fillPartShift(const LogSeries &series, Launch &launch, std::vector<double> &scratch);
Launch withPartShift(const LogSeries &series, const Launch &launch);

// Per distance (m, increasing), samples from the start to the first sample of the launch
// at which the distance since the start reaches it; empty where it is not reached. The
// distance after sample k sums, for j = start+1 ... k, (VSS[j-1] + VSS[j]) / 2 / 3.6 x 0.1
// m; a step with a NaN speed adds nothing.
void samplesToDistances(const LogSeries &series, const Launch &launch, const std::vector<double> &distances,
                        MarkSamples &out);
MarkSamples samplesToDistances(const LogSeries &series, const Launch &launch, const std::vector<double> &distances);

// Every launch of the series, in time order. A long log is searched in parts side by side,
// on Qt's shared thread pool where its threads are free and on the calling thread
// otherwise: called from a task of that pool, it never waits for a task queued behind it.
std::vector<Launch> findLaunches(const LogSeries &series, const LaunchParameters &parameters = {});

// The same launches handed to `found` one at a time as they are found, in time order, on
// the calling thread, with no list of them kept; the search stops where `found` returns
// false.
void forEachLaunch(const LogSeries &series, const LaunchParameters &parameters,
                   const std::function<bool(const Launch &)> &found);

// The launches as CSV: the header launch,start,end,engagement_rpm,shift_rpm,shift_rpm_min,
// shift_rpm_max,shift_time,t_<mark>...,peak_vss,peak_rpm,part_shift_rpm,part_shift_tps,
// d_<distance>... (each mark written as given in markTexts and distanceTexts), then a row
// per launch numbered from 1; times as counts of tenths with one decimal, other values the
// shortest round-trip text, an empty field for no value. separator ',' gives CSV, '\t'
// the same as tab-separated text. Lines end in '\n'. The part-throttle shift is worked
// out for each row (fillPartShift).
std::string launchesTable(const LogSeries &series, const std::vector<Launch> &launches,
                          const std::vector<double> &marks, const std::vector<std::string> &markTexts,
                          char separator = ',', const std::vector<double> &distances = {},
                          const std::vector<std::string> &distanceTexts = {});

// The same table written piece by piece as the launches are found, to `write` (a few tens
// of KiB at a time): its memory does not grow with the number of launches or of marks.
// False as soon as `write` returns false. May throw std::bad_alloc.
// Each row may be led by a field of its own (rowLead, written as given, the separator
// after it), the header by headLead; without `header` the rows alone are written (a
// second log's launches after a first's).
bool writeLaunchesTable(const LogSeries &series, const LaunchParameters &parameters,
                        const std::vector<std::string> &markTexts, const std::function<bool(std::string_view)> &write,
                        char separator = ',', const std::vector<std::string> &distanceTexts = {},
                        std::string_view headLead = {}, std::string_view rowLead = {}, bool header = true);

// The table's pieces: its header line, and the line of launch `number` (from 1) with its
// samples to the marks and distances (one per mark written in the header; missing ones
// empty).
constexpr std::size_t launchColumnsBeforeMarks = 8;
// Columns between the speed marks' and the distances'.
constexpr std::size_t launchColumnsAfterMarks = 4;
void appendLaunchesHeader(std::string &out, const std::vector<std::string> &markTexts, char separator = ',',
                          const std::vector<std::string> &distanceTexts = {});
void appendLaunchRow(std::string &out, std::size_t number, const Launch &launch, const MarkSamples &toMark,
                     std::size_t markCount, char separator = ',', const MarkSamples &toDistance = {},
                     std::size_t distanceCount = 0);

// One field of a launch's row as the table writes it, column by column: 0 the number,
// then start, end, engagement_rpm, shift_rpm, shift_rpm_min, shift_rpm_max, shift_time,
// the marks (markCount of them, from launchColumnsBeforeMarks on), peak_vss, peak_rpm,
// part_shift_rpm, part_shift_tps, the distances (distanceCount of them). toMark and
// toDistance are read only for their columns.
void appendLaunchField(std::string &out, std::size_t column, std::size_t number, const Launch &launch,
                       const MarkSamples &toMark, std::size_t markCount, const MarkSamples &toDistance = {},
                       std::size_t distanceCount = 0);
std::size_t launchColumnCount(std::size_t markCount, std::size_t distanceCount = 0);
// The first column of the distances.
std::size_t launchDistanceColumn(std::size_t markCount);

} // namespace cvtlog
