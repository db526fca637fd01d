#include "log/launches.h"

#include "log/number_text.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <thread>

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

// A sample of a launch that may be shifting: it is at full throttle, has an RPM and lies
// far enough from RR at the start; whether it lies far enough from the other end of
// ratio is known once the launch has ended.
struct Candidate
{
    std::size_t k;
    double rr;
    double rpm;
};

// Follows the launch that starts at launch.start to its end and works out all of it, in
// one pass over its samples; `candidates` and `rpms` are scratch room.
void followLaunch(const LogSeries &series, const LaunchParameters &parameters, std::size_t n, Launch &launch,
                  std::vector<Candidate> &candidates, std::vector<double> &rpms)
{
    const double *vss = series.data_VSS.data();
    const double *rpm = series.data_RPM.data();
    const double *rr = series.data_RR.data();
    const double *tps = series.data_TPS.data();
    const std::size_t s = launch.start;
    const double r0 = rr[s];

    launch.engagementRpm = valueOf(rpm[s]);
    candidates.clear();
    double farthest = std::nan("");
    double farthestDistance = -1.0;
    double peakVss = -std::numeric_limits<double>::infinity();
    double peakRpm = -std::numeric_limits<double>::infinity();
    bool anyVss = false;
    bool anyRpm = false;
    std::size_t k = s;
    do {
        const double v = vss[k];
        const double r = rpm[k];
        const double ratio = rr[k];
        if (v >= peakVss) {
            peakVss = v;
            anyVss = true;
        }
        if (r >= peakRpm) {
            peakRpm = r;
            anyRpm = true;
        }
        const double distance = std::fabs(ratio - r0);
        if (distance > farthestDistance) {
            farthestDistance = distance;
            farthest = ratio;
        }
        if (tps[k] >= parameters.fullThrottle && !std::isnan(r) && distance >= shiftingDistance)
            candidates.push_back({k, ratio, r});
        ++k;
    } while (k < n && !(tps[k] < parameters.launchThrottle || vss[k] <= parameters.moving));
    launch.end = k - 1;
    if (anyVss)
        launch.peakVss = peakVss;
    if (anyRpm)
        launch.peakRpm = peakRpm;

    rpms.clear();
    std::size_t first = 0;
    std::size_t last = 0;
    for (const Candidate &candidate : candidates) {
        if (std::fabs(candidate.rr - farthest) >= shiftingDistance) {
            if (rpms.empty())
                first = candidate.k;
            last = candidate.k;
            rpms.push_back(candidate.rpm);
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

// The launches that start in [from, to), handed to found in turn, given whether the
// nearest sample before `from` with a VSS stood still; false where found stopped the
// search. A launch never runs past a sample that stands still, so it may run past `to`
// only where `to` is n.
template<typename Found>
bool launchesBetween(const LogSeries &series, const LaunchParameters &parameters, std::size_t n, std::size_t from,
                     std::size_t to, bool standing, Found &&found)
{
    const double *vss = series.data_VSS.data();
    const double *tps = series.data_TPS.data();
    std::vector<Candidate> candidates;
    std::vector<double> rpms;
    for (std::size_t k = from; k < to;) {
        const double v = vss[k];
        if (k >= 1 && standing && v > parameters.moving && tps[k] >= parameters.launchThrottle) {
            Launch launch;
            launch.start = k;
            followLaunch(series, parameters, n, launch, candidates, rpms);
            k = launch.end + 1;
            if (!found(launch))
                return false;
            // Every VSS of a launch that is not NaN lies above the moving speed.
            standing = false;
            continue;
        }
        if (!std::isnan(v))
            standing = v <= parameters.moving;
        ++k;
    }
    return true;
}

std::vector<Launch> launchesBetween(const LogSeries &series, const LaunchParameters &parameters, std::size_t n,
                                    std::size_t from, std::size_t to, bool standing)
{
    std::vector<Launch> launches;
    launchesBetween(series, parameters, n, from, to, standing, [&launches](const Launch &launch) {
        launches.push_back(launch);
        return true;
    });
    return launches;
}

std::size_t searchedSize(const LogSeries &series)
{
    return std::min({series.size(), series.data_VSS.size(), series.data_TPS.size(), series.data_RPM.size(),
                     series.data_RR.size()});
}

// Below this many samples a log is searched on one thread.
constexpr std::size_t samplesPerThread = std::size_t(1) << 20;

// The table's columns before the marks' and after them.
constexpr std::size_t columnsBeforeMarks = launchColumnsBeforeMarks;
constexpr std::size_t columnsAfterMarks = 2;

// Rows gather up to this many bytes before they are written.
constexpr std::size_t writtenPiece = std::size_t(64) << 10;

} // namespace

void samplesToMarks(const LogSeries &series, const Launch &launch, const std::vector<double> &marks, MarkSamples &out)
{
    out.assign(marks.size(), std::nullopt);
    const std::size_t n = searchedSize(series);
    if (launch.start >= n)
        return;
    const double *vss = series.data_VSS.data();
    const std::size_t last = std::min(launch.end, n - 1);
    std::size_t mark = 0;
    for (std::size_t k = launch.start; k <= last && mark < marks.size(); ++k) {
        const double v = vss[k];
        while (mark < marks.size() && v >= marks[mark])
            out[mark++] = k - launch.start;
    }
}

MarkSamples samplesToMarks(const LogSeries &series, const Launch &launch, const std::vector<double> &marks)
{
    MarkSamples out;
    samplesToMarks(series, launch, marks, out);
    return out;
}

std::vector<Launch> findLaunches(const LogSeries &series, const LaunchParameters &parameters)
{
    const std::size_t n = searchedSize(series);
    const std::size_t threads =
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), n / samplesPerThread);
    if (threads <= 1)
        return launchesBetween(series, parameters, n, 0, n, false);

    // A sample that stands still ends every launch and begins the search afresh, whatever
    // came before it: the log splits at such samples into parts searched side by side.
    const double *vss = series.data_VSS.data();
    std::vector<std::size_t> bounds {0};
    for (std::size_t i = 1; i < threads; ++i) {
        std::size_t k = std::max(bounds.back() + 1, n * i / threads);
        while (k < n && !(vss[k] <= parameters.moving))
            ++k;
        if (k >= n)
            break;
        bounds.push_back(k);
    }
    bounds.push_back(n);
    std::vector<std::vector<Launch>> parts(bounds.size() - 1);
    {
        std::vector<std::jthread> workers;
        for (std::size_t i = 1; i < parts.size(); ++i) {
            workers.emplace_back([&, i] {
                parts[i] = launchesBetween(series, parameters, n, bounds[i], bounds[i + 1], true);
            });
        }
        parts[0] = launchesBetween(series, parameters, n, 0, bounds[1], false);
    }
    std::size_t total = 0;
    for (const std::vector<Launch> &part : parts)
        total += part.size();
    std::vector<Launch> launches = std::move(parts[0]);
    launches.reserve(total);
    for (std::size_t i = 1; i < parts.size(); ++i)
        launches.insert(launches.end(), parts[i].begin(), parts[i].end());
    return launches;
}

