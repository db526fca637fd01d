/*
 * Gives a measured span the A and B roles of the user's lines, then writes it as tab-separated
 * text. abMeasurement() settles the direction once, so the two writers take a, b and delta as they
 * find them. comparedMeasurementTsv() writes no header: its rows keep the nine columns that
 * measurementTsv() names, and so line up when put below that text.
 */
#include "cursor/measurement_text.h"

#include "log/number_text.h"
#include "traces/trace_table.h"

#include <string>
#include <utility>

AbMeasurement abMeasurement(const cvtlog::Measurement &measurement, bool aAfterB, std::vector<ExtraMeasurement> extra)
{
    AbMeasurement result;
    result.a = measurement.span.a;
    result.b = measurement.span.b;
    result.tA = measurement.span.tA();
    result.tB = measurement.span.tB();
    result.traces = measurement.traces;
    result.loggedA = measurement.loggedA;
    result.loggedB = measurement.loggedB;
    result.extra = std::move(extra);
    // Swapping the ends is enough for the times and indices: a span from 100 to 250 becomes a =
    // 250, b = 100, and dt comes out as -15 s. Minimum, maximum, mean and gaps stay, as they don't
    // depend on direction.
    if (aAfterB) {
        for (ExtraMeasurement &channel : result.extra) {
            std::swap(channel.values.atA, channel.values.atB);
            channel.values.delta = channel.values.atB - channel.values.atA;
        }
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
    // Cast before subtracting: the indices are unsigned, and with A after B (250 and 100) the
    // difference must be -150 and not wrap round.
    cvtlog::appendTenthsText(out, static_cast<long long>(measurement.b) - static_cast<long long>(measurement.a));
    // Leaves min, max, mean and gaps empty, so the row still has nine fields.
    out += "\t\t\t\t\n";
    // The array has no names of its own: index i must mean the same channel here as in
    // traceOfChannel().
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
    for (const ExtraMeasurement &channel : measurement.extra) {
        const cvtlog::TraceMeasurement &trace = channel.values;
        out += channel.name + '\t' + channel.unit;
        cvtlog::appendShortestRow(out, '\t', {trace.atA, trace.atB, trace.delta, trace.min, trace.max, trace.mean});
        out += '\t';
        out += std::to_string(trace.gaps);
        out += '\n';
    }
    return QString::fromStdString(out);
}

QString comparedMeasurementTsv(const AbMeasurement &own, const ComparedAbMeasurement &compared,
                               const QString &ownName, const QString &comparedName)
{
    const std::string name = comparedName.toStdString();
    const std::string difference = name + " \u2212 " + ownName.toStdString();
    const AbMeasurement *values = compared.values ? &*compared.values : nullptr;
    // An end outside the compared log has been moved to that log's first or last sample, so its
    // value exists but belongs to another time. These flags keep it out of the text, while min,
    // max, mean and gaps still stand for the part that overlaps.
    const bool atA = values && compared.aInside;
    const bool atB = values && compared.bInside;
    std::string out = "time " + name + "\ts\t";
    if (atA)
        cvtlog::appendTenthsText(out, static_cast<long long>(values->a));
    out += '\t';
    if (atB)
        cvtlog::appendTenthsText(out, static_cast<long long>(values->b));
    out += '\t';
    if (atA && atB)
        cvtlog::appendTenthsText(out, static_cast<long long>(values->b) - static_cast<long long>(values->a));
    out += "\t\t\t\t\n";
    // Writes the tab even without a value, so that an empty field keeps its column. The 0.0 passed
    // where nothing was measured is never written.
    const auto field = [&out](bool has, double value) {
        out += '\t';
        if (has)
            cvtlog::appendShortestText(out, value);
    };
    for (std::size_t i = 0; i < own.traces.size(); ++i) {
        const cvtlog::Trace &trace = cvtlog::traceOfChannel(i);
        const cvtlog::TraceMeasurement *measured = values ? &values->traces[i] : nullptr;
        out += std::string(trace.stem) + ' ' + name + '\t' + trace.unit;
        field(atA, measured ? measured->atA : 0.0);
        field(atB, measured ? measured->atB : 0.0);
        field(atA && atB, measured ? measured->delta : 0.0);
        field(measured, measured ? measured->min : 0.0);
        field(measured, measured ? measured->max : 0.0);
        field(measured, measured ? measured->mean : 0.0);
        out += '\t';
        if (measured)
            out += std::to_string(measured->gaps);
        out += '\n';
        // Five tabs leave at A to max empty; field() adds the sixth and puts the difference under
        // mean. Means of 3.5 here and 4.25 in the compared log give 0.75.
        out += std::string(trace.stem) + ' ' + difference + '\t' + trace.unit + "\t\t\t\t\t";
        field(measured, measured ? measured->mean - own.traces[i].mean : 0.0);
        out += "\t\n";
    }
    for (std::size_t i = 0; i < own.extra.size(); ++i) {
        const ExtraMeasurement &mine = own.extra[i];
        // The page's own channels lead, and the compared ones are matched by position. A shorter
        // list and a channel marked as not present end alike, as a null measured and empty fields.
        const ExtraMeasurement *theirs = values && i < values->extra.size() ? &values->extra[i] : nullptr;
        const cvtlog::TraceMeasurement *measured = theirs && theirs->present ? &theirs->values : nullptr;
        out += mine.name + ' ' + name + '\t' + mine.unit;
        // Unlike for the nine traces, atA doesn't imply a measurement here: A may lie inside a
        // compared log that lacks this channel.
        field(measured && atA, measured ? measured->atA : 0.0);
        field(measured && atB, measured ? measured->atB : 0.0);
        field(measured && atA && atB, measured ? measured->delta : 0.0);
        field(measured, measured ? measured->min : 0.0);
        field(measured, measured ? measured->max : 0.0);
        field(measured, measured ? measured->mean : 0.0);
        out += '\t';
        if (measured)
            out += std::to_string(measured->gaps);
        out += '\n';
        out += mine.name + ' ' + difference + '\t' + mine.unit + "\t\t\t\t\t";
        field(measured, measured ? measured->mean - mine.values.mean : 0.0);
        out += "\t\n";
    }
    return QString::fromStdString(out);
}
