#pragma once

#include <QByteArray>
#include <QString>

namespace cvtlog {

// The bytes of the file name that path stands for, for the operating system's calls.
//
// Qt decodes a file name that is not valid UTF-8 (a name written in a legacy 8-bit code
// page, say) with U+FFFD for every byte it cannot decode, so QFile::encodeName() does not
// give the name on disk back. Where path holds U+FFFD and QFile::encodeName(path) names
// nothing, each part of the path holding U+FFFD is looked up in its folder among the
// names that QFile::decodeName() turns into that part; a part that matches no name, or
// several, stays as encodeName() gives it.
QByteArray native_file_name(const QString &path);

} // namespace cvtlog
