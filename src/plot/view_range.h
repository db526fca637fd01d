#pragma once

#include <QSizeF>
#include <QTransform>

#include <cstddef>
#include <optional>

namespace plot {

// A closed data interval [min, max] of one direction of a view.
struct Range
{
    double min = 0.0;
    double max = 1.0;

    double span() const { return max - min; }
    bool operator==(const Range &) const = default;
};

// Finite bounds and a span a view can show: no zero, negative or infinite span.
bool isUsable(const Range &range);

// The range between a and b in either order. A zero span is widened so that the value
// sits in the middle of a usable range; a non-finite bound gives nullopt.
std::optional<Range> orderedRange(double a, double b);

// fraction of the span added on each side.
Range padded(const Range &range, double fraction);

Range united(const Range &a, const Range &b);
std::optional<Range> united(const std::optional<Range> &a, const std::optional<Range> &b);

// Bounds of the finite values; nullopt when there is none.
std::optional<Range> finiteBounds(const double *values, std::size_t count);

// The range that shows data with these bounds: margin is the fraction of the span left
// free on each side, and data of a single value still gets a usable span.
Range fittedRange(const Range &dataBounds, double margin);

// factor scales the span (below 1 zooms in) about anchor, which keeps its place. The
// span never shrinks below what doubles resolve around the range, nor becomes infinite.
Range zoomedRange(const Range &range, double factor, double anchor);
Range shiftedRange(const Range &range, double delta);

// Maps view coordinates (y up) into a rectangle of the given size at the origin (y down).
// A range that is not usable or an empty size gives a singular transform.
QTransform viewToPixelTransform(const Range &x, const Range &y, const QSizeF &size);

} // namespace plot

#include <QMetaType>
Q_DECLARE_METATYPE(plot::Range)
