#include "plot/infinite_line.h"

#include "plot/view_box.h"

#include <QApplication>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace plot {

namespace {

// Half the width the mouse can take the line by, in pixels.
constexpr double hitHalfWidth = 4.0;

// The event's item position can be computed from a stale scene transform while the item
// moves, so the parent's mapping is used: its view's, which holds at any scale.
double parentX(const QGraphicsItem *item, const QGraphicsSceneMouseEvent *event)
{
    if (const ViewBox *view = ViewBox::forItem(item))
        return view->mapSceneToView(event->scenePos()).x();
    const QGraphicsItem *parent = item->parentItem();
    return parent ? parent->mapFromScene(event->scenePos()).x() : event->scenePos().x();
}

double penHalfWidth(const QPen &pen)
{
    return std::max(pen.widthF(), 1.0) / 2.0;
}

// Pixels between the line's pen and its label, and between the label and the view's top.
constexpr double labelGap = 2.0;

QFont labelFont()
{
    QFont font = QApplication::font();
    font.setBold(true);
    return font;
}

} // namespace

class InfiniteLine::Private
{
public:
    QPen pen;
    QPen hoverPen;
    QString label;
    QGraphicsSimpleTextItem *labelItem = nullptr; // a child, made with the first label
    double lowest = -std::numeric_limits<double>::infinity();
    double highest = std::numeric_limits<double>::infinity();
    bool hovering = false;
    bool pressed = false;
    bool dragging = false;
    double pressValue = 0.0;
    double pressParentX = 0.0;
    // Both in local coordinates, sized in pixels across and to the view's y range along.
    QRectF rect;
    QRectF hitRect;
    ViewTracker view;
};

InfiniteLine::InfiniteLine(const QPointF &position, const QPen &pen, QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , d(std::make_unique<Private>())
{
    d->pen = pen;
    d->pen.setCosmetic(true);
    d->hoverPen = d->pen;
    d->hoverPen.setColor(QColor(255, 0, 0));
    setPos(position);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::SizeHorCursor);
    trackView();
}

InfiniteLine::~InfiniteLine() = default;

double InfiniteLine::value() const
{
    return pos().x();
}

QPointF InfiniteLine::position() const
{
    return pos();
}

void InfiniteLine::setValue(double x)
{
    if (std::isfinite(x) && x != pos().x())
        setPos(x, pos().y());
}

void InfiniteLine::setPen(const QPen &pen)
{
    d->pen = pen;
    d->pen.setCosmetic(true);
    updateExtent();
    update();
}

QPen InfiniteLine::pen() const
{
    return d->pen;
}

void InfiniteLine::setHoverPen(const QPen &pen)
{
    d->hoverPen = pen;
    d->hoverPen.setCosmetic(true);
    updateExtent();
    update();
}

QPen InfiniteLine::hoverPen() const
{
    return d->hoverPen;
}

void InfiniteLine::setBounds(double min, double max)
{
    if (std::isnan(min) || std::isnan(max))
        return;
    d->lowest = std::min(min, max);
    d->highest = std::max(min, max);
}

void InfiniteLine::setLabel(const QString &text)
{
    if (text == d->label)
        return;
    d->label = text;
    if (!d->labelItem && !text.isEmpty()) {
        // A child of its own, so the label neither widens the line's bounds nor takes the mouse.
        d->labelItem = new QGraphicsSimpleTextItem(this);
        d->labelItem->setFlag(ItemIgnoresTransformations);
        d->labelItem->setAcceptedMouseButtons(Qt::NoButton);
        d->labelItem->setPen(Qt::NoPen);
        d->labelItem->setFont(labelFont());
    }
    placeLabel();
}

QString InfiniteLine::label() const
{
    return d->label;
}

QRectF InfiniteLine::boundingRect() const
{
    return d->rect;
}

QPainterPath InfiniteLine::shape() const
{
    QPainterPath path;
    path.addRect(d->hitRect);
    return path;
}

