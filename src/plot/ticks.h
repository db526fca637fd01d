#pragma once

#include "plot/view_range.h"

#include <QString>

#include <functional>
#include <vector>

namespace plot {

// A tick step of mantissa x 10^exponent with mantissa 1, 2 or 5.
struct TickStep
{
    int mantissa = 1;
    int exponent = 0;

    double value() const;
    // index x step, computed so that multiples of decimal steps come out as the nearest
    // doubles to the decimal values (3 x 0.1 gives 0.3, not 0.30000000000000004).
    double multiple(double index) const;
    // Digits after the decimal point that tell apart the multiples of this step.
    int decimals() const;
    TickStep next() const;

    // The smallest step not below minimum (which must be positive and finite).
    static TickStep atLeast(double minimum);
};

struct Ticks
{
    TickStep step;
    std::vector<double> values;
    std::vector<QString> labels;
};

// Label text of a tick value in fixed notation, with the decimals of the step and never
// a "-0".
QString tickLabel(double value, int decimals);

// Fixed labels up to this many characters are kept whatever the exponent form would give.
constexpr int fixedLabelLength = 8;
// No tick label is longer: an axis beside a plot must leave the plot its room.
constexpr int maximumLabelLength = 11;

// The labels of tick values (multiples of step) as one axis shows them: fixed notation
// with the step's decimals while the longest label fits in fixedLabelLength characters
// or the exponent form would be no shorter; beyond, exponent form ("3e+38", "1.5e+13",
// "-2.5e-7", zero as "0") with the same number of significant digits on every label,
// the fewest that tell the multiples of step apart.
std::vector<QString> tickLabels(const std::vector<double> &values, const TickStep &step);

// The multiples of step within range (ends included, with a tolerance for rounding).
std::vector<double> tickValues(const Range &range, const TickStep &step);

// How an axis counts. Decimal: steps of 1, 2 or 5 x 10^k, labels as tickLabels() writes
// them. Clock: the values are seconds; a range of at least a minute is counted in steps
// of clock time (1, 2, 5, 10, 15, 30 s, 1, 2, 5, 10, 15, 30 min, 1, 2, 3, 6, 12 h, then
// days by 1, 2, 5 x 10^k) and labelled "m:ss", or "h:mm:ss" where the range spans more
// than ten minutes or reaches an hour; a shorter range is counted as Decimal.
enum class TickFormat { Decimal, Clock };

// A whole number of seconds as a clock reads it: "m:ss" ("-1:05", "75:00"), or with
// hours "h:mm:ss" ("0:04:10", "1371:06:40").
QString clockLabel(long long seconds, bool withHours);

// The finest step whose labels do not overlap: ticks are at least each label's extent
// along the axis plus gap apart, for an axis of pixelLength pixels showing range.
// extent measures a label along the axis in pixels. Steps whose labels would be longer
// than maximumLabelLength are passed over for coarser ones, down to a single tick or
// none. No ticks for an unusable range, an empty axis, or a range too narrow for doubles
// to tell ticks apart.
Ticks chooseTicks(const Range &range, double pixelLength, const std::function<double(const QString &)> &extent,
                  double gap, TickFormat format = TickFormat::Decimal);

// Places labels along an axis running from low to high (in pixels): each label is centred
// on its anchor, a label that would stick out is moved inside, and a label that would
// then overlap the last label kept (with gap between them) is left out. Anchors must be
// ascending. Returns each label's start, or NaN for a label left out.
std::vector<double> placeLabels(const std::vector<double> &anchors, const std::vector<double> &extents,
                                double low, double high, double gap);

} // namespace plot
