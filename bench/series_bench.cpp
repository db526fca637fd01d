// What is worked out on read series without a window: the measurement index, a
// measurement between two times, and the launches of a log.

#include "bench_support.h"
#include "benchmarks.h"

#include "log/launches.h"
#include "log/measurement.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

void measureIndexBuild(benchmark::State &state, const LogFile &log)
{
    const auto series = seriesOf(log);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const cvtlog::MeasurementIndex index(series);
        bytes = index.memoryBytes();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["index_bytes_per_sample"] = double(bytes) / double(series->size());
}

// One drag step of line B with the table's numbers updated: span from the two times,
// then all nine traces measured. A sits one sample past a block edge, so its ragged end
// is as long as it gets; B moves back one sample per step, as in a drag.
void measureSpan(benchmark::State &state, const LogFile &log)
{
    const auto series = seriesOf(log);
    const cvtlog::MeasurementIndex index(series);
    const std::size_t size = series->size();
    const double tA = double(size / 3 / 64 * 64 + 1) * 0.1;
    double tB = double(size - 2) * 0.1;
    for (auto _ : state) {
        const std::optional<cvtlog::SampleSpan> span = cvtlog::sampleSpan(tA, tB, size);
        const cvtlog::Measurement measurement = index.measure(*span);
        benchmark::DoNotOptimize(measurement);
        tB = tB - 0.1 > tA ? tB - 0.1 : double(size - 2) * 0.1;
    }
}

// Every launch of the log found with the default parameters, as after a read.
void findLaunchesOf(benchmark::State &state, const LogFile &log)
{
    const auto series = seriesOf(log);
    std::size_t count = 0;
    for (auto _ : state) {
        const std::vector<cvtlog::Launch> launches = cvtlog::findLaunches(*series);
        count = launches.size();
        benchmark::DoNotOptimize(launches.data());
    }
    state.counters["launches"] = double(count);
}
