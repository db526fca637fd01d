#pragma once

#include "log/launches.h"
#include "log/measurement.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// A second log laid over a page's own to compare runs. Its sample k stands on the page's
// chart at k / 10 + offset seconds; the offset counts tenths (one decimal), may be
// negative, and is the only link between the two logs' clocks.
namespace cvtlog {

// The offset as the page keeps it: seconds rounded to one decimal; NaN and the
// infinities give 0, and it is held within +-1e9 s (three decades of logging either way).
double compare_offset(double seconds);

// The offset in seconds of a count of tenths, exactly as compare_offset() keeps it.
double offset_of_tenths(long long tenths);

// Where the compared log's sample k stands on the chart.
double compared_time(std::size_t k, double offset);

// The compared log's sample at chart time t: the sample rule (sample_index_in) applied to
// t - offset; nullopt outside the compared log's samples, or for a time not finite.
std::optional<std::size_t> compared_sample(double t, double offset, std::size_t size);

// The compared log's samples between chart times t1 and t2 (in either order), each
// time moved by -offset and taken as sampleSpan() takes it: a time before or after the
// log goes to its first or last sample, flagged. nullopt for an empty log, a NaN time,
// or when both times lie on the same side outside the log (the span holds none of it).
std::optional<SampleSpan> compared_span(double t1, double t2, double offset, std::size_t size);

// The offset that lays the compared log's sample comparedStart on the own log's sample
// ownStart: the difference of the two starts, in tenths.
double aligning_offset(std::size_t ownStart, std::size_t comparedStart);

// The launches to align by default: the first of each log, where both have one.
std::optional<std::pair<std::size_t, std::size_t>> default_aligned_launches(std::size_t ownCount,
                                                                           std::size_t comparedCount);

// The compared launch less the own one, field by field; a field is empty where either
// launch has no value for it. Times in tenths of a second, counted exactly. The times to
// the marks come from each launch's samples to them (samplesToMarks()).
struct LaunchDifference
{
    std::optional<double> engagementRpm;
    std::optional<double> shiftRpm;
    std::optional<long long> shiftTenths;
    std::vector<std::optional<long long>> toMarkTenths; // per mark

    friend bool operator==(const LaunchDifference &, const LaunchDifference &) = default;
};

LaunchDifference launch_difference(const Launch &own, const MarkSamples &ownToMark, const Launch &compared,
                                   const MarkSamples &comparedToMark);

// What the difference of an aligned pair (own, compared; indexes from 0) is called:
// "launch 2 of <compared> − launch 1 of <own>", the launches numbered from 1.
std::string launch_difference_name(const std::string &ownName, const std::string &comparedName,
                                   std::pair<std::size_t, std::size_t> aligned);

// Both logs' launches as one table of tab-separated text, each row named by its log in
// a first column "log". The header is launchesTable()'s with "log" before it; for an
// aligned pair, a row named by launch_difference_name() follows it, holding the pair's
// differences (engagement RPM, shift RPM, shift time, the times to the marks) and nothing
// else; then the own launches (numbered from 1) and the compared ones, each with its start
// and end in its own log's time. Each list's times to the marks are read from its series.
// Lines end in '\n'.
std::string compared_launches_table(const LogSeries &ownSeries, const std::vector<Launch> &own,
                                    const LogSeries &comparedSeries, const std::vector<Launch> &compared,
                                    const std::vector<double> &marks, const std::vector<std::string> &markTexts,
                                    const std::string &ownName, const std::string &comparedName,
                                    const std::optional<std::pair<std::size_t, std::size_t>> &aligned);

} // namespace cvtlog