void forEachLaunch(const LogSeries &series, const LaunchParameters &parameters,
                   const std::function<bool(const Launch &)> &found)
{
    const std::size_t n = searchedSize(series);
    launchesBetween(series, parameters, n, 0, n, false, found);
}

std::size_t launchColumnCount(std::size_t markCount)
{
    return columnsBeforeMarks + markCount + columnsAfterMarks;
}

void appendLaunchesHeader(std::string &out, const std::vector<std::string> &markTexts, char separator)
{
    out += "launch";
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
}

void appendLaunchField(std::string &out, std::size_t column, std::size_t number, const Launch &launch,
                       const MarkSamples &toMark, std::size_t markCount)
{
    if (column >= columnsBeforeMarks && column < columnsBeforeMarks + markCount) {
        const std::size_t mark = column - columnsBeforeMarks;
        if (mark < toMark.size() && toMark[mark])
            appendTenths(out, *toMark[mark]);
        return;
    }
    switch (column < columnsBeforeMarks ? column : column - markCount) {
    case 0:
        out += std::to_string(number);
        break;
    case 1:
        appendTenths(out, launch.start);
        break;
    case 2:
        appendTenths(out, launch.end);
        break;
    case 3:
        appendValue(out, launch.engagementRpm);
        break;
    case 4:
        appendValue(out, launch.shiftRpm);
        break;
    case 5:
        appendValue(out, launch.shiftRpmMin);
        break;
    case 6:
        appendValue(out, launch.shiftRpmMax);
        break;
    case 7:
        if (launch.shiftRpm)
            appendTenths(out, launch.shiftTenths());
        break;
    case columnsBeforeMarks:
        appendValue(out, launch.peakVss);
        break;
    case columnsBeforeMarks + 1:
        appendValue(out, launch.peakRpm);
        break;
    default:
        break;
    }
}

void appendLaunchRow(std::string &out, std::size_t number, const Launch &launch, const MarkSamples &toMark,
                     std::size_t markCount, char separator)
{
    const std::size_t columns = launchColumnCount(markCount);
    for (std::size_t column = 0; column < columns; ++column) {
        if (column)
            out += separator;
        appendLaunchField(out, column, number, launch, toMark, markCount);
    }
    out += '\n';
}

std::string launchesTable(const LogSeries &series, const std::vector<Launch> &launches,
                          const std::vector<double> &marks, const std::vector<std::string> &markTexts, char separator)
{
    std::string out;
    appendLaunchesHeader(out, markTexts, separator);
    MarkSamples toMark;
    std::size_t number = 0;
    for (const Launch &launch : launches) {
        samplesToMarks(series, launch, marks, toMark);
        appendLaunchRow(out, ++number, launch, toMark, markTexts.size(), separator);
    }
    return out;
}

bool writeLaunchesTable(const LogSeries &series, const LaunchParameters &parameters,
                        const std::vector<std::string> &markTexts, const std::function<bool(std::string_view)> &write,
                        char separator)
{
    std::string piece;
    piece.reserve(writtenPiece * 2);
    appendLaunchesHeader(piece, markTexts, separator);
    MarkSamples toMark;
    std::size_t number = 0;
    bool written = true;
    forEachLaunch(series, parameters, [&](const Launch &launch) {
        samplesToMarks(series, launch, parameters.marks, toMark);
        appendLaunchRow(piece, ++number, launch, toMark, markTexts.size(), separator);
        if (piece.size() >= writtenPiece) {
            written = write(piece);
            piece.clear();
        }
        return written;
    });
    return written && write(piece);
}

} // namespace cvtlog
