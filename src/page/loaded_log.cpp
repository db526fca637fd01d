/*
 * Runs reading, transforming and preparing in that order, each step needing the one before to have
 * succeeded.
 */
#include "page/loaded_log.h"

PageData LoadedLog::pageData() &&
{
    PageData data = std::move(prepared);
    data.series = std::move(series);
    return data;
}

LoadedLog load_log(const QString &path, cvtlog::ReadProgress *progress, const LogTransform &transform)
{
    LoadedLog result{cvtlog::read_log_file(path, progress), {}, {}, 0};
    // A cancelled read skips the transform; preparing gets the same cancel flag to watch.
    if (result && transform && !(progress && progress->cancel))
        result.series = transform(std::move(result.series), result.notes);
    if (result)
        result.prepared = prepare_page_data(result.series, progress ? &progress->cancel : nullptr);
    return result;
}
