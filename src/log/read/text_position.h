#pragma once

#include <cstdint>

namespace cvtlog::reader {

// Line and column at the end of bytes given piece by piece, as json_line_column() counts
// them: a valid UTF-8 sequence is one character, every byte of one that is not valid
// another, and a sequence may be cut between two pieces.
class TextPosition
{
public:
    void reset(std::uint64_t column = 0);
    // Takes the bytes [from, to), after those counted before.
    void count(const char *from, const char *to);
    // Moves back over the last characters counted, all of them ASCII on the last line.
    void back(std::uint64_t characters) { m_column -= characters; }

    // Line feeds counted, and the characters after the last one (or in all).
    std::uint64_t newlines() const { return m_newlines; }
    std::uint64_t column() const { return m_column + m_sequenceBytes; }

private:
    std::uint64_t m_newlines = 0;
    std::uint64_t m_column = 0;
    unsigned m_sequenceBytes = 0; // of a sequence begun and not yet complete
    unsigned m_sequenceSize = 0;
    unsigned m_sequenceCode = 0;
};

} // namespace cvtlog::reader
