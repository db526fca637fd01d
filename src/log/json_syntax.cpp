#include "log/json_syntax.h"

#include "log/read/value_lexing.h"
#include "log/text_encoding.h"

#include <algorithm>

#include <cctype>
#include <vector>

namespace cvtlog {
namespace {

// The JSON string at the start of text: its length, quotes included; or 0, with where
// in text it goes wrong and why.
std::size_t scanString(std::string_view text, std::size_t *faultAt, const char **reason, bool partial = false)
{
    const auto fail = [&](std::size_t at, const char *why) {
        *faultAt = at;
        *reason = why;
        return std::size_t(0);
    };
    std::size_t i = 1; // after the opening quote
    while (true) {
        if (i >= text.size())
            return fail(i, "unterminated string");
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"')
            return i + 1;
        if (c < 0x20)
            return fail(i, "control character in a string");
        if (c != '\\') {
            ++i;
            continue;
        }
        if (i + 1 >= text.size())
            return fail(i + 1, "unterminated string");
        const char e = text[i + 1];
        if (e == 'u') {
            for (std::size_t k = i + 2; k < i + 6; ++k) {
                if (partial && k >= text.size())
                    return fail(k, "unterminated string");
                if (k >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[k])))
                    return fail(i, "invalid \\u escape");
            }
            i += 6;
        } else if (std::string_view("\"\\/bfnrt").find(e) != std::string_view::npos) {
            i += 2;
        } else {
            return fail(i, "invalid escape");
        }
    }
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The end of the JSON number at p, or nullptr where none starts there; stop, if given,
// is set to where it went wrong.
const char *numberEnd(const char *p, const char *end, const char **stop = nullptr)
{
    const auto fail = [&] {
        if (stop)
            *stop = p;
        return nullptr;
    };
    if (p < end && *p == '-')
        ++p;
    if (p < end && *p == '0') {
        ++p;
    } else {
        if (p == end || !isDigit(*p))
            return fail();
        while (++p < end && isDigit(*p)) {
        }
    }
    if (p < end && *p == '.') {
        if (++p == end || !isDigit(*p))
            return fail();
        while (++p < end && isDigit(*p)) {
        }
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        if (++p < end && (*p == '+' || *p == '-'))
            ++p;
        if (p == end || !isDigit(*p))
            return fail();
        while (++p < end && isDigit(*p)) {
        }
    }
    return p;
}

// Reported by scan() in partial mode where the input ends before the document does.
constexpr std::size_t cutShort = std::string_view::npos - 1;

// Checks a JSON document byte by byte, with an explicit stack (open) instead of
// recursion, so that it runs fast on the many small values of a log's records. Returns
// the offset of the first fault and sets reason, or returns npos. In partial mode json is
// only the start of a document, and where the input ends too early for the document or
// for a token, the result is cutShort. elementsEnd, if given, is set to the offset of each
// comma between two elements of an outermost list, and of its closing bracket, as they
// are passed.
//
// levels is the deepest the document may nest. records: an element of the outermost list
// that does not start as an object ends the scan at its first byte, returned as
// notAnObject with reason untouched.
constexpr std::size_t notAnObject = std::string_view::npos - 2;

std::size_t scan(std::string_view json, std::vector<char> &open, const char **reason, bool partial = false,
                 std::size_t *elementsEnd = nullptr, std::size_t levels = maxNestingLevels, bool records = false,
                 std::size_t *notObjectAt = nullptr)
{
    const char *const begin = json.data();
    const char *const end = begin + json.size();
    const char *p = begin;
    const auto fail = [&](const char *at, const char *why) {
        if (partial && at == end)
            return cutShort;
        *reason = why;
        return std::size_t(at - begin);
    };
    const auto skipBlanks = [&] {
        while (p < end && reader::isJsonWhitespace(*p))
            ++p;
    };
    const auto word = [&](std::string_view w) {
        if (std::size_t(end - p) < w.size() || std::string_view(p, w.size()) != w)
            return false;
        p += w.size();
        return true;
    };
    // In partial mode, a word that the end of the input cuts short.
    const auto wordCut = [&](std::string_view w) {
        return partial && std::size_t(end - p) < w.size() && w.substr(0, std::size_t(end - p)) == std::string_view(p, std::size_t(end - p));
    };
    const auto badWord = [&](std::string_view w) { return wordCut(w) ? cutShort : fail(p, "invalid literal"); };

    open.clear();
    skipBlanks();
    if (p == end)
        return fail(p, "the document is empty");
    while (true) {
        // A value, where the document, an element or a member's value starts.
        skipBlanks();
        if (p == end)
            return fail(p, "the document ends early");
        if (records && open.size() == 1 && open.back() == '[' && *p != '{'
            && (*p == '[' || *p == '"' || *p == '-' || isDigit(*p) || !reader::wordStartingWith(*p).empty())) {
            *notObjectAt = std::size_t(p - begin);
            return notAnObject;
        }
        switch (*p) {
        case '[':
        case '{': {
            if (open.size() >= levels)
                return fail(p, tooDeepReason);
            const char bracket = *p++;
            skipBlanks();
            if (p < end && *p == (bracket == '[' ? ']' : '}')) {
                ++p;
                break;
            }
            open.push_back(bracket);
            if (bracket == '[')
                continue;
            // A member: its name and a colon, then its value.
            if (p == end)
                return fail(p, "the document ends early");
            if (*p != '"')
                return fail(p, "expected a member name");
            std::size_t faultAt = 0;
            const std::size_t length = scanString(std::string_view(p, std::size_t(end - p)), &faultAt, reason, partial);
            if (!length)
                return fail(p + faultAt, *reason);
            p += length;
            skipBlanks();
            if (p == end || *p != ':')
                return fail(p, "expected ':'");
            ++p;
            continue;
        }
        case '"': {
            std::size_t faultAt = 0;
            const std::size_t length = scanString(std::string_view(p, std::size_t(end - p)), &faultAt, reason, partial);
            if (!length)
                return fail(p + faultAt, *reason);
            p += length;
            break;
        }
        default:
            if (*p != '-' && !isDigit(*p)) {
                const std::string_view literal = reader::wordStartingWith(*p);
                if (literal.empty())
                    return fail(p, "expected a value");
                if (!word(literal))
                    return badWord(literal);
                break;
            }
            if (word(reader::negativeInfinityWord))
                break;
            const char *stop = nullptr;
            if (const char *after = numberEnd(p, end, &stop))
                p = after;
            else if (partial && (stop == end || wordCut(reader::negativeInfinityWord)))
                return cutShort;
            else
                return fail(p, "invalid number");
            break;
        }
        // After a value: closing brackets, then a comma and the next element or member.
        while (true) {
            skipBlanks();
            if (open.empty()) {
                if (p != end)
                    return fail(p, "unexpected content after the document");
                return std::string_view::npos;
            }
            if (p == end)
                return fail(p, "the document ends early");
            const char bracket = open.back();
            if (*p == (bracket == '[' ? ']' : '}')) {
                if (elementsEnd && open.size() == 1 && bracket == '[')
                    *elementsEnd = std::size_t(p - begin);
                ++p;
                open.pop_back();
                continue;
            }
            if (*p != ',')
                return fail(p, bracket == '[' ? "expected ',' or ']'" : "expected ',' or '}'");
            if (elementsEnd && open.size() == 1 && bracket == '[')
                *elementsEnd = std::size_t(p - begin);
            ++p;
            break;
        }
        if (open.back() == '{') {
            skipBlanks();
            if (p == end)
                return fail(p, "the document ends early");
            if (*p != '"')
                return fail(p, "expected a member name");
            std::size_t faultAt = 0;
            const std::size_t length = scanString(std::string_view(p, std::size_t(end - p)), &faultAt, reason, partial);
            if (!length)
                return fail(p + faultAt, *reason);
            p += length;
            skipBlanks();
            if (p == end || *p != ':')
                return fail(p, "expected ':'");
            ++p;
        }
    }
}

} // namespace

