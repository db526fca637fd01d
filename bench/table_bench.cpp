// Tables of a log's channels: a 64 x 64 table made again from every sample of the log.

#include "bench_support.h"
#include "benchmarks.h"

#include "log/formula/formula_parser.h"
#include "log/formula/formula_program.h"
#include "log/table/channel_table.h"
#include "log/table/table_channels.h"

#include <benchmark/benchmark.h>

#include <QThread>

#include <cstdio>
#include <cstdlib>

// RPM (0 to 8000 in 125s) by TPS (0 to 100 % in 64ths) cells of VSS, with count, mean
// and sd, over the samples where TPS >= 0 && VSS > 1: the filter evaluated and the
// samples binned, the parts' tables merged, on the shared pool as the viewer runs it.
void tableUpdate(benchmark::State &state, const LogFile &log)
{
    const auto series = seriesOf(log);
    const cvtlog::table::TableChannels channels = cvtlog::table::tableChannels(*series);
    const cvtlog::formula::ParseResult parsed = cvtlog::formula::parseFormula("TPS >= 0 && VSS > 1", channels.lookup());
    if (!parsed) {
        std::fprintf(stderr, "the filter does not parse: %s\n", parsed.message().c_str());
        std::exit(1);
    }
    const cvtlog::formula::Program filter = cvtlog::formula::compileFormula(*parsed.formula);
    cvtlog::table::TableRequest request;
    request.x = channels.values[*channels.find("RPM")];
    request.xBins = {0.0, 125.0, 64};
    request.y = channels.values[*channels.find("TPS")];
    request.yBins = {0.0, 100.0 / 64.0, 64};
    request.value = channels.values[*channels.find("VSS")];
    request.filter = &filter;
    request.filterInputs = channels.values;
    request.to = series->size();
    const int threads = std::max(QThread::idealThreadCount(), 1);
    std::size_t counted = 0;
    for (auto _ : state) {
        const cvtlog::table::Table table = cvtlog::table::computeTable(request, threads);
        counted = 0;
        for (const cvtlog::table::TableCell &cell : table.cells)
            counted += cell.count;
        benchmark::DoNotOptimize(table.cells.data());
    }
    state.counters["samples"] = double(series->size());
    state.counters["counted"] = double(counted);
}
