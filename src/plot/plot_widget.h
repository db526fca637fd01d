#pragma once

#include <QGraphicsView>
#include <QPointF>

#include <memory>

class QGraphicsWidget;

namespace plot {

// A graphics view with its own scene. Its central item (usually a GraphicsLayout)
// always fills the viewport.
//
// Mouse handling: a left press that no item takes starts panning the topmost view
// (ViewBox) under the pointer, the wheel zooms that view's time window around the
// pointer. Items that take the press themselves (a movable InfiniteLine) get it even
// when a view lies on top of them, because views take no mouse buttons of their own.
// Over an axis that takes the mouse (AxisItem::setMouseEnabled()) the wheel, a drag and
// a double click act on that axis's view instead. The second press of a double click
// goes where the first went: when no item took the first, it reaches no item and sends
// no second sceneClicked.
class PlotWidget : public QGraphicsView
{
    Q_OBJECT
public:
    explicit PlotWidget(QWidget *parent = nullptr);
    ~PlotWidget() override;

    // Each notch of a wheel (120 eighths of a degree) shows this fraction of the span.
    static constexpr double zoomPerNotch = 0.85;

    void setBackground(const QColor &color);
    // The scene takes the item; a central item set before is deleted.
    void setCentralItem(QGraphicsWidget *item);

signals:
    // A left press and release without a drag in between. When the click lands on an
    // item with a click notification of its own, that item's notification comes first.
    // A click on the auto-range button is the button's alone and sends none.
    void sceneClicked(const QPointF &scenePos);
    // A context menu was asked for at viewportPos and no item under it took the request.
    void contextMenuRequested(const QPoint &viewportPos);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void handlePress(QMouseEvent *event, bool doubleClick);

    class Private;
    std::unique_ptr<Private> d;
};

} // namespace plot
