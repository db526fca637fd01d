#pragma once

#include "log/table/channel_table.h"

#include <optional>
#include <string>
#include <string_view>

// A table as the export's CSV: one row per cell, X's bins outer and Y's inner, empty
// cells included. Header X_from,X_to[,Y_from,Y_to],count,time[,STAT_V]; each bin's edges
// as the shortest text that reads back as them, the count of samples, their time in
// seconds (tenths, one decimal) and the statistic, empty where no sample has a number
// for the value channel (sd: below two). Lines end in '\n'.
namespace cvtlog::table {

enum class Statistic { mean, min, max, sd };

// "mean", "min", "max", "sd", or nullopt.
std::optional<Statistic> statisticNamed(std::string_view name);
std::string_view statisticName(Statistic statistic);

struct TableColumns
{
    std::string_view x;
    std::string_view y;     // empty: a 1-D table
    std::string_view value; // empty: no statistic
    Statistic statistic = Statistic::mean;
};

std::string tableCsv(const Table &table, const TableColumns &columns);

} // namespace cvtlog::table
