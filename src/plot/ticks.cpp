#include "plot/ticks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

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

namespace {

// A tick value as an exact decimal: sign x digits x 10^exponent, where digits holds no
// trailing zero (and is "0" for zero).
struct Decimal
{
    bool negative = false;
    std::string digits;
    int exponent = 0;

    bool isZero() const { return digits == "0"; }
    // Exponent of the leading digit.
    int leadingExponent() const { return exponent + int(digits.size()) - 1; }
};

// value is index x step for a whole index, so its decimal digits are those of
// index x mantissa, with no rounding of the double to decide.
Decimal decimalOf(double value, const TickStep &step)
{
    const double size = step.value();
    const double index = std::isfinite(size) ? std::round(value / size) : 0.0;
    if (index == 0.0 || !std::isfinite(index))
        return Decimal{false, std::string(1, '0'), 0};
    Decimal decimal{index < 0.0, std::to_string(std::uint64_t(std::abs(index)) * std::uint64_t(step.mantissa)),
                    step.exponent};
    while (decimal.digits.size() > 1 && decimal.digits.back() == '0') {
        decimal.digits.pop_back();
        ++decimal.exponent;
    }
    return decimal;
}

QString exponentLabel(const Decimal &decimal, int significant)
{
    if (decimal.isZero())
        return QStringLiteral("0");
    std::string digits = decimal.digits;
    digits.resize(std::size_t(std::max(significant, 1)), '0');
    std::string text = decimal.negative ? "-" : "";
    text += digits.front();
    if (digits.size() > 1)
        text += '.' + digits.substr(1);
    const int exponent = decimal.leadingExponent();
    text += exponent < 0 ? "e-" : "e+";
    text += std::to_string(std::abs(exponent));
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

qsizetype longest(const std::vector<QString> &labels)
{
    qsizetype length = 0;
    for (const QString &label : labels)
        length = std::max(length, label.size());
    return length;
}

} // namespace

std::vector<QString> tickLabels(const std::vector<double> &values, const TickStep &step)
{
    std::vector<QString> fixed;
    fixed.reserve(values.size());
    for (double value : values)
        fixed.push_back(tickLabel(value, step.decimals()));
    const qsizetype fixedLength = longest(fixed);
    if (fixedLength <= fixedLabelLength)
        return fixed;

    std::vector<Decimal> decimals;
    decimals.reserve(values.size());
    int significant = 1;
    for (double value : values) {
        decimals.push_back(decimalOf(value, step));
        if (!decimals.back().isZero())
            significant = std::max(significant, int(decimals.back().digits.size()));
    }
    std::vector<QString> exponent;
    exponent.reserve(values.size());
    for (const Decimal &decimal : decimals)
        exponent.push_back(exponentLabel(decimal, significant));
    return longest(exponent) < fixedLength ? exponent : fixed;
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
    for (double i = first; i <= last; i += 1.0) {
        // The tolerance may take in a multiple just past the largest double.
        const double value = step.multiple(i);
        if (std::isfinite(value))
            values.push_back(value);
    }
    return values;
}

QString clockLabel(long long seconds, bool withHours)
{
    // Through the unsigned magnitude, so the most negative count has one too.
    const unsigned long long magnitude = seconds < 0 ? 0ULL - static_cast<unsigned long long>(seconds)
                                                     : static_cast<unsigned long long>(seconds);
    const auto twoDigits = [](unsigned long long n) {
        return std::string(1, char('0' + n / 10)) + char('0' + n % 10);
    };
    std::string text = seconds < 0 ? "-" : "";
    if (withHours)
        text += std::to_string(magnitude / 3600) + ':' + twoDigits(magnitude / 60 % 60);
    else
        text += std::to_string(magnitude / 60);
    text += ':' + twoDigits(magnitude % 60);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

namespace {

// Whether every label fits in room with gap to spare. Shaping text is what costs here: a
// step is given up at its first label too wide for it, the longest labels measured first,
// so that the many steps too fine for their labels cost about one measurement each.
bool labelsFit(const std::vector<QString> &labels, double room, const std::function<double(const QString &)> &extent,
               double gap)
{
    std::vector<const QString *> byLength;
    byLength.reserve(labels.size());
    for (const QString &label : labels)
        byLength.push_back(&label);
    std::stable_sort(byLength.begin(), byLength.end(),
                     [](const QString *a, const QString *b) { return a->size() > b->size(); });
    for (const QString *label : byLength) {
        if (!(room >= std::max(0.0, extent(*label)) + gap))
            return false;
    }
    return true;
}

constexpr double minute = 60.0;
constexpr double hour = 3600.0;
constexpr double day = 86400.0;

// The clock steps in seconds.
std::vector<long long> clockSteps()
{
    std::vector<long long> steps{1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200};
    // Labels grow past maximumLabelLength long before the last of these.
    for (long long days = 1; days <= 10000; days *= 10) {
        for (long long mantissa : {1, 2, 5})
            steps.push_back(mantissa * days * 86400);
    }
    return steps;
}

// Ticks on clock steps, or none where no step fits or the labels would grow too long.
Ticks chooseClockTicks(const Range &range, double pixelLength, const std::function<double(const QString &)> &extent,
                       double gap)
{
    const double pixelsPerUnit = range.scale(pixelLength);
    const bool withHours = range.span() > 10.0 * minute
                           || std::max(std::abs(range.min), std::abs(range.max)) >= hour;
    for (long long seconds : clockSteps()) {
        const TickStep step{int(seconds >= day ? seconds / 100 : seconds), seconds >= day ? 2 : 0};
        const double room = step.value() * pixelsPerUnit;
        // No clock label is shorter than this one: steps with less room are passed over
        // without listing their many ticks.
        if (!(room >= std::max(extent(QStringLiteral("0:00")), 0.0) + gap))
            continue;
        std::vector<double> values = tickValues(range, step);
        std::vector<QString> labels;
        labels.reserve(values.size());
        for (double value : values)
            labels.push_back(clockLabel(std::llround(value), withHours));
        if (longest(labels) > maximumLabelLength)
            return {};
        if (values.size() < 2 || labelsFit(labels, room, extent, gap))
            return Ticks{step, std::move(values), std::move(labels)};
    }
    return {};
}

} // namespace

Ticks chooseTicks(const Range &range, double pixelLength, const std::function<double(const QString &)> &extent,
                  double gap, TickFormat format)
{
    Ticks ticks;
    if (!isUsable(range) || !(pixelLength > 0.0) || !std::isfinite(pixelLength))
        return ticks;
    if (format == TickFormat::Clock && range.span() >= minute) {
        ticks = chooseClockTicks(range, pixelLength, extent, gap);
        if (!ticks.values.empty())
            return ticks;
    }
    const double magnitude = std::max(std::abs(range.min), std::abs(range.max));
    // Every label holds at least one digit, so no label is shorter than "0".
    const double shortest = std::max(extent(QStringLiteral("0")), 0.0) + std::max(gap, 0.0);
    const double pixelsPerUnit = range.scale(pixelLength);
    double minimum = std::max(shortest, 1.0) / pixelsPerUnit;
    minimum = std::max(minimum, magnitude * finestRelativeStep);
    if (!(minimum > 0.0) || !std::isfinite(minimum))
        return ticks;

    TickStep step = TickStep::atLeast(minimum);
    // Steps grow tenfold every three attempts: long before the last, a step has at most
    // one multiple in the range, or its value overflows and only zero remains.
    for (int attempt = 0; attempt < 300; ++attempt, step = step.next()) {
        std::vector<double> values = tickValues(range, step);
        std::vector<QString> labels = tickLabels(values, step);
        if (longest(labels) > maximumLabelLength)
            continue;
        const double room = step.value() * pixelsPerUnit;
        if (values.size() < 2 || labelsFit(labels, room, extent, gap))
            return Ticks{step, std::move(values), std::move(labels)};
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
