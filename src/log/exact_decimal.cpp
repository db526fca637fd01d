#include "log/exact_decimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace cvtlog {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Far beyond any exponent a double or a sane log uses, and safe to add to.
constexpr long long exponentLimit = 1'000'000'000'000LL;

// Magnitudes as digit strings aligned to the same last place, most significant first.
int compareMagnitudes(const std::string &a, const std::string &b)
{
    // The longer string is the larger number because neither has leading zeros: operator+ pads
    // normalized digits only on the right. At equal length, character order is numeric order.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

std::string addMagnitudes(const std::string &a, const std::string &b)
{
    // The extra place takes the last carry: "99" + "1" fills it and gives "100", while "5" + "3"
    // gives "08", whose leading zero normalize removes.
    std::string sum(std::max(a.size(), b.size()) + 1, '0');
    int carry = 0;
    for (std::size_t i = 0; i < sum.size(); ++i) {
        const int da = i < a.size() ? a[a.size() - 1 - i] - '0' : 0;
        const int db = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
        const int d = da + db + carry;
        sum[sum.size() - 1 - i] = char('0' + d % 10);
        carry = d / 10;
    }
    return sum;
}

// a - b where a >= b.
std::string subtractMagnitudes(const std::string &a, const std::string &b)
{
    std::string difference(a.size(), '0');
    int borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // For "100" - "1" the digits come out from the right as 9, 9, 0 with a borrow carried
        // twice, giving "099". With a < b the last borrow would be lost and the result wrong.
        int d = (a[a.size() - 1 - i] - '0') - (i < b.size() ? b[b.size() - 1 - i] - '0' : 0) - borrow;
        borrow = d < 0;
        if (d < 0)
            d += 10;
        difference[a.size() - 1 - i] = char('0' + d);
    }
    return difference;
}

} // namespace

ExactDecimal::ExactDecimal(bool negative, std::string digits, long long exponent)
    : m_negative(negative)
    , m_digits(std::move(digits))
    , m_exponent(exponent)
{
    // The defaulted operator== compares fields, so 12 x 10^1 and 120 x 10^0 must be brought to the
    // same digits and exponent.
    normalize();
}

void ExactDecimal::normalize()
{
    const std::size_t first = m_digits.find_first_not_of('0');
    // Zero becomes the default object, with no sign and exponent 0, so "-0.00" equals "0".
    if (first == std::string::npos) {
        *this = ExactDecimal();
        return;
    }
    const std::size_t last = m_digits.find_last_not_of('0');
    // Trailing zeros move into the exponent: "001200" with exponent 0 becomes "12" with exponent
    // 2.
    m_exponent += static_cast<long long>(m_digits.size() - 1 - last);
    m_digits = m_digits.substr(first, last - first + 1);
}

std::optional<ExactDecimal> ExactDecimal::fromText(std::string_view text)
{
    std::size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative)
        ++i;
    std::string digits;
    long long exponent = 0;
    bool anyDigit = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        digits += text[i];
        anyDigit = true;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isDigit(text[i]); ++i) {
            digits += text[i];
            // Digits after the point join the same string and lower the exponent instead: "12.5"
            // becomes "125" with exponent -1.
            --exponent;
            anyDigit = true;
        }
    }
    // "5." and ".5" pass, as one digit on either side is enough; "", "-" and "." do not.
    if (!anyDigit)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool exponentNegative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        if (i == text.size() || !isDigit(text[i]))
            return std::nullopt;
        // Capped at each digit, so an exponent of any length cannot overflow.
        long long written = 0;
        for (; i < text.size() && isDigit(text[i]); ++i)
            written = std::min(written * 10 + (text[i] - '0'), exponentLimit);
        exponent += exponentNegative ? -written : written;
    }
    if (i != text.size())
        return std::nullopt;
    return ExactDecimal(negative, std::move(digits), exponent);
}

ExactDecimal ExactDecimal::fromDouble(double value)
{
    std::array<char, 32> buffer;
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::scientific);
    // Infinity and NaN would be written as words that fromText refuses, and the dereference below
    // would then have no value to take. They become zero here.
    if (error != std::errc() || !std::isfinite(value))
        return {};
    return *fromText(std::string_view(buffer.data(), std::size_t(end - buffer.data())));
}

