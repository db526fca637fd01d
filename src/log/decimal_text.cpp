/*
 * Reads numbers as a person types them, one to a text or as a comma-separated list of speed marks.
 * readDecimalText lets std::from_chars do the parsing and sorts the outcome into a value or a
 * reason; only a number out of range has its text looked at again, by atLeastOne. readSpeedMarks
 * splits and trims the list, passes each part through readDecimalText and stops at the first
 * fault. Blanks are trimmed only there, so a single number with a blank beside it is refused.
 */
#include "log/decimal_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace cvtlog {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether a number that from_chars found out of range is at least 1 (so too large for a
// double) rather than below 1 (too small): from_chars says the same of both. number is
// what from_chars read: an optional '-', digits with an optional point, an exponent.
bool atLeastOne(std::string_view number)
{
    std::size_t i = number.starts_with('-') ? 1 : 0;
    // The power of ten of the first digit that is not zero.
    long long power = 0;
    bool found = false;
    for (; i < number.size() && isDigit(number[i]); ++i) {
        // Each integer digit after the first nonzero one raises its power: "0250" ends with 2.
        if (found)
            ++power;
        else if (number[i] != '0')
            found = true;
    }
    if (i < number.size() && number[i] == '.') {
        ++i;
        // Places after the point count -1, -2, -3, so "0.004" gives power -3. Where the integer
        // part held a nonzero digit, these digits are only passed over to reach the exponent.
        for (long long place = -1; i < number.size() && isDigit(number[i]); ++i, --place) {
            if (!found && number[i] != '0') {
                found = true;
                power = place;
            }
        }
    }
    long long exponent = 0;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        const bool negative = i < number.size() && number[i] == '-';
        if (i < number.size() && (number[i] == '-' || number[i] == '+'))
            ++i;
        // Saturated far beyond any double's range: only the side of 1 matters.
        for (; i < number.size() && isDigit(number[i]); ++i)
            exponent = std::min(exponent * 10 + (number[i] - '0'), 1'000'000'000'000LL);
        if (negative)
            exponent = -exponent;
    }
    // The leading digit's final power of ten decides: "0.001e400" gives -3 + 400 = 397, at least
    // 1, while "123e-400" gives 2 - 400 = -398, below 1.
    return power + exponent >= 0;
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

DecimalValue readDecimalText(std::string_view text)
{
    if (text.empty())
        return {0.0, DecimalProblem::empty};
    // from_chars accepts no leading '+', so without this test "+30" would come out as notNumber.
    if (text.front() == '+')
        return {0.0, DecimalProblem::plusSign};
    double value = 0.0;
    const char *const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // A number that is out of range still moves stop past its last character, so "1e400x" ends
    // here as notNumber. Testing this first also means that atLeastOne gets a text that is a
    // number from end to end.
    if (stop != end || error == std::errc::invalid_argument)
        return {0.0, DecimalProblem::notNumber};
    if (error == std::errc::result_out_of_range) {
        if (atLeastOne(text))
            return {0.0, DecimalProblem::tooLarge};
        // Underflow is no fault: "-1e-400" reads as -0.0.
        return {text.front() == '-' ? -0.0 : 0.0, DecimalProblem::none};
    }
    // Out of range gave an error above, so a value that is not finite was a word.
    if (!std::isfinite(value))
        return {0.0, DecimalProblem::notFinite};
    return {value, DecimalProblem::none};
}

std::string decimalProblemText(DecimalProblem problem)
{
    switch (problem) {
    case DecimalProblem::none:
        return {};
    case DecimalProblem::empty:
        return "no number given";
    case DecimalProblem::plusSign:
        return "a number is written without a '+' sign";
    case DecimalProblem::notFinite:
        return "not a finite number";
    case DecimalProblem::tooLarge:
        return "too large for a double (above 1.8e308)";
    case DecimalProblem::notNumber:
        return "not a number (digits with a decimal point, as 12.5 or 1e3)";
    }
    return {};
}

SpeedMarks readSpeedMarks(std::string_view text)
{
    SpeedMarks result;
    // Marks accepted before the fault are dropped, so a refused list is never half filled. The
    // problem must not be empty, since SpeedMarks counts as read when it is.
    const auto refuse = [&result](std::string problem) {
        result.marks.clear();
        result.texts.clear();
        result.problem = std::move(problem);
        return result;
    };
    // A blank text would otherwise split into one empty part and be reported as "mark 1 is empty".
    if (trimBlanks(text).empty())
        return refuse("no speed marks given");
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        // With no comma left, npos as the count takes the rest of the text. A trailing comma
        // leaves an empty last part: "30,60," is refused because mark 3 is empty.
        parts.push_back(trimBlanks(text.substr(start, comma == std::string_view::npos ? comma : comma - start)));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    if (parts.size() > maxSpeedMarks)
        return refuse(std::to_string(parts.size()) + " marks, at most " + std::to_string(maxSpeedMarks)
                      + " (a launch is timed to a handful of speeds)");
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string name = "mark " + std::to_string(i + 1);
        const DecimalValue mark = readDecimalText(parts[i]);
        if (mark.problem == DecimalProblem::empty)
            return refuse(name + " is empty");
        if (!mark)
            return refuse(name + " (" + std::string(parts[i]) + "): " + decimalProblemText(mark.problem));
        // This also catches a mark too small for a double, such as "1e-400", which readDecimalText
        // returns as 0.
        if (!(mark.value > 0.0))
            return refuse("the marks must be positive");
        // Values are compared, not texts, so "60,60.0" is refused as a repeat.
        if (!result.marks.empty() && mark.value <= result.marks.back())
            return refuse("the marks must increase");
        result.marks.push_back(mark.value);
        result.texts.emplace_back(parts[i]);
    }
    return result;
}

} // namespace cvtlog
