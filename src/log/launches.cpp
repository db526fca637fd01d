#include "log/launches.h"

#include "log/number_text.h"
#include "log/pool_parts.h"

#include <QThreadPool>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>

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
// far enough from RR at the start; whether it lies far enough from the other end of ratio
// is known once the launch's span is.
struct Candidate
{
    std::size_t k;
    double rr;
    double rpm;
};

// The sample before the first one after s that leaves the launch, or the log's last.
// Blocks of samples are tested whole, with no branch per sample, so that the test runs
// on vectors through the long cruises a launch may hold.
std::size_t runEnd(const LogSeries &series, const LaunchParameters &parameters, std::size_t n, std::size_t s)
{
    const double *vss = series.data_VSS.data();
    const double *tps = series.data_TPS.data();
    const double launchThrottle = parameters.launchThrottle;
    const double moving = parameters.moving;
    constexpr std::size_t block = 16;
    std::size_t k = s + 1;
    while (k + block <= n) {
        bool leaves = false;
        for (std::size_t i = 0; i < block; ++i)
            leaves |= (tps[k + i] < launchThrottle) | (vss[k + i] <= moving);
        if (leaves)
            break;
        k += block;
    }
    while (k < n && !(tps[k] < launchThrottle || vss[k] <= moving))
        ++k;
    return k - 1;
}

// Where the pull peaks within s ... e (see Launch), or e. The fastest speed of the
// window after each sample is kept in a queue of falling speeds, so that each sample is
// looked at a few times however long the window.
std::size_t peakEnd(const double *vss, const LaunchParameters &parameters, std::size_t s, std::size_t e,
                    std::vector<std::size_t> &queue)
{
    const double samples = std::round(parameters.settle * 10.0);
    if (!(samples >= 1.0) || double(e - s) < samples)
        return e;
    const std::size_t S = std::size_t(samples);
    // queue[head, tail): indexes of the window (k, k + S], their speeds falling; NaN
    // speeds reach nothing and are left out.
    queue.resize(std::bit_ceil(S + 1));
    const std::size_t mask = queue.size() - 1;
    std::size_t head = 0;
    std::size_t tail = 0;
    const auto push = [&](std::size_t j) {
        const double v = vss[j];
        if (std::isnan(v))
            return;
        while (tail > head && vss[queue[(tail - 1) & mask]] <= v)
            --tail;
        queue[tail++ & mask] = j;
    };
    for (std::size_t j = s + 1; j <= s + S; ++j)
        push(j);
    for (std::size_t k = s;; ++k) {
        const double v = vss[k];
        if (!std::isnan(v) && (tail == head || !(vss[queue[head & mask]] >= v + parameters.moving)))
            return k;
        if (k + 1 + S > e)
            return e;
        if (tail > head && queue[head & mask] == k + 1)
            ++head;
        push(k + 1 + S);
    }
}

// The median of values (the mean of the two middle ones for an even count), which it
// reorders.
double medianOf(std::vector<double> &values)
{
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    double median = *middle;
    if (values.size() % 2 == 0)
        median = (*std::max_element(values.begin(), middle) + median) / 2.0;
    return median;
}

