/*
 * Condenses a log's pulls into statistics per figure and writes them as a table for one log or
 * several. LaunchSummary::add() sorts raw values into a list per figure, figures() sums up each
 * list with summarizeFigure(), and launchSummaryTable() sets later logs against the first with
 * compareFigure(). Figures are matched by position alone, so summaryFigureNames(), add() and
 * figures() must keep the same order.
 */
#include "log/launch_summary.h"

#include "log/number_text.h"

#include <algorithm>
#include <cmath>

namespace cvtlog {

namespace {

// Times are counted in tenths of a second, a sample each.
constexpr double tenths = 10.0;
// Figures before the marks': engagement_rpm, shift_rpm, shift_time.
constexpr std::size_t fixedFigures = 3;

// Without a value nothing is written, which leaves the field empty between its separators.
void appendOptional(std::string &out, const std::optional<double> &value)
{
    if (value)
        appendShortestText(out, *value);
}

} // namespace

FigureSummary summarizeFigure(std::vector<double> values, double unit, bool lowerIsBest)
{
    FigureSummary summary;
    summary.unit = unit;
    summary.count = values.size();
    if (values.empty())
        return summary;
    // Sorting puts the median in the middle and the lowest value in front; values is the
    // function's own copy, so the caller's order is kept.
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // For the counts 41, 43, 44, 50 this is (43 + 44) / 2 = 43.5, which is 4.35 s with unit 10.
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    summary.countedMedian = median;
    summary.median = median / unit;
    if (lowerIsBest)
        summary.best = values.front() / unit;
    // One value has no spread, and n - 1 would divide by zero. For 40, 42, 44 the mean is 42, the
    // squares sum to 8 and sd is sqrt(8 / 2) = 2, or 0.2 s.
    if (n >= 2) {
        double sum = 0.0;
        for (const double v : values)
            sum += v;
        const double mean = sum / double(n);
        double squares = 0.0;
        for (const double v : values)
            squares += (v - mean) * (v - mean);
        const double sd = std::sqrt(squares / double(n - 1));
        summary.countedSd = sd;
        summary.sd = sd / unit;
    }
    return summary;
}

FigureComparison compareFigure(const FigureSummary &first, const FigureSummary &other)
{
    FigureComparison comparison;
    if (!first.countedMedian || !other.countedMedian)
        return comparison;
    // Subtracting the medians as counted and dividing once keeps rounding in the units out of the
    // judgement. Both figures must share one unit, as only other's is used.
    const double difference = *other.countedMedian - *first.countedMedian;
    comparison.difference = difference / other.unit;
    // The difference is still given here, just not judged. Past this point both standard
    // deviations exist, since summarizeFigure() sets them from two values on.
    if (first.count < 3 || other.count < 3) {
        comparison.judgement = Judgement::tooFew;
        return comparison;
    }
    const double a = *first.countedSd;
    const double b = *other.countedSd;
    // With sd 2 and four pulls in each log this is 2 * sqrt(1 + 1), about 2.83 tenths: medians 3
    // tenths apart lie beyond it, 2 tenths within. A difference equal to the spread counts as
    // within.
    const double spread = 2.0 * std::sqrt(a * a / double(first.count) + b * b / double(other.count));
    comparison.spread = spread / other.unit;
    comparison.judgement = std::fabs(difference) > spread ? Judgement::beyondSpread : Judgement::withinSpread;
    return comparison;
}

const char *judgementText(Judgement judgement)
{
    switch (judgement) {
    case Judgement::tooFew:
        return "too few pulls";
    case Judgement::withinSpread:
        return "within spread";
    case Judgement::beyondSpread:
        return "beyond spread";
    case Judgement::none:
        break;
    }
    return "";
}

std::vector<std::string> summaryFigureNames(const std::vector<std::string> &markTexts,
                                            const std::vector<std::string> &distanceTexts)
{
    std::vector<std::string> names {"engagement_rpm", "shift_rpm", "shift_time"};
    for (const std::string &mark : markTexts)
        names.push_back("t_" + mark);
    for (const std::string &distance : distanceTexts)
        names.push_back("d_" + distance);
    return names;
}

// Series and parameters are held by reference and must outlive this object. The lists are sized
// here, so the number of marks must not change afterwards.
LaunchSummary::LaunchSummary(const LogSeries &series, const LaunchParameters &parameters)
    : m_series(series)
    , m_parameters(parameters)
    , m_values(fixedFigures + parameters.marks.size() + parameters.distanceMarks.size())
{
}

void LaunchSummary::add(const Launch &launch)
{
    if (!launch.shiftRpm)
        return;
    ++m_pulls;
    // A pull without an engagement RPM still counts in pulls(), so a figure's count may be lower
    // than that.
    if (launch.engagementRpm)
        m_values[0].push_back(*launch.engagementRpm);
    m_values[1].push_back(*launch.shiftRpm);
    m_values[2].push_back(double(launch.shiftTenths()));
    samplesToMarks(m_series, launch, m_parameters.marks, m_toMark);
    samplesToDistances(m_series, launch, m_parameters.distanceMarks, m_toDistance);
    std::size_t figure = fixedFigures;
    for (const MarkSamples *samples : {&m_toMark, &m_toDistance}) {
        for (const std::optional<std::size_t> &at : *samples) {
            if (at)
                m_values[figure].push_back(double(*at));
            // The index moves on for a missing mark too, or later values would land in the wrong
            // list. With two marks and one distance, the distance goes to list 5 even if neither
            // mark was reached.
            ++figure;
        }
    }
}

std::vector<FigureSummary> LaunchSummary::figures() const
{
    std::vector<FigureSummary> figures;
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        // Lists 0 and 1 hold RPM; from shift_time on they hold tenths, divided by 10 and with the
        // lowest as best.
        const bool time = i >= 2;
        figures.push_back(summarizeFigure(m_values[i], time ? tenths : 1.0, time));
    }
    return figures;
}

