/*
 * Reads a decimal number one character at a time and keeps only what decides its double: the sign,
 * the leading significant digits, a flag for a nonzero digit dropped, and a decimal exponent.
 * feed() moves m_phase and gathers these, and feedDigits() does the same for a whole run. At the
 * end valid() judges the phase reached, and text() writes the parts as a short number. State
 * carries over from call to call, so reset() must come between two values.
 */
#include "log/read/decimal_reducer.h"

#include "log/read/value_lexing.h"

#include <algorithm>

namespace cvtlog::reader {
namespace {

// Significant digits kept of a longer number: more than the 767 that can decide how a
// decimal rounds to a double.
constexpr std::size_t keptDigits = 800;

bool isDigit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}

} // namespace

void DecimalReducer::reset()
{
    m_phase = Lead;
    m_negative = m_anyDigit = m_significant = m_sticky = m_exponentNegative = m_point = false;
    m_position = m_exponent = 0;
    m_digits.clear();
    m_word.clear();
}

void DecimalReducer::feed(char c)
{
    switch (m_phase) {
    case Lead:
        if (isNumberBlank(c))
            return;
        if (c == '+' || c == '-') {
            m_negative = c == '-';
            m_phase = Sign;
            return;
        }
        [[fallthrough]];
    // Blanks are skipped only in Lead, so "- 5" becomes Invalid.
    case Sign:
        if (isDigit(c) || c == '.') {
            m_phase = Int;
            break; // read below as a digit or the point
        }
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') {
            m_phase = Word;
            m_word.push_back(c);
            return;
        }
        m_phase = Invalid;
        return;
    case Word:
        if (c == '(' && m_word.size() == 3 && (m_word[0] | 0x20) == 'n' && (m_word[1] | 0x20) == 'a'
            && (m_word[2] | 0x20) == 'n') {
            m_phase = NanSequence;
            m_word.push_back(c);
            return;
        }
        if (isNumberBlank(c)) {
            m_phase = Trailing;
            return;
        }
        // Eight letters are enough for "infinity", the longest word valid() accepts; a ninth makes
        // the text Invalid, so m_word stays short.
        if (m_word.size() < 8 && (c | 0x20) >= 'a' && (c | 0x20) <= 'z') {
            m_word.push_back(c);
            return;
        }
        m_phase = Invalid;
        return;
    // What stands between the parentheses is checked but not stored: "nan(12)" leaves "nan()" in
    // m_word, and its last ')' tells valid() and text() that the sequence was closed.
    case NanSequence:
        if (c == ')') {
            m_phase = NanClosed;
            m_word.push_back(c);
        } else if (!(isDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_')) {
            m_phase = Invalid;
        }
        return;
    case NanClosed:
    case Trailing:
        if (!isNumberBlank(c))
            m_phase = Invalid;
        else
            m_phase = Trailing;
        return;
    case Exp:
        if (c == '+' || c == '-') {
            m_exponentNegative = c == '-';
            m_phase = ExpSign;
            return;
        }
        [[fallthrough]];
    case ExpSign:
        if (!isDigit(c)) {
            m_phase = Invalid;
            return;
        }
        m_phase = ExpDigits;
        [[fallthrough]];
    case ExpDigits:
        if (isDigit(c)) {
            // The cap of 2^40 keeps the next multiplication by ten within 64 bits, however many
            // exponent digits follow.
            m_exponent = std::min<std::int64_t>(m_exponent * 10 + (c - '0'), std::int64_t(1) << 40);
            return;
        }
        m_phase = isNumberBlank(c) ? Trailing : Invalid;
        return;
    case Int:
    case Frac:
        break;
    case Invalid:
        return;
    }
    // The significand: digits and one point.
    if (isDigit(c)) {
        m_anyDigit = true;
        if (c != '0')
            m_significant = true;
        // m_position places the point relative to the first kept digit. "12.5" counts up to 2 with
        // the digits 125; "0.05" goes down to -1 with the digit 5, since only the zero between the
        // point and the 5 lowers it.
        if (m_phase == Int) {
            if (m_significant)
                ++m_position;
        } else if (!m_significant) {
            --m_position;
        }
        if (m_significant) {
            if (m_digits.size() < keptDigits)
                m_digits.push_back(c);
            else if (c != '0')
                m_sticky = true;
        }
        return;
    }
    if (c == '.' && m_phase == Int) {
        m_phase = Frac;
        return;
    }
    if ((c == 'e' || c == 'E') && m_anyDigit) {
        m_phase = Exp;
        return;
    }
    m_phase = m_anyDigit && isNumberBlank(c) ? Trailing : Invalid;
}

void DecimalReducer::feedDigits(const char *digits, const char *end)
{
    // Zeros that lead the number and digits of an exponent change other state, so feed() takes
    // those singly.
    while (digits < end && !(m_significant && (m_phase == Int || m_phase == Frac)))
        feed(*digits++);
    if (digits == end)
        return;
    // Past the first significant digit, a run changes only the count of the ones before
    // the point, the digits kept and whether one not kept is other than 0.
    const std::size_t count = std::size_t(end - digits);
    if (m_phase == Int)
        m_position += std::int64_t(count);
    // m_digits never grows past keptDigits, so the difference cannot wrap; it is 0 once the digits
    // are full.
    const std::size_t kept = std::min(count, keptDigits - m_digits.size());
    m_digits.append(digits, kept);
    for (const char *p = digits + kept; p < end && !m_sticky; ++p)
        m_sticky = *p != '0';
}

bool DecimalReducer::valid() const
{
    switch (m_phase) {
    // The input may stop inside the significand, as in "5.", if it had a digit; "." has none, and
    // "1e" stops in Exp, which is not accepted.
    case Int:
    case Frac:
        return m_anyDigit;
    case ExpDigits:
    case NanClosed:
        return true;
    case Word: {
        std::string lower = m_word;
        for (char &c : lower)
            c = char(c | 0x20);
        return lower == "inf" || lower == "infinity" || lower == "nan";
    }
    case Trailing:
        // Blanks after a number, or after a word that must then be whole.
        if (!m_word.empty() && m_word.back() != ')') {
            std::string lower = m_word;
            for (char &c : lower)
                c = char(c | 0x20);
            return lower == "inf" || lower == "infinity" || lower == "nan";
        }
        return true;
    default:
        return false;
    }
}

std::string DecimalReducer::text() const
{
    std::string text = m_negative ? "-" : "";
    if (!m_word.empty())
        return text + (m_word.back() == ')' ? m_word.substr(0, 3) : m_word);
    // Without a significant digit there is nothing to scale, but the sign stays: "-0.00" gives
    // "-0.0".
    if (!m_significant)
        return text + "0.0";
    const std::int64_t bound = std::int64_t(1) << 41;
    // For "12.5e3" the position 2 and the exponent 3 add up to 5, and the text is "0.125e5".
    const std::int64_t exponent =
        std::clamp<std::int64_t>(m_position + (m_exponentNegative ? -m_exponent : m_exponent), -bound, bound);
    text += "0.";
    text += m_digits;
    // One more digit puts the text just above the kept ones, so a number slightly over the
    // midpoint of two doubles does not round as a tie.
    if (m_sticky)
        text += '1';
    text += 'e';
    text += std::to_string(exponent);
    return text;
}

} // namespace cvtlog::reader
