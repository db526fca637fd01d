/*
 * Finds the bytes of a file name whose QString form has lost some of them. native_file_name keeps
 * the plain encoding where it can and otherwise rebuilds the path from left to right, searching a
 * folder only for the parts that hold U+FFFD.
 */
#include "log/file_name.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

namespace cvtlog {
namespace {

bool exists(const QByteArray &name)
{
    struct stat info;
    // lstat does not follow links, so a link whose target is gone still counts as a name that
    // exists.
    return ::lstat(name.constData(), &info) == 0;
}

// The one entry of folder whose name decodes to part, or part encoded when there is none
// or more than one.
QByteArray entryDecodingTo(const QByteArray &folder, const QString &part)
{
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(folder.isEmpty() ? "." : folder.constData()), ::closedir);
    QByteArray found;
    int matches = 0;
    if (dir) {
        while (const dirent *entry = ::readdir(dir.get())) {
            const QByteArray name(entry->d_name);
            if (QFile::decodeName(name) == part) {
                found = name;
                ++matches;
            }
        }
    }
    // A folder that cannot be opened leaves matches at 0 and so also ends in the plain encoding.
    return matches == 1 ? found : QFile::encodeName(part);
}

} // namespace

QByteArray native_file_name(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (!path.contains(QChar::ReplacementCharacter) || exists(encoded))
        return encoded;
    QByteArray resolved;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (i > 0)
            resolved += '/';
        // The folder searched is the bytes resolved so far, so a part can be found even below a
        // folder whose own name did not decode.
        if (part.contains(QChar::ReplacementCharacter))
            resolved += entryDecodingTo(resolved, part);
        else
            resolved += QFile::encodeName(part);
    }
    return resolved;
}

} // namespace cvtlog
