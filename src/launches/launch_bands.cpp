#include "launches/launch_bands.h"

#include "plot/view_box.h"

#include <QBrush>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPen>

namespace {

// Under the overlay views (z -1), over the watermark (z -10000).
constexpr qreal bandZ = -5.0;
const QColor launchColour(255, 170, 0, 40);
const QColor shiftingColour(255, 120, 0, 70);

} // namespace

LaunchBands::LaunchBands(plot::ViewBox *mainView, QObject *parent)
    : QObject(parent)
    , m_view(mainView)
{
    connect(m_view, &plot::ViewBox::viewTransformChanged, this, &LaunchBands::place);
    rebuild();
}

void LaunchBands::setLaunches(const std::vector<cvtlog::Launch> &launches)
{
    m_launches = launches;
    rebuild();
}

void LaunchBands::rebuild()
{
    // The bands are in the scene only while they are shown: a hidden item would sort
    // below the watermark in the scene's stacking order.
    delete m_group;
    m_group = nullptr;
    m_items.clear();
    m_spans.clear();
    if (!m_visible)
        return;
    m_group = new QGraphicsRectItem;
    m_group->setPen(Qt::NoPen);
    m_group->setBrush(Qt::NoBrush);
    m_group->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    m_group->setAcceptedMouseButtons(Qt::NoButton);
    m_group->setZValue(bandZ);
    m_view->scene()->addItem(m_group);
    const auto add = [this](std::size_t first, std::size_t last, const QColor &colour) {
        auto *item = new QGraphicsRectItem(m_group);
        item->setPen(Qt::NoPen);
        item->setBrush(colour);
        item->setAcceptedMouseButtons(Qt::NoButton);
        m_items.push_back(item);
        m_spans.emplace_back(first, last);
    };
    for (const cvtlog::Launch &launch : m_launches) {
        add(launch.start, launch.end, launchColour);
        if (launch.firstShifting)
            add(*launch.firstShifting, *launch.lastShifting, shiftingColour);
    }
    place();
}

void LaunchBands::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    rebuild();
}

bool LaunchBands::isVisible() const
{
    return m_visible;
}

void LaunchBands::place()
{
    if (!m_group)
        return;
    const QRectF plot = m_view->sceneBoundingRect();
    m_group->setRect(plot);
    // A band of one sample is a tenth of a second wide, from its sample's time on.
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const double left = m_view->mapViewToScene(QPointF(double(m_spans[i].first) * 0.1, 0.0)).x();
        const double right = m_view->mapViewToScene(QPointF(double(m_spans[i].second + 1) * 0.1, 0.0)).x();
        const double from = std::max(plot.left(), std::min(left, right));
        const double to = std::min(plot.right(), std::max(left, right));
        m_items[i]->setRect(QRectF(QPointF(from, plot.top()), QPointF(std::max(from, to), plot.bottom())));
    }
}
