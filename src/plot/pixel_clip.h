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
double toPixel(double value, double scale, double offset);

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
QRect verticalLinePixels(double x, double top, double bottom, bool capped);

} // namespace plot
