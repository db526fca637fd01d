/*
 * Builds the HTML of a cursor line's readout: a cell with the time and, in a comparison, both
 * logs' names, then a cell with a coloured span per trace. The shorter overload passes an empty
 * ComparedReadout, so both share one path. The fixed data traces come first and the extra channels
 * after them, and whichever comes last closes the cell without a line break.
 */
#include "cursor/readout.h"

#include "log/number_text.h"
#include "traces/page_traces.h"

namespace cvtlog {

QString readout_text(double time, std::size_t index, const LogSeries &series)
{
    return readout_text(time, index, series, ComparedReadout());
}

QString readout_text(double time, std::size_t index, const LogSeries &series, const ComparedReadout &compared,
                     const std::vector<const Trace *> &extras)
{
    // Log names are free text: a < or & in one would otherwise be read as markup.
    const auto escaped = [](const QString &name) { return name.toHtmlEscaped(); };
    // The runs of blanks between the tags are part of the text other tools compare.
    QString html = QStringLiteral("<table bgcolor='black' cellpadding='7' border='0'>   <tr>       "
                                  "<td bgcolor= 'white'>           <span style='color:#000000;'>")
                   + number_text(time, 2) + QStringLiteral(" sec</span>");
    if (compared.series)
        html += QStringLiteral("<br /><span style='color:#000000;'>") + escaped(compared.ownName)
                + QStringLiteral(" | ") + escaped(compared.comparedName) + QStringLiteral("</span>");
    html += QStringLiteral("       </td>   </tr>   <tr>       <td bgcolor= 'white'>");
    for (const Trace &trace : traceTable) {
        if (trace.isLabel())
            continue;
        // With extras to follow, the last data trace needs its line break too.
        const bool last = trace.row == dataTraceCount && extras.empty();
        html += QStringLiteral("           <span style='color:") + trace.colourName() + QStringLiteral(";'> ")
                + number_text(((series).*(trace.series))[index], trace.decimals) + QLatin1Char(' ')
                + QString::fromLatin1(trace.unit);
        // A compared series without an index still gets its separator and a dash, which tells "no
        // sample at this time" from "not comparing". An index that is set must be valid for the
        // compared series.
        if (compared.series) {
            html += QStringLiteral(" | ");
            if (compared.index)
                html += number_text(((*compared.series).*(trace.series))[*compared.index], trace.decimals)
                        + QLatin1Char(' ') + QString::fromLatin1(trace.unit);
            else
                html += QStringLiteral("\u2013");
        }
        html += (last ? QStringLiteral(" </span>") : QStringLiteral(" <br /></span>"));
    }
    // Serves the own and the compared log alike. A log may lack the channel or hold fewer values
    // than the index asks for; both read as a dash.
    const auto extraValue = [](const LogSeries &log, const Trace &trace, std::size_t at) {
        const std::vector<double> *values = traceValues(log, trace);
        if (!values || at >= values->size())
            return QStringLiteral("\u2013");
        // An empty unit starts with the terminating zero, so the channel's name takes its place:
        // with no unit and the stem "Flow", the value is followed by "Flow". The unit pointer
        // itself must not be null.
        const QString unit = QString::fromUtf8(*trace.unit ? trace.unit : trace.stem).toHtmlEscaped();
        return number_text((*values)[at], trace.decimals) + QLatin1Char(' ') + unit;
    };
    for (std::size_t i = 0; i < extras.size(); ++i) {
        const Trace &trace = *extras[i];
        html += QStringLiteral("           <span style='color:") + trace.colourName() + QStringLiteral(";'> ")
                + extraValue(series, trace, index);
        // The channel is looked up afresh in the compared log, so it can show a value on one side
        // and a dash on the other.
        if (compared.series)
            html += QStringLiteral(" | ")
                    + (compared.index ? extraValue(*compared.series, trace, *compared.index) : QStringLiteral("\u2013"));
        html += (i + 1 == extras.size() ? QStringLiteral(" </span>") : QStringLiteral(" <br /></span>"));
    }
    html += QStringLiteral("       </td>   </tr></table>");
    return html;
}

} // namespace cvtlog
