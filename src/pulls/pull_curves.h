#pragma once

#include "log/launches.h"

#include <cstddef>
#include <optional>
#include <vector>

// The pulls of a log laid over one another: each launch's curve of a channel against the
// time since its own start, and the median of them. Times are counted in tenths of a
// second, a sample each.
namespace pulls {

// A curve starts this many samples (1 s) before its launch.
constexpr std::size_t leadSamples = 10;

// What a launch's curve is taken from: its index in its log's list, its samples and
// whether it is a full-throttle pull (one with a shift RPM).
struct PullSpan
{
    std::size_t launch = 0;
    std::size_t start = 0;
    std::size_t end = 0;
    bool fullThrottle = false;
};

std::vector<PullSpan> pullSpans(const std::vector<cvtlog::Launch> &launches);

// A launch's channel from leadSamples before its start (or the log's first sample) to its
// end: values[i] at (firstTenth + i) / 10 s after the start.
struct PullCurve
{
    std::size_t launch = 0;
    long long firstTenth = 0;
    std::vector<double> values;

    double time(std::size_t i) const { return double(firstTenth + (long long)i) / 10.0; }
};

// The curves of the spans (the full-throttle ones alone where asked), in the spans' order.
// A span past the channel's end is cut to it.
std::vector<PullCurve> pullCurves(const std::vector<double> &channel, const std::vector<PullSpan> &spans,
                                  bool fullThrottleOnly);

// At each tenth, the median of the curves with a number there (the mean of the two
// middle ones for an even count), where at least half of all the curves have one; NaN
// where fewer do. From the earliest to the latest tenth any curve covers; empty values
// without curves.
struct MedianCurve
{
    long long firstTenth = 0;
    std::vector<double> values;
};

MedianCurve medianCurve(const std::vector<PullCurve> &curves);

// The curve that passes nearest the point (time in s, value in the channel's unit), no
// farther than tolerance pixels, measured at the scales given (pixels per second and per
// unit of the channel); the earlier of two as near. A NaN value breaks a curve; a lone
// sample between breaks counts as a point.
struct CurveHit
{
    std::size_t curve = 0; // its index in curves
    double distance = 0.0; // pixels
};
std::optional<CurveHit> nearestCurve(const std::vector<PullCurve> &curves, double time, double value,
                                     double pixelsPerSecond, double pixelsPerUnit, double tolerance);

} // namespace pulls