std::size_t json_string_length(std::string_view text)
{
    if (text.empty() || text.front() != '"')
        return 0;
    std::size_t faultAt = 0;
    const char *reason = nullptr;
    return scanString(text, &faultAt, &reason);
}

std::size_t json_number_length(std::string_view text)
{
    const char *end = numberEnd(text.data(), text.data() + text.size());
    return end ? std::size_t(end - text.data()) : 0;
}

JsonPrefixScan scan_json_prefix(std::string_view json, bool partial)
{
    std::vector<char> open;
    const char *reason = nullptr;
    JsonPrefixScan result;
    const std::size_t offset = scan(json, open, &reason, partial, &result.elementsEnd, maxNestingLevels, true,
                                    &result.notObject);
    if (offset != std::string_view::npos && offset != cutShort && offset != notAnObject) {
        result.fault = offset;
        result.reason = reason;
    }
    return result;
}

void json_line_column(std::string_view text, std::size_t offset, std::size_t *line, std::size_t *column)
{
    // A column is a character; a byte that is not UTF-8 counts as one, as does the '?' that
    // may replace it.
    *line = 1;
    *column = 1;
    for (std::size_t i = 0; i < offset && i < text.size();) {
        if (text[i] == '\n') {
            ++*line;
            *column = 1;
        } else {
            ++*column;
        }
        i += std::max<std::size_t>(1, utf8_sequence_length(text.data(), i, text.size()));
    }
}

JsonSyntaxError find_json_syntax_error(std::string_view json)
{
    std::vector<char> open;
    const char *reason = nullptr;
    const std::size_t offset = scan(json, open, &reason);
    JsonSyntaxError error;
    if (offset == std::string_view::npos)
        return error;
    error.found = true;
    error.offset = offset;
    error.reason = reason;
    json_line_column(json, offset, &error.line, &error.column);
    return error;
}

bool JsonSyntaxChecker::valid(std::string_view json, std::size_t levels)
{
    const char *reason = nullptr;
    return scan(json, m_open, &reason, false, nullptr, levels) == std::string_view::npos;
}
} // namespace cvtlog
