#include "cursor/readout_placement.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <tuple>

namespace cvtlog {

namespace {

constexpr double stackGap = readoutStackGap;
// The frame and padding around a readout's text, about.
constexpr double textMargin = 8.0;

double clampedStart(double start, double length, double room)
{
    return std::clamp(start, 0.0, std::max(0.0, room - length));
}

// A readout shown: where it would like to be and what it must keep readable.
struct Box
{
    double lineX;
    double preferredLeft;
    double otherLeft; // on the other side of its line, kept inside
    double preferredTop;
    double width;
    double height;
    double firstColumn;
};

double overlapArea(const QRectF &a, const QRectF &b)
{
    const QRectF overlap = a & b;
    return overlap.width() * overlap.height();
}

// The area of a candidate covered by the readouts placed before, gaps included.
double coveredWithGaps(const QRectF &candidate, const std::vector<QRectF> &placed)
{
    double area = 0.0;
    for (const QRectF &other : placed)
        area += overlapArea(candidate, other.adjusted(0.0, -stackGap, 0.0, stackGap));
    return area;
}

bool anyOverlap(const std::vector<QRectF> &rects)
{
    for (std::size_t i = 0; i < rects.size(); ++i) {
        for (std::size_t j = i + 1; j < rects.size(); ++j) {
            if (rects[i].intersects(rects[j]))
                return true;
        }
    }
    return false;
}

// Each readout in turn moves up or down the least that clears those before it, or to
// where it covers the least of them.
std::vector<QRectF> movedOneByOne(const QSizeF &area, const std::vector<Box> &boxes)
{
    std::vector<QRectF> placed;
    placed.reserve(boxes.size());
    for (const Box &box : boxes) {
        // The tops worth trying: where it wants to be (always inside), the top and bottom
        // of the area, and just below or above each readout already placed; the nearest
        // that covers nothing wins, a lower one on a tie.
        const double highestTop = std::max(0.0, area.height() - box.height);
        std::vector<double> tops{box.preferredTop, 0.0, highestTop};
        for (const QRectF &other : placed) {
            tops.push_back(other.bottom() + stackGap);
            tops.push_back(other.top() - stackGap - box.height);
        }
        double bestTop = box.preferredTop;
        double bestCovered = std::numeric_limits<double>::infinity();
        double bestDistance = std::numeric_limits<double>::infinity();
        for (double top : tops) {
            if (top < 0.0 || top > highestTop)
                continue;
            const double covered = coveredWithGaps(QRectF(box.preferredLeft, top, box.width, box.height), placed);
            const double distance = std::abs(top - box.preferredTop);
            const bool better = covered < bestCovered
                                || (covered == bestCovered
                                    && (distance < bestDistance || (distance == bestDistance && top > bestTop)));
            if (better) {
                bestTop = top;
                bestCovered = covered;
                bestDistance = distance;
            }
        }
        placed.emplace_back(box.preferredLeft, bestTop, box.width, box.height);
    }
    return placed;
}

// The most readouts beside their lines that one vertical line meets: the rows they need.
int depth(const std::vector<Box> &boxes)
{
    int most = 0;
    for (const Box &at : boxes) {
        int count = 0;
        for (const Box &box : boxes)
            count += box.preferredLeft <= at.preferredLeft && at.preferredLeft < box.preferredLeft + box.width;
        most = std::max(most, count);
    }
    return most;
}

double tallest(const std::vector<Box> &boxes)
{
    double height = 0.0;
    for (const Box &box : boxes)
        height = std::max(height, box.height);
    return height;
}

bool fitStacked(const QSizeF &area, const std::vector<Box> &boxes)
{
    const int rows = depth(boxes);
    return rows * tallest(boxes) + (rows - 1) * stackGap <= area.height();
}

// Rows from the top, each readout in the highest row where it meets no other: taken from
// left to right, that needs no more rows than depth() says.
std::vector<QRectF> inRows(const std::vector<Box> &boxes)
{
    std::vector<std::size_t> order(boxes.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return boxes[a].preferredLeft < boxes[b].preferredLeft; });
    const double pitch = tallest(boxes) + stackGap;
    std::vector<double> rowEnds;
    std::vector<QRectF> placed(boxes.size());
    for (std::size_t i : order) {
        const Box &box = boxes[i];
        std::size_t row = 0;
        while (row < rowEnds.size() && rowEnds[row] > box.preferredLeft)
            ++row;
        if (row == rowEnds.size())
            rowEnds.push_back(0.0);
        rowEnds[row] = box.preferredLeft + box.width;
        placed[i] = QRectF(box.preferredLeft, double(row) * pitch, box.width, box.height);
    }
    return placed;
}

// The last readout where it covers the least of the others, none of their first columns
// where it can help it, and with its line through its frame at most; beside its line
// where that does as well, else near it, else anywhere.
QRectF leastCovering(const QSizeF &area, const Box &box, const std::vector<QRectF> &others,
                     const std::vector<double> &firstColumns)
{
    std::vector<QRectF> columns;
    for (std::size_t i = 0; i < others.size(); ++i)
        columns.emplace_back(others[i].left(), others[i].top(), firstColumns[i], others[i].height());
    const double highestTop = std::max(0.0, area.height() - box.height);
    std::vector<double> tops{box.preferredTop, 0.0, highestTop};
    for (const QRectF &other : others) {
        // Where an edge meets an edge of another the area covered stops growing or shrinking.
        for (double top : {other.top() - box.height, other.bottom(), other.top(), other.bottom() - box.height,
                           other.top() - stackGap - box.height, other.bottom() + stackGap})
            tops.push_back(top);
    }
    const double highestLeft = std::max(0.0, area.width() - box.width);
    std::vector<double> besideLine{box.preferredLeft, box.otherLeft};
    // Its line through the frame at either side, the others' first columns just clear,
    // and the area's ends.
    std::vector<double> offLine{std::clamp(box.lineX - textMargin, 0.0, highestLeft),
                                std::clamp(box.lineX + textMargin - box.width, 0.0, highestLeft), 0.0, highestLeft};
    for (std::size_t i = 0; i < others.size(); ++i) {
        offLine.push_back(std::clamp(others[i].left() + firstColumns[i], 0.0, highestLeft));
        offLine.push_back(std::clamp(others[i].left() - box.width, 0.0, highestLeft));
    }

    // A line through the readout's text, not just its frame, is worse than covering.
    const auto crossesText = [&](double left) {
        return left + textMargin < box.lineX && box.lineX < left + box.width - textMargin;
    };
    using Score = std::tuple<bool, bool, double, bool, bool, double>;
    QRectF best(box.preferredLeft, box.preferredTop, box.width, box.height);
    Score bestScore{true, true, std::numeric_limits<double>::infinity(), true, true, 0.0};
    const auto consider = [&](double left, bool detached) {
        for (double top : tops) {
            if (top < 0.0 || top > highestTop)
                continue;
            const QRectF candidate(left, top, box.width, box.height);
            bool hides = false;
            double covered = 0.0;
            for (std::size_t i = 0; i < others.size(); ++i) {
                hides = hides || candidate.intersects(columns[i]);
                covered += overlapArea(candidate, others[i]);
            }
            const Score score{hides, crossesText(left), covered, detached, left != box.preferredLeft,
                              std::abs(top - box.preferredTop)};
            if (score < bestScore) {
                bestScore = score;
                best = candidate;
            }
        }
    };
    for (double left : besideLine)
        consider(left, false);
    // Off its line, near it first: within a readout's width. Anywhere only where
    // nothing near keeps the others' first columns clear.
    const auto near = [&](double left) { return left <= box.lineX + box.width && left + box.width >= box.lineX - box.width; };
    if (std::get<0>(bestScore) || std::get<1>(bestScore)) {
        for (double left : offLine) {
            if (near(left))
                consider(left, true);
        }
    }
    if (std::get<0>(bestScore)) {
        for (double left : offLine) {
            if (!near(left))
                consider(left, true);
        }
    }
    return best;
}

std::vector<QRectF> placeShown(const QSizeF &area, const std::vector<Box> &boxes)
{
    std::vector<QRectF> placed = movedOneByOne(area, boxes);
    if (!anyOverlap(placed))
        return placed;
    if (fitStacked(area, boxes))
        return inRows(boxes);
    const std::vector<Box> before(boxes.begin(), boxes.end() - 1);
    placed = placeShown(area, before);
    std::vector<double> firstColumns;
    for (const Box &box : before)
        firstColumns.push_back(box.firstColumn);
    placed.push_back(leastCovering(area, boxes.back(), placed, firstColumns));
    return placed;
}

} // namespace

