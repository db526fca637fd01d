#pragma once

#include "log/series.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

namespace cvtlog {

// The outcome of reading a log: the series, or an error that says what is wrong and
// where (record numbers count from 1, byte offsets from 0).
struct LogReadResult
{
    std::shared_ptr<const LogSeries> series;
    QString error;
    // The read was stopped through ReadProgress::cancel: no series, no error.
    bool cancelled = false;

    explicit operator bool() const { return series != nullptr; }
};

// Shared between the reading thread and the thread that watches it.
struct ReadProgress
{
    std::atomic<bool> cancel {false};       // set by any thread: the read stops soon after
    std::atomic<std::uint64_t> done {0};    // bytes read so far
    std::atomic<std::uint64_t> total {0};   // the file's size, once known
};

// Reads a log file and derives its series in one pass over the file's bytes.
//
// The file is a JSON list of records; each record is an object with at least the
// members of logMembers (names matched exactly, other members of any type skipped; of a
// repeated member the last one counts, whatever an earlier one holds). A value is a JSON
// number, one of the bare words NaN, Infinity and -Infinity, or a string holding a
// decimal number (blanks around it allowed, nan and inf words accepted). Every number
// reads as the nearest double, as std::from_chars gives it, whatever its length; one too
// large for a double reads as an infinity of its sign; an integer -0 reads as 0.
//
// The whole file must be JSON (NaN, Infinity and -Infinity allowed as values), members
// nobody reads included; else the error says where it goes wrong. Bytes that are not
// UTF-8 are taken inside strings (notes in a legacy 8-bit code page); a UTF-16 or UTF-32
// file is refused with its encoding named. Only a regular file is opened, without
// waiting on it; a path that Qt decoded from a name that is not valid UTF-8 still opens.
//
// Never throws: bad input of any kind, and a file too large for memory, give an error.
// With progress, the read reports how far it is and stops when asked to; it may be
// watched and cancelled from any thread.
LogReadResult read_log_file(const QString &path, ReadProgress *progress = nullptr);

// The same for a document already in memory (copied into a padded buffer first).
LogReadResult read_log_json(std::string_view json);

// Large documents are parsed in slices of about sliceSize bytes (1 MiB normally); this
// form lets tests cut small documents into many slices. The result never depends on it.
LogReadResult read_log_json(std::string_view json, std::size_t sliceSize);

} // namespace cvtlog
