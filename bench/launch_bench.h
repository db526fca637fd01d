#pragma once

#include <QString>

#include <string>

// The launches' benchmarks, on a log of many launches (a drive of stops and goes):
// the bands' paint and pan step, the table written with twenty speed marks, and the
// longest wait of the window's event loop while the panel and the bands are shown, a
// parameter changes, the chart is dragged and the compare bar's list opens; and the pulls
// view's update from a change of channel to its new curves drawn.
void registerLaunchBenchmarks(const std::string &label, const QString &path);
// Closes the windows the benchmarks kept open, before the application goes.
void clearLaunchBenchmarks();

// cvtlog_bench --memory-launches PATH shown|hidden: the viewer's peak resident memory
// (KiB) with PATH open and the launches panel shown or hidden, after a parameter change
// has found the launches again, as a JSON last line.
int launchMemoryMode(int argc, char **argv);
