#pragma once

#include "plot/decimation.h"

#include <atomic>
#include <memory>
#include <vector>

namespace cvtlog {
struct LogSeries;
}

// The min/max caches of a log's curves, as each curve of its chart would build them for
// itself: one per trace, by the trace's view number - 1 (the log's extra channels after the
// table's traces, as cvtlog::PageTraces numbers them), and none for the label, which
// draws nothing. Building them is a pass over every series; made on the thread that read
// the log, they spare the GUI thread that pass while it builds the page.
struct CurveCaches
{
    std::vector<plot::MinMaxBlocks> blocks;
};

// Null once cancel (when given) is set; it is looked at between series.
std::shared_ptr<CurveCaches> build_curve_caches(const cvtlog::LogSeries &series,
                                                const std::atomic<bool> *cancel = nullptr);