std::string csvField(const std::string &text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        // Doubling keeps an inner quote from ending the field: a"b becomes "a""b".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string launchSummaryTable(const std::vector<std::string> &logNames,
                               const std::vector<std::vector<FigureSummary>> &summaries,
                               const std::vector<std::string> &figureNames, char separator)
{
    const bool several = summaries.size() > 1;
    std::string out = several ? "log,figure,count,median,sd,best,diff_to_first,judgement\n"
                              : "figure,count,median,sd,best\n";
    // This must come before any row is added, or commas inside log names would be replaced as
    // well.
    if (separator != ',')
        std::replace(out.begin(), out.end(), ',', separator);
    const auto nameField = [separator](const std::string &name) {
        if (separator == ',')
            return csvField(name);
        std::string field = name;
        for (char &c : field) {
            // Each such character becomes one space, so a tab cannot split the field nor a line
            // break the row.
            if (c == separator || c == '\r' || c == '\n')
                c = ' ';
        }
        return field;
    };
    for (std::size_t log = 0; log < summaries.size(); ++log) {
        for (std::size_t f = 0; f < figureNames.size() && f < summaries[log].size(); ++f) {
            const FigureSummary &figure = summaries[log][f];
            if (several) {
                out += nameField(log < logNames.size() ? logNames[log] : std::string());
                out += separator;
            }
            out += figureNames[f];
            out += separator;
            out += std::to_string(figure.count);
            for (const std::optional<double> *value : {&figure.median, &figure.sd, &figure.best}) {
                out += separator;
                appendOptional(out, *value);
            }
            if (several) {
                FigureComparison comparison;
                // The first log's rows keep the default comparison, which gives two empty fields,
                // so each row has the header's eight columns. A figure the first log lacks is
                // treated alike.
                if (log > 0 && f < summaries[0].size())
                    comparison = compareFigure(summaries[0][f], figure);
                out += separator;
                appendOptional(out, comparison.difference);
                out += separator;
                out += judgementText(comparison.judgement);
            }
            out += '\n';
        }
    }
    return out;
}

} // namespace cvtlog
