#pragma once

#include <QList>
#include <QPointF>
#include <QRect>

#include <vector>

namespace plot {

// Pixel coordinates handed to Qt stay within this distance of the origin: far beyond
// any screen, yet well inside what its rasteriser computes in fixed point.
constexpr double pixelLimit = 1e6;

// value * scale + offset, finite for any finite value: a result beyond 1e15 pixels
// (or an overflow) becomes 1e15 with its sign. A point that far off keeps the direction
// of a line drawn towards it to well under a pixel on screen.
inline double toPixel(double value, double scale, double offset)
{
    constexpr double farLimit = 1e15;
    // Finite value, scale and offset cannot give NaN: at worst an infinity, clamped here.
    const double pixel = value * scale + offset;
    return pixel < -farLimit ? -farLimit : (pixel > farLimit ? farLimit : pixel);
}

bool withinPixelLimit(const QPointF &point);

// Cuts the segment from a to b down to its part within pixelLimit in both directions;
// false when no part of it lies there.
bool clipSegment(QPointF &a, QPointF &b);

// Cuts polylines (runs of points, run k ending before runEnds[k]) down to their parts
// within pixelLimit: a run that leaves goes on as a new run where it comes back, and a
// single point outside is dropped.
void clipPolylines(QList<QPointF> &points, std::vector<qsizetype> &runEnds);

// The device pixels that Qt's raster engine sets for a non-antialiased cosmetic 1 px line
// from (x, top) to (x, bottom), in device coordinates with top <= bottom, at least half a
// pixel long and within pixelLimit times a few device pixel ratios. capped: the pen's cap
// style is not Qt::FlatCap. A rectangle filled with this gives the line's exact pixels at
// the cost of a fill, several times cheaper for long lines than the line drawing itself.
inline QRect verticalLinePixels(double x, double top, double bottom, bool capped)
{
    // The raster engine's line drawing works in 26.6 fixed point, truncated; caps reach
    // half a pixel beyond both ends, and a row is set where the line crosses its middle.
    const int column = int(x * 64.0) >> 6;
    const int from = int(top * 64.0);
    const int to = int(bottom * 64.0);
    const int firstRow = capped ? from >> 6 : (from + 32) >> 6;
    const int endRow = capped ? (to + 64) >> 6 : (to + 32) >> 6;
    return QRect(column, firstRow, 1, endRow - firstRow);
}

} // namespace plot