ExactDecimal ExactDecimal::fromInteger(long long value)
{
    return *fromText(std::to_string(value));
}

ExactDecimal ExactDecimal::operator+(const ExactDecimal &other) const
{
    // A zero has exponent 0 whatever it is added to, so letting it through would widen the span
    // below and could drop the other operand's place in the sum for nothing.
    if (other.m_digits.empty())
        return *this;
    if (m_digits.empty())
        return other;
    // top is one above the place of the highest digit and bottom is the lowest place: for 78.9
    // alone, 789 x 10^-1, they are 2 and -1.
    const long long top = std::max(m_exponent + static_cast<long long>(m_digits.size()),
                                   other.m_exponent + static_cast<long long>(other.m_digits.size()));
    const long long bottom = std::min(m_exponent, other.m_exponent);
    // This bounds the strings of zeros built below, which a large written exponent would otherwise
    // make enormous. 1 + 1e-2000 spans 2001 places and returns 1.
    if (top - bottom > maxSpan) {
        // The one whose leading digit stands lower is dropped.
        const bool thisLarger = m_exponent + static_cast<long long>(m_digits.size())
                                >= other.m_exponent + static_cast<long long>(other.m_digits.size());
        return thisLarger ? *this : other;
    }
    // For 78.9 + 0.25 bottom is -2, so the strings are "7890" and "25"; they add to "07915", which
    // is normalized to 79.15.
    const std::string a = m_digits + std::string(std::size_t(m_exponent - bottom), '0');
    const std::string b = other.m_digits + std::string(std::size_t(other.m_exponent - bottom), '0');
    if (m_negative == other.m_negative)
        return ExactDecimal(m_negative, addMagnitudes(a, b), bottom);
    // With unlike signs the smaller magnitude is taken from the larger, as subtractMagnitudes
    // requires, and the result has the sign of the larger.
    const int order = compareMagnitudes(a, b);
    if (order == 0)
        return {};
    return order > 0 ? ExactDecimal(m_negative, subtractMagnitudes(a, b), bottom)
                     : ExactDecimal(other.m_negative, subtractMagnitudes(b, a), bottom);
}

ExactDecimal ExactDecimal::operator-(const ExactDecimal &other) const
{
    ExactDecimal negated = other;
    // Zero keeps its plus sign; a negative zero would no longer compare equal to zero.
    if (!negated.m_digits.empty())
        negated.m_negative = !negated.m_negative;
    return *this + negated;
}

ExactDecimal ExactDecimal::tenth() const
{
    ExactDecimal result = *this;
    // A zero with another exponent would also break equality.
    if (!result.m_digits.empty())
        result.m_exponent -= 1;
    return result;
}

double ExactDecimal::toDouble() const
{
    if (m_digits.empty())
        return 0.0;
    // The digits go to from_chars as a whole number with an exponent, such as "-125e-1", so the
    // only rounding is its own.
    const std::string text = (m_negative ? "-" : "") + m_digits + 'e' + std::to_string(m_exponent);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Below 1 it is too small for a double, else too large.
        const bool large = m_exponent + static_cast<long long>(m_digits.size()) > 0;
        // from_chars leaves value untouched when the number is out of range, so the limit is set
        // by hand.
        value = large ? HUGE_VAL : 0.0;
        return m_negative ? -value : value;
    }
    return value;
}

std::optional<long long> ExactDecimal::wholeValue() const
{
    if (m_digits.empty())
        return 0LL;
    // Trailing zeros are already in the exponent, so a negative one means a real fraction. More
    // than 19 digits cannot fit in a long long, and the limit also keeps the padding short.
    if (m_exponent < 0 || m_exponent + static_cast<long long>(m_digits.size()) > 19)
        return std::nullopt;
    const std::string text = (m_negative ? "-" : "") + m_digits + std::string(std::size_t(m_exponent), '0');
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Some 19-digit numbers still do not fit: 9223372036854775808 is one too many and gives
    // nullopt.
    if (error != std::errc())
        return std::nullopt;
    return value;
}

} // namespace cvtlog
