/*
 * Draws a box with two rows, each a line sample and a name. The box is measured once, in the
 * constructor, from the font and the longer name; paint lays the rows out with the same constants,
 * so a change to the layout has to be made in both.
 */
#include "chart/chart_legend.h"

#include "chart/compared_pen.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {

constexpr double padding = 6.0;
constexpr double sampleLength = 36.0;
constexpr double gap = 8.0;

} // namespace

ChartLegend::ChartLegend(const QString &ownName, const QString &comparedName, const QFont &font)
    : m_own(ownName)
    , m_compared(comparedName)
    , m_font(font)
{
    setAcceptedMouseButtons(Qt::NoButton);
    const QFontMetricsF metrics(m_font);
    const double text = std::max(metrics.horizontalAdvance(m_own), metrics.horizontalAdvance(m_compared));
    // With a widest name of 50 the box is 12 + 36 + 8 + 50 = 106 wide.
    m_rect = QRectF(0.0, 0.0, 2 * padding + sampleLength + gap + text, 2 * padding + 2 * metrics.height());
}

QRectF ChartLegend::boundingRect() const
{
    // The outline straddles the edge of m_rect; the extra unit takes in its outer half, which
    // repaints would otherwise miss.
    return m_rect.adjusted(-1.0, -1.0, 1.0, 1.0);
}

void ChartLegend::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    painter->setPen(QPen(QColor(0x60, 0x60, 0x60), 0));
    painter->setBrush(QColor(255, 255, 255, 235));
    painter->drawRect(m_rect);
    painter->setFont(m_font);
    const QFontMetricsF metrics(m_font);
    const QColor ink(Qt::black);
    for (int row = 0; row < 2; ++row) {
        const double top = padding + row * metrics.height();
        const double middle = top + metrics.height() / 2.0;
        QPen pen = row == 0 ? ownTracePen(ink) : comparedTracePen(ink);
        painter->setPen(pen);
        painter->drawLine(QPointF(padding, middle), QPointF(padding + sampleLength, middle));
        painter->setPen(ink);
        // drawText takes the baseline, hence the ascent added to the row's top.
        painter->drawText(QPointF(padding + sampleLength + gap, top + metrics.ascent()), row == 0 ? m_own : m_compared);
    }
    painter->restore();
}
