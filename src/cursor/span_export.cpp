/*
 * Streams a span of samples as CSV into a QSaveFile, reporting the outcome to the caller.
 */
#include "cursor/span_export.h"

#include "log/series_csv.h"

#include <QSaveFile>

bool export_span(const cvtlog::LogSeries &series, const cvtlog::SampleSpan &span, const QString &path, QString *error)
{
    QSaveFile file(path);
    // Each step runs only if the one before succeeded, so a short write never reaches commit().
    const bool written = file.open(QIODevice::WriteOnly)
                         && cvtlog::writeSeriesCsv(series, span.a, span.b, [&file](std::string_view text) {
                                return file.write(text.data(), qint64(text.size())) == qint64(text.size());
                            })
                         && file.commit();
    if (!written)
        *error = QStringLiteral("%1 could not be written: %2").arg(path, file.errorString());
    return written;
}
