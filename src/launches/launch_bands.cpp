/*
 * Paints the launches of a log as bands in the view's scene, through one graphics item that works
 * out its pixel runs anew at each paint. setLaunches() turns the launches into two span lists, and
 * the item reads those lists and the view through its back pointer, holding no launch data itself.
 * The item exists only between setVisible(true) and setVisible(false); place() keeps its rectangle
 * on the view's whenever the view's transform or geometry changes. Launches must come in time
 * order without overlap, since the lists are searched by bisection.
 */
#include "launches/launch_bands.h"

#include "plot/stacking.h"
#include "plot/view_box.h"

#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace {

const QColor launchColour(255, 170, 0, 40);
const QColor shiftingColour(255, 120, 0, 70);
const QColor numberColour(150, 90, 0);

// Numbers are written only where this few launches are in view: each needs a check of its
// band's width, and the numbers of more would not fit anyway.
constexpr std::size_t mostNumbered = 400;

} // namespace

class LaunchBands::Item : public QGraphicsItem
{
public:
    explicit Item(const LaunchBands *bands)
        : m_bands(bands)
    {
        setAcceptedMouseButtons(Qt::NoButton);
        setZValue(plot::stacking::launchBands);
        // Without this flag Qt gives the whole bounding rectangle as exposedRect, and repainting a
        // narrow strip would go over every band in view.
        setFlag(ItemUsesExtendedStyleOption);
    }

    void setRect(const QRectF &rect)
    {
        if (rect == m_rect)
            return;
        // Has to come before m_rect changes: the scene still needs the old bounds to repaint and
        // index the item.
        prepareGeometryChange();
        m_rect = rect;
    }

    QRectF boundingRect() const override { return m_rect; }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *) override
    {
        const plot::ViewBox *view = m_bands->m_view;
        // The time axis maps linearly: time t stands at scene x = x0 + t * scale.
        const double x0 = view->mapViewToScene(QPointF(0.0, 0.0)).x();
        const double scale = view->mapViewToScene(QPointF(1.0, 0.0)).x() - x0;
        // The scale is divided by below. Written as a negated comparison, the test turns away NaN
        // as well as zero.
        if (!(std::fabs(scale) > 0.0) || !std::isfinite(scale))
            return;
        QRectF area = m_rect;
        if (option && !option->exposedRect.isEmpty())
            area &= option->exposedRect;
        if (area.isEmpty())
            return;
        // Pixel columns of the device: one scene unit is `device` pixels wide.
        const double device = std::max(1e-9, std::fabs(painter->worldTransform().m11()));
        // The edges go outward to whole device columns, so a partial repaint uses the same columns
        // as a full one. At 2 pixels a unit, a left edge of 10.3 becomes 20.6, then 20, then 10.0.
        const double left = std::floor(area.left() * device) / device;
        const double right = std::ceil(area.right() * device) / device;
        double from = (left - x0) / scale;
        double to = (right - x0) / scale;
        // On an axis running right to left the scale is negative and the left edge is the later
        // time.
        if (from > to)
            std::swap(from, to);
        // Seconds per device column: 60 s over 600 columns gives 0.1, one sample to a column.
        const double perPixel = (to - from) / std::max(1.0, (right - left) * device);
        painter->save();
        painter->setClipRect(m_rect);
        painter->setPen(Qt::NoPen);
        const auto fill = [&](const BandSpans &spans, const QColor &colour) {
            for (const auto &[a, b] : spans.runs(from, to, perPixel)) {
                // Runs come in pixels counted from `from`, so they go back to times first and then
                // to scene x.
                double sa = x0 + (from + a * perPixel) * scale;
                double sb = x0 + (from + b * perPixel) * scale;
                if (sa > sb)
                    std::swap(sa, sb);
                painter->fillRect(QRectF(QPointF(sa, m_rect.top()), QPointF(sb, m_rect.bottom())), colour);
            }
        };
        fill(m_bands->m_launches, launchColour);
        // Both colours are translucent, so the shifting spans have to be painted over the launch
        // bands to come out darker.
        fill(m_bands->m_shifting, shiftingColour);
        numbers(painter, from, to);
        painter->restore();
    }

