#include "plot/ticks.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plot {

namespace {

double powerOfTen(int exponent)
{
    return std::pow(10.0, exponent);
}

// A step finer than this fraction of the values' magnitude gives ticks that doubles
// cannot tell apart or labels too long to read.
constexpr double finestRelativeStep = 1e-12;

} // namespace

double TickStep::value() const
{
    return multiple(1.0);
}

double TickStep::multiple(double index) const
{
    // Dividing by an exact power of ten rounds once; multiplying by an inexact one would
    // round twice.
    if (exponent >= 0)
        return index * mantissa * powerOfTen(exponent);
    return index * mantissa / powerOfTen(-exponent);
}

int TickStep::decimals() const
{
    return std::max(0, -exponent);
}

TickStep TickStep::next() const
{
    switch (mantissa) {
    case 1:
        return {2, exponent};
    case 2:
        return {5, exponent};
    default:
        return {1, exponent + 1};
    }
}

TickStep TickStep::atLeast(double minimum)
{
    int exponent = static_cast<int>(std::floor(std::log10(minimum)));
    TickStep step{1, exponent - 1};
    while (step.value() < minimum)
        step = step.next();
    return step;
}

QString tickLabel(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    if (text.startsWith(QLatin1Char('-'))) {
        const bool zero = std::all_of(text.cbegin() + 1, text.cend(), [](QChar c) {
            return c == QLatin1Char('0') || c == QLatin1Char('.');
        });
        if (zero)
            text.remove(0, 1);
    }
    return text;
}

std::vector<double> tickValues(const Range &range, const TickStep &step)
{
    std::vector<double> values;
    const double size = step.value();
    if (!isUsable(range) || !(size > 0.0))
        return values;
    constexpr double tolerance = 1e-9;
    const double first = std::ceil(range.min / size - tolerance);
    const double last = std::floor(range.max / size + tolerance);
    if (!(last >= first) || last - first > 1e6)
        return values;
    for (double i = first; i <= last; i += 1.0)
        values.push_back(step.multiple(i));
    return values;
}

Ticks chooseTicks(const Range &range, double pixelLength, const std::function<double(const QString &)> &extent,
                  double gap)
{
    Ticks ticks;
    if (!isUsable(range) || !(pixelLength > 0.0) || !std::isfinite(pixelLength))
        return ticks;
    const double magnitude = std::max(std::abs(range.min), std::abs(range.max));
    // Every label holds at least one digit, so no label is shorter than "0".
    const double shortest = std::max(extent(QStringLiteral("0")), 0.0) + std::max(gap, 0.0);
    double minimum = range.span() * std::max(shortest, 1.0) / pixelLength;
    minimum = std::max(minimum, magnitude * finestRelativeStep);
    if (!(minimum > 0.0) || !std::isfinite(minimum))
        return ticks;

    TickStep step = TickStep::atLeast(minimum);
    const double pixelsPerUnit = pixelLength / range.span();
    for (int attempt = 0; attempt < 64; ++attempt, step = step.next()) {
        std::vector<double> values = tickValues(range, step);
        std::vector<QString> labels;
        labels.reserve(values.size());
        double widest = 0.0;
        for (double value : values) {
            labels.push_back(tickLabel(value, step.decimals()));
            widest = std::max(widest, extent(labels.back()));
        }
        if (values.size() < 2 || step.value() * pixelsPerUnit >= widest + gap) {
            ticks.step = step;
            ticks.values = std::move(values);
            ticks.labels = std::move(labels);
            return ticks;
        }
    }
    return ticks;
}

std::vector<double> placeLabels(const std::vector<double> &anchors, const std::vector<double> &extents,
                                double low, double high, double gap)
{
    std::vector<double> starts(anchors.size(), std::numeric_limits<double>::quiet_NaN());
    double lastEnd = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < anchors.size() && i < extents.size(); ++i) {
        const double size = extents[i];
        if (size > high - low)
            continue;
        const double start = std::clamp(anchors[i] - size / 2.0, low, high - size);
        if (start < lastEnd + gap)
            continue;
        starts[i] = start;
        lastEnd = start + size;
    }
    return starts;
}

} // namespace plot
