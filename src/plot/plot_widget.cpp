#include "plot/plot_widget.h"

#include "plot/axis_item.h"
#include "plot/plot_scene.h"
#include "plot/view_box.h"

#include <QApplication>
#include <QGraphicsWidget>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>

#include <cmath>

namespace plot {

class PlotWidget::Private
{
public:
    PlotScene *scene = nullptr;
    QPointer<QGraphicsWidget> central;

    bool leftDown = false;
    bool dragging = false;
    bool clickOwnedByItem = false;
    // Whether an item took the last left press: the second press of a double click goes
    // where the first went.
    bool pressTakenByItem = false;
    QPoint pressGlobal;
    QPointF lastScenePos;
    QPointer<ViewBox> panView;
    QPointer<AxisItem> panAxis;
};

PlotWidget::PlotWidget(QWidget *parent)
    : QGraphicsView(parent)
    , d(std::make_unique<Private>())
{
    d->scene = new PlotScene(this);
    setScene(d->scene);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setDragMode(QGraphicsView::NoDrag);
    setRenderHint(QPainter::Antialiasing);
    setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);
    setOptimizationFlag(QGraphicsView::DontAdjustForAntialiasing);
    setSceneRect(QRectF(QPointF(0.0, 0.0), QSizeF(viewport()->size())));
    // No plot item takes a drop: one over the plot is for the widgets around it (a
    // graphics view would otherwise take it and refuse it).
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
}

PlotWidget::~PlotWidget()
{
    // The scene's items are deleted with it; nothing here may outlive them.
    setScene(nullptr);
    delete d->scene;
}

void PlotWidget::setBackground(const QColor &color)
{
    setBackgroundBrush(color);
}

void PlotWidget::setCentralItem(QGraphicsWidget *item)
{
    if (item == d->central)
        return;
    delete d->central;
    d->central = item;
    if (item) {
        d->scene->addItem(item);
        item->setGeometry(sceneRect());
    }
}

void PlotWidget::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    // Scene coordinates are viewport pixels: the scene is exactly the viewport.
    const QRectF area(QPointF(0.0, 0.0), QSizeF(viewport()->size()));
    setSceneRect(area);
    if (d->central)
        d->central->setGeometry(area);
}

void PlotWidget::contextMenuEvent(QContextMenuEvent *event)
{
    // Items under the pointer (a cursor line) have the first say; the widget's own menu
    // is for the rest of the chart.
    QGraphicsView::contextMenuEvent(event);
    if (event->isAccepted())
        return;
    event->accept();
    emit contextMenuRequested(event->pos());
}

void PlotWidget::mousePressEvent(QMouseEvent *event)
{
    handlePress(event, false);
}

void PlotWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    handlePress(event, true);
}

void PlotWidget::handlePress(QMouseEvent *event, bool doubleClick)
{
    const bool left = event->button() == Qt::LeftButton;
    if (left) {
        d->leftDown = true;
        d->dragging = false;
        d->clickOwnedByItem = false;
        d->panView = nullptr;
        d->panAxis = nullptr;
        d->pressGlobal = event->globalPosition().toPoint();
    }
    // A double click on the plot is one click, told after its first press and release;
    // its second press must not reach an item that the first click put under the pointer.
    const bool offerToItems = !(left && doubleClick && !d->pressTakenByItem);
    if (offerToItems) {
        if (doubleClick)
            QGraphicsView::mouseDoubleClickEvent(event);
        else
            QGraphicsView::mousePressEvent(event);
    }
    if (!left)
        return;
    if (offerToItems && event->isAccepted()) {
        d->pressTakenByItem = true;
        d->clickOwnedByItem = ownsClicks(d->scene->mouseGrabberItem());
        return;
    }
    d->pressTakenByItem = false;
    d->lastScenePos = mapToScene(event->position().toPoint());
    if (doubleClick)
        d->clickOwnedByItem = true;
    if (AxisItem *axis = d->scene->mouseAxisAt(d->lastScenePos)) {
        d->clickOwnedByItem = true;
        if (doubleClick)
            axis->fitToData();
        else
            d->panAxis = axis;
    } else {
        d->panView = d->scene->viewBoxAt(d->lastScenePos, [](const ViewBox *view) {
            return view->mouseEnabled(ViewBox::XAxis) || view->mouseEnabled(ViewBox::YAxis);
        });
    }
    event->accept();
}

void PlotWidget::mouseMoveEvent(QMouseEvent *event)
{
    QGraphicsView::mouseMoveEvent(event);
    if (!d->leftDown || !(event->buttons() & Qt::LeftButton))
        return;
    if (!d->dragging) {
        const QPoint moved = event->globalPosition().toPoint() - d->pressGlobal;
        if (moved.manhattanLength() < QApplication::startDragDistance())
            return;
        d->dragging = true;
    }
    const QPointF scenePos = mapToScene(event->position().toPoint());
    if (d->panAxis)
        d->panAxis->panByPixels(scenePos - d->lastScenePos);
    else if (d->panView)
        d->panView->panByPixels(scenePos - d->lastScenePos);
    d->lastScenePos = scenePos;
}

void PlotWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QGraphicsView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !d->leftDown)
        return;
    d->leftDown = false;
    d->panView = nullptr;
    d->panAxis = nullptr;
    if (!d->dragging && !d->clickOwnedByItem)
        emit sceneClicked(mapToScene(event->position().toPoint()));
    d->dragging = false;
}

void PlotWidget::wheelEvent(QWheelEvent *event)
{
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0.0) {
        event->ignore();
        return;
    }
    const QPointF scenePos = mapToScene(event->position().toPoint());
    const double factor = std::pow(zoomPerNotch, notches);
    if (AxisItem *axis = d->scene->mouseAxisAt(scenePos)) {
        axis->zoomAt(factor, scenePos);
        event->accept();
        return;
    }
    ViewBox *view = d->scene->viewBoxAt(scenePos, [](const ViewBox *v) { return v->mouseEnabled(ViewBox::XAxis); });
    if (view)
        view->zoomX(factor, scenePos);
    event->accept();
}

} // namespace plot
