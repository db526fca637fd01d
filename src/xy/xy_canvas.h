#pragma once

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QWidget>

#include <functional>

namespace xy {

class ShiftCurveView;

// The plotting rectangle of a canvas of this size: room left and below for the ticks, above
// for the legend and the colour bar's title, right for the colour bar.
QRectF plotRect(const QSize &canvas);

// Where a label of size goes beside a ring of radius around at: of the four places at the
// ring's corners that lie inside within, the one over which covered() counts the fewest
// drawn samples (ties in the order upper right, upper left, lower right, lower left); the
// upper right one moved inside within where none lies inside.
QRectF placeLabel(const QPointF &at, double radius, const QSizeF &size, const QRectF &within,
                  const std::function<long long(const QRectF &)> &covered);

// The shift curve's plotting canvas: the picture, its axes, legend and colour bar, and the
// mouse on it. It paints what its view holds.
class XyCanvas : public QWidget
{
public:
    explicit XyCanvas(ShiftCurveView *view);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    void paintLegend(QPainter &painter, const QRectF &plot);
    void paintColourBar(QPainter &painter, const QRectF &plot);

    ShiftCurveView *m_view;
    QPointF m_press;
    QPointF m_last;
    bool m_pressed = false;
    bool m_dragging = false;
};

} // namespace xy
