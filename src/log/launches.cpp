#include "log/launches.h"

#include "log/number_text.h"

#include <algorithm>
#include <cmath>

namespace cvtlog {

namespace {

// How far RR must lie from the launch's two ends of ratio for a sample to be shifting.
constexpr double shiftingDistance = 0.05;
// Fewer shifting samples than this say nothing of a shift speed.
constexpr std::size_t fewestShifting = 5;

std::optional<double> valueOf(double value)
{
    return std::isnan(value) ? std::nullopt : std::optional<double>(value);
}

// The larger of a running peak and a value; NaN leaves the peak as it is.
void raisePeak(std::optional<double> &peak, double value)
{
    if (!std::isnan(value) && (!peak || value > *peak))
        peak = value;
}

// Works out everything of the launch s ... e but its bounds; `rpms` is scratch room.
void measureLaunch(const LogSeries &series, const LaunchParameters &parameters, Launch &launch,
                   std::vector<double> &rpms)
{
    const std::vector<double> &vss = series.data_VSS;
    const std::vector<double> &rpm = series.data_RPM;
    const std::vector<double> &rr = series.data_RR;
    const std::vector<double> &tps = series.data_TPS;
    const std::size_t s = launch.start;
    const std::size_t e = launch.end;

    launch.engagementRpm = valueOf(rpm[s]);
    launch.toMark.assign(parameters.marks.size(), std::nullopt);
    const double r0 = rr[s];
    double farthest = std::nan("");
    double farthestDistance = -1.0;
    std::size_t mark = 0;
    for (std::size_t k = s; k <= e; ++k) {
        raisePeak(launch.peakVss, vss[k]);
        raisePeak(launch.peakRpm, rpm[k]);
        while (mark < parameters.marks.size() && vss[k] >= parameters.marks[mark])
            launch.toMark[mark++] = k - s;
        const double distance = std::fabs(rr[k] - r0);
        if (distance > farthestDistance) {
            farthestDistance = distance;
            farthest = rr[k];
        }
    }

    rpms.clear();
    std::size_t first = 0;
    std::size_t last = 0;
    if (!std::isnan(r0)) {
        for (std::size_t k = s; k <= e; ++k) {
            if (tps[k] >= parameters.fullThrottle && !std::isnan(rpm[k]) && std::fabs(rr[k] - r0) >= shiftingDistance
                && std::fabs(rr[k] - farthest) >= shiftingDistance) {
                if (rpms.empty())
                    first = k;
                last = k;
                rpms.push_back(rpm[k]);
            }
        }
    }
    launch.shiftingSamples = rpms.size();
    if (rpms.size() < fewestShifting)
        return;
    launch.firstShifting = first;
    launch.lastShifting = last;
    const auto [low, high] = std::minmax_element(rpms.begin(), rpms.end());
    launch.shiftRpmMin = *low;
    launch.shiftRpmMax = *high;
    const auto middle = rpms.begin() + std::ptrdiff_t(rpms.size() / 2);
    std::nth_element(rpms.begin(), middle, rpms.end());
    double median = *middle;
    if (rpms.size() % 2 == 0)
        median = (*std::max_element(rpms.begin(), middle) + median) / 2.0;
    launch.shiftRpm = median;
}

// A count of tenths of a second as seconds with one decimal: 17 is "1.7".
void appendTenths(std::string &out, std::size_t tenths)
{
    out += std::to_string(tenths / 10);
    out += '.';
    out += char('0' + tenths % 10);
}

void appendValue(std::string &out, const std::optional<double> &value)
{
    if (value)
        appendShortestText(out, *value);
}

} // namespace

std::vector<Launch> findLaunches(const LogSeries &series, const LaunchParameters &parameters)
{
    const std::vector<double> &vss = series.data_VSS;
    const std::vector<double> &tps = series.data_TPS;
    const std::size_t n = std::min({series.size(), vss.size(), tps.size(), series.data_RPM.size(), series.data_RR.size()});
    std::vector<Launch> launches;
    std::vector<double> rpms;
    // The nearest earlier sample with a VSS that is not NaN: whether there is one, and
    // whether it stood still.
    bool standing = false;
    for (std::size_t k = 0; k < n;) {
        if (k >= 1 && standing && vss[k] > parameters.moving && tps[k] >= parameters.launchThrottle) {
            Launch launch;
            launch.start = k;
            std::size_t next = k + 1;
            while (next < n && !(tps[next] < parameters.launchThrottle || vss[next] <= parameters.moving))
                ++next;
            launch.end = next - 1;
            measureLaunch(series, parameters, launch, rpms);
            launches.push_back(std::move(launch));
            // Every VSS of a launch that is not NaN lies above the moving speed.
            standing = false;
            k = next;
            continue;
        }
        if (!std::isnan(vss[k]))
            standing = vss[k] <= parameters.moving;
        ++k;
    }
    return launches;
}

std::string launchesTable(const std::vector<Launch> &launches, const std::vector<std::string> &markTexts, char separator)
{
    std::string out = "launch";
    for (const char *name : {"start", "end", "engagement_rpm", "shift_rpm", "shift_rpm_min", "shift_rpm_max", "shift_time"}) {
        out += separator;
        out += name;
    }
    for (const std::string &mark : markTexts) {
        out += separator;
        out += "t_";
        out += mark;
    }
    out += separator;
    out += "peak_vss";
    out += separator;
    out += "peak_rpm\n";
    std::size_t number = 0;
    for (const Launch &launch : launches) {
        out += std::to_string(++number);
        out += separator;
        appendTenths(out, launch.start);
        out += separator;
        appendTenths(out, launch.end);
        out += separator;
        appendValue(out, launch.engagementRpm);
        for (const std::optional<double> &value : {launch.shiftRpm, launch.shiftRpmMin, launch.shiftRpmMax}) {
            out += separator;
            appendValue(out, value);
        }
        out += separator;
        if (launch.shiftRpm)
            appendTenths(out, launch.shiftTenths());
        for (std::size_t i = 0; i < markTexts.size(); ++i) {
            out += separator;
            if (i < launch.toMark.size() && launch.toMark[i])
                appendTenths(out, *launch.toMark[i]);
        }
        out += separator;
        appendValue(out, launch.peakVss);
        out += separator;
        appendValue(out, launch.peakRpm);
        out += '\n';
    }
    return out;
}

} // namespace cvtlog
