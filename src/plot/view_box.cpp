/*
 * Keeps the x and y data ranges of a plotting rectangle and turns them into the transform of a
 * content item, under which the added items draw in data coordinates. A change of either range
 * comes back through its listener to rangeTaken(), which refreshes the transform and then emits
 * rangeChanged, or marks it as pending while a SignalBatch is open. Methods that may change both
 * directions open such a batch first. Automatic fitting takes its bounds from the content's direct
 * children, so adding, removing or altering a fitted item has to be announced to both ranges
 * through dataChanged().
 */
#include "plot/view_box.h"

#include "plot/linked_range.h"

#include <QGraphicsScene>
#include <QPointer>

namespace plot {

namespace {

// Holds the added items under the view-to-local transform; paints nothing itself.
class ViewContent : public QGraphicsItem
{
public:
    explicit ViewContent(QGraphicsItem *parent)
        : QGraphicsItem(parent)
    {
        setFlag(ItemHasNoContents);
        // Mouse presses pass through to whatever lies beneath; a QGraphicsItem accepts every
        // button by default.
        setAcceptedMouseButtons(Qt::NoButton);
    }

    QRectF boundingRect() const override { return {}; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

// The walk starts at the parent, so an item does not count as its own descendant, and a null item
// gives false.
bool isDescendant(const QGraphicsItem *item, const QGraphicsItem *ancestor)
{
    for (const QGraphicsItem *p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (p == ancestor)
            return true;
    }
    return false;
}

} // namespace

class ViewBox::Private
{
public:
    explicit Private(ViewBox *q)
        : q(q)
    {
    }

    // Joins the bounds of the content's direct children; a FittableItem nested inside another item
    // is not asked. Items without data are skipped, and nullopt means nothing can be fitted.
    // Children spanning 0 to 4 and 2 to 9 give 0 to 9.
    std::optional<Range> curveBounds(bool horizontal) const
    {
        std::optional<Range> bounds;
        for (const QGraphicsItem *child : content->childItems()) {
            const auto *item = dynamic_cast<const FittableItem *>(child);
            Range rx;
            Range ry;
            if (item && item->dataBounds(&rx, &ry))
                bounds = united(bounds, horizontal ? rx : ry);
        }
        return bounds;
    }

    void updateTransform()
    {
        content->setTransform(viewToPixelTransform(x.range(), y.range(), q->size()));
        emit q->viewTransformChanged();
    }

    void rangeTaken()
    {
        // The transform goes first, also inside a batch, so that receivers of rangeChanged already
        // find the new mapping in place.
        updateTransform();
        if (batch > 0)
            pending = true;
        else
            emit q->rangeChanged(x.range(), y.range());
    }

