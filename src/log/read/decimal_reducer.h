#pragma once

#include <cstdint>
#include <string>

namespace cvtlog::reader {

// What a member's value is, as few bytes as decide it: a number written with more digits
// than a double can tell apart keeps its first 800 significant ones (and whether any digit
// after them is not zero) with its exponent; text that is no number keeps its start.
// Fed the characters of a JSON number token, or those of a string after its escapes.
class DecimalReducer
{
public:
    void reset();
    void feed(char c);
    // A run of digits, as feed() takes them one by one.
    void feedDigits(const char *digits, const char *end);
    // Whether what was fed reads as parseDecimal() reads a number (blanks around it allowed).
    bool valid() const;
    // Whether it can be no number, whatever follows.
    bool failed() const { return m_phase == Invalid; }
    // A short text that reads as the same number: valid JSON as well as parseDecimal() input.
    std::string text() const;

private:
    enum Phase : unsigned char { Lead, Sign, Int, Frac, Exp, ExpSign, ExpDigits, Word, NanSequence, NanClosed, Trailing, Invalid };
    Phase m_phase = Lead;
    bool m_negative = false;
    bool m_anyDigit = false;
    bool m_significant = false; // a digit other than 0 has come
    bool m_sticky = false;      // a digit other than 0 beyond the kept ones
    bool m_exponentNegative = false;
    bool m_point = false;
    std::int64_t m_position = 0; // decimal exponent of the first significant digit, plus one
    std::int64_t m_exponent = 0;
    std::string m_digits;       // the significant digits kept
    std::string m_word;         // inf, infinity, nan, as written
};

} // namespace cvtlog::reader
