#pragma once

#include "plot/view_range.h"

#include <QImage>
#include <QPen>
#include <QPoint>
#include <QPolygonF>
#include <QSize>
#include <QTransform>

#include <functional>
#include <vector>

// The pulls' lines drawn into a picture off the GUI thread, so that what the GUI thread
// paints grows with the view's pixels, not with the curves' samples.
namespace pulls {

// A log's pulls as drawn: their lines (each curve cut where it has no number) in one pen,
// the median's in another, in data coordinates (seconds, the channel's unit).
struct PullLines
{
    std::vector<QPolygonF> curves;
    std::vector<QPolygonF> median;
    QPen pen;
    QPen medianPen;
};

// Where a picture of a view's data lies on a device: the view's rectangle widened to whole
// device pixels (origin and size in device pixels), and the map from data to the picture's
// own coordinates (device-independent pixels from its top left). Two frames whose views
// differ only by whole device pixels of placement have the same toPicture: one picture
// serves both.
struct PullsFrame
{
    QPoint origin;
    QSize size;
    double devicePixelRatio = 1.0;
    QTransform toPicture;

    bool isEmpty() const { return size.isEmpty(); }
    // The same picture, to rounding far below a device pixel.
    bool drawsLike(const PullsFrame &other) const;
};

// The frame of a view showing ranges x and y, whose data coordinates toDevice maps to the
// device's device-independent pixels. Empty for a range that is not usable, a singular map
// or a view of no pixels; no larger than maxSide device pixels a side.
constexpr int maxSide = 16384;
PullsFrame pullsFrame(const QTransform &toDevice, const plot::Range &x, const plot::Range &y, double devicePixelRatio);

// Every log's curves in its pen, then every log's median antialiased in its pen, on a
// transparent picture of the frame (the logs' order: the last on top). superseded is asked
// between lines: true gives up and returns a null image. A null image for an empty frame.
QImage drawPulls(const std::vector<PullLines> &lines, const PullsFrame &frame,
                 const std::function<bool()> &superseded = {});

} // namespace pulls
