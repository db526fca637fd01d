#pragma once

#include "log/series.h"

#include <QColor>
#include <QString>

#include <array>
#include <cstddef>
#include <vector>

namespace cvtlog {

// One of the traces every part of a page speaks of: the data traces and, last, the
// invisible label trace that lives in the main view.
//
// Only what is a choice is written in the table; the rest follows from it. The row is
// the trace's place in the table (the readout's order), and it is also the column of
// the trace's axis in the chart's grid and the row of its toggle in the side column. A
// trace's axis carries its view's number. The view numbers are a choice of their own:
// they give the order in which the overlay views are stacked and linked.
struct Trace
{
    const char *stem;                          // forms the names: data_<stem>, r<stem>, g<stem>
    std::vector<double> LogSeries::*series;
    int view;                                  // 1 ... count; 1 is the main view
    const char *axisLabel;                     // nullptr: no axis
    QRgb colour;                               // pen, axis label and readout line
    const char *toggleCaption;
    const char *unit;                          // in the readout; nullptr: not shown
    int decimals;                              // readout rounding
    int row = 0;                               // 1 ... count: filled in from the table's order

    bool isLabel() const { return view == 1; }
    // The number of the axis that shows this trace's view (a<n> of v<n>); 0: none.
    int axis() const { return isLabel() ? 0 : view; }
    // The column of the axis in row 1 of the chart's grid; 0: none.
    int axisColumn() const { return isLabel() ? 0 : row; }
    int toggleRow() const { return row; }
    // Object names of the toggle and of its button group; the label's group is spelt gLabel.
    QString toggleName() const { return QStringLiteral("r") + QLatin1String(stem); }
    QString groupName() const { return isLabel() ? QStringLiteral("gLabel") : QStringLiteral("g") + QLatin1String(stem); }
    // "#RRGGBB", upper case, as the readout writes it.
    QString colourName() const { return QColor::fromRgba(colour).name().toUpper(); }
};

namespace detail {

template<std::size_t N>
constexpr std::array<Trace, N> numbered(std::array<Trace, N> traces)
{
    for (std::size_t i = 0; i < N; ++i)
        traces[i].row = int(i) + 1;
    return traces;
}

} // namespace detail

inline constexpr std::array traceTable = detail::numbered<10>({{
    {"VSS", &LogSeries::data_VSS, 7, "VSS", qRgb(0xFF, 0x00, 0x00), "VSS", "km/h", 2},
    {"RPM", &LogSeries::data_RPM, 6, "RPM", qRgb(0x00, 0x00, 0x00), "RPM", "RPM", 2},
    {"RR", &LogSeries::data_RR, 5, "RR", qRgb(0x80, 0x00, 0x80), "RR", "RR", 2},
    {"TPS", &LogSeries::data_TPS, 4, "TPS(%)", qRgb(0x00, 0xFF, 0x00), "TPS", "%", 2},
    {"ALPHA", &LogSeries::data_ALPHA, 3, "ALPHA", qRgb(0x1E, 0x90, 0xFF), "ALPHA", "ALPHA", 2},
    {"VBAT", &LogSeries::data_VBAT, 2, "VBAT(V)", qRgb(0xFF, 0x7F, 0x50), "VBAT", "V", 2},
    {"ms2", &LogSeries::data_ms2, 8, "m/s^2", qRgb(0xFF, 0xD7, 0x00), "m/s^2", "m/s2", 3},
    {"revs2", &LogSeries::data_revs2, 9, "rev/s^2", qRgb(0x00, 0x00, 0x8B), "rev/s^2", "rev/s2", 3},
    {"irr", &LogSeries::data_irr, 10, "irr/s^2", qRgb(0xF3, 0xA7, 0xBD), "irr/s^2", "irr/s2", 3},
    {"LABEL", &LogSeries::WHITEforLabel, 1, nullptr, qRgba(0xFF, 0xFF, 0xFF, 0x00), "LABEL", nullptr, 0},
}});

// Every trace has a view of its own, so there are as many views as traces; all but the
// label's are data traces, each with an axis.
inline constexpr int traceCount = int(traceTable.size());
inline constexpr int dataTraceCount = traceCount - 1;

// The trace of a table row (1 ... traceCount).
inline const Trace &trace(int row)
{
    return traceTable.at(std::size_t(row - 1));
}

} // namespace cvtlog
