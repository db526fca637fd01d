/*
 * Cuts lines to the square within pixelLimit of the origin. clipPolylines passes each pair of
 * neighbouring points through clipSegment and joins the pieces into runs again, telling a cut end
 * from an original one by exact comparison. That works because clipSegment leaves an end it does
 * not cut untouched.
 */
#include "plot/pixel_clip.h"

#include <algorithm>
#include <cmath>

namespace plot {

namespace {

// Interpolation can round a cut end slightly past the limit; this puts it back.
double limited(double coordinate)
{
    return std::clamp(coordinate, -pixelLimit, pixelLimit);
}

} // namespace

bool withinPixelLimit(const QPointF &point)
{
    return std::abs(point.x()) <= pixelLimit && std::abs(point.y()) <= pixelLimit;
}

bool clipSegment(QPointF &a, QPointF &b)
{
    // Liang-Barsky: the segment is a + t (b - a) for t in [enter, leave].
    double enter = 0.0;
    double leave = 1.0;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    // Keeps the part where direction * t <= room.
    const auto bound = [&](double direction, double room) {
        if (direction == 0.0)
            return room >= 0.0;
        // From (0, 0) to (4e6, 0), the right edge gives 1e6 / 4e6, so leave becomes 0.25 and b
        // becomes (1e6, 0).
        const double t = room / direction;
        if (direction < 0.0) {
            if (t > leave)
                return false;
            enter = std::max(enter, t);
        } else {
            if (t < enter)
                return false;
            leave = std::min(leave, t);
        }
        return true;
    };
    if (!bound(-dx, a.x() + pixelLimit) || !bound(dx, pixelLimit - a.x()) || !bound(-dy, a.y() + pixelLimit)
        || !bound(dy, pixelLimit - a.y()))
        return false;
    const QPointF start = a;
    if (leave < 1.0)
        b = QPointF(limited(start.x() + leave * dx), limited(start.y() + leave * dy));
    if (enter > 0.0)
        a = QPointF(limited(start.x() + enter * dx), limited(start.y() + enter * dy));
    return true;
}

void clipPolylines(QList<QPointF> &points, std::vector<qsizetype> &runEnds)
{
    QList<QPointF> kept;
    std::vector<qsizetype> keptEnds;
    const auto endRun = [&] {
        // Adds no end when no point came since the last one, so no kept run is empty.
        if (!kept.isEmpty() && (keptEnds.empty() || keptEnds.back() != kept.size()))
            keptEnds.push_back(kept.size());
    };
    qsizetype start = 0;
    for (const qsizetype end : runEnds) {
        // A lone point has no segment, so the loop below would lose it.
        if (end - start == 1 && withinPixelLimit(points.at(start)))
            kept.append(points.at(start));
        // Whether the run being kept ends at the start of the next segment, uncut.
        bool open = false;
        for (qsizetype i = start; i + 1 < end; ++i) {
            QPointF a = points.at(i);
            QPointF b = points.at(i + 1);
            if (!clipSegment(a, b)) {
                open = false;
                continue;
            }
            // A run through x = 0, 2e6, 0 at y = 0 becomes two runs, 0 to 1e6 and 1e6 to 0, with
            // ends 2 and 4.
            if (!open || a != points.at(i)) {
                endRun();
                kept.append(a);
            }
            kept.append(b);
            open = b == points.at(i + 1);
            if (!open)
                endRun();
        }
        endRun();
        start = end;
    }
    points = std::move(kept);
    runEnds = std::move(keptEnds);
}

} // namespace plot
