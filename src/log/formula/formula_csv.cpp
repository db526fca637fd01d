/*
 * Writes one CSV row for each computed column, with its values at both ends of the span, their
 * difference and the statistics between them.
 */
#include "log/formula/formula_csv.h"

#include "log/number_text.h"
#include "log/span_index.h"

namespace cvtlog::formula {

std::string computedStatsRows(std::span<const CsvColumn> columns, const SampleSpan &span)
{
    std::string out;
    for (const CsvColumn &column : columns) {
        const SpanStats stats = SpanIndex(column.values).stats(span.a, span.b);
        // The ends are read without a bounds check, so span.a and span.b must be elements of every
        // column.
        const double atA = column.values[span.a];
        const double atB = column.values[span.b];
        out.append(column.name);
        appendShortestRow(out, ',', {atA, atB, atB - atA, stats.min, stats.max, stats.mean});
        out += '\n';
    }
    return out;
}

} // namespace cvtlog::formula
