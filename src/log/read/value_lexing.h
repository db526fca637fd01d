#pragma once

#include "log/json_syntax.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

// How the values of a log are written, character by character: the reader and the
// syntax check (json_syntax) take their blanks and words from here, each rule once.
namespace cvtlog::reader {

// JSON's own white space, the only thing that may stand between tokens: a document with
// a vertical tab or a form feed there is not JSON.
constexpr bool isJsonWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Blanks around a number written in a string (" 12.5 "): the white space people and other
// tools accept there, form feed and vertical tab included.
constexpr bool isNumberBlank(char c)
{
    return isJsonWhitespace(c) || c == '\f' || c == '\v';
}

// text without the blanks of isNumberBlank() at either end.
std::string_view trimNumberBlanks(std::string_view text);

// The bare words a log may hold as numbers, besides JSON's true, false and null.
inline constexpr std::string_view nanWord = "NaN";
inline constexpr std::string_view infinityWord = "Infinity";
inline constexpr std::string_view negativeInfinityWord = "-Infinity";

// The word a value starting with first must be, where a word and nothing else starts so:
// true, false, null, NaN or Infinity. Empty otherwise; -Infinity starts as a number does.
constexpr std::string_view wordStartingWith(char first)
{
    switch (first) {
    case 't':
        return "true";
    case 'f':
        return "false";
    case 'n':
        return "null";
    case 'N':
        return nanWord;
    case 'I':
        return infinityWord;
    default:
        return {};
    }
}

// Reads the whole of text as a decimal number or a nan/inf word, as std::from_chars reads
// them (a sign in front allowed); one too large for a double reads as an infinity, one
// too small as 0. False where text is none of these.
bool parseDecimal(std::string_view text, double *out);

// A JSON number token that the fast parser refused (out of range), or a bare word.
bool parseBareToken(std::string_view token, double *out);

// Significands of up to this many digits fit in 64 bits.
inline constexpr std::size_t maxExactDigits = 19;

// The number of digits in a JSON number's significand from its first non-zero digit on.
std::size_t significantDigits(std::string_view token);

// Whether a scalar's token, with whatever blanks the parser leaves after it, is written
// as JSON (the bare words of numbers allowed). A string needs a look only where it holds
// an escape: the parser has found its end and any control character already. Checked for
// every member nobody reads, so defined here for the record loop to inline.
inline bool validScalarToken(std::string_view token)
{
    if (token.front() == '"') {
        if (std::none_of(token.begin(), token.end(), [](char c) { return c == '\\'; }))
            return true;
        if (const std::size_t length = json_string_length(token))
            return trimNumberBlanks(token.substr(length)).empty();
        return false;
    }
    const std::string_view word = wordStartingWith(token.front());
    token = trimNumberBlanks(token);
    if (!word.empty())
        return token == word;
    return token == negativeInfinityWord || json_number_length(token) == token.size();
}

} // namespace cvtlog::reader