std::vector<std::optional<QRectF>> place_readouts(const QSizeF &area, const std::vector<ReadoutRequest> &readouts)
{
    std::vector<Box> boxes;
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < readouts.size(); ++i) {
        const ReadoutRequest &readout = readouts[i];
        const double x = readout.lineX;
        if (!(x >= 0.0 && x <= area.width()) || !std::isfinite(readout.pointY))
            continue;
        const double width = readout.size.width();
        const double height = readout.size.height();
        const double y = std::clamp(readout.pointY, 0.0, area.height());
        const bool right = x + width <= area.width();
        const double left = clampedStart(right ? x : x - width, width, area.width());
        const double otherLeft = clampedStart(right ? x - width : x, width, area.width());
        const double top = clampedStart(y + height <= area.height() ? y : y - height, height, area.height());
        boxes.push_back({x, left, otherLeft, top, width, height, std::clamp(readout.firstColumn, 0.0, width)});
        shown.push_back(i);
    }
    std::vector<std::optional<QRectF>> result(readouts.size());
    if (boxes.empty())
        return result;
    const std::vector<QRectF> placed = placeShown(area, boxes);
    for (std::size_t i = 0; i < shown.size(); ++i)
        result[shown[i]] = placed[i];
    return result;
}

} // namespace cvtlog