private:
    // Each launch's number at its band's top left, where the band is wide enough for it.
    void numbers(QPainter *painter, double from, double to) const
    {
        const auto [begin, end] = m_bands->m_launches.inView(from, to);
        if (end - begin > mostNumbered)
            return;
        const QFontMetricsF metrics(painter->font());
        painter->setPen(numberColour);
        for (std::size_t i = begin; i < end; ++i) {
            // The band is held to the plotting rectangle, so a launch that began before the window
            // shows its number at the window's left edge.
            const QRectF band = m_bands->rectOf(m_bands->m_launches.span(i)) & m_rect;
            const QString text = QString::number(i + 1);
            const double width = metrics.horizontalAdvance(text) + 4.0;
            if (band.width() < width || band.height() < metrics.height() + 2.0)
                continue;
            painter->drawText(QRectF(band.left() + 2.0, band.top() + 1.0, width, metrics.height()),
                              Qt::AlignLeft | Qt::AlignTop, text);
        }
    }

    const LaunchBands *m_bands;
    QRectF m_rect;
};

LaunchBands::LaunchBands(plot::ViewBox *mainView, QObject *parent)
    : QObject(parent)
    , m_view(mainView)
{
    connect(m_view, &plot::ViewBox::viewTransformChanged, this, &LaunchBands::place);
    // The plotting rectangle may grow without the time window changing.
    connect(m_view, &QGraphicsWidget::geometryChanged, this, &LaunchBands::place);
}

void LaunchBands::setLaunches(const std::vector<cvtlog::Launch> &launches)
{
    m_launches.clear();
    m_shifting.clear();
    m_launches.reserve(launches.size());
    m_shiftingOf.assign(launches.size(), std::nullopt);
    for (std::size_t i = 0; i < launches.size(); ++i) {
        const cvtlog::Launch &launch = launches[i];
        m_launches.add(launch.start, launch.end);
        if (launch.firstShifting) {
            // Launches without a shifting span add nothing to m_shifting, so the indices drift
            // apart: if only the second of three has none, the entries are 0, none, 1.
            m_shiftingOf[i] = m_shifting.size();
            m_shifting.add(*launch.firstShifting, *launch.lastShifting);
        }
    }
    if (m_item)
        m_item->update();
}

void LaunchBands::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    delete m_item;
    m_item = nullptr;
    if (!m_visible)
        return;
    m_item = new Item(this);
    // The view must already be in a scene here. The scene takes ownership, and deleting the item
    // above also takes it out of the scene.
    m_view->scene()->addItem(m_item);
    place();
}

bool LaunchBands::isVisible() const
{
    return m_visible;
}

QGraphicsItem *LaunchBands::item() const
{
    return m_item;
}

QRectF LaunchBands::rectOf(std::pair<std::size_t, std::size_t> span) const
{
    // A band of one sample is a tenth of a second wide, from its sample's time on.
    const QRectF plot = m_view->sceneBoundingRect();
    const double left = m_view->mapViewToScene(QPointF(double(span.first) * 0.1, 0.0)).x();
    const double right = m_view->mapViewToScene(QPointF(double(span.second + 1) * 0.1, 0.0)).x();
    const double from = std::max(plot.left(), std::min(left, right));
    const double to = std::min(plot.right(), std::max(left, right));
    // A span of samples 20 to 29 runs from 2.0 to 3.0 s. One wholly outside the window would end
    // before it starts; the max() makes that a width of zero.
    return QRectF(QPointF(from, plot.top()), QPointF(std::max(from, to), plot.bottom()));
}

QRectF LaunchBands::launchRect(std::size_t i) const
{
    return rectOf(m_launches.span(i));
}

std::optional<QRectF> LaunchBands::shiftingRect(std::size_t i) const
{
    if (!m_shiftingOf[i])
        return std::nullopt;
    return rectOf(m_shifting.span(*m_shiftingOf[i]));
}

void LaunchBands::place()
{
    if (!m_item)
        return;
    m_item->setRect(m_view->sceneBoundingRect());
    // Needed even when the rectangle is unchanged: a drag along the time axis moves the bands
    // inside the same rectangle.
    m_item->update();
}
