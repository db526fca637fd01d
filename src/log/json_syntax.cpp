#include "log/json_syntax.h"

#include <cctype>
#include <vector>

namespace cvtlog {
namespace {

class Scanner
{
public:
    explicit Scanner(std::string_view json) : m_json(json) {}

    JsonSyntaxError run();

private:
    bool fail(std::string reason)
    {
        m_error.found = true;
        m_error.offset = m_pos;
        m_error.reason = std::move(reason);
        return false;
    }
    bool atEnd() const { return m_pos >= m_json.size(); }
    char peek() const { return m_json[m_pos]; }
    void skipBlanks()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++m_pos;
    }
    bool literal(std::string_view word)
    {
        if (m_json.substr(m_pos, word.size()) != word)
            return fail("invalid literal");
        m_pos += word.size();
        return true;
    }
    bool string();
    bool number();
    bool scalar();

    std::string_view m_json;
    std::size_t m_pos = 0;
    JsonSyntaxError m_error;
};

bool Scanner::string()
{
    ++m_pos; // opening quote
    while (true) {
        if (atEnd())
            return fail("unterminated string");
        const unsigned char c = static_cast<unsigned char>(peek());
        if (c == '"') {
            ++m_pos;
            return true;
        }
        if (c < 0x20)
            return fail("control character in a string");
        if (c == '\\') {
            ++m_pos;
            if (atEnd())
                return fail("unterminated string");
            const char e = peek();
            if (e == 'u') {
                for (int i = 1; i <= 4; ++i) {
                    const std::size_t at = m_pos + i;
                    if (at >= m_json.size() || !std::isxdigit(static_cast<unsigned char>(m_json[at])))
                        return fail("invalid \\u escape");
                }
                m_pos += 5;
            } else if (std::string_view("\"\\/bfnrt").find(e) != std::string_view::npos) {
                ++m_pos;
            } else {
                return fail("invalid escape");
            }
            continue;
        }
        if (c < 0x80) {
            ++m_pos;
            continue;
        }
        // A UTF-8 sequence: lead byte, continuation bytes, no overlong forms or surrogates.
        int length = 0;
        unsigned min = 0;
        unsigned code = 0;
        if ((c & 0xE0) == 0xC0) {
            length = 2, min = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, min = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, min = 0x10000, code = c & 0x07;
        } else {
            return fail("invalid UTF-8");
        }
        for (int i = 1; i < length; ++i) {
            const std::size_t at = m_pos + i;
            if (at >= m_json.size() || (static_cast<unsigned char>(m_json[at]) & 0xC0) != 0x80)
                return fail("invalid UTF-8");
            code = (code << 6) | (static_cast<unsigned char>(m_json[at]) & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return fail("invalid UTF-8");
        m_pos += length;
    }
}

bool Scanner::number()
{
    if (m_json.substr(m_pos, 9) == "-Infinity") {
        m_pos += 9;
        return true;
    }
    const std::size_t length = json_number_length(m_json.substr(m_pos));
    if (length == 0)
        return fail("invalid number");
    m_pos += length;
    return true;
}

bool Scanner::scalar()
{
    switch (peek()) {
    case '"':
        return string();
    case 't':
        return literal("true");
    case 'f':
        return literal("false");
    case 'n':
        return literal("null");
    case 'N':
        return literal("NaN");
    case 'I':
        return literal("Infinity");
    default:
        if (peek() == '-' || (peek() >= '0' && peek() <= '9'))
            return number();
        return fail("expected a value");
    }
}

JsonSyntaxError Scanner::run()
{
    // Each open container is '[' or '{'; `expectValue` says whether a value (or, in an
    // object, a key) must come next.
    std::vector<char> open;
    skipBlanks();
    if (atEnd()) {
        fail("the document is empty");
    } else {
        bool ok = true;
        bool expectValue = true;
        bool justOpened = false;
        while (ok) {
            skipBlanks();
            if (atEnd()) {
                if (!open.empty() || expectValue)
                    ok = fail("the document ends early");
                break;
            }
            const char c = peek();
            if (expectValue) {
                const bool inObject = !open.empty() && open.back() == '{';
                if (justOpened && ((c == ']' && open.back() == '[') || (c == '}' && open.back() == '{'))) {
                    ++m_pos;
                    open.pop_back();
                    expectValue = false;
                    justOpened = false;
                    if (open.empty())
                        break;
                    continue;
                }
                justOpened = false;
                if (inObject) {
                    if (c != '"') {
                        ok = fail("expected a member name");
                        break;
                    }
                    if (!(ok = string()))
                        break;
                    skipBlanks();
                    if (atEnd() || peek() != ':') {
                        ok = fail("expected ':'");
                        break;
                    }
                    ++m_pos;
                    skipBlanks();
                    if (atEnd()) {
                        ok = fail("the document ends early");
                        break;
                    }
                }
                const char v = peek();
                if (v == '[' || v == '{') {
                    open.push_back(v);
                    ++m_pos;
                    justOpened = true;
                    continue;
                }
                if (!(ok = scalar()))
                    break;
                expectValue = false;
                if (open.empty())
                    break;
                continue;
            }
            // After a value inside a container: a comma or the closing bracket.
            const char close = open.back() == '[' ? ']' : '}';
            if (c == ',') {
                ++m_pos;
                expectValue = true;
            } else if (c == close) {
                ++m_pos;
                open.pop_back();
                if (open.empty())
                    break;
            } else {
                ok = fail(std::string("expected ',' or '") + close + "'");
            }
        }
        if (ok) {
            skipBlanks();
            if (!atEnd())
                fail("unexpected content after the document");
        }
    }
    if (m_error.found) {
        for (std::size_t i = 0; i < m_error.offset && i < m_json.size(); ++i) {
            if (m_json[i] == '\n') {
                ++m_error.line;
                m_error.column = 1;
            } else if ((static_cast<unsigned char>(m_json[i]) & 0xC0) != 0x80) {
                ++m_error.column;
            }
        }
    }
    return m_error;
}

} // namespace

std::size_t json_number_length(std::string_view text)
{
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - start;
    };
    if (i < text.size() && text[i] == '-')
        ++i;
    if (i < text.size() && text[i] == '0')
        ++i;
    else if (digits() == 0)
        return 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (digits() == 0)
            return 0;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return 0;
    }
    return i;
}

JsonSyntaxError find_json_syntax_error(std::string_view json)
{
    return Scanner(json).run();
}

} // namespace cvtlog
