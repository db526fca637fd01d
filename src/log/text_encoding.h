#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace cvtlog {

// The name of the encoding when text is UTF-16 or UTF-32 ("UTF-16LE", "UTF-32BE", ...),
// told by its byte-order mark or, without one, by the zero bytes around the ASCII
// characters a JSON document starts with; nullptr for anything else.
const char *wide_encoding(std::string_view text);

// The length of the valid UTF-8 sequence that starts at text[i] (1 for ASCII), or 0
// where none does: no overlong forms, no surrogates, nothing beyond U+10FFFF.
std::size_t utf8_sequence_length(const char *text, std::size_t i, std::size_t length);

// Replaces every byte inside a JSON string that is not part of a valid UTF-8 sequence
// (text in a legacy 8-bit code page, such as Latin-1 or Windows-1252) by '?', and appends
// its offset to replaced. Strings are told apart as a JSON reader would; bytes outside
// them are left alone. Offsets and lengths stay as they are.
void replace_non_utf8_in_strings(char *text, std::size_t length, std::vector<std::size_t> *replaced);

} // namespace cvtlog
