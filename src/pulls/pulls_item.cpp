#include "pulls/pulls_item.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QThreadPool>

#include <atomic>
#include <mutex>

namespace pulls {

// What the item and a picture drawn on the pool share; it outlives the item while a
// picture is still being drawn.
struct PullsItem::Shared
{
    // The number of the latest request; a picture of another stops at its next line.
    std::atomic<std::uint64_t> latest {0};
    std::mutex mutex;
    // Null once the item is gone: a picture finished after that is dropped.
    PullsItem *item = nullptr;
};

PullsItem::PullsItem(QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , m_lines(std::make_shared<const std::vector<PullLines>>())
    , m_shared(std::make_shared<Shared>())
{
    m_shared->item = this;
    m_start.setSingleShot(true);
    m_start.setInterval(0);
    connect(&m_start, &QTimer::timeout, this, &PullsItem::startPending);
}

PullsItem::~PullsItem()
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->item = nullptr;
    m_shared->latest = 0;
}

void PullsItem::setLines(Lines lines)
{
    prepareGeometryChange();
    m_lines = lines ? std::move(lines) : std::make_shared<const std::vector<PullLines>>();
    ++m_linesGeneration;
    m_bounds = QRectF();
    for (const PullLines &log : *m_lines) {
        for (const std::vector<QPolygonF> *polygons : {&log.curves, &log.median}) {
            for (const QPolygonF &polygon : *polygons)
                m_bounds = m_bounds.isNull() ? polygon.boundingRect() : m_bounds.united(polygon.boundingRect());
        }
    }
    update();
    // The view fits its range to the new lines first: the picture is asked for in the frame
    // that follows.
    if (plot::ViewBox *view = plot::ViewBox::forItem(this))
        view->itemDataChanged();
    request(currentFrame());
}

bool PullsItem::isPictureCurrent() const
{
    return m_picture.lines == m_linesGeneration && m_picture.frame.drawsLike(currentFrame());
}

bool PullsItem::dataBounds(plot::Range *x, plot::Range *y) const
{
    if (m_bounds.isNull())
        return false;
    *x = {m_bounds.left(), m_bounds.right()};
    *y = {m_bounds.top(), m_bounds.bottom()};
    return true;
}

QRectF PullsItem::boundingRect() const
{
    // The view clips its content; the lines' cosmetic pens reach a few pixels past the
    // data, which a margin of the data's span covers at any zoom the view allows.
    const double dx = std::max(m_bounds.width(), 1.0);
    const double dy = std::max(m_bounds.height(), 1.0);
    return m_bounds.adjusted(-dx, -dy, dx, dy);
}

QVariant PullsItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemParentHasChanged || change == ItemSceneHasChanged)
        m_tracker.track(this, [this] { request(currentFrame()); });
    return QGraphicsObject::itemChange(change, value);
}

PullsFrame PullsItem::currentFrame() const
{
    const plot::ViewBox *view = m_tracker.view();
    if (!view || !scene() || scene()->views().isEmpty())
        return {};
    const QGraphicsView *graphics = scene()->views().constFirst();
    return pullsFrame(deviceTransform(graphics->viewportTransform()), view->xRange(), view->yRange(),
                      graphics->viewport()->devicePixelRatio());
}

void PullsItem::request(const PullsFrame &frame)
{
    const bool current = m_picture.lines == m_linesGeneration && m_picture.frame.drawsLike(frame);
    const bool drawing = m_running && m_runningLines == m_linesGeneration && m_runningFrame.drawsLike(frame);
    if (current || drawing)
        return;
    // A picture being drawn for anything else stops at its next line.
    if (m_running)
        ++m_shared->latest;
    m_pending = true;
    if (!m_running)
        m_start.start();
}

void PullsItem::startPending()
{
    if (m_running || !m_pending)
        return;
    m_pending = false;
    // Taken now, once the layouts that a change of lines or range sets off have settled.
    const PullsFrame frame = currentFrame();
    if (m_picture.lines == m_linesGeneration && m_picture.frame.drawsLike(frame))
        return;
    const std::uint64_t generation = ++m_shared->latest;
    if (frame.isEmpty() || m_lines->empty()) {
        // Nothing to draw on, or nothing to draw: no picture, and none is waited for.
        delivered(generation, Picture {QImage(), frame, m_linesGeneration});
        return;
    }
    m_running = true;
    m_runningFrame = frame;
    m_runningLines = m_linesGeneration;
    QThreadPool::globalInstance()->start([shared = m_shared, lines = m_lines, frame, linesGeneration = m_linesGeneration,
                                          generation] {
        const auto superseded = [&shared, generation] { return shared->latest.load() != generation; };
        auto picture = std::make_shared<Picture>(Picture {drawPulls(*lines, frame, superseded), frame, linesGeneration});
        const std::lock_guard lock(shared->mutex);
        if (PullsItem *item = shared->item) {
            QMetaObject::invokeMethod(
                item,
                [item, generation, picture] {
                    item->m_running = false;
                    item->delivered(generation, std::move(*picture));
                    item->startPending();
                },
                Qt::QueuedConnection);
        }
    });
}

void PullsItem::delivered(std::uint64_t generation, Picture picture)
{
    if (generation != m_shared->latest)
        return;
    const bool newLines = picture.lines != m_picture.lines;
    m_picture = std::move(picture);
    update();
    if (newLines)
        emit linesDrawn();
}

void PullsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const plot::ViewBox *view = m_tracker.view();
    if (!view)
        return;
    const PullsFrame frame =
        pullsFrame(painter->worldTransform(), view->xRange(), view->yRange(), painter->device()->devicePixelRatio());
    // A device the picture was not drawn for (another pixel ratio, a move by a fraction of
    // a pixel): a picture for it follows.
    request(frame);
    if (m_picture.image.isNull())
        return;
    painter->save();
    if (m_picture.lines == m_linesGeneration && !m_picture.frame.drawsLike(frame)) {
        // The same lines in another view: the picture where its data now lies.
        painter->setTransform(m_picture.frame.toPicture.inverted() * painter->worldTransform());
        painter->drawImage(QPointF(0.0, 0.0), m_picture.image);
    } else {
        const PullsFrame &at = m_picture.lines == m_linesGeneration ? frame : m_picture.frame;
        painter->resetTransform();
        painter->drawImage(QPointF(at.origin) / at.devicePixelRatio, m_picture.image);
    }
    painter->restore();
}

} // namespace pulls
