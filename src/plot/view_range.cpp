#include "plot/view_range.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plot {

namespace {

// Below this fraction of the magnitude, neighbouring doubles are too coarse to draw
// or label distinct values.
constexpr double minimumRelativeSpan = 1e-12;

double smallestSpanAround(double value)
{
    return std::max(std::abs(value), 1e-300) * minimumRelativeSpan;
}

} // namespace

bool isUsable(const Range &range)
{
    return std::isfinite(range.min) && std::isfinite(range.max) && range.max > range.min
           && std::isfinite(range.span());
}

std::optional<Range> orderedRange(double a, double b)
{
    if (!std::isfinite(a) || !std::isfinite(b))
        return std::nullopt;
    if (a > b)
        std::swap(a, b);
    if (a == b) {
        const double half = a == 0.0 ? 0.5 : std::abs(a) * 0.1;
        return Range{a - half, a + half};
    }
    if (!std::isfinite(b - a))
        return std::nullopt;
    return Range{a, b};
}

Range padded(const Range &range, double fraction)
{
    const double extra = range.span() * fraction;
    return Range{range.min - extra, range.max + extra};
}

Range united(const Range &a, const Range &b)
{
    return Range{std::min(a.min, b.min), std::max(a.max, b.max)};
}

std::optional<Range> united(const std::optional<Range> &a, const std::optional<Range> &b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return united(*a, *b);
}

std::optional<Range> finiteBounds(const double *values, std::size_t count)
{
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (std::size_t i = 0; i < count; ++i) {
        const double v = values[i];
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    if (lo > hi)
        return std::nullopt;
    return Range{lo, hi};
}

Range fittedRange(const Range &dataBounds, double margin)
{
    const std::optional<Range> base = orderedRange(dataBounds.min, dataBounds.max);
    if (!base)
        return dataBounds;
    if (dataBounds.min == dataBounds.max)
        return *base;
    const Range result = padded(*base, margin);
    return isUsable(result) ? result : *base;
}

Range zoomedRange(const Range &range, double factor, double anchor)
{
    if (!isUsable(range) || !std::isfinite(factor) || factor <= 0.0 || !std::isfinite(anchor))
        return range;
    Range result{anchor - (anchor - range.min) * factor, anchor + (range.max - anchor) * factor};
    if (!isUsable(result))
        return range;
    const double minimumSpan = smallestSpanAround(std::max(std::abs(result.min), std::abs(result.max)));
    if (result.span() < minimumSpan) {
        // Keep the anchor at the same fraction of the span while stopping the zoom.
        const double t = (anchor - range.min) / range.span();
        result = Range{anchor - t * minimumSpan, anchor + (1.0 - t) * minimumSpan};
        if (!isUsable(result) || result.span() > range.span())
            return range;
    }
    return result;
}

Range shiftedRange(const Range &range, double delta)
{
    const Range result{range.min + delta, range.max + delta};
    return isUsable(result) ? result : range;
}

QTransform viewToPixelTransform(const Range &x, const Range &y, const QSizeF &size)
{
    if (!isUsable(x) || !isUsable(y) || size.width() <= 0.0 || size.height() <= 0.0)
        return QTransform(0, 0, 0, 0, 0, 0);
    const double sx = size.width() / x.span();
    const double sy = -size.height() / y.span();
    return QTransform(sx, 0.0, 0.0, sy, -x.min * sx, -y.max * sy);
}

} // namespace plot
