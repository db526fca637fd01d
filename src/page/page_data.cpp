/*
 * Prepares a page's data step by step, the curve caches first, and returns the series alone when
 * those come back null or cancel is set after them.
 */
#include "page/page_data.h"

PageData prepare_page_data(std::shared_ptr<const cvtlog::LogSeries> series, const std::atomic<bool> *cancel)
{
    // The move leaves the parameter empty, so the steps below read data.series.
    PageData data(std::move(series));
    data.caches = build_curve_caches(*data.series, cancel);
    if (!data.caches)
        return data;
    if (cancel && cancel->load(std::memory_order_relaxed)) {
        data.caches.reset();
        return data;
    }
    data.index = std::make_shared<const cvtlog::MeasurementIndex>(data.series);
    if (!data.series->extra.empty())
        data.extraIndex = std::make_shared<const ExtraMeasurementIndex>(data.series);
    data.launches = std::make_shared<const std::vector<cvtlog::Launch>>(cvtlog::findLaunches(*data.series));
    return data;
}
