#pragma once

#include "log/channels.h"

#include <QString>
#include <QStringList>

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
    bool cancelled = false; // the read was cancelled: no series, no error

    explicit operator bool() const { return series != nullptr; }
};

// Shared between the reading thread and the thread that watches it.
struct ReadProgress
{
    std::atomic<bool> cancel {false};    // set by any thread: the read stops soon after
    std::atomic<std::uint64_t> done {0};  // bytes read so far
    std::atomic<std::uint64_t> total {0}; // the file's size, once known
    // What the read has cost so far, for tests and benchmarks: bytes read from the file,
    // copied from one buffer to another, parsed or scanned, each time again.
    std::atomic<std::uint64_t> work {0};
};

// Reads a log file and derives its series in one pass over the file's bytes.
//
// The file is read in slices of about half a megabyte, cut between two records, parsed on
// every core and joined in file order; it is never held whole. Results and messages do not
// depend on where the slices fall nor on the number of threads. A fault is reported from
// the slice that holds it, and reading stops at the first one in the file: a record whose
// content is wrong (not an object, a member missing, a value not a number) before any
// fault of syntax after that record ends; a fault of syntax before or inside it.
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
// A document whose top is not a list is checked for syntax over its first 4 MiB only:
// past that it is "not a list of records" whatever follows.
//
// Never throws: bad input of any kind, and a file too large for memory, give an error.
// progress, if given, has total set once the file is open and done advanced slice by
// slice; setting cancel ends the read soon after with a result whose cancelled is set,
// everything it held freed.
LogReadResult read_log_file(const QString &path, ReadProgress *progress = nullptr);

// A file name as the system hands it over (a command-line argument, a dropped file's
// bytes) as a path that read_log_file() opens: bytes that are not UTF-8 are kept, so that
// two names that differ only in them open each its own file. native_path() gives the
// bytes back, as for a message on standard error.
QString path_from_native(const QByteArray &name);
QByteArray native_path(const QString &path);
// The program's arguments after its name, as paths the same way: argv's bytes where the
// system passes bytes; on Windows, whose command line is UTF-16, as the QCoreApplication
// (which must exist) holds them. Either way without the options Qt took.
QStringList command_line_paths(int argc, char *argv[]);

// The same for a document already in memory.
LogReadResult read_log_json(std::string_view json);

// Parses in slices of about sliceSize bytes (512 KiB normally) on threads threads (0: one
// per core; 1: the calling thread alone); tests cut small documents into many slices
// this way. The result never depends on either.
LogReadResult read_log_json(std::string_view json, std::size_t sliceSize, unsigned threads = 0);

} // namespace cvtlog
