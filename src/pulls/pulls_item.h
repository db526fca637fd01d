#pragma once

#include "plot/view_box.h"

#include <QGraphicsObject>
#include <QPen>
#include <QPolygonF>

#include <vector>

namespace pulls {

// A log's pulls as drawn: their lines (each curve cut where it has no number) in one pen,
// the median's in another, in the view's data coordinates (seconds, the channel's unit).
struct PullLines
{
    std::vector<QPolygonF> curves;
    std::vector<QPolygonF> median;
    QPen pen;
    QPen medianPen;
};

// Every log's pulls in one item of a view: the logs in order, each log's median over its
// own curves; the view fits its range to all of them.
class PullsItem : public QGraphicsObject, public plot::FittableItem
{
    Q_OBJECT
public:
    explicit PullsItem(QGraphicsItem *parent = nullptr);

    void setLines(std::vector<PullLines> lines);
    const std::vector<PullLines> &lines() const { return m_lines; }

    bool dataBounds(plot::Range *x, plot::Range *y) const override;
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    std::vector<PullLines> m_lines;
    QRectF m_bounds;
};

} // namespace pulls
