#include "plot/axis_item.h"

#include "plot/ticks.h"
#include "plot/view_box.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <optional>

namespace plot {

namespace {

constexpr double tickLength = 5.0;
constexpr double tickLabelGap = 3.0;
constexpr double margin = 2.0;
constexpr double markWidth = 9.0;  // a mark's triangle across
constexpr double markHeight = 7.0; // and deep
constexpr double markReach = 6.0;  // how near the pointer must come to a mark, in pixels

} // namespace

class AxisItem::Private
{
public:
    // The data range shown and where its ends lie along the axis, in local pixels.
    struct Scale
    {
        Range range;
        double low = 0.0;  // position of range.min
        double high = 0.0; // position of range.max

        double map(double value) const { return low + range.fraction(value) * (high - low); }
    };

    bool isLeft() const { return edge == Qt::LeftEdge; }

    Scale scale(const AxisItem *q) const
    {
        Scale s;
        const QSizeF size = q->size();
        if (!view) {
            s.low = isLeft() ? size.height() : 0.0;
            s.high = isLeft() ? 0.0 : size.width();
            return s;
        }
        // Ticks line up with the view, wherever the layout put this axis beside it.
        s.range = isLeft() ? view->yRange() : view->xRange();
        const QSizeF viewSize = view->size();
        const QPointF lowPoint = q->mapFromItem(view, isLeft() ? QPointF(0.0, viewSize.height()) : QPointF(0.0, 0.0));
        const QPointF highPoint = q->mapFromItem(view, isLeft() ? QPointF(0.0, 0.0) : QPointF(viewSize.width(), 0.0));
        s.low = isLeft() ? lowPoint.y() : lowPoint.x();
        s.high = isLeft() ? highPoint.y() : highPoint.x();
        return s;
    }

    Ticks ticks(const AxisItem *q, const Scale &s) const
    {
        const QFontMetricsF fm(q->font());
        if (isLeft()) {
            // Well spaced rows: a label's height of room above and below each label.
            const double height = fm.height();
            return chooseTicks(s.range, std::abs(s.high - s.low), [height](const QString &) { return height; },
                               2.0 * height);
        }
        return chooseTicks(s.range, std::abs(s.high - s.low),
                           [&fm](const QString &text) { return fm.horizontalAdvance(text); },
                           4.0 * fm.horizontalAdvance(QLatin1Char('0')), format);
    }

    // The ticks for s: chosen again only where the range or the axis's length differ from
    // the last time, or when forced (the font changed). Choosing measures labels.
    const Ticks &ticksFor(const AxisItem *q, const Scale &s, bool force = false)
    {
        const double length = std::abs(s.high - s.low);
        if (force || !(s.range == ticksRange) || length != ticksLength) {
            ticksNow = ticks(q, s);
            ticksRange = s.range;
            ticksLength = length;
        }
        return ticksNow;
    }

    double thickness(const AxisItem *q, const Ticks &ticks) const
    {
        const QFontMetricsF fm(q->font());
        const double title = label.isEmpty() ? 0.0 : fm.height() + margin;
        if (!isLeft())
            return 1.0 + tickLength + tickLabelGap + fm.height() + title + margin;
        double widest = fm.horizontalAdvance(QLatin1Char('0'));
        for (const QString &text : ticks.labels)
            widest = std::max(widest, fm.horizontalAdvance(text));
        return std::ceil(margin + title + widest + tickLabelGap + tickLength + 1.0);
    }

    // The marks drawn for scale: where each lies along the axis (from at to end, the
    // same for a single mark), with the range of marks it stands for. Marks outside the
    // axis are left out. Marks that crowd, each less than a mark and a half from the
    // next, are drawn as one band that names how many they are: a row of touching
    // triangles would read as one anyway, without saying so.
    struct DrawnMark
    {
        double at;
        double end;
        std::size_t first;
        std::size_t count;
    };
    std::vector<DrawnMark> drawnMarks(const Scale &s, double length) const
    {
        std::vector<DrawnMark> drawn;
        if (marks.empty() || !(s.range.span() > 0.0))
            return drawn;
        const auto begin = std::lower_bound(marks.begin(), marks.end(), s.range.min);
        const auto end = std::upper_bound(begin, marks.end(), s.range.max);
        // A crowd is followed from mark to mark by searches, each step at least a mark's
        // reach along the axis every other step: a log of millions of marks costs a paint
        // or a mouse move a few searches per mark's width of axis, not a pass over all.
        const double pixels = std::abs(s.high - s.low);
        const double reach = pixels > 0.0 ? 1.5 * markWidth * s.range.span() / pixels : 0.0;
        for (auto it = begin; it != end;) {
            auto last = it;
            while (true) {
                const auto farthest = std::upper_bound(last, end, *last + reach) - 1;
                if (farthest == last)
                    break;
                last = farthest;
            }
            const double at = s.map(*it);
            const double to = s.map(*last);
            if (std::max(at, to) >= -0.5 && std::min(at, to) <= length + 0.5)
                drawn.push_back({at, to, std::size_t(it - marks.begin()), std::size_t(last - it) + 1});
            it = last + 1;
        }
        return drawn;
    }

