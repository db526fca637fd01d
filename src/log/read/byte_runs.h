#pragma once

// Where a run of bytes ends, found eight bytes at a time: the plain run of a string and a
// run of digits, for the readers that check a log byte by byte.

#include <cstdint>
#include <cstring>

namespace cvtlog::reader::byteRuns {

inline constexpr std::uint64_t ones = 0x0101010101010101ull;
inline constexpr std::uint64_t highs = 0x8080808080808080ull;

inline bool isDigit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}

inline int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

inline std::uint64_t load(const char *p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Whether a byte of word is zero; exact, eight bytes at a time.
inline std::uint64_t zeroByte(std::uint64_t word)
{
    return (word - ones) & ~word & highs;
}

// The first byte from p on that ends a plain run of a string: '"', '\\' or a control
// character; end if none.
inline const char *stringRunEnd(const char *p, const char *end)
{
    while (end - p >= 8) {
        const std::uint64_t word = load(p);
        if (zeroByte(word ^ (ones * '"')) | zeroByte(word ^ (ones * '\\')) | ((word - ones * 0x20) & ~word & highs))
            break;
        p += 8;
    }
    while (p < end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\' || c < 0x20)
            break;
        ++p;
    }
    return p;
}

// The first byte from p on that is not a digit; end if none.
inline const char *digitRunEnd(const char *p, const char *end)
{
    while (end - p >= 8) {
        const std::uint64_t word = load(p);
        if ((word & (ones * 0xF0)) != ones * 0x30 || ((word + ones * 0x06) & (ones * 0xF0)) != ones * 0x30)
            break;
        p += 8;
    }
    while (p < end && isDigit(*p))
        ++p;
    return p;
}

} // namespace cvtlog::reader::byteRuns
