/*
 * Writes a table as CSV text and maps statistics to and from their names. tableCsv() builds the
 * header from the column names, then a row for each cell. The two must agree: the header has Y's
 * columns where columns.y is not empty, the rows have Y's edges where table.yBins is set.
 */
#include "log/table/table_csv.h"

#include "log/number_text.h"

#include <array>
#include <cmath>

namespace cvtlog::table {

namespace {

// In the order of Statistic's enumerators, since statisticNamed() casts an index to one and
// statisticName() indexes by one.
constexpr std::array<std::string_view, 4> statisticNames {"mean", "min", "max", "sd"};

// Both ends come from edge(), so a bin's upper edge is written exactly as the next bin's lower
// one.
void appendEdges(std::string &out, const BinAxis &axis, int i)
{
    appendShortestText(out, axis.edge(i));
    out += ',';
    appendShortestText(out, axis.edge(i + 1));
    out += ',';
}

double statistic(const TableCell &cell, Statistic which)
{
    switch (which) {
    case Statistic::mean: return cell.mean;
    case Statistic::min: return cell.min;
    case Statistic::max: return cell.max;
    case Statistic::sd: return cell.sd;
    }
    return cell.mean;
}

} // namespace

std::optional<Statistic> statisticNamed(std::string_view name)
{
    for (std::size_t i = 0; i < statisticNames.size(); ++i) {
        if (statisticNames[i] == name)
            return Statistic(i);
    }
    return std::nullopt;
}

std::string_view statisticName(Statistic statistic)
{
    return statisticNames[std::size_t(statistic)];
}

std::string tableCsv(const Table &table, const TableColumns &columns)
{
    std::string out;
    for (const std::string_view axis : {columns.x, columns.y}) {
        if (axis.empty())
            continue;
        out.append(axis).append("_from,").append(axis).append("_to,");
    }
    out += "count,time";
    if (!columns.value.empty())
        out.append(",").append(statisticName(columns.statistic)).append("_").append(columns.value);
    out += '\n';
    for (int i = 0; i < table.xBins.count; ++i) {
        for (int j = 0; j < table.yCount(); ++j) {
            const TableCell &cell = table.at(i, j);
            appendEdges(out, table.xBins, i);
            if (table.yBins)
                appendEdges(out, *table.yBins, j);
            out += std::to_string(cell.count);
            out += ',';
            // A sample stands for a tenth of a second, so the count is already the time in tenths:
            // 25 samples are 2.5 s.
            appendTenthsText(out, static_cast<long long>(cell.count));
            if (!columns.value.empty()) {
                out += ',';
                // NaN can also be a true result: the mean of +inf and -inf is NaN with values at
                // 2, and is written. The field stays empty for a cell with values at 0, or at 1
                // for sd.
                const double value = statistic(cell, columns.statistic);
                // A statistic of no numbers is left empty, not written as nan.
                if (!std::isnan(value) || cell.values >= (columns.statistic == Statistic::sd ? 2u : 1u))
                    appendShortestText(out, value);
            }
            out += '\n';
        }
    }
    return out;
}

} // namespace cvtlog::table
