#include "cursor/readout_placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cvtlog {

namespace {

// Free pixels between readouts stacked one over the other, so their black frames stay apart.
constexpr double stackGap = 2.0;

double clampedStart(double start, double length, double room)
{
    return std::clamp(start, 0.0, std::max(0.0, room - length));
}

// The area of a candidate covered by the readouts placed before, gaps included.
double coveredArea(const QRectF &candidate, const std::vector<QRectF> &placed)
{
    double area = 0.0;
    for (const QRectF &other : placed) {
        const QRectF overlap = candidate & other.adjusted(0.0, -stackGap, 0.0, stackGap);
        area += overlap.width() * overlap.height();
    }
    return area;
}

} // namespace

std::vector<std::optional<QRectF>> place_readouts(const QSizeF &area, const std::vector<ReadoutRequest> &readouts)
{
    std::vector<std::optional<QRectF>> result;
    result.reserve(readouts.size());
    std::vector<QRectF> placed;
    for (const ReadoutRequest &readout : readouts) {
        const double x = readout.lineX;
        if (!(x >= 0.0 && x <= area.width()) || !std::isfinite(readout.pointY)) {
            result.emplace_back();
            continue;
        }
        const double width = readout.size.width();
        const double height = readout.size.height();
        const double y = std::clamp(readout.pointY, 0.0, area.height());

        double left = x + width <= area.width() ? x : x - width;
        left = clampedStart(left, width, area.width());
        const double preferredTop = clampedStart(y + height <= area.height() ? y : y - height, height, area.height());

        // The tops worth trying: where it wants to be (always inside), the top and bottom
        // of the area, and just below or above each readout already placed; the nearest
        // that covers nothing wins, a lower one on a tie.
        const double highestTop = std::max(0.0, area.height() - height);
        std::vector<double> tops{preferredTop, 0.0, highestTop};
        for (const QRectF &other : placed) {
            tops.push_back(other.bottom() + stackGap);
            tops.push_back(other.top() - stackGap - height);
        }
        double bestTop = preferredTop;
        double bestCovered = std::numeric_limits<double>::infinity();
        double bestDistance = std::numeric_limits<double>::infinity();
        for (double top : tops) {
            if (top < 0.0 || top > highestTop)
                continue;
            const double covered = coveredArea(QRectF(left, top, width, height), placed);
            const double distance = std::abs(top - preferredTop);
            const bool better = covered < bestCovered
                                || (covered == bestCovered
                                    && (distance < bestDistance || (distance == bestDistance && top > bestTop)));
            if (better) {
                bestTop = top;
                bestCovered = covered;
                bestDistance = distance;
            }
        }
        const QRectF rect(left, bestTop, width, height);
        placed.push_back(rect);
        result.emplace_back(rect);
    }
    return result;
}

} // namespace cvtlog
