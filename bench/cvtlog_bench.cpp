// Benchmarks of the viewer's hot paths on generated logs (scripts/bench runs them and
// prints the table).
//
//   cvtlog_bench --log=RECORDS:PATH [--log=...] [Google Benchmark flags]
//       reading, the bare simdjson pass, chart build, repaint, pan (also with keep
//       fitting), zoom (repaint and zoom also with a compared log of the same size laid
//       over the chart), the shift curve following a pan step (until its picture is
//       shown, and the GUI thread's share alone, also for a choice of X), fitting the vertical ranges to the window in view, cursor drag
//       (alone and with the measurement table), the measurement index and a measurement
//       between two cursor lines, the longest time the window's event loop waits for a
//       turn while a log is opened
//   cvtlog_bench --memory PATH
//       opens PATH in a fresh viewer window (offscreen), paints it and prints the
//       process's peak resident memory before and after, in KiB, as a JSON last line
//   cvtlog_bench --memory-read PATH
//       the same for reading PATH alone, without a window
//   cvtlog_bench --memory-launches PATH shown|hidden
//       the viewer's peak memory with PATH open and the launches panel shown or hidden
//       (bench/launch_bench.h, where the launches' benchmarks are described)
//   cvtlog_bench --cancel PATH
//       the longest a cancel takes to act at several moments of reading PATH, in the
//       reader and by closing the window while it reads, as a JSON line
//
// Each area's benchmarks are in bench/<area>_bench.cpp (benchmarks.h lists them); here the
// command line and the list of names.
#include "bench_support.h"
#include "benchmarks.h"
#include "launch_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 2 && std::string(argv[1]) == "--memory")
        return memoryMode(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "--memory-read")
        return memoryReadMode(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "--cancel")
        return cancelMode(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "--memory-launches")
        return launchMemoryMode(argc, argv);

    std::vector<LogFile> logs;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--log=", 0) == 0) {
            const std::string logArgument = arg.substr(6);
            const auto colon = logArgument.find(':');
            if (colon == std::string::npos) {
                std::fprintf(stderr, "--log=RECORDS:PATH\n");
                return 2;
            }
            LogFile log{logArgument.substr(0, colon), QString::fromStdString(logArgument.substr(colon + 1))};
            log.bytes = QFileInfo(log.path).size();
            logs.push_back(log);
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = int(rest.size());
    QApplication app(restCount, rest.data());
    benchmark::Initialize(&restCount, rest.data());

    for (const LogFile &log : logs) {
        const auto add = [&](const char *name, auto function) {
            return benchmark::RegisterBenchmark((std::string(name) + "/" + log.label).c_str(),
                                                [function, log](benchmark::State &state) { function(state, log); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        };
        add("read_and_derive", readAndDerive);
        add("simdjson_bare", [](benchmark::State &s, const LogFile &l) { bareSimdjson(s, l, false); });
        add("simdjson_bare_reused_parser", [](benchmark::State &s, const LogFile &l) { bareSimdjson(s, l, true); });
        add("chart_build", chartBuild);
        add("first_paint", firstPaint);
        add("full_repaint", fullRepaint);
        add("full_repaint_zoomed", fullRepaintZoomed);
        add("pan_step", panStep);
        add("pan_step_fitting", panStepFitting);
        add("zoom_step", [](benchmark::State &s, const LogFile &l) { zoomStep(s, l, false); });
        add("full_repaint_compared", fullRepaintCompared);
        add("zoom_step_compared", [](benchmark::State &s, const LogFile &l) { zoomStep(s, l, true); });
        add("event_loop_gap_compared", eventLoopGapCompared);
        add("xy_update", xyUpdate);
        add("xy_request_pan", [](benchmark::State &s, const LogFile &l) { xyRequest(s, l, false); });
        add("xy_request_choice", [](benchmark::State &s, const LogFile &l) { xyRequest(s, l, true); });
        add("cursor_drag_step", cursorDrag)->Unit(benchmark::kMicrosecond);
        add("cursor_drag_step_measured", cursorDragMeasured)->Unit(benchmark::kMicrosecond);
        add("fit_step", fitStep)->Unit(benchmark::kMicrosecond);
        add("measure_index_build", measureIndexBuild);
        add("measure_span", measureSpan)->Unit(benchmark::kMicrosecond);
        add("event_loop_gap", eventLoopGap);
        add("find_launches", findLaunchesOf);
        add("table_update", tableUpdate);
        registerLaunchBenchmarks(log.label, log.path);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    clearBenchCaches();
    clearLaunchBenchmarks();
    return 0;
}