// Follows the launch that starts at launch.start to its end and works out all of it;
// `candidates`, `values` and `queue` are scratch room. Answers the sample before the first one
// that leaves the launch (the search goes on after it).
std::size_t followLaunch(const LogSeries &series, const LaunchParameters &parameters, std::size_t n, Launch &launch,
                         std::vector<Candidate> &candidates, std::vector<double> &values,
                         std::vector<std::size_t> &queue)
{
    const double *vss = series.data_VSS.data();
    const double *rpm = series.data_RPM.data();
    const double *rr = series.data_RR.data();
    const double *tps = series.data_TPS.data();
    const std::size_t s = launch.start;
    const double r0 = rr[s];
    const std::size_t runLast = runEnd(series, parameters, n, s);
    launch.end = peakEnd(vss, parameters, s, runLast, queue);

    launch.engagementRpm = valueOf(rpm[s]);
    candidates.clear();
    double farthest = std::nan("");
    double farthestDistance = -1.0;
    double peakVss = -std::numeric_limits<double>::infinity();
    double peakRpm = -std::numeric_limits<double>::infinity();
    bool anyVss = false;
    bool anyRpm = false;
    for (std::size_t k = s; k <= launch.end; ++k) {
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
    }
    if (anyVss)
        launch.peakVss = peakVss;
    if (anyRpm)
        launch.peakRpm = peakRpm;

    values.clear();
    std::size_t first = 0;
    std::size_t last = 0;
    for (const Candidate &candidate : candidates) {
        if (std::fabs(candidate.rr - farthest) >= shiftingDistance) {
            if (values.empty())
                first = candidate.k;
            last = candidate.k;
            values.push_back(candidate.rpm);
        }
    }
    launch.shiftingSamples = values.size();
    if (values.size() < fewestShifting)
        return runLast;
    launch.firstShifting = first;
    launch.lastShifting = last;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    launch.shiftRpmMin = *low;
    launch.shiftRpmMax = *high;
    launch.shiftRpm = medianOf(values);
    return runLast;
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
// only where `to` is n. The search goes on after the samples that would have held the
// launch but for its peak: none of them stands still.
template<typename Found>
bool launchesBetween(const LogSeries &series, const LaunchParameters &parameters, std::size_t n, std::size_t from,
                     std::size_t to, bool standing, Found &&found)
{
    const double *vss = series.data_VSS.data();
    const double *tps = series.data_TPS.data();
    std::vector<Candidate> candidates;
    std::vector<double> rpms;
    std::vector<std::size_t> queue;
    for (std::size_t k = from; k < to;) {
        const double v = vss[k];
        if (k >= 1 && standing && v > parameters.moving && tps[k] >= parameters.launchThrottle) {
            Launch launch;
            launch.start = k;
            k = followLaunch(series, parameters, n, launch, candidates, rpms, queue) + 1;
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
constexpr std::size_t columnsAfterMarks = launchColumnsAfterMarks;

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

void fillPartShift(const LogSeries &series, Launch &launch, std::vector<double> &scratch)
{
    launch.partShiftRpm.reset();
    launch.partShiftTps.reset();
    const std::size_t n = searchedSize(series);
    if (launch.start >= n)
        return;
    const double *rpm = series.data_RPM.data();
    const double *rr = series.data_RR.data();
    const double *tps = series.data_TPS.data();
    const std::size_t s = launch.start;
    const std::size_t last = std::min(launch.end, n - 1);
    const double r0 = rr[s];
    double farthest = std::nan("");
    double farthestDistance = -1.0;
    for (std::size_t k = s; k <= last; ++k) {
        const double distance = std::fabs(rr[k] - r0);
        if (distance > farthestDistance) {
            farthestDistance = distance;
            farthest = rr[k];
        }
    }
    const auto shifting = [&](std::size_t k) {
        return !std::isnan(rpm[k]) && std::fabs(rr[k] - r0) >= shiftingDistance
               && std::fabs(rr[k] - farthest) >= shiftingDistance;
    };
    scratch.clear();
    for (std::size_t k = s; k <= last; ++k) {
        if (shifting(k))
            scratch.push_back(rpm[k]);
    }
    if (scratch.size() < fewestShifting)
        return;
    launch.partShiftRpm = medianOf(scratch);
    scratch.clear();
    for (std::size_t k = s; k <= last; ++k) {
        if (shifting(k) && !std::isnan(tps[k]))
            scratch.push_back(tps[k]);
    }
    if (!scratch.empty())
        launch.partShiftTps = medianOf(scratch);
}

Launch withPartShift(const LogSeries &series, const Launch &launch)
{
    Launch filled = launch;
    std::vector<double> scratch;
    fillPartShift(series, filled, scratch);
    return filled;
}

void samplesToDistances(const LogSeries &series, const Launch &launch, const std::vector<double> &distances,
                        MarkSamples &out)
{
    out.assign(distances.size(), std::nullopt);
    const std::size_t n = searchedSize(series);
    if (launch.start >= n || distances.empty())
        return;
    const double *vss = series.data_VSS.data();
    const std::size_t last = std::min(launch.end, n - 1);
    double travelled = 0.0;
    std::size_t mark = 0;
    for (std::size_t k = launch.start + 1; k <= last && mark < distances.size(); ++k) {
        const double step = (vss[k - 1] + vss[k]) / 2.0 / 3.6 * 0.1;
        if (!std::isnan(step))
            travelled += step;
        while (mark < distances.size() && travelled >= distances[mark])
            out[mark++] = k - launch.start;
    }
}

MarkSamples samplesToDistances(const LogSeries &series, const Launch &launch, const std::vector<double> &distances)
{
    MarkSamples out;
    samplesToDistances(series, launch, distances, out);
    return out;
}

std::vector<Launch> findLaunches(const LogSeries &series, const LaunchParameters &parameters)
{
    const std::size_t n = searchedSize(series);
    const std::size_t threads =
        std::min<std::size_t>(std::max(1, QThreadPool::globalInstance()->maxThreadCount()), n / samplesPerThread);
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
    inParts(parts.size(), [&](std::size_t i) {
        parts[i] = launchesBetween(series, parameters, n, bounds[i], bounds[i + 1], i > 0);
    });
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

std::size_t launchColumnCount(std::size_t markCount, std::size_t distanceCount)
{
    return columnsBeforeMarks + markCount + columnsAfterMarks + distanceCount;
}

std::size_t launchDistanceColumn(std::size_t markCount)
{
    return columnsBeforeMarks + markCount + columnsAfterMarks;
}

void appendLaunchesHeader(std::string &out, const std::vector<std::string> &markTexts, char separator,
                          const std::vector<std::string> &distanceTexts)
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
    for (const char *name : {"peak_rpm", "part_shift_rpm", "part_shift_tps"}) {
        out += separator;
        out += name;
    }
    for (const std::string &distance : distanceTexts) {
        out += separator;
        out += "d_";
        out += distance;
    }
    out += '\n';
}

void appendLaunchField(std::string &out, std::size_t column, std::size_t number, const Launch &launch,
                       const MarkSamples &toMark, std::size_t markCount, const MarkSamples &toDistance,
                       std::size_t distanceCount)
{
    const std::size_t firstDistance = launchDistanceColumn(markCount);
    if (column >= firstDistance) {
        const std::size_t distance = column - firstDistance;
        if (distance < distanceCount && distance < toDistance.size() && toDistance[distance])
            appendTenths(out, *toDistance[distance]);
        return;
    }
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
    case columnsBeforeMarks + 2:
        appendValue(out, launch.partShiftRpm);
        break;
    case columnsBeforeMarks + 3:
        appendValue(out, launch.partShiftTps);
        break;
    default:
        break;
    }
}

void appendLaunchRow(std::string &out, std::size_t number, const Launch &launch, const MarkSamples &toMark,
                     std::size_t markCount, char separator, const MarkSamples &toDistance, std::size_t distanceCount)
{
    const std::size_t columns = launchColumnCount(markCount, distanceCount);
    for (std::size_t column = 0; column < columns; ++column) {
        if (column)
            out += separator;
        appendLaunchField(out, column, number, launch, toMark, markCount, toDistance, distanceCount);
    }
    out += '\n';
}

std::string launchesTable(const LogSeries &series, const std::vector<Launch> &launches,
                          const std::vector<double> &marks, const std::vector<std::string> &markTexts, char separator,
                          const std::vector<double> &distances, const std::vector<std::string> &distanceTexts)
{
    std::string out;
    appendLaunchesHeader(out, markTexts, separator, distanceTexts);
    MarkSamples toMark;
    MarkSamples toDistance;
    std::vector<double> scratch;
    std::size_t number = 0;
    for (Launch launch : launches) {
        samplesToMarks(series, launch, marks, toMark);
        samplesToDistances(series, launch, distances, toDistance);
        fillPartShift(series, launch, scratch);
        appendLaunchRow(out, ++number, launch, toMark, markTexts.size(), separator, toDistance, distanceTexts.size());
    }
    return out;
}

bool writeLaunchesTable(const LogSeries &series, const LaunchParameters &parameters,
                        const std::vector<std::string> &markTexts, const std::function<bool(std::string_view)> &write,
                        char separator, const std::vector<std::string> &distanceTexts, std::string_view headLead,
                        std::string_view rowLead, bool header)
{
    std::string piece;
    piece.reserve(writtenPiece * 2);
    if (header) {
        if (!headLead.empty()) {
            piece += headLead;
            piece += separator;
        }
        appendLaunchesHeader(piece, markTexts, separator, distanceTexts);
    }
    MarkSamples toMark;
    MarkSamples toDistance;
    std::vector<double> scratch;
    std::size_t number = 0;
    bool written = true;
    forEachLaunch(series, parameters, [&](Launch launch) {
        samplesToMarks(series, launch, parameters.marks, toMark);
        samplesToDistances(series, launch, parameters.distanceMarks, toDistance);
        fillPartShift(series, launch, scratch);
        if (!rowLead.empty()) {
            piece += rowLead;
            piece += separator;
        }
        appendLaunchRow(piece, ++number, launch, toMark, markTexts.size(), separator, toDistance, distanceTexts.size());
        if (piece.size() >= writtenPiece) {
            written = write(piece);
            piece.clear();
        }
        return written;
    });
    return written && write(piece);
}

} // namespace cvtlog
