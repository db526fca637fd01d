#pragma once

#include "log/series.h"

#include <QColor>
#include <QString>

#include <array>
#include <vector>

namespace cvtlog {

// One of the ten traces every part of a page speaks of: the nine data traces and the
// invisible label trace that lives in the main view.
struct Trace
{
    int row;                                   // 1 ... 10, the order of the readout
    const char *stem;                          // forms the names: data_<stem>, r<stem>, <stem>_RB
    std::vector<double> LogSeries::*series;
    int view;                                  // v1 ... v10; v1 is the main view
    int axis;                                  // a2 ... a10; 0: none
    const char *axisLabel;                     // nullptr: none
    QRgb colour;                               // pen, axis label and readout line
    int axisColumn;                            // in row 1 of the chart's grid; 0: none
    const char *toggleCaption;
    const char *toggleName;                    // object name of the toggle
    const char *groupName;                     // object name of its button group
    int toggleRow;                             // in the page's side column
    const char *unit;                          // in the readout; nullptr: not shown
    int decimals;                              // readout rounding

    bool isLabel() const { return view == 1; }
    // "#RRGGBB", upper case, as the readout writes it.
    QString colourName() const { return QColor::fromRgba(colour).name().toUpper(); }
};

inline constexpr std::array<Trace, 10> traceTable = {{
    {1, "VSS", &LogSeries::data_VSS, 7, 7, "VSS", qRgb(0xFF, 0x00, 0x00), 1, "VSS", "rVSS", "gVSS", 1, "km/h", 2},
    {2, "RPM", &LogSeries::data_RPM, 6, 6, "RPM", qRgb(0x00, 0x00, 0x00), 2, "RPM", "rRPM", "gRPM", 2, "RPM", 2},
    {3, "RR", &LogSeries::data_RR, 5, 5, "RR", qRgb(0x80, 0x00, 0x80), 3, "RR", "rRR", "gRR", 3, "RR", 2},
    {4, "TPS", &LogSeries::data_TPS, 4, 4, "TPS(%)", qRgb(0x00, 0xFF, 0x00), 4, "TPS", "rTPS", "gTPS", 4, "%", 2},
    {5, "ALPHA", &LogSeries::data_ALPHA, 3, 3, "ALPHA", qRgb(0x1E, 0x90, 0xFF), 5, "ALPHA", "rALPHA", "gALPHA", 5, "ALPHA", 2},
    {6, "VBAT", &LogSeries::data_VBAT, 2, 2, "VBAT(V)", qRgb(0xFF, 0x7F, 0x50), 6, "VBAT", "rVBAT", "gVBAT", 6, "V", 2},
    {7, "ms2", &LogSeries::data_ms2, 8, 8, "m/s^2", qRgb(0xFF, 0xD7, 0x00), 7, "m/s^2", "rms2", "gms2", 7, "m/s2", 3},
    {8, "revs2", &LogSeries::data_revs2, 9, 9, "rev/s^2", qRgb(0x00, 0x00, 0x8B), 8, "rev/s^2", "rrevs2", "grevs2", 8, "rev/s2", 3},
    {9, "irr", &LogSeries::data_irr, 10, 10, "irr/s^2", qRgb(0xF3, 0xA7, 0xBD), 9, "irr/s^2", "rirr", "girr", 9, "irr/s2", 3},
    {10, "LABEL", &LogSeries::WHITEforLabel, 1, 0, nullptr, qRgba(0xFF, 0xFF, 0xFF, 0x00), 0, "LABEL", "rLABEL", "gLabel", 10, nullptr, 0},
}};

// The trace of a table row (1 ... 10).
inline const Trace &trace(int row)
{
    return traceTable.at(row - 1);
}

} // namespace cvtlog
