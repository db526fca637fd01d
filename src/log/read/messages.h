#pragma once

#include <QByteArray>
#include <QString>

#include <simdjson.h>

#include <cstddef>
#include <cstdint>

// The messages that tell the user what is wrong with a log, built in one place so that
// each reads the same wherever the reader finds its fault.
namespace cvtlog::reader {

// A token as the user may see it in a message: cut short, control characters escaped.
QString quotedToken(const QByteArray &token);

// The messages of a document that is not JSON: where its syntax fails (byte from 0, line
// and column from 1), or what the parser says.
QString notJsonAt(const QString &reason, std::size_t byte, std::size_t line, std::size_t column);
QString notJson(simdjson::error_code code);

// That a log of bytes bytes does not fit in memory, with what reading it needs: the
// series, a double a record for each (records, or where that is not known yet (0), at
// most one record in minRecordBytes), and the buffers of the slices being parsed
// (sliceBytes in all), each several times its bytes with the parser's index; and, where
// known (not 0), the memory there is to be had (platform::availableMemory()).
QString outOfMemory(std::size_t bytes, std::size_t records, std::size_t sliceBytes, std::uint64_t available = 0);

} // namespace cvtlog::reader
