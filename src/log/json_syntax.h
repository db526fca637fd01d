#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cvtlog {

// The deepest a log may nest: the list of records is level 1, a record level 2, a
// member's list or object level 3. A bracket that opens one level more is a fault at
// that byte, whatever follows: no log needs that many, and none is read the deeper.
inline constexpr std::size_t maxNestingLevels = 1024;
inline constexpr const char *tooDeepReason = "nesting deeper than 1024 levels";

struct JsonSyntaxError
{
    bool found = false;
    std::size_t offset = 0;   // byte offset of the first fault
    std::size_t line = 1;     // and its line and column, counted from 1
    std::size_t column = 1;
    std::string reason;
};

// The length of the JSON string at the start of text, quotes included, or 0 where text
// does not start with a complete one (bad escape, control character, no closing quote).
// Bytes from 0x80 up stand for themselves: text in a legacy 8-bit code page is accepted.
std::size_t json_string_length(std::string_view text);

// The length of the JSON number at the start of text,
// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, or 0 where text does not start with one
// (a point or an exponent without digits after it makes the whole number malformed).
std::size_t json_number_length(std::string_view text);

// Finds the first syntax fault in a JSON document (the bare words NaN, Infinity and
// -Infinity count as numbers; strings as json_string_length() takes them; nesting up to
// maxNestingLevels). Byte by byte:
// meant for small values and for the error path, to tell the user where a document goes
// wrong. Needs no padding, no recursion.
JsonSyntaxError find_json_syntax_error(std::string_view json);

// The first syntax fault in json as find_json_syntax_error() finds it (fault: its offset,
// npos where there is none), and the offset of the last comma between two elements of the
// outermost list, or of that list's closing bracket, before it (0: none): json up to
// there, closed with ']', is a valid document of the elements before the fault.
//
// partial: json is only the start of a document; where it ends before the document, or
// inside a token, that is no fault (a word or number cut short, an open string).
//
// An element of the outermost list that starts as anything but an object stops the scan
// at its first byte, before any fault inside it: notObject is its offset (fault is then
// npos), and the elements before it run to elementsEnd as above.
struct JsonPrefixScan
{
    std::size_t fault = std::string::npos;
    std::string reason;
    std::size_t elementsEnd = 0;
    std::size_t notObject = std::string::npos;
};
JsonPrefixScan scan_json_prefix(std::string_view json, bool partial);

// The line and column, counted from 1, of the byte at offset in text. A column is a
// character: a UTF-8 sequence, or one byte that is not part of one.
void json_line_column(std::string_view text, std::size_t offset, std::size_t *line, std::size_t *column);

// The same check for many small documents: keeps its nesting stack from one to the next.
// levels: the nesting a document may have, where it stands deeper inside another (a
// member's value at level 3 may nest maxNestingLevels - 2 levels of its own).
class JsonSyntaxChecker
{
public:
    bool valid(std::string_view json, std::size_t levels = maxNestingLevels);

private:
    std::vector<char> m_open;
};

} // namespace cvtlog
