/*
 * Cuts a channel into one curve per launch, each counted from that launch's own start, then forms
 * their median and finds the curve nearest a point. The offset firstTenth, set while cutting, is
 * what the later steps use to line up samples of different curves. NaN samples are copied along
 * with the others and act as gaps: the median does not count them and the nearest search does not
 * bridge them.
 */
#include "pulls/pull_curves.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pulls {

std::vector<PullSpan> pullSpans(const std::vector<cvtlog::Launch> &launches)
{
    std::vector<PullSpan> spans;
    spans.reserve(launches.size());
    for (std::size_t i = 0; i < launches.size(); ++i)
        spans.push_back({i, launches[i].start, launches[i].end, launches[i].shiftRpm.has_value()});
    return spans;
}

std::vector<PullCurve> pullCurves(const std::vector<double> &channel, const std::vector<PullSpan> &spans,
                                  bool fullThrottleOnly)
{
    std::vector<PullCurve> curves;
    for (const PullSpan &span : spans) {
        // A span that starts past the channel's end is dropped. This also rules out an empty
        // channel, for which size() - 1 below would wrap around.
        if ((fullThrottleOnly && !span.fullThrottle) || span.start >= channel.size() || span.end < span.start)
            continue;
        // Compared before subtracting, since the indices are unsigned. A start at 25 gives first
        // 15 and firstTenth -10; a start at 4 gives 0 and -4.
        const std::size_t first = span.start >= leadSamples ? span.start - leadSamples : 0;
        const std::size_t last = std::min(span.end, channel.size() - 1);
        PullCurve curve;
        // Spans may be skipped, so a curve's position in the result does not tell which launch it
        // belongs to.
        curve.launch = span.launch;
        curve.firstTenth = (long long)first - (long long)span.start;
        curve.values.assign(channel.begin() + std::ptrdiff_t(first), channel.begin() + std::ptrdiff_t(last) + 1);
        curves.push_back(std::move(curve));
    }
    return curves;
}

MedianCurve medianCurve(const std::vector<PullCurve> &curves)
{
    MedianCurve median;
    if (curves.empty())
        return median;
    long long first = std::numeric_limits<long long>::max();
    long long last = std::numeric_limits<long long>::min();
    for (const PullCurve &curve : curves) {
        if (curve.values.empty())
            continue;
        first = std::min(first, curve.firstTenth);
        last = std::max(last, curve.firstTenth + (long long)curve.values.size() - 1);
    }
    // Still crossed when every curve is empty.
    if (first > last)
        return median;
    median.firstTenth = first;
    // Tenths that the last loop skips keep this NaN.
    median.values.assign(std::size_t(last - first + 1), std::numeric_limits<double>::quiet_NaN());
    // The values at each tenth gathered into one array, the tenths in order: counted
    // first, then placed.
    const std::size_t tenths = median.values.size();
    // Each count is stored one place further on, so that after summing, the values of tenth t lie
    // from starts[t] up to starts[t + 1]. Counts of 2, 0 and 3 become 0, 2, 2, 5.
    std::vector<std::size_t> starts(tenths + 1, 0);
    for (const PullCurve &curve : curves) {
        const std::size_t offset = std::size_t(curve.firstTenth - first);
        for (std::size_t i = 0; i < curve.values.size(); ++i)
            starts[offset + i + 1] += std::isnan(curve.values[i]) ? 0 : 1;
    }
    for (std::size_t t = 0; t < tenths; ++t)
        starts[t + 1] += starts[t];
    std::vector<double> gathered(starts[tenths]);
    // The write position of each tenth, in a copy because starts is needed unchanged for the
    // medians.
    std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
    for (const PullCurve &curve : curves) {
        const std::size_t offset = std::size_t(curve.firstTenth - first);
        for (std::size_t i = 0; i < curve.values.size(); ++i) {
            if (!std::isnan(curve.values[i]))
                gathered[next[offset + i]++] = curve.values[i];
        }
    }
    for (std::size_t t = 0; t < tenths; ++t) {
        const auto here = gathered.begin() + std::ptrdiff_t(starts[t]);
        const std::size_t n = starts[t + 1] - starts[t];
        // At least half of the curves: 2 n >= count.
        if (n == 0 || 2 * n < curves.size())
            continue;
        // Puts the upper middle in its place with nothing larger before it, so for an even count
        // the lower middle is the largest of the front part. From 4, 1, 3, 2 come 3 and 2, and the
        // median 2.5. Just this tenth's stretch of gathered is reordered.
        std::nth_element(here, here + std::ptrdiff_t(n / 2), here + std::ptrdiff_t(n));
        double middle = here[std::ptrdiff_t(n / 2)];
        if (n % 2 == 0) {
            const double below = *std::max_element(here, here + std::ptrdiff_t(n / 2));
            middle = (below + middle) / 2.0;
        }
        median.values[t] = middle;
    }
    return median;
}

namespace {

double segmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double length = dx * dx + dy * dy;
    // The position of the point's projection along the segment, held between its ends by the clamp
    // below. For a segment from (0, 0) to (10, 0) and the point (13, 4), 1.3 becomes 1 and the
    // distance is 5. A segment without length is measured as a point.
    double u = length > 0.0 ? ((px - ax) * dx + (py - ay) * dy) / length : 0.0;
    u = std::clamp(u, 0.0, 1.0);
    return std::hypot(px - (ax + u * dx), py - (ay + u * dy));
}

} // namespace

std::optional<CurveHit> nearestCurve(const std::vector<PullCurve> &curves, double time, double value,
                                     double pixelsPerSecond, double pixelsPerUnit, double tolerance)
{
    std::optional<CurveHit> nearest;
    double best = tolerance;
    // Only the samples within the tolerance of the point's time (and one beyond, for the
    // segments that cross into it) can be near it.
    const double reach = pixelsPerSecond > 0.0 ? tolerance / pixelsPerSecond : 0.0;
    const double px = time * pixelsPerSecond;
    const double py = value * pixelsPerUnit;
    for (std::size_t c = 0; c < curves.size(); ++c) {
        const PullCurve &curve = curves[c];
        const long long n = (long long)curve.values.size();
        // Turns times into indices of this curve. With time 2.0, reach 0.15 and firstTenth -10 the
        // loop runs from 27 to 33, if the curve is that long. Where the curve is empty or lies
        // elsewhere in time, to ends up below from and nothing is visited.
        const long long from = std::max(0LL, (long long)std::floor((time - reach) * 10.0) - curve.firstTenth - 1);
        const long long to = std::min(n - 1, (long long)std::ceil((time + reach) * 10.0) - curve.firstTenth + 1);
        for (long long i = from; i <= to; ++i) {
            const double v = curve.values[std::size_t(i)];
            if (std::isnan(v))
                continue;
            const double ax = curve.time(std::size_t(i)) * pixelsPerSecond;
            const double ay = v * pixelsPerUnit;
            double distance = std::hypot(px - ax, py - ay);
            // With a number after it, a sample stands for the segment to the next one; before a
            // gap or at the end it is measured as a point.
            if (i + 1 < n && !std::isnan(curve.values[std::size_t(i + 1)]))
                distance = segmentDistance(px, py, ax, ay, curve.time(std::size_t(i + 1)) * pixelsPerSecond,
                                           curve.values[std::size_t(i + 1)] * pixelsPerUnit);
            // A distance equal to the tolerance is accepted for the first hit; after that a curve
            // must be strictly nearer, so the earlier one wins a tie.
            if (distance < best || (!nearest && distance <= best)) {
                best = distance;
                nearest = CurveHit {c, distance};
            }
        }
    }
    return nearest;
}

} // namespace pulls
