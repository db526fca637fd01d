#pragma once

#include "log/launch_summary.h"
#include "log/launches.h"

#include <cstddef>
#include <vector>

// A log's full-throttle pulls summed up (log/launch_summary.h), with the parameters the
// launches were found with: a summary whose parameters are not the panel's is out of date.
struct LaunchFigures
{
    cvtlog::LaunchParameters parameters;
    std::size_t pulls = 0;
    // One per cvtlog::summaryFigureNames() entry of the parameters' marks and distances.
    std::vector<cvtlog::FigureSummary> figures;
};

// The figures of launches, found in series with parameters.
LaunchFigures summarizeLaunches(const cvtlog::LogSeries &series, const std::vector<cvtlog::Launch> &launches,
                                const cvtlog::LaunchParameters &parameters);
