// Computed channels evaluated over whole logs: formula_bench --benchmark_filter=math_
// math_channel/N: slip, 100 * (RPM - 9.5 * VSS * RR) / RPM, arithmetic over three inputs;
// math_smooth/N: smooth(diff(VSS), 5), window operations over their margins;
// math_apply_page/N: the viewer's work off the GUI thread when its computed channels
// change: the four presets applied to a log (its series copied with four more columns)
// and the page data made from it. N samples,
// the output written into one vector kept from run to run (its first touch is the
// allocator's, not the evaluation's).

#include "app/computed_channels.h"
#include "log/channels.h"
#include "log/formula/formula_eval.h"
#include "log/formula/formula_parser.h"
#include "page/page_data.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <span>
#include <vector>

namespace {

using namespace cvtlog::formula;

// A drive's channels, as many samples as asked: speed, RPM and ratio that vary smoothly,
// with a gap now and then.
struct Channels
{
    std::vector<std::vector<double>> values = std::vector<std::vector<double>>(cvtlog::channels.size());

    explicit Channels(std::size_t n)
    {
        std::vector<double> &vss = values[std::size_t(cvtlog::channelIndex("VSS"))];
        std::vector<double> &rpm = values[std::size_t(cvtlog::channelIndex("RPM"))];
        std::vector<double> &rr = values[std::size_t(cvtlog::channelIndex("RR"))];
        vss.resize(n);
        rpm.resize(n);
        rr.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            const double t = double(k) / 10.0;
            vss[k] = k % 9973 == 0 ? std::nan("") : 60.0 + 50.0 * std::sin(t / 40.0);
            rr[k] = 0.55 + 0.95 * (1.0 + std::cos(t / 55.0));
            rpm[k] = 1500.0 + 2.0 * vss[k] * rr[k] * 9.5;
        }
    }

    std::vector<std::span<const double>> inputs() const
    {
        return std::vector<std::span<const double>>(values.begin(), values.end());
    }
};

void evaluate(benchmark::State &state, const char *text)
{
    const std::size_t n = std::size_t(state.range(0));
    const Channels channels(n);
    const ParseResult parsed = parseFormula(text, logChannelLookup);
    if (!parsed) {
        state.SkipWithError(parsed.message().c_str());
        return;
    }
    const Program program = compileFormula(*parsed.formula);
    const std::vector<std::span<const double>> inputs = channels.inputs();
    std::vector<double> out(n, 1.0);
    for (auto _ : state) {
        evaluateFormula(program, inputs, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
}

void math_channel(benchmark::State &state)
{
    evaluate(state, "100 * (RPM - 9.5 * VSS * RR) / RPM");
}

void math_smooth(benchmark::State &state)
{
    evaluate(state, "smooth(diff(VSS), 5)");
}

void math_apply_page(benchmark::State &state)
{
    const std::size_t n = std::size_t(state.range(0));
    const Channels channels(n);
    cvtlog::LogSeries series;
    series.x.resize(n);
    for (std::size_t k = 0; k < n; ++k)
        series.x[k] = double(k) / 10.0;
    for (std::size_t i = 0; i < cvtlog::channels.size(); ++i) {
        std::vector<double> &values = series.*cvtlog::channels[i].series;
        values = channels.values[i];
        values.resize(n, 0.0);
    }
    series.WHITEforLabel.assign(n, 0.0);
    computed::Definitions definitions;
    for (const computed::Preset &preset : computed::presets())
        definitions.push_back(preset.definition);
    for (auto _ : state) {
        computed::Applied applied = computed::apply(series, definitions);
        PageData data = prepare_page_data(applied.series);
        benchmark::DoNotOptimize(data.caches.get());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
}

} // namespace

BENCHMARK(math_channel)->Arg(100001)->Arg(1000001)->Arg(10000001)->Unit(benchmark::kMillisecond);
BENCHMARK(math_smooth)->Arg(100001)->Arg(1000001)->Arg(10000001)->Unit(benchmark::kMillisecond);

BENCHMARK(math_apply_page)->Arg(1000001)->Arg(10000001)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
