#pragma once

// The benchmarks of each area, on a log given with --log, and the modes of their own,
// registered and called by cvtlog_bench.cpp; each defined in the file named above it.

#include "bench_support.h"

#include <benchmark/benchmark.h>

// read_bench.cpp
void readAndDerive(benchmark::State &state, const LogFile &log);
void bareSimdjson(benchmark::State &state, const LogFile &log, bool reuseParser);
int memoryReadMode(int argc, char **argv);
int cancelMode(int argc, char **argv);

// chart_bench.cpp
void chartBuild(benchmark::State &state, const LogFile &log);
void firstPaint(benchmark::State &state, const LogFile &log);
void fullRepaint(benchmark::State &state, const LogFile &log);
void fullRepaintCompared(benchmark::State &state, const LogFile &log);
void panStep(benchmark::State &state, const LogFile &log);
void panStepFitting(benchmark::State &state, const LogFile &log);
void fullRepaintZoomed(benchmark::State &state, const LogFile &log);
void zoomStep(benchmark::State &state, const LogFile &log, bool compared);
void fitStep(benchmark::State &state, const LogFile &log);

// xy_bench.cpp
void xyUpdate(benchmark::State &state, const LogFile &log);
void xyRequest(benchmark::State &state, const LogFile &log, bool choice);

// cursor_bench.cpp
void cursorDrag(benchmark::State &state, const LogFile &log);
void cursorDragMeasured(benchmark::State &state, const LogFile &log);

// series_bench.cpp
void measureIndexBuild(benchmark::State &state, const LogFile &log);
void measureSpan(benchmark::State &state, const LogFile &log);
void findLaunchesOf(benchmark::State &state, const LogFile &log);

// window_bench.cpp
void eventLoopGap(benchmark::State &state, const LogFile &log);
void eventLoopGapCompared(benchmark::State &state, const LogFile &log);
int memoryMode(int argc, char **argv);

// table_bench.cpp
void tableUpdate(benchmark::State &state, const LogFile &log);
