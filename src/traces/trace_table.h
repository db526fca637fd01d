#pragma once

#include "log/channels.h"

#include <QColor>
#include <QString>

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace cvtlog {

// One of the traces every part of a page speaks of: a trace per channel (log/channels.h),
// in the channels' order, and, last, the invisible label trace that lives in the main view.
//
// Only how a trace is drawn is written in the table below; its name, series, unit and
// rounding come from its channel, and the rest follows from the table's order. The row is
// the trace's place in the table (the readout's order), and it is also the column of
// the trace's axis in the chart's grid and the row of its toggle in the side column. A
// trace's axis carries its view's number. The view numbers are a choice of their own:
// they give the order in which the overlay views are stacked and linked.
struct Trace
{
    const char *stem;                          // the channel's name; forms data_<stem>, r<stem>, g<stem>
    std::vector<double> LogSeries::*series;
    int view;                                  // 1 ... count; 1 is the main view
    const char *axisLabel;                     // nullptr: no axis
    QRgb colour;                               // pen, axis label and readout line
    const char *toggleCaption;
    const char *unit;                          // in the readout; nullptr: not shown
    int decimals;                              // readout rounding
    int row = 0;                               // 1 ... count: filled in from the table's order
    int channel = -1;                          // its index in channels; -1 for the label and the extras
    int extra = -1;                            // its index in LogSeries::extra; -1 for the table's traces

    constexpr bool isLabel() const { return view == 1; }
    // A channel of the log beyond the nine (traces/page_traces.h): series is nullptr.
    constexpr bool isExtra() const { return extra >= 0; }
    // The number of the axis that shows this trace's view (a<n> of v<n>); 0: none.
    constexpr int axis() const { return isLabel() ? 0 : view; }
    // The column of the axis in row 1 of the chart's grid; 0: none. The extras' axes follow
    // the nine's, the label having none.
    constexpr int axisColumn() const { return isLabel() ? 0 : isExtra() ? row - 1 : row; }
    constexpr int toggleRow() const { return row; }
    // Object names of the toggle and of its button group; the label's group is spelt gLabel.
    QString toggleName() const { return QStringLiteral("r") + QString::fromUtf8(stem); }
    QString groupName() const { return isLabel() ? QStringLiteral("gLabel") : QStringLiteral("g") + QString::fromUtf8(stem); }
    // "#RRGGBB", upper case, as the readout writes it.
    QString colourName() const { return QColor::fromRgba(colour).name().toUpper(); }
};

// How each channel's trace is drawn, by channel name.
struct TraceLook
{
    std::string_view channel;                  // empty: the label trace
    int view;
    const char *axisLabel;
    QRgb colour;
    const char *toggleCaption;
};

inline constexpr std::array<TraceLook, channels.size() + 1> traceLooks = {{
    {"VSS", 7, "VSS", qRgb(0xFF, 0x00, 0x00), "VSS"},
    {"RPM", 6, "RPM", qRgb(0x00, 0x00, 0x00), "RPM"},
    {"RR", 5, "RR", qRgb(0x80, 0x00, 0x80), "RR"},
    {"TPS", 4, "TPS(%)", qRgb(0x00, 0xFF, 0x00), "TPS"},
    {"ALPHA", 3, "ALPHA", qRgb(0x1E, 0x90, 0xFF), "ALPHA"},
    {"VBAT", 2, "VBAT(V)", qRgb(0xFF, 0x7F, 0x50), "VBAT"},
    {"ms2", 8, "m/s^2", qRgb(0xFF, 0xD7, 0x00), "m/s^2"},
    {"revs2", 9, "rev/s^2", qRgb(0x00, 0x00, 0x8B), "rev/s^2"},
    {"irr", 10, "irr/s^2", qRgb(0xF3, 0xA7, 0xBD), "irr/s^2"},
    {{}, 1, nullptr, qRgba(0xFF, 0xFF, 0xFF, 0x00), "LABEL"},
}};

namespace detail {

// The trace of each look: a channel's name, series, unit and rounding; the label's own.
constexpr std::array<Trace, traceLooks.size()> tracesFromChannels()
{
    std::array<Trace, traceLooks.size()> traces {};
    for (std::size_t i = 0; i < traceLooks.size(); ++i) {
        const TraceLook &look = traceLooks[i];
        Trace &trace = traces[i];
        trace.view = look.view;
        trace.axisLabel = look.axisLabel;
        trace.colour = look.colour;
        trace.toggleCaption = look.toggleCaption;
        trace.row = int(i) + 1;
        if (look.channel.empty()) {
            trace.stem = "LABEL";
            trace.series = &LogSeries::WHITEforLabel;
            trace.unit = nullptr;
            trace.decimals = 0;
        } else {
            const int index = channelIndex(look.channel);
            // A look naming no channel is a compile error: the table is evaluated here.
            if (index < 0)
                throw "a trace names a channel that does not exist";
            trace.channel = index;
            trace.stem = channels[std::size_t(index)].name.data();
            trace.series = channels[std::size_t(index)].series;
            trace.unit = channels[std::size_t(index)].unit.data();
            trace.decimals = channels[std::size_t(index)].decimals;
        }
    }
    return traces;
}

} // namespace detail

inline constexpr std::array traceTable = detail::tracesFromChannels();

// Every trace has a view of its own, so there are as many views as traces; all but the
// label's are data traces, each with an axis.
inline constexpr int traceCount = int(traceTable.size());
inline constexpr int dataTraceCount = traceCount - 1;

// The trace of a table row (1 ... traceCount).
const Trace &trace(int row);

// The trace that draws channel i (of channels); the data rows of the table are the
// channels in their order.
const Trace &traceOfChannel(std::size_t i);

} // namespace cvtlog
