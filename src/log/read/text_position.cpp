/*
 * Counts lines and characters over a stream cut at arbitrary bytes. count() first deals with the
 * line feeds, then decodes only what follows the last one. The state of an unfinished UTF-8
 * sequence stays in the members between calls, and column() adds its bytes as one character each
 * until the rest arrives.
 */
#include "log/read/text_position.h"

#include "log/read/byte_runs.h"
#include "log/read/platform.h"

#include <cstring>

namespace cvtlog::reader {

using byteRuns::highs;
using byteRuns::load;

// The sequence's size and code need no reset, as a lead byte sets both before they are read.
void TextPosition::reset(std::uint64_t column)
{
    m_newlines = 0;
    m_column = column;
    m_sequenceBytes = 0;
}

void TextPosition::count(const char *from, const char *to)
{
    // A line feed ends whatever came before it, so the old column and any unfinished sequence no
    // longer matter.
    if (const char *last = platform::findLastByte(from, std::size_t(to - from), '\n')) {
        for (const char *p = from; p <= last; ++p) {
            // Never null: the byte at last is itself a line feed.
            p = static_cast<const char *>(std::memchr(p, '\n', std::size_t(last - p) + 1));
            ++m_newlines;
        }
        m_column = 0;
        m_sequenceBytes = 0;
        from = last + 1;
    }
    const auto *p = reinterpret_cast<const unsigned char *>(from);
    const auto *const end = reinterpret_cast<const unsigned char *>(to);
    while (p < end) {
        if (m_sequenceBytes == 0) {
            // Eight ASCII bytes at once, which is right only between sequences.
            while (end - p >= 8 && !(load(reinterpret_cast<const char *>(p)) & highs)) {
                m_column += 8;
                p += 8;
            }
            if (p == end)
                break;
            const unsigned char c = *p++;
            if (c < 0x80) {
                ++m_column;
            } else if ((c & 0xE0) == 0xC0) {
                m_sequenceBytes = 1, m_sequenceSize = 2, m_sequenceCode = c & 0x1F;
            } else if ((c & 0xF0) == 0xE0) {
                m_sequenceBytes = 1, m_sequenceSize = 3, m_sequenceCode = c & 0x0F;
            } else if ((c & 0xF8) == 0xF0) {
                m_sequenceBytes = 1, m_sequenceSize = 4, m_sequenceCode = c & 0x07;
            } else {
                ++m_column;
            }
            continue;
        }
        const unsigned char c = *p;
        if ((c & 0xC0) != 0x80) {
            // Broken off: each byte of it one character; c is read afresh.
            m_column += m_sequenceBytes;
            m_sequenceBytes = 0;
            continue;
        }
        ++p;
        m_sequenceCode = (m_sequenceCode << 6) | (c & 0x3F);
        if (++m_sequenceBytes < m_sequenceSize)
            continue;
        // The least code that needs this length, so overlong forms fail: C0 80 gives 0, below
        // 0x80, and counts as two characters, while E2 82 AC gives 0x20AC and counts as one.
        const unsigned min = m_sequenceSize == 2 ? 0x80 : m_sequenceSize == 3 ? 0x800 : 0x10000;
        const unsigned code = m_sequenceCode;
        const bool valid = code >= min && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        m_column += valid ? 1 : m_sequenceBytes;
        m_sequenceBytes = 0;
    }
}

} // namespace cvtlog::reader
