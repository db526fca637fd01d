/*
 * Turns a pen's dash pattern into separate line pieces for a polyline. The lengths are scaled to
 * pixels once; each segment is then clipped, the pattern's position at the clipped start is found
 * by remainder, and on and off lengths are stepped through from there. The caller's phase carries
 * the pattern from one call to the next.
 */
#include "plot/dashes.h"

#include <algorithm>
#include <cmath>

namespace plot {

DashPattern::DashPattern(const QList<qreal> &pattern, double width)
{
    if (pattern.isEmpty() || pattern.size() % 2 != 0)
        return;
    // Widths below one pixel count as one, so a pattern of 4, 2 at width 0 becomes 4 and 2 pixels,
    // not zero lengths.
    const double scale = std::max(width, 1.0);
    double period = 0.0;
    std::vector<double> lengths;
    for (const qreal length : pattern) {
        if (!(length > 0.0) || !std::isfinite(length))
            return;
        lengths.push_back(length * scale);
        period += length * scale;
    }
    // Stored only once every length has passed, so an early return leaves the pattern solid.
    m_lengths = std::move(lengths);
    m_period = period;
}

bool DashPattern::isOn(double d) const
{
    if (isSolid())
        return true;
    // fmod keeps the sign of d: with a period of 6, -1 stays -1 and is then shifted to 5.
    double at = std::fmod(d, m_period);
    if (at < 0.0)
        at += m_period;
    for (std::size_t i = 0; i < m_lengths.size(); ++i) {
        if (at < m_lengths[i])
            return i % 2 == 0;
        at -= m_lengths[i];
    }
    // Reached when rounding leaves the remainder at the full period, as for a tiny negative d.
    return false;
}

namespace {

// The part of the segment from a to b within r, as fractions [t0, t1] of its length;
// false where it misses r.
bool clipFractions(const QPointF &a, const QPointF &b, const QRectF &r, double *t0, double *t1)
{
    double lo = 0.0;
    double hi = 1.0;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const auto edge = [&](double p, double q) {
        // A segment parallel to this edge never crosses it, so it is wholly inside or outside.
        if (p == 0.0)
            return q >= 0.0;
        const double t = q / p;
        // Negative p enters across the edge and raises lo; positive p leaves and lowers hi. From x
        // = -10 to 30 in a clip of 0 to 20, that gives 0.25 and 0.75.
        if (p < 0.0)
            lo = std::max(lo, t);
        else
            hi = std::min(hi, t);
        return lo <= hi;
    };
    if (!edge(-dx, a.x() - r.left()) || !edge(dx, r.right() - a.x()) || !edge(-dy, a.y() - r.top())
        || !edge(dy, r.bottom() - a.y()))
        return false;
    *t0 = lo;
    *t1 = hi;
    return true;
}

} // namespace

void DashPattern::dashPolyline(const QPointF *points, qsizetype count, double *phase, const QRectF &clip,
                               QList<QLineF> &out) const
{
    double walked = *phase;
    for (qsizetype i = 1; i < count; ++i) {
        const QPointF from = points[i - 1];
        const QPointF to = points[i];
        const double length = QLineF(from, to).length();
        double t0 = 0.0;
        double t1 = 0.0;
        if (length > 0.0 && clipFractions(from, to, clip, &t0, &t1)) {
            if (isSolid()) {
                out.append(QLineF(from + (to - from) * t0, from + (to - from) * t1));
            } else {
                // Where the pattern stands at the clipped start: which length, how much is left.
                double at = std::fmod(walked + t0 * length, m_period);
                if (at < 0.0)
                    at += m_period;
                std::size_t piece = 0;
                // Stops at the last length even if rounding leaves a remainder beyond it; the max
                // below then gives zero left.
                while (piece + 1 < m_lengths.size() && at >= m_lengths[piece]) {
                    at -= m_lengths[piece];
                    ++piece;
                }
                double left = std::max(m_lengths[piece] - at, 0.0);
                double done = t0 * length;
                const double stop = t1 * length;
                while (done < stop) {
                    const double step = std::min(left, stop - done);
                    if (piece % 2 == 0 && step > 0.0)
                        out.append(QLineF(from + (to - from) * (done / length),
                                          from + (to - from) * ((done + step) / length)));
                    done += step;
                    left -= step;
                    if (left <= 0.0) {
                        piece = (piece + 1) % m_lengths.size();
                        left = m_lengths[piece];
                    }
                }
            }
        }
        // The full length counts even when clipped away; a non-finite one would spoil the phase
        // for all later segments.
        if (std::isfinite(length))
            walked += length;
    }
    *phase = walked;
}

} // namespace plot
