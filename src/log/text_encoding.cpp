/*
 * Tells by a text's first bytes whether it is UTF-16 or UTF-32, and otherwise mends 8-bit text in
 * place. replace_non_utf8_in_strings walks the bytes once as a small state machine and asks
 * utf8_sequence_length about each non-ASCII byte it meets in a string.
 */
#include "log/text_encoding.h"

namespace cvtlog {

std::size_t utf8_sequence_length(const char *chars, std::size_t i, std::size_t length)
{
    const auto *text = reinterpret_cast<const unsigned char *>(chars);
    const unsigned char c = text[i];
    if (c < 0x80)
        return 1;
    std::size_t size = 0;
    unsigned min = 0;
    unsigned code = 0;
    if ((c & 0xE0) == 0xC0) {
        size = 2, min = 0x80, code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        size = 3, min = 0x800, code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        size = 4, min = 0x10000, code = c & 0x07;
    } else {
        return 0;
    }
    // Written as a subtraction so that nothing can overflow; it needs i <= length.
    if (length - i < size)
        return 0;
    for (std::size_t k = 1; k < size; ++k) {
        if ((text[i + k] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (text[i + k] & 0x3F);
    }
    // min turns away overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must reach.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return size;
}

const char *wide_encoding(std::string_view text)
{
    // The sv literals keep their zero bytes, and a text shorter than the prefix just compares
    // unequal.
    const auto starts = [&](std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; };
    using namespace std::string_view_literals;
    // The UTF-32LE mark begins like the UTF-16LE one: test it first.
    if (starts("\xFF\xFE\0\0"sv))
        return "UTF-32LE";
    if (starts("\0\0\xFE\xFF"sv))
        return "UTF-32BE";
    if (starts("\xFF\xFE"sv))
        return "UTF-16LE";
    if (starts("\xFE\xFF"sv))
        return "UTF-16BE";
    if (text.size() < 4)
        return nullptr;
    // Without a mark: a document starts with an ASCII character, so the zero bytes of
    // its first code unit give the width and the byte order away.
    const bool z0 = text[0] == 0, z1 = text[1] == 0, z2 = text[2] == 0, z3 = text[3] == 0;
    if (z0 && z1 && z2 && !z3)
        return "UTF-32BE";
    if (!z0 && z1 && z2 && z3)
        return "UTF-32LE";
    // The two UTF-16 patterns need the first two characters to be ASCII: 00 7B 00 22 is
    // big-endian, 7B 00 22 00 little-endian.
    if (z0 && !z1 && z2 && !z3)
        return "UTF-16BE";
    if (!z0 && z1 && !z2 && z3)
        return "UTF-16LE";
    return nullptr;
}

void replace_non_utf8_in_strings(char *text, std::size_t length, std::vector<std::size_t> *replaced)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    bool inString = false;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = bytes[i];
        if (!inString) {
            inString = c == '"';
        } else if (c == '\\') {
            // Steps over the escaped byte, so that \" does not end the string.
            ++i;
        } else if (c == '"') {
            inString = false;
        } else if (c >= 0x80) {
            if (const std::size_t size = utf8_sequence_length(text, i, length)) {
                // The loop's own ++i adds the last byte of the sequence.
                i += size - 1;
            } else {
                text[i] = '?';
                replaced->push_back(i);
            }
        }
    }
}

} // namespace cvtlog
