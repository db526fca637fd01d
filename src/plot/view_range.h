#pragma once

#include <QSizeF>
#include <QTransform>

#include <cstddef>
#include <optional>

namespace plot {

// A closed data interval [min, max] of one direction of a view. Its bounds may be any
// finite doubles, so max - min can overflow: code that scales by the span goes through
// fraction(), valueAt() or scale(), which stay finite for every usable range.
struct Range
{
    double min = 0.0;
    double max = 1.0;

    // max - min: infinite for a range wider than the largest double.
    double span() const { return max - min; }
    // Half the span, finite for any two finite bounds.
    double halfSpan() const { return max / 2.0 - min / 2.0; }
    // Where value lies: 0 at min, 1 at max.
    double fraction(double value) const;
    // The value at a fraction of the range (0 at min, 1 at max); infinite when it lies
    // beyond the finite doubles.
    double valueAt(double fraction) const;
    // length / span: how many units of length (pixels) one data unit takes.
    double scale(double length) const;

    bool operator==(const Range &) const = default;
};

// Finite bounds with max above min: a range a view can show.
bool isUsable(const Range &range);

// The smallest span a view shows around value: neighbouring doubles must still tell
// pixels and tick labels apart, and a pixel must stay a finite number of data units.
double smallestSpanAround(double value);

// The range between a and b in either order. A span below smallestSpanAround() is
// widened about the middle, and a zero span so that the value sits in the middle of a
// range a tenth of its magnitude wide each way; a non-finite bound gives nullopt.
std::optional<Range> orderedRange(double a, double b);

// fraction of the span added on each side, as far as the finite doubles go.
Range padded(const Range &range, double fraction);

Range united(const Range &a, const Range &b);
std::optional<Range> united(const std::optional<Range> &a, const std::optional<Range> &b);

// Bounds of the finite values; nullopt when there is none.
std::optional<Range> finiteBounds(const double *values, std::size_t count);

// The range that shows data with these bounds: margin is the fraction of the span left
// free on each side, and data of a single value, or of values too close for doubles to
// tell apart on screen, still gets a usable span. Bounds that are not finite are
// returned unchanged.
Range fittedRange(const Range &dataBounds, double margin);

// factor scales the span (below 1 zooms in) about anchor, which keeps its place. The
// span never shrinks below smallestSpanAround() the range, nor grows beyond the finite
// doubles.
Range zoomedRange(const Range &range, double factor, double anchor);
Range shiftedRange(const Range &range, double delta);

// Maps view coordinates (y up) into a rectangle of the given size at the origin (y down).
// A range that is not usable or an empty size gives a singular transform.
QTransform viewToPixelTransform(const Range &x, const Range &y, const QSizeF &size);

} // namespace plot

#include <QMetaType>
Q_DECLARE_METATYPE(plot::Range)
