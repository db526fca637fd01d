#include "cursor/readout.h"

#include "log/number_text.h"
#include "traces/trace_table.h"

namespace cvtlog {

QString readout_text(double time, std::size_t index, const LogSeries &series)
{
    // The runs of blanks between the tags are part of the text other tools compare.
    QString html = QStringLiteral("<table bgcolor='black' cellpadding='7' border='0'>   <tr>       "
                                  "<td bgcolor= 'white'>           <span style='color:#000000;'>")
                   + number_text(time, 2)
                   + QStringLiteral(" sec</span>       </td>   </tr>   <tr>       <td bgcolor= 'white'>");
    for (const Trace &trace : traceTable) {
        if (trace.isLabel())
            continue;
        const bool last = trace.row == dataTraceCount;
        html += QStringLiteral("           <span style='color:") + trace.colourName() + QStringLiteral(";'> ")
                + number_text(((series).*(trace.series))[index], trace.decimals) + QLatin1Char(' ')
                + QString::fromLatin1(trace.unit)
                + (last ? QStringLiteral(" </span>") : QStringLiteral(" <br /></span>"));
    }
    html += QStringLiteral("       </td>   </tr></table>");
    return html;
}

} // namespace cvtlog
