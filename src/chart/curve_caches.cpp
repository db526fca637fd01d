/*
 * Reduces the table's traces, then the log's extra channels, to min/max blocks, each in the slot
 * where the chart's curves look for it.
 */
#include "chart/curve_caches.h"

#include "log/series.h"
#include "traces/trace_table.h"

#include <algorithm>

std::shared_ptr<CurveCaches> build_curve_caches(const cvtlog::LogSeries &series, const std::atomic<bool> *cancel)
{
    auto caches = std::make_shared<CurveCaches>();
    // Sized up front, so the label's skipped slot stays default-constructed and the others keep
    // their index.
    caches->blocks.resize(cvtlog::traceTable.size() + series.extra.size());
    for (const auto &trace : cvtlog::traceTable) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return nullptr;
        if (trace.isLabel())
            continue;
        const std::vector<double> &values = series.*trace.series;
        // The shorter length wins: 100 times with 98 values give blocks over 98 samples, never
        // reading past the values.
        caches->blocks[trace.view - 1] = plot::MinMaxBlocks(values.data(), std::min(series.x.size(), values.size()));
    }
    // The extra channels after the table's traces, in the log's order.
    for (std::size_t i = 0; i < series.extra.size(); ++i) {
        // Stopping here drops the table's finished blocks too.
        if (cancel && cancel->load(std::memory_order_relaxed))
            return nullptr;
        const std::vector<double> &values = series.extra[i].values;
        caches->blocks[cvtlog::traceTable.size() + i] =
            plot::MinMaxBlocks(values.data(), std::min(series.x.size(), values.size()));
    }
    return caches;
}
