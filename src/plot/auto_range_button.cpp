/*
 * Draws the button and turns a left press and release on it into clicked(). The press sets
 * m_pressed, which the release requires and clears. The hover handlers set m_hovering, from which
 * paint() picks the fill, and request a repaint.
 */
#include "plot/auto_range_button.h"

#include "plot/plot_scene.h"

#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

namespace plot {

AutoRangeButton::AutoRangeButton(QGraphicsItem *parent)
    : QGraphicsObject(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Show the whole time range"));
    setOwnsClicks(this);
}

QRectF AutoRangeButton::boundingRect() const
{
    // The square's outline is a 1 px cosmetic pen centred on its edge.
    return QRectF(0.0, 0.0, side, side).adjusted(-1.0, -1.0, 1.0, 1.0);
}

void AutoRangeButton::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    QPen pen(QColor(110, 110, 110));
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(m_hovering ? QColor(220, 220, 220, 230) : QColor(245, 245, 245, 160));
    // Inset by half the pen's width: with side 16 the edges lie at 0.5 and 15.5, so the outline
    // fills whole pixels when unscaled.
    const QRectF square(0.5, 0.5, side - 1.0, side - 1.0);
    painter->drawRoundedRect(square, 2.0, 2.0);
    QFont font = painter->font();
    font.setPixelSize(int(side) - 5);
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(QColor(60, 60, 60));
    painter->drawText(square, Qt::AlignCenter, QStringLiteral("A"));
    painter->restore();
}

void AutoRangeButton::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    // Accepting makes this item the mouse grabber, so the release arrives here even from outside
    // the square.
    event->accept();
}

void AutoRangeButton::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = false;
    const QPoint moved = event->screenPos() - event->buttonDownScreenPos(Qt::LeftButton);
    // Travel is the sum of both axes: 3 px across and 4 down count as 7, a click where the drag
    // distance is 10.
    if (moved.manhattanLength() < QApplication::startDragDistance() && boundingRect().contains(event->pos()))
        emit clicked();
}

void AutoRangeButton::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    m_hovering = true;
    update();
}

void AutoRangeButton::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    m_hovering = false;
    update();
}

} // namespace plot
