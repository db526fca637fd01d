#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cvtlog {

// A decimal number held exactly, digit by digit: a logged value as its text wrote it, for
// sums and differences that round once, at the end, where doubles would round at every
// step (past 2^53 a double cannot count by one; 78.9 is no double).
class ExactDecimal
{
public:
    ExactDecimal() = default; // zero

    // A number written as JSON or as a person writes it ("-12.5", "1e3", "0.25E-2"),
    // nullopt for anything else (words, blanks, a '+' in front).
    static std::optional<ExactDecimal> fromText(std::string_view text);
    // The shortest decimal that reads back as value: what a log meant by a TIME that
    // reached us only as its double. value must be finite.
    static ExactDecimal fromDouble(double value);
    static ExactDecimal fromInteger(long long value);

    // Exact, except that of two numbers whose digits lie more than maxSpan places apart
    // the smaller is dropped: no log writes such a TIME, and no double could tell.
    ExactDecimal operator+(const ExactDecimal &other) const;
    ExactDecimal operator-(const ExactDecimal &other) const;
    bool operator==(const ExactDecimal &other) const = default;

    // -1, 0 or 1 as the value is below, at or above zero.
    int sign() const { return m_digits.empty() ? 0 : m_negative ? -1 : 1; }
    // The value divided by ten, exactly: tenths of a second in seconds.
    ExactDecimal tenth() const;
    // The nearest double (±inf beyond the largest, 0 below the smallest).
    double toDouble() const;
    // The value where it is a whole number that a long long holds.
    std::optional<long long> wholeValue() const;

    static constexpr long long maxSpan = 1200;

private:
    ExactDecimal(bool negative, std::string digits, long long exponent);
    void normalize();

    bool m_negative = false;
    std::string m_digits;     // no leading or trailing zeros; empty for zero
    long long m_exponent = 0; // the value is (-1 if m_negative) x m_digits x 10^m_exponent
};

} // namespace cvtlog
