#pragma once

#include <QGraphicsScene>

#include <functional>

namespace plot {

class AxisItem;
class ViewBox;

// The scene of a PlotWidget. Its items move and change size with every pan and zoom,
// so it keeps no spatial index.
class PlotScene : public QGraphicsScene
{
    Q_OBJECT
public:
    explicit PlotScene(QObject *parent = nullptr);

    // The topmost visible view under scenePos (the view of the topmost item there) that
    // accept approves, or nullptr.
    ViewBox *viewBoxAt(const QPointF &scenePos, const std::function<bool(const ViewBox *)> &accept) const;
    // The visible axis that takes the mouse (AxisItem::setMouseEnabled()) under scenePos,
    // unless a view lies over it there; nullptr otherwise.
    AxisItem *mouseAxisAt(const QPointF &scenePos) const;
};

// Marks an item whose click is its own: a click on it sends no sceneClicked.
void setOwnsClicks(QGraphicsItem *item, bool owns = true);
bool ownsClicks(const QGraphicsItem *item);

} // namespace plot
