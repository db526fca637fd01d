#pragma once

#include "chart/curve_caches.h"
#include "cursor/extra_measurement.h"
#include "log/launches.h"
#include "log/measurement.h"
#include "log/series.h"

#include <atomic>
#include <memory>
#include <vector>

// What a page is built from: the log's series and, where they were made beforehand (on
// the thread that read the log), the caches of its curves and the index of its
// measurement. A page builds what it is not given when it first needs it.
struct PageData
{
    PageData() = default;
    // A page from series alone: it builds its caches and index itself.
    PageData(std::shared_ptr<const cvtlog::LogSeries> series)
        : series(std::move(series))
    {
    }

    std::shared_ptr<const cvtlog::LogSeries> series;
    std::shared_ptr<CurveCaches> caches;
    std::shared_ptr<const cvtlog::MeasurementIndex> index;
    // The measurement's index of the log's extra channels; null for a log without any.
    std::shared_ptr<const ExtraMeasurementIndex> extraIndex;
    // The launches found with the default parameters.
    std::shared_ptr<const std::vector<cvtlog::Launch>> launches;
};

// The caches, the index and the launches of series, made off the GUI thread: together
// they are every pass over the series that building a page and measuring on it need. The series alone
// once cancel (when given) is set; it is looked at between series.
PageData prepare_page_data(std::shared_ptr<const cvtlog::LogSeries> series, const std::atomic<bool> *cancel = nullptr);
