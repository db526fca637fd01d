/*
 * Finds the view or axis under a scene position by walking the items there from the topmost down,
 * and keeps the mark for items that own their clicks. The mark lives in the item's own data, so it
 * goes when the item does.
 */
#include "plot/plot_scene.h"

#include "plot/axis_item.h"
#include "plot/view_box.h"

namespace plot {

namespace {

constexpr int ownsClicksKey = 0x4f43;

} // namespace

PlotScene::PlotScene(QObject *parent)
    : QGraphicsScene(parent)
{
    setItemIndexMethod(NoIndex);
}

ViewBox *PlotScene::viewBoxAt(const QPointF &scenePos, const std::function<bool(const ViewBox *)> &accept) const
{
    const QList<QGraphicsItem *> under = items(scenePos, Qt::IntersectsItemShape, Qt::DescendingOrder);
    for (QGraphicsItem *item : under) {
        auto *view = qobject_cast<ViewBox *>(item->toGraphicsObject());
        if (!view)
            view = ViewBox::forItem(item);
        // A hidden or refused view does not end the search, so accept may be asked about several
        // views.
        if (view && view->isVisible() && accept(view))
            return view;
    }
    return nullptr;
}

AxisItem *PlotScene::mouseAxisAt(const QPointF &scenePos) const
{
    const QList<QGraphicsItem *> under = items(scenePos, Qt::IntersectsItemShape, Qt::DescendingOrder);
    for (QGraphicsItem *item : under) {
        // The first axis met decides, even when it is hidden or takes no mouse.
        if (auto *axis = qobject_cast<AxisItem *>(item->toGraphicsObject()))
            return axis->isVisible() && axis->mouseEnabled() ? axis : nullptr;
        if (qobject_cast<ViewBox *>(item->toGraphicsObject()) || ViewBox::forItem(item))
            return nullptr;
    }
    return nullptr;
}

void setOwnsClicks(QGraphicsItem *item, bool owns)
{
    if (item)
        item->setData(ownsClicksKey, owns);
}

bool ownsClicks(const QGraphicsItem *item)
{
    // An unmarked item holds an invalid QVariant, which reads as false.
    return item && item->data(ownsClicksKey).toBool();
}

} // namespace plot
