#include "cursor/readout.h"

#include "log/number_text.h"
#include "traces/trace_table.h"

namespace cvtlog {

QString readout_text(double time, std::size_t index, const LogSeries &series)
{
    return readout_text(time, index, series, ComparedReadout());
}

QString readout_text(double time, std::size_t index, const LogSeries &series, const ComparedReadout &compared)
{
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
        const bool last = trace.row == dataTraceCount;
        html += QStringLiteral("           <span style='color:") + trace.colourName() + QStringLiteral(";'> ")
                + number_text(((series).*(trace.series))[index], trace.decimals) + QLatin1Char(' ')
                + QString::fromLatin1(trace.unit);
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
    html += QStringLiteral("       </td>   </tr></table>");
    return html;
}

} // namespace cvtlog
