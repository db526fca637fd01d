#pragma once

#include "log/read/byte_buffer.h"
#include "log/read/slice_records.h"

#include <QString>

#include <simdjson.h>

#include <cstddef>
#include <vector>

namespace cvtlog::reader {

// A part of the document cut between two records (or the whole of it). Its bytes run
// from the list's opening bracket, or from the comma before its first record, to the
// comma after its last record (that comma is the next slice's first byte too), or to the
// end of the document. For parsing, the first byte becomes '[' and the last comma ']'.
struct Slice
{
    enum class Status { Queued, Parsed, Failed, Longer, Cancelled };
    struct Failure
    {
        enum Kind { Content, Syntax, Parser, Memory };
        Kind kind = Parser;
        std::size_t record = 0;   // Content: the record of the slice, from 1
        QString text;             // Content: what follows "record N"; Syntax: the reason
        std::size_t at = 0;       // Syntax: offset in bytes
        std::size_t newlines = 0; // Syntax: line feeds in bytes before at
        std::size_t column = 0;   // Syntax: characters after the last of them (or from the start)
        simdjson::error_code code = simdjson::SUCCESS;
    };

    ByteBuffer bytes;
    std::size_t base = 0;  // document offset (after a byte-order mark) of bytes[0]
    std::size_t start = 0; // the list's opening byte in bytes: blanks may stand before the first
    bool last = false;     // runs to the end of the document
    bool repaired = false; // bytes that were not UTF-8 in strings have been replaced
    std::vector<std::size_t> replaced; // their offsets from bytes[start], ascending

    Status status = Status::Queued;
    bool done = false;
    SliceRecords values;
    std::size_t newlines = 0; // line feeds in the slice's own bytes
    std::size_t column = 0;   // characters after the last of them (or in all, where none)
    Failure failure;
    std::uint64_t work = 0;   // bytes parsed or scanned in processing it (ReadProgress::work)

    // Holds the opening bracket: the document's first slice, the only one at offset 0.
    bool first() const { return base == 0; }
    char *text() const { return bytes.data() + start; }
    std::size_t textLength() const { return bytes.size() - start; }
    // Whether the slice ends at a cut, in a comma that parsing turns into ']'.
    bool cut() const { return !last; }
};

} // namespace cvtlog::reader
