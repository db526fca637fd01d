#pragma once

#include "traces/trace_table.h"

#include <QColor>
#include <QString>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cvtlog {

// How a channel is drawn and named, by its name: the nine as the trace table says; any
// other channel in the colour of its place among the log's extra channels
// (extraColour()), its axis labelled with its name (and its unit, where it has one) and
// its toggle captioned with its name.
struct TraceStyle
{
    QRgb colour;
    QString axisLabel;
    QString toggleCaption;
};
TraceStyle traceStyle(std::string_view name, std::size_t extraPosition = 0, std::string_view unit = {});

// The colour of the extra channel at a place among a log's extras. The palette keeps
// apart from the nine's colours and stays readable on the chart's white; past its end it
// starts again.
QRgb extraColour(std::size_t extraPosition);
std::size_t extraPaletteSize();

// The extra channel of a log by name; nullptr where the log has none of that name.
const SeriesColumn *extraColumn(const LogSeries &series, std::string_view name);

// The values a trace draws from a log: its channel's series, or the log's extra channel of
// the trace's name; nullptr where the log has no such channel (a compared log without it)
// and for the label.
const std::vector<double> *traceValues(const LogSeries &series, const Trace &trace);

// The traces of one page: the trace table's (the nine and the label) and, after them, one
// per extra channel of the page's log, in the log's order. An extra trace's row and view
// number follow the table's (traceCount + 1, + 2 ...), its axis's column follows the
// nine's. Its name, unit and rounding are its channel's, its colour, axis label and
// caption its traceStyle(). The description shares the log, whose names it points into.
class PageTraces
{
public:
    explicit PageTraces(std::shared_ptr<const LogSeries> series);
    PageTraces(const PageTraces &) = delete;
    PageTraces &operator=(const PageTraces &) = delete;

    // Every trace, by row - 1.
    const std::vector<Trace> &all() const { return m_traces; }
    int count() const { return int(m_traces.size()); }
    std::size_t extraCount() const { return m_traces.size() - traceTable.size(); }
    // Extra trace i (i < extraCount()).
    const Trace &extra(std::size_t i) const { return m_traces.at(traceTable.size() + i); }
    // The trace of a row (1 ... count()), of a view number, and of a channel's name
    // (nullptr where the page has none).
    const Trace &byRow(int row) const { return m_traces.at(std::size_t(row - 1)); }
    const Trace *byName(std::string_view name) const;

private:
    std::shared_ptr<const LogSeries> m_series;
    // What the extras' traces point at beside the log's own names.
    std::vector<std::string> m_axisLabels;
    std::vector<std::string> m_captions;
    std::vector<Trace> m_traces;
};

} // namespace cvtlog
