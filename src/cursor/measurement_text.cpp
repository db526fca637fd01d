#include "cursor/measurement_text.h"

#include "chart/trace_table.h"
#include "log/number_text.h"

#include <string>
#include <utility>

namespace {

// The measurement's traces and the trace table's data rows are one list.
constexpr bool tracesMatchChannels()
{
    if (cvtlog::dataChannels.size() != std::size_t(cvtlog::dataTraceCount))
        return false;
    for (std::size_t i = 0; i < cvtlog::dataChannels.size(); ++i) {
        if (cvtlog::traceTable[i].series != cvtlog::dataChannels[i].values)
            return false;
    }
    return true;
}
static_assert(tracesMatchChannels());

} // namespace

AbMeasurement abMeasurement(const cvtlog::Measurement &measurement, bool aAfterB)
{
    AbMeasurement result;
    result.tA = measurement.span.tA();
    result.tB = measurement.span.tB();
    result.traces = measurement.traces;
    if (aAfterB) {
        std::swap(result.tA, result.tB);
        for (cvtlog::TraceMeasurement &trace : result.traces) {
            std::swap(trace.atA, trace.atB);
            // Worked out again rather than negated: a change of nothing stays +0.
            trace.delta = trace.atB - trace.atA;
        }
    }
    return result;
}

QString measurementTsv(const AbMeasurement &measurement)
{
    std::string out = "trace\tunit\tat A\tat B\tdelta\tmin\tmax\tmean\tgaps\n";
    out += "time\ts";
    cvtlog::appendShortestRow(out, '\t', {measurement.tA, measurement.tB, measurement.dt()});
    out += "\t\t\t\t\n";
    for (std::size_t i = 0; i < measurement.traces.size(); ++i) {
        const cvtlog::TraceMeasurement &trace = measurement.traces[i];
        out += cvtlog::traceTable[i].stem;
        out += '\t';
        out += cvtlog::traceTable[i].unit;
        cvtlog::appendShortestRow(out, '\t', {trace.atA, trace.atB, trace.delta, trace.min, trace.max, trace.mean});
        out += '\t';
        out += std::to_string(trace.gaps);
        out += '\n';
    }
    return QString::fromStdString(out);
}
