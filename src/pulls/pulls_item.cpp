#include "pulls/pulls_item.h"

#include <QPainter>

namespace pulls {

PullsItem::PullsItem(QGraphicsItem *parent)
    : QGraphicsObject(parent)
{
}

void PullsItem::setLines(std::vector<PullLines> lines)
{
    prepareGeometryChange();
    m_lines = std::move(lines);
    m_bounds = QRectF();
    for (const PullLines &log : m_lines) {
        for (const std::vector<QPolygonF> *polygons : {&log.curves, &log.median}) {
            for (const QPolygonF &polygon : *polygons)
                m_bounds = m_bounds.isNull() ? polygon.boundingRect() : m_bounds.united(polygon.boundingRect());
        }
    }
    update();
    if (plot::ViewBox *view = plot::ViewBox::forItem(this))
        view->itemDataChanged();
}

bool PullsItem::dataBounds(plot::Range *x, plot::Range *y) const
{
    if (m_bounds.isNull())
        return false;
    *x = {m_bounds.left(), m_bounds.right()};
    *y = {m_bounds.top(), m_bounds.bottom()};
    return true;
}

QRectF PullsItem::boundingRect() const
{
    // The view clips its content; the lines' cosmetic pens reach a few pixels past the
    // data, which a margin of the data's span covers at any zoom the view allows.
    const double dx = std::max(m_bounds.width(), 1.0);
    const double dy = std::max(m_bounds.height(), 1.0);
    return m_bounds.adjusted(-dx, -dy, dx, dy);
}

void PullsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    for (const PullLines &log : m_lines) {
        painter->setPen(log.pen);
        for (const QPolygonF &curve : log.curves)
            painter->drawPolyline(curve);
    }
    // The medians over every log's curves.
    painter->setRenderHint(QPainter::Antialiasing);
    for (const PullLines &log : m_lines) {
        painter->setPen(log.medianPen);
        for (const QPolygonF &line : log.median)
            painter->drawPolyline(line);
    }
}

} // namespace pulls
