#pragma once

#include <QGraphicsView>
#include <QPointF>

class QGraphicsWidget;

namespace plot {

class PlotScene;

// A graphics view with its own scene. Its central item (usually a GraphicsLayout)
// always fills the viewport.
//
// Mouse handling: a left press that no item takes starts panning the topmost view
// (ViewBox) under the pointer, the wheel zooms that view's time window around the
// pointer. Items that take the press themselves (a movable InfiniteLine) get it even
// when a view lies on top of them, because views take no mouse buttons of their own.
class PlotWidget : public QGraphicsView
{
    Q_OBJECT
public:
    explicit PlotWidget(QWidget *parent = nullptr);

    void setBackground(const QColor &color);
    void setCentralItem(QGraphicsWidget *item);
    QGraphicsWidget *centralItem() const;

signals:
    // A left press and release without a drag in between. When the click lands on an
    // item with a click notification of its own, that item's notification comes first.
    void sceneClicked(const QPointF &scenePos);
};

} // namespace plot
