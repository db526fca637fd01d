/*
 * Feeds launches one by one to a summary built on their series and parameters, then hands back its
 * pull count and figures with those parameters.
 */
#include "launches/launch_figures.h"

LaunchFigures summarizeLaunches(const cvtlog::LogSeries &series, const std::vector<cvtlog::Launch> &launches,
                                const cvtlog::LaunchParameters &parameters)
{
    LaunchFigures figures;
    figures.parameters = parameters;
    cvtlog::LaunchSummary summary(series, figures.parameters);
    for (const cvtlog::Launch &launch : launches)
        summary.add(launch);
    figures.pulls = summary.pulls();
    figures.figures = summary.figures();
    return figures;
}
