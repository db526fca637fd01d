#include "page/loaded_log.h"

PageData LoadedLog::pageData() &&
{
    PageData data = std::move(prepared);
    data.series = std::move(series);
    return data;
}

LoadedLog load_log(const QString &path, cvtlog::ReadProgress *progress)
{
    LoadedLog result{cvtlog::read_log_file(path, progress), {}};
    if (result)
        result.prepared = prepare_page_data(result.series, progress ? &progress->cancel : nullptr);
    return result;
}
