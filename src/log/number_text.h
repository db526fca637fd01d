#pragma once

#include <QString>

#include <cstddef>
#include <initializer_list>
#include <string>

// value rounded to `decimals` places (correctly, from the exact value of the double,
// exact ties to the even digit), printed as the shortest decimal that reads back as the
// rounded double: fixed notation with at least one digit after the point below 1e16,
// exponent form (1e+16) from there on; -0.0, inf, -inf and nan as such.
QString number_text(double value, int decimals);

namespace cvtlog {

// The rounding half of number_text(): the double nearest to value rounded to
// `decimals` places. Non-finite values come back unchanged.
double roundToDecimals(double value, int decimals);

// The shortest text that reads back as value (std::to_chars), with nan for every NaN.
// Used where values leave the program as data (CSV).
QString shortestText(double value);
// The same text appended to out, for writing millions of values without a QString each.
void appendShortestText(std::string &out, double value);
// Each value's text after a separator: the rest of a row of CSV or TSV.
void appendShortestRow(std::string &out, char separator, std::initializer_list<double> values);

// The time of sample k, k tenths of a second, with one decimal: "0.0", "1.7", "276.4".
// Written from the count itself, since k * 0.1 as a double prints as 1.7000000000000002.
QString sample_time_text(std::size_t k);
// A signed count of tenths, such as the time between two samples, as above.
void appendTenthsText(std::string &out, long long tenths);
// A logged TIME (or a difference of two), a count of tenths of a second, in seconds: as
// above where it is a whole count ("55.0" for 550), else the shortest text of tenths / 10.
void appendLoggedTenthsText(std::string &out, double tenths);
QString loggedTenthsText(double tenths);

} // namespace cvtlog
