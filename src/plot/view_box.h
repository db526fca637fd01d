#pragma once

#include "plot/view_range.h"

#include <QGraphicsWidget>
#include <QPointer>

#include <functional>
#include <memory>

namespace plot {

// An item whose data a view fits its automatic range to, when the item lies directly in
// the view (added with ViewBox::addItem()).
class FittableItem
{
public:
    virtual ~FittableItem() = default;
    // Bounds of the item's finite data; false when there is none.
    virtual bool dataBounds(Range *x, Range *y) const = 0;
};

// A plotting rectangle with a horizontal (x) and a vertical (y) data range.
//
// Items added with addItem() take view (data) coordinates. Each direction either
// fits the data of the view's FittableItems automatically (non-finite values ignored,
// a small margin added) or keeps the range last set. Setting a range by hand, by the mouse or
// through a link switches automatic fitting off in that direction.
class ViewBox : public QGraphicsWidget
{
    Q_OBJECT
public:
    enum Axis { XAxis = 0x1, YAxis = 0x2, XYAxes = XAxis | YAxis };

    explicit ViewBox(QGraphicsItem *parent = nullptr);
    ~ViewBox() override;

    Range xRange() const;
    Range yRange() const;
    // padding is the fraction of the span added on each side.
    void setXRange(double min, double max, double padding = 0.0);
    void setYRange(double min, double max, double padding = 0.0);

    void enableAutoRange(Axis axis, bool enable = true);
    bool autoRangeEnabled(Axis axis) const;

    // Which directions the mouse may pan and zoom (both by default).
    void setMouseEnabled(bool x, bool y);
    bool mouseEnabled(Axis axis) const;

    // This view follows the x range of view; a change made on either one (or on any
    // view further along a chain of links) reaches every linked view. nullptr unlinks.
    void setXLink(ViewBox *view);
    ViewBox *xLink() const;

    // The item becomes a child of the view's content and takes view coordinates. A
    // FittableItem must be one when it is added.
    void addItem(QGraphicsItem *item);
    // Takes the item out of the view and the scene; the caller owns it afterwards.
    void removeItem(QGraphicsItem *item);
    // The data bounds of an item in the view changed (a curve moved along x): the
    // directions that fit automatically fit again.
    void itemDataChanged();

    // Computed from the ranges, so they hold at any magnitude of the data.
    QPointF mapSceneToView(const QPointF &scenePos) const;
    QPointF mapViewToScene(const QPointF &viewPos) const;

    // Mouse actions, in scene coordinates: used by the PlotWidget, and by tests.
    // factor scales the x span about the anchor (below 1 zooms in). Both do nothing on a
    // hidden view or in a direction the mouse may not move.
    void zoomX(double factor, const QPointF &sceneAnchor);
    void panByPixels(const QPointF &sceneDelta);

    // The view whose content holds item (directly or deeper), or nullptr.
    static ViewBox *forItem(const QGraphicsItem *item);

signals:
    // Once per view for each change of either range, after the view has taken it.
    void rangeChanged(plot::Range x, plot::Range y);
    // The geometry changed, in size or in its place in the scene (also when only an
    // ancestor moved).
    void resized();
    // The mapping from view to scene coordinates changed (range or size); emitted before
    // rangeChanged and resized.
    void viewTransformChanged();

protected:
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    class Private;
    std::unique_ptr<Private> d;
};

// Keeps an item told of the transform of the ViewBox it lives in: follows the item from
// view to view (call track() whenever its parent or scene changes) and calls onChange
// once on every track() and on every change of the current view's transform.
class ViewTracker
{
public:
    void track(QGraphicsObject *item, const std::function<void()> &onChange);
    ViewBox *view() const { return m_view; }

private:
    QPointer<ViewBox> m_view;
    QMetaObject::Connection m_connection;
};

} // namespace plot
