/*
 * Builds the reader's error texts from values its callers pass in, shortening tokens and
 * estimating memory on the way.
 */
#include "log/read/messages.h"

#include "log/read/member_lookup.h"
#include "log/series.h"

#include <cmath>

namespace cvtlog::reader {

QString quotedToken(const QByteArray &token)
{
    constexpr qsizetype shown = 40;
    // A UTF-8 character takes at most 4 bytes, so 160 bytes hold enough to fill the 40 shown, and
    // a huge token is not decoded whole.
    const QString raw = QString::fromUtf8(token.left(4 * shown));
    QString text;
    for (const QChar c : raw) {
        // Checked before adding, so an escape begun at 39 may end at 45, and a token of exactly 40
        // gets no ellipsis.
        if (text.size() >= shown) {
            text += QStringLiteral("…");
            break;
        }
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            text += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            text += c;
    }
    return text;
}

QString notJsonAt(const QString &reason, std::size_t byte, std::size_t line, std::size_t column)
{
    return QStringLiteral("not JSON: %1 at byte %2 (line %3, column %4)").arg(reason).arg(byte).arg(line).arg(column);
}

QString notJson(simdjson::error_code code)
{
    return QStringLiteral("not JSON: %1").arg(QString::fromUtf8(simdjson::error_message(code)));
}

QString outOfMemory(std::size_t bytes, std::size_t records, std::size_t sliceBytes, std::uint64_t available)
{
    constexpr double mega = 1e6;
    const double recordsGuess = records ? double(records) : double(bytes) / double(minRecordBytes);
    // Computed in double, so large counts cannot overflow. With 1,000,000 records, 10 series and 4
    // MB of slices it is 28 MB + 80 MB and a little, shown as 109.
    const double needed = double(sliceBytes) * 7.0 + (recordsGuess + 1) * seriesChannels.size() * sizeof(double);
    QString text = QStringLiteral("out of memory: reading this log of %1 MB needs about %2 MB")
                       .arg(double(bytes) / mega, 0, 'f', 1)
                       .arg(std::ceil(needed / mega), 0, 'f', 0);
    // The need is rounded up and this figure down, so rounding does not hide a shortage.
    if (available) {
        // What the system, a memory cgroup or an address-space limit leaves: for the log,
        // and for the program's own threads and libraries.
        text += QStringLiteral(", and about %1 MB are left to this program").arg(std::floor(double(available) / mega), 0, 'f', 0);
    }
    return text;
}

} // namespace cvtlog::reader
