#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Numbers a person types: the export tool's option values and the launches panel's
// fields read by one set of rules, so that both take the same texts.
namespace cvtlog {

// Why a text is no number.
enum class DecimalProblem {
    none,
    empty,     // nothing written
    plusSign,  // "+30"
    notFinite, // "nan", "inf", "infinity" in any case
    tooLarge,  // beyond the largest double, such as 1e400
    notNumber, // anything else: a unit, a decimal comma, blanks, a second number
};

struct DecimalValue
{
    double value = 0.0;
    DecimalProblem problem = DecimalProblem::none;

    explicit operator bool() const { return problem == DecimalProblem::none; }
};

// The whole of text read as std::from_chars reads a number in general format: an
// optional '-', digits with an optional decimal point, an optional exponent. A number
// too small for a double reads as 0 (of its sign); one too large, a '+' in front, a
// nan or inf word, blanks and anything after the number are refused.
DecimalValue readDecimalText(std::string_view text);

// Why a number was refused, for a message: "not a number", "too large for a double"...
// Empty for DecimalProblem::none.
std::string decimalProblemText(DecimalProblem problem);

// A person times a launch to a handful of speeds; a list longer than this is a mistake
// (a pasted column, a stray run of commas), refused rather than cut short.
inline constexpr std::size_t maxSpeedMarks = 20;

// Speed marks as typed: numbers separated by commas, blanks allowed around each, every
// one positive and finite, increasing, at most maxSpeedMarks of them. texts holds each
// mark as written (blanks left out) for the column it names.
struct SpeedMarks
{
    std::vector<double> marks;
    std::vector<std::string> texts;
    std::string problem; // why the text was refused; empty where it was read

    explicit operator bool() const { return problem.empty(); }
};

SpeedMarks readSpeedMarks(std::string_view text);

} // namespace cvtlog
