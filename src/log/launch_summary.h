#pragma once

#include "log/launches.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// A log's full-throttle pulls in a few figures, and how far apart two logs' pulls lie.
namespace cvtlog {

// One figure over a log's pulls, in the figure's unit (RPM, or seconds for the times).
struct FigureSummary
{
    std::size_t count = 0;          // pulls with a value
    std::optional<double> median;   // the mean of the two middle ones for an even count
    std::optional<double> sd;       // the sample standard deviation (n - 1), with two or more
    std::optional<double> best;     // the lowest time; RPM figures have no best
    // The values as counted (tenths for the times), which the figures above divide.
    std::optional<double> countedMedian;
    std::optional<double> countedSd;
    double unit = 1.0;
};

// The statistics of values counted in 1 / unit (10 for tenths of a second); best is the
// lowest where lowerIsBest.
FigureSummary summarizeFigure(std::vector<double> values, double unit, bool lowerIsBest);

// How a log's figure stands against the first log's.
enum class Judgement {
    none,         // the first log itself, or a log with no value
    tooFew,       // either log has fewer than three pulls with the figure
    withinSpread, // |difference| <= 2 sqrt(sd1^2 / n1 + sd^2 / n)
    beyondSpread, // larger than that: more than the pulls' own spread explains
};

struct FigureComparison
{
    std::optional<double> difference; // median minus the first log's median
    Judgement judgement = Judgement::none;
    // 2 sqrt(sd1^2 / n1 + sd^2 / n), in the figure's unit: the largest difference the
    // pulls' own spread explains; with three or more pulls in each log.
    std::optional<double> spread;
};

FigureComparison compareFigure(const FigureSummary &first, const FigureSummary &other);
const char *judgementText(Judgement judgement);

// The figures summed up, in this order: engagement_rpm, shift_rpm, shift_time (s), then
// t_<mark> and d_<distance> (s) as written in markTexts and distanceTexts.
std::vector<std::string> summaryFigureNames(const std::vector<std::string> &markTexts,
                                            const std::vector<std::string> &distanceTexts);

// Gathers the figures of a log's full-throttle pulls (the launches with a shift RPM), one
// launch at a time as they are found; others are passed over.
class LaunchSummary
{
public:
    LaunchSummary(const LogSeries &series, const LaunchParameters &parameters);

    void add(const Launch &launch);
    std::size_t pulls() const { return m_pulls; }
    // One per summaryFigureNames() entry.
    std::vector<FigureSummary> figures() const;

private:
    const LogSeries &m_series;
    const LaunchParameters &m_parameters;
    std::size_t m_pulls = 0;
    std::vector<std::vector<double>> m_values; // per figure, as counted
    MarkSamples m_toMark;
    MarkSamples m_toDistance;
};

// The summary as CSV. With one log: figure,count,median,sd,best. With several, a row per
// log per figure: log,figure,count,median,sd,best,diff_to_first,judgement, the first
// log's diff_to_first and judgement empty. Values the shortest round-trip text, an empty
// field for none; a log's name quoted where it holds a comma, quote or line break.
// A separator of '\t' gives the same as tab-separated text, where a name's tabs and line
// breaks become spaces instead.
std::string launchSummaryTable(const std::vector<std::string> &logNames,
                               const std::vector<std::vector<FigureSummary>> &summaries,
                               const std::vector<std::string> &figureNames, char separator = ',');

// A field of CSV: text as it is, or quoted with its quotes doubled where it must be.
std::string csvField(const std::string &text);

} // namespace cvtlog