    ViewBox *q;
    ViewContent *content = nullptr;
    LinkedRange x;
    LinkedRange y;
    // A QPointer turns null when the linked view is destroyed, so xLink() does not return a
    // dangling pointer.
    QPointer<ViewBox> xLink;
    bool mouseX = true;
    bool mouseY = true;
    // Counts open batches: nested ones add up, and the outermost emits.
    int batch = 0;
    bool pending = false;
};

namespace {

// Holds back the view's own rangeChanged while both directions change, so that it is
// emitted once, with both new ranges.
class SignalBatch
{
public:
    // Holds references to the counters in the view's Private, so a batch must end before its view
    // does.
    SignalBatch(ViewBox *view, int &depth, bool &pending)
        : m_view(view)
        , m_depth(depth)
        , m_pending(pending)
    {
        ++m_depth;
    }
    ~SignalBatch()
    {
        // The flag is cleared before the signal goes out: a slot that opens a batch of its own
        // would otherwise emit once more for a change already reported.
        if (--m_depth == 0 && m_pending) {
            m_pending = false;
            emit m_view->rangeChanged(m_view->xRange(), m_view->yRange());
        }
    }
    SignalBatch(const SignalBatch &) = delete;
    SignalBatch &operator=(const SignalBatch &) = delete;

private:
    ViewBox *m_view;
    int &m_depth;
    bool &m_pending;
};

} // namespace

ViewBox::ViewBox(QGraphicsItem *parent)
    : QGraphicsWidget(parent)
    , d(std::make_unique<Private>(this))
{
    setFlag(ItemClipsChildrenToShape);
    // Without this flag Qt does not send ItemScenePositionHasChanged, and itemChange() could not
    // report moves.
    setFlag(ItemSendsScenePositionChanges);
    setAcceptedMouseButtons(Qt::NoButton);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    d->content = new ViewContent(this);
    d->x.setBoundsProvider([this] { return d->curveBounds(true); });
    d->y.setBoundsProvider([this] { return d->curveBounds(false); });
    d->x.setAutoFit(true);
    d->y.setAutoFit(true);
    // The listeners are attached last, so the setup above does not reach rangeTaken(); the first
    // transform is therefore set by hand below.
    d->x.setListener([this] { d->rangeTaken(); });
    d->y.setListener([this] { d->rangeTaken(); });
    d->updateTransform();
}

// Defined here because unique_ptr needs the complete Private to delete it.
ViewBox::~ViewBox() = default;

Range ViewBox::xRange() const
{
    return d->x.range();
}

Range ViewBox::yRange() const
{
    return d->y.range();
}

void ViewBox::setXRange(double min, double max, double padding)
{
    // A non-finite bound leaves the range as it was, and bounds in reverse order are swapped: 10
    // and 0 with a padding of 0.1 show -1 to 11.
    if (const std::optional<Range> range = orderedRange(min, max))
        d->x.setRange(padded(*range, padding));
}

void ViewBox::setYRange(double min, double max, double padding)
{
    if (const std::optional<Range> range = orderedRange(min, max))
        d->y.setRange(padded(*range, padding));
}

void ViewBox::enableAutoRange(Axis axis, bool enable)
{
    SignalBatch batch(this, d->batch, d->pending);
    if (axis & XAxis)
        d->x.setAutoFit(enable);
    if (axis & YAxis)
        d->y.setAutoFit(enable);
}

bool ViewBox::autoRangeEnabled(Axis axis) const
{
    // For XYAxes the answer is true when both directions fit automatically; one that does not is
    // enough for false.
    bool enabled = true;
    if (axis & XAxis)
        enabled = enabled && d->x.autoFit();
    if (axis & YAxis)
        enabled = enabled && d->y.autoFit();
    return enabled;
}

void ViewBox::setMouseEnabled(bool x, bool y)
{
    d->mouseX = x;
    d->mouseY = y;
}

bool ViewBox::mouseEnabled(Axis axis) const
{
    bool enabled = true;
    if (axis & XAxis)
        enabled = enabled && d->mouseX;
    if (axis & YAxis)
        enabled = enabled && d->mouseY;
    return enabled;
}

void ViewBox::setXLink(ViewBox *view)
{
    if (view == this)
        return;
    d->xLink = view;
    d->x.setLink(view ? &view->d->x : nullptr);
}

ViewBox *ViewBox::xLink() const
{
    return d->xLink;
}

void ViewBox::addItem(QGraphicsItem *item)
{
    if (!item)
        return;
    item->setParentItem(d->content);
    // Other items have no say in the automatic range, so adding them fits nothing again.
    if (dynamic_cast<FittableItem *>(item)) {
        SignalBatch batch(this, d->batch, d->pending);
        d->x.dataChanged();
        d->y.dataChanged();
    }
}

void ViewBox::removeItem(QGraphicsItem *item)
{
    // An item that lives elsewhere, or the content itself, is left alone.
    if (!item || !isDescendant(item, d->content))
        return;
    // Must be worked out before the item is detached, since its parent is gone afterwards.
    const bool fitted = item->parentItem() == d->content && dynamic_cast<FittableItem *>(item);
    // Detaching leaves the item at the top level of its scene, so it still has to be removed from
    // there before the caller owns it.
    item->setParentItem(nullptr);
    if (item->scene())
        item->scene()->removeItem(item);
    if (fitted) {
        SignalBatch batch(this, d->batch, d->pending);
        d->x.dataChanged();
        d->y.dataChanged();
    }
}

void ViewBox::itemDataChanged()
{
    SignalBatch batch(this, d->batch, d->pending);
    d->x.dataChanged();
    d->y.dataChanged();
}

QPointF ViewBox::mapSceneToView(const QPointF &scenePos) const
{
    // Not through the content's transform: Qt deems a scale below 1e-12 not invertible.
    const QPointF local = mapFromScene(scenePos);
    const QSizeF area = size();
    const double x = area.width() > 0.0 ? local.x() / area.width() : 0.0;
    // Pixels count downwards and data upwards, hence the 1.0 minus. With y from 0 to 10 and a
    // height of 200, local y 50 gives the fraction 0.75 and the value 7.5. Without a height the
    // lower bound is returned.
    const double y = area.height() > 0.0 ? 1.0 - local.y() / area.height() : 0.0;
    return QPointF(d->x.range().valueAt(x), d->y.range().valueAt(y));
}

QPointF ViewBox::mapViewToScene(const QPointF &viewPos) const
{
    const QSizeF area = size();
    const QPointF local(d->x.range().fraction(viewPos.x()) * area.width(),
                        (1.0 - d->y.range().fraction(viewPos.y())) * area.height());
    return mapToScene(local);
}

void ViewBox::zoomX(double factor, const QPointF &sceneAnchor)
{
    if (!isVisible() || !d->mouseX || size().width() <= 0.0)
        return;
    const Range x = d->x.range();
    // The data value under the pointer becomes the anchor, so it stays at the same pixel after the
    // zoom. The width check above keeps this division valid.
    const double anchor = x.valueAt(mapFromScene(sceneAnchor).x() / size().width());
    d->x.setRange(zoomedRange(x, factor, anchor));
}

void ViewBox::panByPixels(const QPointF &sceneDelta)
{
    if (!isVisible())
        return;
    SignalBatch batch(this, d->batch, d->pending);
    if (d->mouseY && size().height() > 0.0 && sceneDelta.y() != 0.0) {
        // Dragging down moves the content down, which raises the range: with 0 to 10 over 200
        // pixels a unit takes 20, so 20 pixels down give 1 to 11. For x the sign is reversed, as
        // its pixels and data grow the same way.
        const Range y = d->y.range();
        d->y.setRange(shiftedRange(y, sceneDelta.y() / y.scale(size().height())));
    }
    if (d->mouseX && size().width() > 0.0 && sceneDelta.x() != 0.0) {
        const Range x = d->x.range();
        d->x.setRange(shiftedRange(x, -sceneDelta.x() / x.scale(size().width())));
    }
}

ViewBox *ViewBox::forItem(const QGraphicsItem *item)
{
    // Starting at the parent means a ViewBox passed in gives the view around it, not itself. Plain
    // items such as ViewContent have no QGraphicsObject and are passed over.
    for (QGraphicsItem *p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (auto *view = qobject_cast<ViewBox *>(p->toGraphicsObject()))
            return view;
    }
    return nullptr;
}

void ViewBox::resizeEvent(QGraphicsSceneResizeEvent *event)
{
    QGraphicsWidget::resizeEvent(event);
    d->updateTransform();
    emit resized();
}

QVariant ViewBox::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemScenePositionHasChanged && d)
        emit resized();
    return QGraphicsWidget::itemChange(change, value);
}

void ViewTracker::track(QGraphicsObject *item, const std::function<void()> &onChange)
{
    ViewBox *view = ViewBox::forItem(item);
    // Connects anew when the view has changed, so repeated calls do not pile up connections. While
    // the view stays the same the function connected first remains in use, and the one passed is
    // called just once below. With item as the context, Qt drops the connection when item is
    // destroyed.
    if (view != m_view) {
        QObject::disconnect(m_connection);
        m_view = view;
        if (view)
            m_connection = QObject::connect(view, &ViewBox::viewTransformChanged, item, onChange);
    }
    onChange();
}

} // namespace plot