    Qt::Edge edge;
    QPointer<ViewBox> view;
    QList<QMetaObject::Connection> connections;
    QString label;
    QColor labelColor;
    QPen pen{QColor(80, 80, 80), 1.0};
    double thicknessNow = 0.0;
    // The range and the length thicknessNow was measured at. While the range stays and
    // the axis is shorter than that, it only widens, so that a view made shorter (a panel
    // shown under the chart) keeps its place across the scene and the lines on it stay
    // under the pointer; at that length or longer it is measured afresh, so that its
    // width never depends on more than its range and the longest it was since.
    std::optional<Range> thicknessRange;
    double thicknessLength = 0.0;
    Range rangeNow; // the range of the last refresh
    Ticks ticksNow;
    Range ticksRange;
    double ticksLength = -1.0;
    bool mouse = false;
    TickFormat format = TickFormat::Decimal;
    std::vector<double> marks;
    QColor markColour;
    MarkToolTip markToolTip;
};

AxisItem::AxisItem(Qt::Edge edge, QGraphicsItem *parent)
    : QGraphicsWidget(parent)
    , d(std::make_unique<Private>())
{
    d->edge = edge == Qt::LeftEdge ? Qt::LeftEdge : Qt::BottomEdge;
    d->pen.setCosmetic(true);
    setAcceptedMouseButtons(Qt::NoButton);
    if (d->isLeft())
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    refresh();
}

AxisItem::~AxisItem() = default;

void AxisItem::linkToView(ViewBox *view)
{
    for (const QMetaObject::Connection &connection : std::as_const(d->connections))
        disconnect(connection);
    d->connections.clear();
    d->view = view;
    if (view) {
        // A view's other range is not this axis's business: a zoom in time would
        // otherwise measure the labels of every vertical axis again.
        d->connections << connect(view, &ViewBox::rangeChanged, this,
                                  [this](Range x, Range y) {
                                      if ((d->isLeft() ? y : x) != d->rangeNow)
                                          refresh();
                                  })
                       << connect(view, &ViewBox::resized, this, [this] { refresh(); });
    }
    refresh();
}

ViewBox *AxisItem::linkedView() const
{
    return d->view;
}

void AxisItem::setLabel(const QString &text, const QColor &color)
{
    d->label = text;
    d->labelColor = color;
    refresh();
}

QString AxisItem::label() const
{
    return d->label;
}

void AxisItem::setPen(const QPen &pen)
{
    d->pen = pen;
    d->pen.setCosmetic(true);
    update();
}

void AxisItem::setMouseEnabled(bool enabled)
{
    d->mouse = enabled;
    if (enabled)
        setCursor(d->isLeft() ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    else
        unsetCursor();
}

bool AxisItem::mouseEnabled() const
{
    return d->mouse;
}

void AxisItem::zoomAt(double factor, const QPointF &sceneAnchor)
{
    ViewBox *view = d->view;
    if (!view)
        return;
    const QPointF anchor = view->mapSceneToView(sceneAnchor);
    if (d->isLeft()) {
        const Range y = zoomedRange(view->yRange(), factor, anchor.y());
        view->setYRange(y.min, y.max);
    } else {
        const Range x = zoomedRange(view->xRange(), factor, anchor.x());
        view->setXRange(x.min, x.max);
    }
}

void AxisItem::panByPixels(const QPointF &sceneDelta)
{
    ViewBox *view = d->view;
    if (!view)
        return;
    const QSizeF area = view->size();
    // Data follows the pointer: dragging down shows higher values.
    if (d->isLeft() && area.height() > 0.0 && sceneDelta.y() != 0.0) {
        const Range y = view->yRange();
        const Range shifted = shiftedRange(y, sceneDelta.y() / y.scale(area.height()));
        view->setYRange(shifted.min, shifted.max);
    } else if (!d->isLeft() && area.width() > 0.0 && sceneDelta.x() != 0.0) {
        const Range x = view->xRange();
        const Range shifted = shiftedRange(x, -sceneDelta.x() / x.scale(area.width()));
        view->setXRange(shifted.min, shifted.max);
    }
}

void AxisItem::fitToData()
{
    if (d->view)
        d->view->enableAutoRange(d->isLeft() ? ViewBox::YAxis : ViewBox::XAxis, true);
}

void AxisItem::setMarks(std::vector<double> values, const QColor &colour, MarkToolTip toolTip)
{
    d->marks = std::move(values);
    d->markColour = colour;
    d->markToolTip = std::move(toolTip);
    setAcceptHoverEvents(!d->marks.empty());
    if (d->marks.empty())
        setToolTip(QString());
    update();
}

std::pair<std::size_t, std::size_t> AxisItem::marksAt(double along) const
{
    const QRectF area = rect();
    const std::vector<Private::DrawnMark> drawn =
        d->drawnMarks(d->scale(this), d->isLeft() ? area.height() : area.width());
    // How far along is from a mark or a band: 0 inside a band.
    const auto distance = [along](const Private::DrawnMark &mark) {
        const double low = std::min(mark.at, mark.end);
        const double high = std::max(mark.at, mark.end);
        return along < low ? low - along : along > high ? along - high : 0.0;
    };
    const Private::DrawnMark *nearest = nullptr;
    for (const Private::DrawnMark &mark : drawn) {
        if (distance(mark) <= markReach && (!nearest || distance(mark) < distance(*nearest)))
            nearest = &mark;
    }
    return nearest ? std::pair {nearest->first, nearest->count} : std::pair<std::size_t, std::size_t> {0, 0};
}

void AxisItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    const QPointF pos = event->pos();
    const auto [first, count] = marksAt(d->isLeft() ? pos.y() : pos.x());
    setToolTip(count && d->markToolTip ? d->markToolTip(first, count) : QString());
    QGraphicsWidget::hoverMoveEvent(event);
}

void AxisItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    setToolTip(QString());
    QGraphicsWidget::hoverLeaveEvent(event);
}

