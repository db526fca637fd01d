#include "traces/page_traces.h"

#include <array>

namespace cvtlog {

namespace {

// Dark and middle tones, each at least 3 : 1 against white, none near the nine's red,
// black, purple, green, blue, coral, gold, navy and pink, nor near each other.
constexpr std::array<QRgb, 12> extraPalette = {{
    qRgb(0x00, 0x80, 0x80), // teal
    qRgb(0x8B, 0x45, 0x13), // saddle brown
    qRgb(0xC7, 0x15, 0x85), // violet red
    qRgb(0x6B, 0x8E, 0x23), // olive
    qRgb(0x46, 0x82, 0xB4), // steel blue
    qRgb(0xB8, 0x86, 0x0B), // dark goldenrod
    qRgb(0x48, 0x3D, 0x8B), // slate blue
    qRgb(0x2E, 0x8B, 0x57), // sea green
    qRgb(0x80, 0x00, 0x00), // maroon
    qRgb(0x99, 0x32, 0xCC), // orchid
    qRgb(0x70, 0x80, 0x90), // slate grey
    qRgb(0x00, 0x64, 0x00), // dark green
}};

} // namespace

QRgb extraColour(std::size_t extraPosition)
{
    return extraPalette[extraPosition % extraPalette.size()];
}

std::size_t extraPaletteSize()
{
    return extraPalette.size();
}

TraceStyle traceStyle(std::string_view name, std::size_t extraPosition, std::string_view unit)
{
    for (const Trace &trace : traceTable) {
        if (!trace.isLabel() && name == trace.stem)
            return {trace.colour, QString::fromLatin1(trace.axisLabel), QString::fromUtf8(trace.toggleCaption)};
    }
    const QString caption = QString::fromUtf8(name.data(), qsizetype(name.size()));
    const QString label = unit.empty()
                              ? caption
                              : caption + QLatin1Char('(') + QString::fromUtf8(unit.data(), qsizetype(unit.size()))
                                    + QLatin1Char(')');
    return {extraColour(extraPosition), label, caption};
}

const SeriesColumn *extraColumn(const LogSeries &series, std::string_view name)
{
    for (const SeriesColumn &column : series.extra) {
        if (column.name == name)
            return &column;
    }
    return nullptr;
}

const std::vector<double> *traceValues(const LogSeries &series, const Trace &trace)
{
    if (trace.isLabel())
        return nullptr;
    if (!trace.isExtra())
        return &(series.*trace.series);
    // The page's own log has it at its place; another log by name.
    const auto at = std::size_t(trace.extra);
    if (at < series.extra.size() && series.extra[at].name == trace.stem)
        return &series.extra[at].values;
    const SeriesColumn *column = extraColumn(series, trace.stem);
    return column ? &column->values : nullptr;
}

PageTraces::PageTraces(std::shared_ptr<const LogSeries> series)
    : m_series(std::move(series))
{
    const std::vector<SeriesColumn> &extras = m_series->extra;
    m_traces.assign(traceTable.begin(), traceTable.end());
    // Filled first: the traces point into these strings, which must not move after.
    m_axisLabels.reserve(extras.size());
    m_captions.reserve(extras.size());
    for (std::size_t i = 0; i < extras.size(); ++i) {
        const TraceStyle style = traceStyle(extras[i].name, i, extras[i].unit);
        m_axisLabels.push_back(style.axisLabel.toStdString());
        m_captions.push_back(style.toggleCaption.toStdString());
    }
    for (std::size_t i = 0; i < extras.size(); ++i) {
        const SeriesColumn &column = extras[i];
        Trace trace;
        trace.stem = column.name.c_str();
        trace.series = nullptr;
        trace.view = traceCount + 1 + int(i);
        trace.row = trace.view;
        trace.axisLabel = m_axisLabels[i].c_str();
        trace.colour = extraColour(i);
        trace.toggleCaption = m_captions[i].c_str();
        trace.unit = column.unit.c_str();
        trace.decimals = column.decimals;
        trace.extra = int(i);
        m_traces.push_back(trace);
    }
}

const Trace *PageTraces::byName(std::string_view name) const
{
    for (const Trace &trace : m_traces) {
        if (!trace.isLabel() && name == trace.stem)
            return &trace;
    }
    return nullptr;
}

} // namespace cvtlog
