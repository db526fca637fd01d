/*
 * Turns an axis as text, and limits of time, into the bins and sample indices a table needs.
 * readAxisText() splits at every ':' and takes the last three fields as numbers, so whatever
 * stands before them, colons included, is the channel. It returns at the first problem, and bins
 * is set only once every check has passed.
 */
#include "log/table/table_axis_text.h"

#include "log/decimal_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace cvtlog::table {

AxisText readAxisText(std::string_view text)
{
    AxisText axis;
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t colon = text.find(':', start);
        fields.push_back(text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
        if (colon == std::string_view::npos)
            break;
        start = colon + 1;
    }
    if (fields.size() > 1 && fields.size() < 4) {
        axis.problem = "the form is CHANNEL:FIRST:WIDTH:COUNT, or CHANNEL alone";
        return axis;
    }
    const std::size_t numbers = fields.size() == 1 ? 1 : fields.size() - 3;
    // The fields are views into text, so the pointer difference is the offset of FIRST, and 1 less
    // drops the colon before it. In "a:b:0:5:10" numbers is 2, FIRST starts at 4 and the channel
    // is the first 3 characters, "a:b".
    axis.channel = std::string(text.substr(0, fields.size() == 1 ? text.size() : std::size_t(fields[numbers].data() - text.data()) - 1));
    if (axis.channel.empty()) {
        axis.problem = "no channel given";
        return axis;
    }
    if (fields.size() == 1)
        return axis;
    double values[3];
    const char *what[3] = {"FIRST", "WIDTH", "COUNT"};
    for (std::size_t i = 0; i < 3; ++i) {
        const DecimalValue value = readDecimalText(fields[numbers + i]);
        if (!value) {
            axis.problem = std::string(what[i]) + " \"" + std::string(fields[numbers + i]) + "\": "
                           + decimalProblemText(value.problem);
            return axis;
        }
        values[i] = value.value;
    }
    // Must come before the conversion to int below, which is undefined for a value out of int's
    // range.
    if (!(values[2] >= 1 && values[2] <= maxBinCount && values[2] == std::floor(values[2]))) {
        axis.problem = "COUNT is a whole number of bins from 1 to " + std::to_string(maxBinCount);
        return axis;
    }
    const BinAxis bins {values[0], values[1], int(values[2])};
    if (const std::optional<const char *> problem = binProblem(bins)) {
        axis.problem = *problem;
        return axis;
    }
    axis.bins = bins;
    return axis;
}

namespace {

// The first sample whose time k / 10 is at least t.
std::size_t firstFrom(double t, std::size_t size)
{
    // Only a guess, as t * 10.0 rounds; the loops below settle it by comparing k / 10.0 itself.
    // The min with size keeps the cast valid for a huge or infinite t.
    std::size_t k = t > 0.0 ? std::size_t(std::min(std::ceil(t * 10.0), double(size))) : 0;
    while (k > 0 && double(k - 1) / 10.0 >= t)
        --k;
    while (k < size && double(k) / 10.0 < t)
        ++k;
    return k;
}

} // namespace

SampleRange samplesInTime(double from, double to, std::size_t size)
{
    const std::size_t first = firstFrom(from, size);
    // The end is the first sample later than `to`, hence the next double above it: with to = 0.3,
    // sample 3 is kept and end is 4. The max makes the range empty, not reversed, where to < from.
    return {first, std::max(first, firstFrom(std::nextafter(to, HUGE_VAL), size))};
}

} // namespace cvtlog::table