void InfiniteLine::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // Drawn in device pixels from end to end of the view's range, so the line stays
    // crisp and whole at any zoom.
    const QTransform t = painter->worldTransform();
    const QPointF top = t.map(QPointF(0.0, d->rect.top()));
    const QPointF bottom = t.map(QPointF(0.0, d->rect.bottom()));
    painter->save();
    painter->resetTransform();
    painter->setPen(d->hovering || d->dragging ? d->hoverPen : d->pen);
    painter->drawLine(top, bottom);
    painter->restore();
}

void InfiniteLine::updateExtent()
{
    const QTransform t = sceneTransform();
    const double sx = std::abs(t.m11());
    const double sy = std::abs(t.m22());
    const double unitsPerPixel = sx > 0.0 && std::isfinite(sx) ? 1.0 / sx : 0.0;

    double low;
    double high;
    if (ViewBox *view = d->view.view()) {
        const Range y = view->yRange();
        low = y.min - pos().y();
        high = y.max - pos().y();
    } else {
        // Outside a view there is no range to span: a stretch of pixels stands in.
        const double half = sy > 0.0 && std::isfinite(sy) ? 1000.0 / sy : 1000.0;
        low = -half;
        high = half;
    }
    const double drawHalf = std::max(penHalfWidth(d->pen), penHalfWidth(d->hoverPen)) + 1.0;
    const double half = std::max(drawHalf, hitHalfWidth) * unitsPerPixel;
    const QRectF rect(QPointF(-half, low), QPointF(half, high));
    const double hit = hitHalfWidth * unitsPerPixel;
    d->hitRect = QRectF(QPointF(-hit, low), QPointF(hit, high));
    if (rect != d->rect) {
        prepareGeometryChange();
        d->rect = rect;
    }
    placeLabel();
}

void InfiniteLine::placeLabel()
{
    if (!d->labelItem)
        return;
    const QPen &pen = d->hovering || d->dragging ? d->hoverPen : d->pen;
    d->labelItem->setText(d->label);
    d->labelItem->setBrush(pen.color());
    d->labelItem->setVisible(!d->label.isEmpty());
    // At the top of the view's range; the item ignores the view's scaling, so its offset
    // from there is in pixels.
    d->labelItem->setPos(0.0, d->rect.bottom());
    d->labelItem->setTransform(QTransform::fromTranslate(penHalfWidth(pen) + labelGap, labelGap));
}

void InfiniteLine::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    d->pressed = true;
    d->dragging = false;
    d->pressValue = value();
    d->pressParentX = parentX(this, event);
    event->accept();
}

void InfiniteLine::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!d->pressed || !(event->buttons() & Qt::LeftButton))
        return;
    if (!d->dragging) {
        const QPoint moved = event->screenPos() - event->buttonDownScreenPos(Qt::LeftButton);
        if (moved.manhattanLength() < QApplication::startDragDistance())
            return;
        d->dragging = true;
        placeLabel();
        update();
    }
    const double x = d->pressValue + parentX(this, event) - d->pressParentX;
    setValue(std::clamp(x, d->lowest, d->highest));
    emit dragged(this);
}

void InfiniteLine::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !d->pressed) {
        event->ignore();
        return;
    }
    const bool wasDragging = d->dragging;
    d->pressed = false;
    d->dragging = false;
    placeLabel();
    update();
    // Last thing done: a handler may take the line out of the scene or delete it later.
    if (!wasDragging)
        emit clicked(this);
}

void InfiniteLine::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    event->accept();
    emit contextMenuRequested(this, event->screenPos());
}

void InfiniteLine::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    d->hovering = true;
    placeLabel();
    update();
}

void InfiniteLine::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    d->hovering = false;
    placeLabel();
    update();
}

QVariant InfiniteLine::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if ((change == ItemParentHasChanged || change == ItemSceneHasChanged) && d)
        trackView();
    return QGraphicsObject::itemChange(change, value);
}

void InfiniteLine::trackView()
{
    d->view.track(this, [this] { updateExtent(); });
}

} // namespace plot
