#include "plot/plot_widget.h"

#include "plot/plot_scene.h"
#include "plot/view_box.h"

#include <QApplication>
#include <QGraphicsWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>

#include <cmath>

namespace plot {

namespace {

// Each notch of a wheel (120 eighths of a degree) shows this fraction of the span.
constexpr double zoomPerNotch = 0.85;

} // namespace

class PlotWidget::Private
{
public:
    PlotScene *scene = nullptr;
    QPointer<QGraphicsWidget> central;

    bool leftDown = false;
    bool dragging = false;
    bool clickOwnedByItem = false;
    QPoint pressGlobal;
    QPointF lastScenePos;
    QPointer<ViewBox> panView;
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

void PlotWidget::mousePressEvent(QMouseEvent *event)
{
    handlePress(event, false);
}

void PlotWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is a press like any other to the plot.
    handlePress(event, true);
}

void PlotWidget::handlePress(QMouseEvent *event, bool doubleClick)
{
    if (event->button() == Qt::LeftButton) {
        d->leftDown = true;
        d->dragging = false;
        d->clickOwnedByItem = false;
        d->panView = nullptr;
        d->pressGlobal = event->globalPosition().toPoint();
    }
    if (doubleClick)
        QGraphicsView::mouseDoubleClickEvent(event);
    else
        QGraphicsView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    if (event->isAccepted()) {
        d->clickOwnedByItem = ownsClicks(d->scene->mouseGrabberItem());
        return;
    }
    d->lastScenePos = mapToScene(event->position().toPoint());
    d->panView = d->scene->viewBoxAt(d->lastScenePos, [](const ViewBox *view) {
        return view->mouseEnabled(ViewBox::XAxis) || view->mouseEnabled(ViewBox::YAxis);
    });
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
    if (d->panView) {
        const QPointF scenePos = mapToScene(event->position().toPoint());
        d->panView->panByPixels(scenePos - d->lastScenePos);
        d->lastScenePos = scenePos;
    }
}

void PlotWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QGraphicsView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !d->leftDown)
        return;
    d->leftDown = false;
    d->panView = nullptr;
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
    ViewBox *view = d->scene->viewBoxAt(scenePos, [](const ViewBox *v) { return v->mouseEnabled(ViewBox::XAxis); });
    if (view)
        view->zoomX(std::pow(zoomPerNotch, notches), scenePos);
    event->accept();
}

} // namespace plot
