/*
 * Does the arithmetic on the data intervals of a view: ordering, padding, joining, fitting,
 * zooming, shifting and mapping to pixels. Nothing here keeps state; each function returns a new
 * value. Because two finite bounds can lie farther apart than a double can hold, the conversions
 * use the plain span where it is finite and halved terms where it is not. Zooming and shifting
 * hand back the range they were given when the result could not be shown.
 */
#include "plot/view_range.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plot {

namespace {

constexpr double largest = std::numeric_limits<double>::max();

// Below this fraction of the magnitude, neighbouring doubles are too coarse to draw
// or label distinct values.
constexpr double minimumRelativeSpan = 1e-12;
// Below this span a pixel of a wide view is more data units than a double holds.
constexpr double minimumAbsoluteSpan = 1e-300;

double finite(double value)
{
    return std::clamp(value, -largest, largest);
}

// The range from centre - half to centre + half, moved inside the finite doubles where
// it would stick out of them.
Range centredRange(double centre, double half)
{
    double low = centre - half;
    double high = centre + half;
    if (!(high <= largest)) {
        high = largest;
        low = largest - 2.0 * half;
    } else if (!(low >= -largest)) {
        low = -largest;
        high = -largest + 2.0 * half;
    }
    return Range{low, high};
}

} // namespace

double Range::fraction(double value) const
{
    const double whole = max - min;
    const double part = value - min;
    // The distance to value can overflow even where the span does not, so both are tested. Halving
    // both sides keeps the quotient: in -1.5e308 to 1.5e308 the value 0 gives 0.75e308 / 1.5e308 =
    // 0.5.
    if (std::isfinite(whole) && std::isfinite(part))
        return part / whole;
    return (value / 2.0 - min / 2.0) / halfSpan();
}

double Range::valueAt(double fraction) const
{
    const double whole = max - min;
    if (std::isfinite(whole))
        return min + fraction * whole;
    return 2.0 * (min / 2.0 + fraction * halfSpan());
}

double Range::scale(double length) const
{
    const double whole = max - min;
    if (std::isfinite(whole))
        return length / whole;
    return (length / 2.0) / halfSpan();
}

bool isUsable(const Range &range)
{
    return std::isfinite(range.min) && std::isfinite(range.max) && range.max > range.min;
}

double smallestSpanAround(double value)
{
    // Around 1e6 the limit is 1e-6; around 0 the relative part vanishes and the absolute floor
    // takes over.
    return std::max(std::abs(value) * minimumRelativeSpan, minimumAbsoluteSpan);
}

std::optional<Range> orderedRange(double a, double b)
{
    if (!std::isfinite(a) || !std::isfinite(b))
        return std::nullopt;
    if (a > b)
        std::swap(a, b);
    // Zero has no magnitude to take a tenth of, so it gets -0.5 to 0.5, while 50 gets 45 to 55.
    // For tiny values a tenth would fall below the smallest span, hence the maximum.
    if (a == b)
        return centredRange(a, a == 0.0 ? 0.5 : std::max(std::abs(a) * 0.1, smallestSpanAround(a) / 2.0));
    const double minimumSpan = smallestSpanAround(std::max(std::abs(a), std::abs(b)));
    // The middle is formed from halves because a + b could overflow.
    if (b - a < minimumSpan)
        return centredRange(a / 2.0 + b / 2.0, minimumSpan / 2.0);
    return Range{a, b};
}

Range padded(const Range &range, double fraction)
{
    const double extra = range.halfSpan() * 2.0 * fraction;
    return Range{finite(range.min - extra), finite(range.max + extra)};
}

Range united(const Range &a, const Range &b)
{
    return Range{std::min(a.min, b.min), std::max(a.max, b.max)};
}

std::optional<Range> united(const std::optional<Range> &a, const std::optional<Range> &b)
{
    // An absent range is neutral, so bounds can be gathered in a loop that starts from nullopt.
    if (!a)
        return b;
    if (!b)
        return a;
    return united(*a, *b);
}

std::optional<Range> finiteBounds(const double *values, std::size_t count)
{
    // Starting with lo above hi lets the first finite value set both; if they are still crossed
    // after the loop, there was no finite value.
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
    // A single value already has room on both sides from orderedRange(), so no margin is added.
    if (dataBounds.min == dataBounds.max)
        return *base;
    const Range result = padded(*base, margin);
    return isUsable(result) ? result : *base;
}

Range zoomedRange(const Range &range, double factor, double anchor)
{
    if (!isUsable(range) || !std::isfinite(factor) || factor <= 0.0 || !std::isfinite(anchor))
        return range;
    // Each end's distance to the anchor is scaled: 0 to 10 with factor 0.5 about 4 becomes 2 to 7,
    // where 4 still lies at 0.4 of the span.
    Range result{anchor - (anchor - range.min) * factor, anchor + (range.max - anchor) * factor};
    if (!isUsable(result)) {
        // The distances to the ends overflow: the same in halves, which cannot.
        const double half = anchor / 2.0;
        result = Range{finite(2.0 * (half - (half - range.min / 2.0) * factor)),
                       finite(2.0 * (half + (range.max / 2.0 - half) * factor))};
        if (!isUsable(result))
            return range;
    }
    const double minimumSpan = smallestSpanAround(std::max(std::abs(result.min), std::abs(result.max)));
    if (result.span() < minimumSpan) {
        // Keep the anchor at the same fraction of the span while stopping the zoom.
        const double t = range.fraction(anchor);
        result = Range{anchor - t * minimumSpan, anchor + (1.0 - t) * minimumSpan};
        // For a range already narrower than the limit, stopping here would widen it while zooming
        // in, so it is kept as it is.
        if (!isUsable(result) || !(result.halfSpan() <= range.halfSpan()))
            return range;
    }
    return result;
}

Range shiftedRange(const Range &range, double delta)
{
    const Range result{range.min + delta, range.max + delta};
    // A shift that would push an end past the finite doubles, or round both ends to the same
    // value, is refused as a whole, not cut short.
    return isUsable(result) ? result : range;
}

QTransform viewToPixelTransform(const Range &x, const Range &y, const QSizeF &size)
{
    const QTransform singular(0, 0, 0, 0, 0, 0);
    if (!isUsable(x) || !isUsable(y) || size.width() <= 0.0 || size.height() <= 0.0)
        return singular;
    const double sx = x.scale(size.width());
    // Negative because pixels run downwards; dy then puts y.max at pixel 0. For 0 to 10 over 200
    // pixels, sy is -20 and dy 200, so 10 maps to 0 and 0 to 200.
    const double sy = -y.scale(size.height());
    const double dx = -x.min * sx;
    const double dy = -y.max * sy;
    // A usable range can still give factors a transform cannot hold: a span of 1e-310 over 200
    // pixels makes the scale infinite.
    if (!(sx > 0.0) || !(sy < 0.0) || !std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(dx)
        || !std::isfinite(dy))
        return singular;
    return QTransform(sx, 0.0, 0.0, sy, dx, dy);
}

} // namespace plot
