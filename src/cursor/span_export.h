#pragma once

#include "log/measurement.h"

#include <QString>

// Writes the samples of span in the export's CSV format to path; a file already there is
// replaced only by one written in full. False, with a sentence in *error, where that fails.
bool export_span(const cvtlog::LogSeries &series, const cvtlog::SampleSpan &span, const QString &path, QString *error);
