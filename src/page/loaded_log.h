#pragma once

#include "log/log_reader.h"
#include "page/page_data.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// A log read for a page, with what the page needs made from it. The window and its loader
// reach the reading of logs through here alone: log/log_reader.h comes along for the
// result's and the progress's types and for the names of files the system hands over
// (cvtlog::path_from_native).

// A read's result, and after a good read what the page needs made from its series (the
// curves' caches, the measurement's index, the launches), made on the reading thread too:
// those passes over every series are then not the GUI thread's.
struct LoadedLog : cvtlog::LogReadResult
{
    // Made from the series after a good read (prepare_page_data); empty otherwise.
    PageData prepared;
    // What the transform had to say about the log (lines for the user), and the tag it
    // was given with (0 without a transform).
    QStringList notes;
    quint64 transformTag = 0;

    // What a page is built from; the series move along with it.
    PageData pageData() &&;
};

// Run on every log read well, before its page data is made: the series the log is given
// back as, with lines for the user in notes. The series comes as the reader made it, a
// LogSeries of its own that nothing else points at yet, so the transform may change it
// where it lies.
using LogTransform = std::function<std::shared_ptr<const cvtlog::LogSeries>(std::shared_ptr<const cvtlog::LogSeries>,
                                                                            QStringList &notes)>;

// Reads the log at path and, after a good read, transforms it (where a transform is given)
// and prepares its page data, on the calling thread. progress (when given) follows the
// read, and its cancel stops the reading and the preparing alike.
LoadedLog load_log(const QString &path, cvtlog::ReadProgress *progress = nullptr, const LogTransform &transform = {});