QList<double> AxisItem::tickValues() const
{
    const Ticks &ticks = d->ticksFor(this, d->scale(this));
    return QList<double>(ticks.values.begin(), ticks.values.end());
}

QStringList AxisItem::tickLabels() const
{
    const Ticks &ticks = d->ticksFor(this, d->scale(this));
    return QStringList(ticks.labels.begin(), ticks.labels.end());
}

void AxisItem::setTickFormat(TickFormat format)
{
    if (format == d->format)
        return;
    d->format = format;
    refresh();
}

TickFormat AxisItem::tickFormat() const
{
    return d->format;
}

void AxisItem::refresh()
{
    const Private::Scale scale = d->scale(this);
    d->rangeNow = scale.range;
    double thickness = d->thickness(this, d->ticksFor(this, scale, true));
    const double length = std::abs(scale.high - scale.low);
    if (d->thicknessRange == scale.range && length < d->thicknessLength) {
        thickness = std::max(thickness, d->thicknessNow);
    } else {
        d->thicknessRange = scale.range;
        d->thicknessLength = length;
    }
    if (thickness != d->thicknessNow) {
        d->thicknessNow = thickness;
        updateGeometry();
    }
    update();
}

QSizeF AxisItem::sizeHint(Qt::SizeHint which, const QSizeF &constraint) const
{
    if (which != Qt::MinimumSize && which != Qt::PreferredSize)
        return QGraphicsWidget::sizeHint(which, constraint);
    return d->isLeft() ? QSizeF(d->thicknessNow, 0.0) : QSizeF(0.0, d->thicknessNow);
}

void AxisItem::resizeEvent(QGraphicsSceneResizeEvent *event)
{
    QGraphicsWidget::resizeEvent(event);
    refresh();
}

void AxisItem::changeEvent(QEvent *event)
{
    QGraphicsWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        d->thicknessRange.reset();
        refresh();
    }
}

void AxisItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const Private::Scale scale = d->scale(this);
    const Ticks &ticks = d->ticksFor(this, scale);
    const QFontMetricsF fm(font());
    const QRectF area = rect();
    const bool left = d->isLeft();
    const double length = left ? area.height() : area.width();
    const double alongLow = std::clamp(std::min(scale.low, scale.high), 0.0, length);
    const double alongHigh = std::clamp(std::max(scale.low, scale.high), 0.0, length);

    painter->save();
    painter->setFont(font());
    painter->setPen(d->pen);
    // The axis line lies on the edge that faces the view.
    const double line = left ? area.width() - 0.5 : 0.5;
    if (left)
        painter->drawLine(QPointF(line, alongLow), QPointF(line, alongHigh));
    else
        painter->drawLine(QPointF(alongLow, line), QPointF(alongHigh, line));

    std::vector<double> anchors;
    std::vector<double> extents;
    std::vector<int> order;
    for (std::size_t i = 0; i < ticks.values.size(); ++i) {
        const double at = scale.map(ticks.values[i]);
        if (at < -0.5 || at > length + 0.5)
            continue;
        if (left)
            painter->drawLine(QPointF(line - tickLength, at), QPointF(line, at));
        else
            painter->drawLine(QPointF(at, line), QPointF(at, line + tickLength));
        anchors.push_back(at);
        extents.push_back(left ? fm.height() : fm.horizontalAdvance(ticks.labels[i]));
        order.push_back(int(i));
    }
    // placeLabels wants ascending positions; a left axis has its largest value on top.
    if (!anchors.empty() && anchors.front() > anchors.back()) {
        std::reverse(anchors.begin(), anchors.end());
        std::reverse(extents.begin(), extents.end());
        std::reverse(order.begin(), order.end());
    }
    const std::vector<double> starts = placeLabels(anchors, extents, 0.0, length, 2.0);
    painter->setPen(d->pen.color());
    const double labelEdge = left ? line - tickLength - tickLabelGap : line + tickLength + tickLabelGap;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (std::isnan(starts[i]))
            continue;
        const QString &text = ticks.labels[std::size_t(order[i])];
        if (left) {
            const QRectF box(0.0, starts[i], labelEdge, fm.height());
            painter->drawText(box, Qt::AlignRight | Qt::AlignVCenter, text);
        } else {
            const QRectF box(starts[i], labelEdge, extents[i], fm.height());
            painter->drawText(box, Qt::AlignCenter, text);
        }
    }

    const std::vector<Private::DrawnMark> marks = d->drawnMarks(scale, length);
    if (!marks.empty()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(d->markColour);
        painter->setRenderHint(QPainter::Antialiasing, true);
        // Each a triangle whose tip touches the axis line from the side of the labels.
        const double inward = left ? -1.0 : 1.0;
        QFont countFont = font();
        countFont.setPixelSize(int(markHeight + 1.0));
        const QFontMetricsF countMetrics(countFont);
        for (const Private::DrawnMark &mark : marks) {
            const QPointF across = left ? QPointF(0.0, markWidth / 2.0) : QPointF(markWidth / 2.0, 0.0);
            const QPointF depth = left ? QPointF(inward * markHeight, 0.0) : QPointF(0.0, inward * markHeight);
            if (mark.count == 1 || std::abs(mark.end - mark.at) < markWidth / 2.0) {
                const QPointF tip = left ? QPointF(line, mark.at) : QPointF(mark.at, line);
                const QPointF triangle[3] = {tip, tip + depth - across, tip + depth + across};
                painter->drawPolygon(triangle, 3);
                continue;
            }
            // A band from the first mark to the last, as deep as a mark, with the count
            // in it where the count fits.
            const QPointF from = left ? QPointF(line, std::min(mark.at, mark.end)) : QPointF(std::min(mark.at, mark.end), line);
            const QPointF to = left ? QPointF(line, std::max(mark.at, mark.end)) : QPointF(std::max(mark.at, mark.end), line);
            const QPointF bandDepth = depth * (markHeight + 2.0) / markHeight;
            const QRectF band = QRectF(from - across, to + bandDepth + across).normalized();
            painter->drawRoundedRect(band, 2.0, 2.0);
            const QString count = QString::number(mark.count);
            const double room = left ? band.height() : band.width();
            if (countMetrics.horizontalAdvance(count) + 4.0 <= room && !left) {
                painter->save();
                painter->setFont(countFont);
                painter->setPen(Qt::white);
                painter->drawText(band, Qt::AlignCenter, count);
                painter->restore();
            }
        }
        painter->setBrush(Qt::NoBrush);
    }

    if (!d->label.isEmpty()) {
        painter->setPen(d->labelColor.isValid() ? d->labelColor : d->pen.color());
        const double centre = (alongLow + alongHigh) / 2.0;
        if (left) {
            painter->translate(margin, centre);
            painter->rotate(-90.0);
            const double span = std::max(alongHigh - alongLow, 1.0);
            painter->drawText(QRectF(-span / 2.0, 0.0, span, fm.height()), Qt::AlignCenter, d->label);
        } else {
            const double top = labelEdge + fm.height() + margin;
            painter->drawText(QRectF(alongLow, top, alongHigh - alongLow, fm.height()), Qt::AlignCenter, d->label);
        }
    }
    painter->restore();
}

} // namespace plot
