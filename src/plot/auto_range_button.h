#pragma once

#include <QGraphicsObject>

namespace plot {

// A small square button with an "A" that a PlotItem puts in the lower left corner of
// its view. Its click belongs to it alone: the PlotWidget sends no sceneClicked for it.
class AutoRangeButton : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit AutoRangeButton(QGraphicsItem *parent = nullptr);

    static constexpr double side = 16.0;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void clicked();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    bool m_hovering = false;
    bool m_pressed = false;
};

} // namespace plot
