#include "cursor/measurement_text.h"

#include "log/number_text.h"
#include "traces/trace_table.h"

#include <string>
#include <utility>

AbMeasurement abMeasurement(const cvtlog::Measurement &measurement, bool aAfterB)
{
    AbMeasurement result;
    result.a = measurement.span.a;
    result.b = measurement.span.b;
    result.tA = measurement.span.tA();
    result.tB = measurement.span.tB();
    result.traces = measurement.traces;
    result.loggedA = measurement.loggedA;
    result.loggedB = measurement.loggedB;
    if (aAfterB) {
        std::swap(result.a, result.b);
        std::swap(result.tA, result.tB);
        std::swap(result.loggedA, result.loggedB);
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
    out += "time\ts\t";
    cvtlog::appendTenthsText(out, static_cast<long long>(measurement.a));
    out += '\t';
    cvtlog::appendTenthsText(out, static_cast<long long>(measurement.b));
    out += '\t';
    cvtlog::appendTenthsText(out, static_cast<long long>(measurement.b) - static_cast<long long>(measurement.a));
    out += "\t\t\t\t\n";
    for (std::size_t i = 0; i < measurement.traces.size(); ++i) {
        const cvtlog::TraceMeasurement &trace = measurement.traces[i];
        out += cvtlog::traceOfChannel(i).stem;
        out += '\t';
        out += cvtlog::traceOfChannel(i).unit;
        cvtlog::appendShortestRow(out, '\t', {trace.atA, trace.atB, trace.delta, trace.min, trace.max, trace.mean});
        out += '\t';
        out += std::to_string(trace.gaps);
        out += '\n';
    }
    return QString::fromStdString(out);
}
