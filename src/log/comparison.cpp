/*
 * Relates a second log to a page's own through one offset in tenths of a second. Chart times are
 * turned into the compared log's time by subtracting the offset, then handed to the ordinary
 * sample rules. Differences are always compared minus own, and times are subtracted as whole
 * sample counts so that no rounding enters. The table at the end joins both logs' launches, with
 * the aligned pair's differences above them.
 */
#include "log/comparison.h"

#include "log/number_text.h"

#include <algorithm>
#include <cmath>

namespace cvtlog {

namespace {

constexpr double largestOffset = 1.0e9;

void appendOptional(std::string &out, const std::optional<double> &value)
{
    if (value)
        appendShortestText(out, *value);
}

void appendOptionalTenths(std::string &out, const std::optional<long long> &tenths)
{
    if (tenths)
        appendTenthsText(out, *tenths);
}

} // namespace

double compare_offset(double seconds)
{
    // Tested before the rounding, as std::llround() has no defined result for NaN or an infinity.
    if (!std::isfinite(seconds))
        return 0.0;
    // The clamp keeps the count within 1e10, which fits a long long. 1.26 s becomes 12.6, rounds
    // to 13 and is kept as 1.3.
    return offset_of_tenths(std::llround(std::clamp(seconds, -largestOffset, largestOffset) * 10.0));
}

double offset_of_tenths(long long tenths)
{
    // Divided, not multiplied by 0.1: 13 / 10.0 is the double nearest 1.3, 13 * 0.1 is not.
    return double(tenths) / 10.0;
}

double compared_time(std::size_t k, double offset)
{
    return double(k) * 0.1 + offset;
}

std::optional<std::size_t> compared_sample(double t, double offset, std::size_t size)
{
    return sample_index_in(t - offset, size);
}

std::optional<SampleSpan> compared_span(double t1, double t2, double offset, std::size_t size)
{
    const double from = t1 - offset;
    const double to = t2 - offset;
    // Infinite times pass this test and are sorted to a side below; only NaN has no side.
    if (size == 0 || std::isnan(from) || std::isnan(to))
        return std::nullopt;
    // Gives -1 before the log, 0 inside and 1 after it. A time without an index is placed by its
    // sign, and a negative index is ruled out before the cast to unsigned, which would turn it
    // into a huge one.
    const auto side = [size](double t) {
        const std::optional<long long> index = sample_index(t);
        if (!index)
            return t < 0 ? -1 : 1;
        return *index < 0 ? -1 : static_cast<unsigned long long>(*index) >= size ? 1 : 0;
    };
    const int a = side(from);
    const int b = side(to);
    // With an offset of 5, chart times 1 and 3 become -4 and -2, both before the log, so there is
    // no span. Times on opposite sides go on, as the whole log lies between them.
    if (a != 0 && a == b)
        return std::nullopt;
    return sampleSpan(from, to, size);
}

double aligning_offset(std::size_t ownStart, std::size_t comparedStart)
{
    // The starts are made signed first, since an unsigned difference would wrap when the compared
    // launch starts later. Starts 120 and 95 give 25 tenths: sample 95 then stands at 9.5 + 2.5 =
    // 12.0 s, where own sample 120 is.
    return offset_of_tenths(static_cast<long long>(ownStart) - static_cast<long long>(comparedStart));
}

std::optional<std::pair<std::size_t, std::size_t>> default_aligned_launches(std::size_t ownCount,
                                                                           std::size_t comparedCount)
{
    if (ownCount == 0 || comparedCount == 0)
        return std::nullopt;
    return std::pair<std::size_t, std::size_t>(0, 0);
}

LaunchDifference launch_difference(const Launch &own, const MarkSamples &ownToMark, const Launch &compared,
                                   const MarkSamples &comparedToMark)
{
    const auto less = [](const std::optional<double> &after, const std::optional<double> &before) {
        return after && before ? std::optional(*after - *before) : std::nullopt;
    };
    const auto lessTenths = [](const std::optional<std::size_t> &after, const std::optional<std::size_t> &before) {
        return after && before ? std::optional(static_cast<long long>(*after) - static_cast<long long>(*before))
                               : std::nullopt;
    };
    LaunchDifference difference;
    difference.engagementRpm = less(compared.engagementRpm, own.engagementRpm);
    difference.shiftRpm = less(compared.shiftRpm, own.shiftRpm);
    // A shift time stands only beside a shift RPM.
    if (compared.shiftRpm && own.shiftRpm)
        difference.shiftTenths = static_cast<long long>(compared.shiftTenths()) - static_cast<long long>(own.shiftTenths());
    // Runs to the longer list and treats a missing entry as empty, so each mark keeps its position
    // in the result.
    const std::size_t marks = std::max(ownToMark.size(), comparedToMark.size());
    for (std::size_t i = 0; i < marks; ++i) {
        const std::optional<std::size_t> none;
        difference.toMarkTenths.push_back(lessTenths(i < comparedToMark.size() ? comparedToMark[i] : none,
                                                     i < ownToMark.size() ? ownToMark[i] : none));
    }
    return difference;
}

std::string launch_difference_name(const std::string &ownName, const std::string &comparedName,
                                   std::pair<std::size_t, std::size_t> aligned)
{
    return "launch " + std::to_string(aligned.second + 1) + " of " + comparedName + " \u2212 launch "
           + std::to_string(aligned.first + 1) + " of " + ownName;
}

std::string compared_launches_table(const LogSeries &ownSeries, const std::vector<Launch> &own,
                                    const LogSeries &comparedSeries, const std::vector<Launch> &compared,
                                    const std::vector<double> &marks, const std::vector<std::string> &markTexts,
                                    const std::string &ownName, const std::string &comparedName,
                                    const std::optional<std::pair<std::size_t, std::size_t>> &aligned)
{
    std::string out = "log\t";
    appendLaunchesHeader(out, markTexts, '\t');
    // A pair that points past either list leaves out the difference row; the launches are still
    // written.
    if (aligned && aligned->first < own.size() && aligned->second < compared.size()) {
        const LaunchDifference difference =
            launch_difference(own[aligned->first], samplesToMarks(ownSeries, own[aligned->first], marks),
                              compared[aligned->second], samplesToMarks(comparedSeries, compared[aligned->second], marks));
        // The name fills the "log" column, and the four tabs after it step over three empty cells
        // to the engagement RPM.
        out += launch_difference_name(ownName, comparedName, *aligned);
        // launch, start, end
        out += "\t\t\t\t";
        appendOptional(out, difference.engagementRpm);
        out += '\t';
        appendOptional(out, difference.shiftRpm);
        // shift RPM's minimum and maximum
        out += "\t\t\t";
        appendOptionalTenths(out, difference.shiftTenths);
        // Counts by the header's texts, not by the differences, so the row has as many mark cells
        // as the header even where values are missing.
        for (std::size_t i = 0; i < markTexts.size(); ++i) {
            out += '\t';
            if (i < difference.toMarkTenths.size())
                appendOptionalTenths(out, difference.toMarkTenths[i]);
        }
        // the peaks and the part-throttle shift
        out += std::string(launchColumnsAfterMarks, '\t');
        out += '\n';
    }
    MarkSamples toMark;
    std::vector<double> scratch;
    const auto addRows = [&](const LogSeries &series, const std::vector<Launch> &launches, const std::string &name) {
        std::size_t number = 0;
        // Taken by value because fillPartShift() writes the part-throttle shift into it and the
        // caller's list is const.
        for (Launch launch : launches) {
            out += name;
            out += '\t';
            samplesToMarks(series, launch, marks, toMark);
            fillPartShift(series, launch, scratch);
            appendLaunchRow(out, ++number, launch, toMark, markTexts.size(), '\t');
        }
    };
    addRows(ownSeries, own, ownName);
    addRows(comparedSeries, compared, comparedName);
    return out;
}

} // namespace cvtlog
