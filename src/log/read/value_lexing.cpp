/*
 * Reads numbers from text in layers. parseDecimal() takes the widest set of spellings and leaves
 * the conversion to std::from_chars, with magnitudeAtLeastOne() settling what lies outside a
 * double's range. parseBareToken() puts JSON's stricter number grammar in front of it. Blanks are
 * not skipped by either, so callers trim first with trimNumberBlanks().
 */
#include "log/read/value_lexing.h"

#include "log/json_syntax.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

namespace cvtlog::reader {
namespace {

// For a decimal literal too large or too small for a double: whether its magnitude is
// at least 1 (so it overflows to an infinity rather than underflowing to zero).
bool magnitudeAtLeastOne(std::string_view digits)
{
    long long position = 0; // decimal exponent of the first significant digit, plus one
    bool seenSignificant = false;
    bool afterPoint = false;
    std::size_t i = 0;
    for (; i < digits.size(); ++i) {
        const char c = digits[i];
        if (c == '.') {
            afterPoint = true;
        } else if (c >= '0' && c <= '9') {
            // Zeros before the first significant digit count only after the point, where each
            // lowers the exponent: 123.4 gives 3, 0.001 gives -2.
            if (c != '0')
                seenSignificant = true;
            if (!afterPoint && seenSignificant)
                ++position;
            else if (afterPoint && !seenSignificant)
                --position;
        } else {
            break;
        }
    }
    long long exponent = 0;
    if (i < digits.size() && (digits[i] == 'e' || digits[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < digits.size() && (digits[i] == '+' || digits[i] == '-'))
            negative = digits[i++] == '-';
        // The cap keeps a very long exponent from overflowing, and is still far beyond what the
        // digits could offset.
        for (; i < digits.size() && digits[i] >= '0' && digits[i] <= '9'; ++i)
            exponent = std::min(exponent * 10 + (digits[i] - '0'), 1LL << 40);
        if (negative)
            exponent = -exponent;
    }
    // 0.001e400 gives -2 + 400, so infinity; 123e-400 gives 3 - 400, so zero.
    return position + exponent > 0;
}

} // namespace

std::string_view trimNumberBlanks(std::string_view text)
{
    while (!text.empty() && isNumberBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isNumberBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Leaves *out untouched where it returns false.
bool parseDecimal(std::string_view text, double *out)
{
    if (text.empty())
        return false;
    bool negative = false;
    std::string_view body = text;
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // std::from_chars takes a minus of its own, so without this test "--5" and "+-5" would pass as
    // numbers.
    if (body.empty() || body.front() == '+' || body.front() == '-')
        return false;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    // Out of range still leaves end past the whole literal, so this refuses "12x" without refusing
    // 1e999.
    if (end != body.data() + body.size())
        return false;
    // std::from_chars does not store a value in this case, so it is chosen here.
    if (ec == std::errc::result_out_of_range) {
        value = magnitudeAtLeastOne(body) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc()) {
        return false;
    }
    *out = negative ? -value : value;
    return true;
}

bool parseBareToken(std::string_view token, double *out)
{
    if (token == nanWord) {
        *out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (token == infinityWord || token == negativeInfinityWord) {
        *out = token.front() == '-' ? -std::numeric_limits<double>::infinity()
                                    : std::numeric_limits<double>::infinity();
        return true;
    }
    // The length test comes first because parseDecimal() alone would also take "+1" or "inf".
    return !token.empty() && json_number_length(token) == token.size() && parseDecimal(token, out);
}

// Trailing zeros count and the exponent does not: "-0.00120" and "1.50e10" both give 3, and a
// plain zero gives 0.
std::size_t significantDigits(std::string_view token)
{
    std::size_t i = token.size() && token.front() == '-' ? 1 : 0;
    while (i < token.size() && (token[i] == '0' || token[i] == '.'))
        ++i;
    std::size_t digits = 0;
    for (; i < token.size(); ++i) {
        if (token[i] >= '0' && token[i] <= '9')
            ++digits;
        else if (token[i] != '.')
            break;
    }
    return digits;
}

} // namespace cvtlog::reader
