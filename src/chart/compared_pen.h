#pragma once

#include <QColor>
#include <QPen>

// The pens of a chart's curves: the page's own log solid, a compared log dashed in the
// same colour and width. The dashes (in pen widths: 7 px on, 5 px off at 2 px) stay
// long enough to read as dashes over a noisy trace and short enough to tell from a gap.
inline constexpr int traceWidth = 2;

inline QPen ownTracePen(const QColor &colour)
{
    QPen pen(colour, traceWidth);
    pen.setCosmetic(true);
    return pen;
}

inline QPen comparedTracePen(const QColor &colour)
{
    QPen pen = ownTracePen(colour);
    pen.setDashPattern({3.5, 2.5});
    return pen;
}
