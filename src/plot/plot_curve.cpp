#include "plot/plot_curve.h"

#include "plot/bar_cover.h"
#include "plot/curve_group.h"
#include "plot/dashes.h"
#include "plot/decimation.h"
#include "plot/pixel_clip.h"
#include "plot/view_range.h"

#include <QPainter>
#include <QPaintDevice>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace plot {

namespace {

bool finitePoint(double x, double y)
{
    return std::isfinite(x) && std::isfinite(y);
}

// How far around its view's ranges, in spans, a curve's bounding rectangle reaches.
constexpr double boundsReach = 1000.0;

// Where samples crowd the columns, a dashed curve's dashes and gaps are this many times
// the pen's: each gap cuts the band's wide rectangles into a tall one per dash, filled
// row by row, and at the pen's own pattern that cost twice what the solid band does.
constexpr double denseDashStretch = 3.0;

} // namespace

class PlotCurve::Private
{
public:
    std::size_t count() const
    {
        if (!x || !y)
            return 0;
        return std::min(x->size(), y->size());
    }

    bool draws() const { return pen.style() != Qt::NoPen && pen.color().alpha() != 0; }

    void computeBounds()
    {
        const std::size_t n = count();
        hasBounds = false;
        if (n > 0 && group->allFiniteX(x, n)) {
            // x ascending and finite throughout (a time axis): the bounds are the finite
            // extremes of y and the times of the first and last finite y. A curve that
            // draws and was given no cache builds the one drawing needs on the way, one
            // pass over y.
            const double *ys = y->data();
            if (draws() && !blocks.isBuilt())
                blocks = MinMaxBlocks(ys, n);
            const MinMaxBlocks::Extremes extremes = blocks.extremes(ys, 0, n);
            if (extremes.isEmpty())
                return;
            std::size_t first = 0;
            while (!std::isfinite(ys[first]))
                ++first;
            std::size_t last = n - 1;
            while (!std::isfinite(ys[last]))
                --last;
            hasBounds = true;
            xBounds = Range{(*x)[first], (*x)[last]};
            yBounds = Range{extremes.min, extremes.max};
            return;
        }
        constexpr double inf = std::numeric_limits<double>::infinity();
        double xLow = inf;
        double xHigh = -inf;
        double yLow = inf;
        double yHigh = -inf;
        // Only points drawn count: a sample needs both coordinates finite.
        for (std::size_t i = 0; i < n; ++i) {
            const double vx = (*x)[i];
            const double vy = (*y)[i];
            if (!finitePoint(vx, vy))
                continue;
            xLow = std::min(xLow, vx);
            xHigh = std::max(xHigh, vx);
            yLow = std::min(yLow, vy);
            yHigh = std::max(yHigh, vy);
        }
        hasBounds = xLow <= xHigh;
        if (hasBounds) {
            xBounds = Range{xLow, xHigh};
            yBounds = Range{yLow, yHigh};
        }
    }

    // A wide pen makes the raster engine fill one big self-overlapping outline per
    // polyline, tens of times slower than its 1 px line drawing: a solid pen up to a few
    // pixels wide is drawn as that many 1 px lines, each a pixel further down and right.
    // Dense bars of such a pen are filled as rectangles that many pixels wide instead.
    // A dashed pen is drawn the same way, the pattern cut out of the lines (and out of
    // the dense bars, by column) beforehand.
    void preparePasses()
    {
        passes = 1;
        strokePen = pen;
        barWidth = 0;
        dash = DashPattern();
        const bool plainBrush = pen.brush().style() == Qt::SolidPattern;
        const bool dashed = plainBrush && pen.style() != Qt::SolidLine && pen.style() != Qt::NoPen;
        if (dashed) {
            dash = DashPattern(pen.dashPattern(), std::max(pen.widthF(), 1.0));
            if (dash.isSolid())
                return;
            strokePen.setStyle(Qt::SolidLine);
        }
        const bool solid = plainBrush && (pen.style() == Qt::SolidLine || dashed);
        const int width = int(std::lround(pen.widthF()));
        if (solid && width > 1 && width <= 4) {
            passes = width;
            strokePen.setWidthF(1.0);
            barWidth = width;
        } else if (solid && pen.widthF() <= 1.0) {
            barWidth = 1;
        }
    }

    // Ends the current run of connected points.
    void breakLine()
    {
        if (runEnds.empty() ? !points.isEmpty() : runEnds.back() != points.size())
            runEnds.push_back(points.size());
    }

    void draw(QPainter *painter)
    {
        if (!bars.isEmpty() || !joins.isEmpty()) {
            // Dense: whole pixel columns, where smoothing only costs time.
            painter->setRenderHint(QPainter::Antialiasing, false);
            drawBars(painter);
            if (!joins.isEmpty()) {
                painter->setPen(pen);
                painter->drawLines(joins.constData(), int(joins.size()));
            }
            return;
        }
        painter->setPen(strokePen);
        painter->setBrush(Qt::NoBrush);
        for (int pass = 0; pass < passes; ++pass) {
            if (pass > 0)
                painter->translate(1.0, 1.0);
            if (!dash.isSolid()) {
                // Smoothed, a short dash between two pixel rows fades to a pale smear;
                // whole pixels keep it as dark as the solid line beside it.
                painter->setRenderHint(QPainter::Antialiasing, false);
                painter->drawLines(dashes.constData(), int(dashes.size()));
                continue;
            }
            qsizetype start = 0;
            for (const qsizetype end : runEnds) {
                if (end - start >= 2)
                    painter->drawPolyline(points.constData() + start, int(end - start));
                else if (end - start == 1)
                    painter->drawPoint(points.at(start));
                start = end;
            }
        }
    }

    // Each bar is a vertical line as wide as the pen. The raster engine draws a line
    // pixel by pixel and fills a rectangle row by row: the pixels its 1 px lines would
    // set, covered by few rectangles of few rows, are the same picture for a fraction of
    // the cost.
    void drawBars(QPainter *painter)
    {
        const QTransform device = painter->deviceTransform();
        if (barWidth == 0 || device.type() > QTransform::TxScale || !(device.m11() > 0.0)
            || !(device.m22() > 0.0)) {
            painter->setPen(pen);
            painter->drawLines(bars.constData(), int(bars.size()));
            return;
        }
        const double sx = device.m11();
        const double sy = device.m22();
        // The engine adds the whole pixels of the device's offset to rectangles itself.
        const int offsetX = int(device.dx());
        const int offsetY = int(device.dy());
        if (!coverDevice || *coverDevice != device) {
            const bool capped = pen.capStyle() != Qt::FlatCap;
            pixelBars.clear();
            for (const QLineF &bar : bars) {
                const QRect pixels = verticalLinePixels(bar.x1() * sx + device.dx(), bar.y1() * sy + device.dy(),
                                                        bar.y2() * sy + device.dy(), capped);
                pixelBars.push_back({pixels.left() - offsetX, pixels.top() - offsetY, pixels.bottom() + 1 - offsetY});
            }
            coverBars(pixelBars, barWidth, cover);
            coverDevice = device;
        }
        // In device pixels: undoing the device's scale leaves the engine a translation,
        // under which it fills whole-pixel rectangles as they are.
        painter->setWorldTransform(QTransform::fromScale(1.0 / sx, 1.0 / sy));
        painter->setPen(Qt::NoPen);
        painter->setBrush(pen.color());
        if (painter->deviceTransform().type() <= QTransform::TxTranslate) {
            painter->drawRects(cover.data(), int(cover.size()));
        } else {
            painter->resetTransform();
            // The engine maps the edges and rounds them, which lands on the same pixels.
            for (const QRect &r : cover)
                painter->fillRect(QRectF((r.left() + offsetX - device.dx()) / sx, (r.top() + offsetY - device.dy()) / sy,
                                         r.width() / sx, r.height() / sy),
                                  pen.color());
        }
        painter->resetTransform();
    }

    // What the points were built for: the same key gives the same picture.
    struct Key
    {
        QTransform transform;
        double dpr = 0.0;
        double left = 0.0;
        double right = 0.0;
        double dashTop = 0.0;
        double dashBottom = 0.0;
        bool operator==(const Key &) const = default;
    };

    Series x;
    Series y;
    // The group given to the constructor, or ownGroup when none was.
    CurveGroup *group = nullptr;
    std::unique_ptr<CurveGroup> ownGroup;
    QPen pen;
    QPen strokePen;
    // The pen's dashes in device-independent pixels; solid for a solid pen.
    DashPattern dash;
    // The rows, in device-independent pixels, that the dashes are cut for.
    Range dashRows;
    double xOffset = 0.0;
    int passes = 1;
    // Device pixels across a dense bar drawn as a rectangle; 0 where only the pen itself
    // draws it right (dashes, gradients, wide pens).
    int barWidth = 0;
    bool hasBounds = false;
    Range xBounds;
    Range yBounds;
    QRectF rect;
    ViewTracker view;
    // Given to the constructor, or built with the bounds where x is finite throughout and
    // the curve draws; otherwise by the first paint or visibleYRange() that needs it.
    MinMaxBlocks blocks;
    // The columns of the last decimated paint, which the next one reuses where it can.
    std::vector<ColumnExtent> columns;
    std::vector<ColumnExtent> nextColumns;
    // The polyline of the last paint in device pixels, split into runs at the gaps:
    // repainting an unchanged view (a cursor moving over it) reuses it.
    QList<QPointF> points;
    std::vector<qsizetype> runEnds;
    // The same polyline cut into its dashes, for a dashed pen.
    QList<QLineF> dashes;
    // Or, where samples crowd the pixel columns, a bar per column from its minimum to its
    // maximum (lengthened to reach the previous column's last sample, so the line stays
    // unbroken), and the odd line across columns without samples.
    QList<QLineF> bars;
    QList<QLineF> joins;
    // The bars' pixels as rectangles, for the device transform they were made for.
    std::vector<PixelBar> pixelBars;
    std::vector<QRect> cover;
    std::optional<QTransform> coverDevice;
    std::optional<Key> pointsKey;
};

PlotCurve::PlotCurve(Series x, Series y, const QPen &pen, QGraphicsItem *parent)
    : PlotCurve(std::move(x), std::move(y), pen, MinMaxBlocks(), parent)
{
}

PlotCurve::PlotCurve(Series x, Series y, const QPen &pen, MinMaxBlocks blocks, QGraphicsItem *parent)
    : PlotCurve(std::move(x), std::move(y), pen, std::move(blocks), nullptr, parent)
{
}

PlotCurve::PlotCurve(Series x, Series y, const QPen &pen, MinMaxBlocks blocks, CurveGroup *group,
                     QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , d(std::make_unique<Private>())
{
    if (!group) {
        d->ownGroup = std::make_unique<CurveGroup>();
        group = d->ownGroup.get();
    }
    d->group = group;
    d->x = std::move(x);
    d->y = std::move(y);
    if (blocks.isBuilt() && blocks.size() == d->count())
        d->blocks = std::move(blocks);
    d->pen = pen;
    d->pen.setCosmetic(true);
    d->preparePasses();
    d->computeBounds();
    setTransform(QTransform::fromScale(2.0, 2.0));
    setAcceptedMouseButtons(Qt::NoButton);
    trackView();
}

PlotCurve::~PlotCurve() = default;

void PlotCurve::setXOffset(double offset)
{
    if (!std::isfinite(offset) || offset == d->xOffset)
        return;
    d->xOffset = offset;
    // The item's position is in its parent's coordinates, which are the data's: the
    // transforms the paint works from carry the offset along by themselves.
    setPos(offset, 0.0);
    updatePenMargin();
}

double PlotCurve::xOffset() const
{
    return d->xOffset;
}

const PlotCurve::Series &PlotCurve::xData() const
{
    return d->x;
}

const PlotCurve::Series &PlotCurve::yData() const
{
    return d->y;
}

QPen PlotCurve::pen() const
{
    return d->pen;
}

bool PlotCurve::dataBounds(Range *x, Range *y) const
{
    if (!d->hasBounds)
        return false;
    if (x)
        *x = Range{d->xBounds.min + d->xOffset, d->xBounds.max + d->xOffset};
    if (y)
        *y = d->yBounds;
    return true;
}

std::optional<Range> PlotCurve::visibleYRange(const Range &x) const
{
    const std::size_t n = d->count();
    if (n == 0 || !(x.min <= x.max))
        return std::nullopt;
    const double *xs = d->x->data();
    const double *ys = d->y->data();
    const std::size_t begin = lowerIndex(xs, n, x.min - d->xOffset);
    const std::size_t end = std::size_t(std::upper_bound(xs + begin, xs + n, x.max - d->xOffset) - xs);
    if (!d->blocks.isBuilt())
        d->blocks = MinMaxBlocks(ys, n);
    const MinMaxBlocks::Extremes extremes = d->blocks.extremes(ys, begin, end);
    if (extremes.isEmpty())
        return std::nullopt;
    return Range{extremes.min, extremes.max};
}

QRectF PlotCurve::boundingRect() const
{
    return d->rect;
}

void PlotCurve::updatePenMargin()
{
    QRectF rect;
    Range x = d->xBounds;
    Range y = d->yBounds;
    if (const ViewBox *view = d->view.view()) {
        const Range xReach = shiftedRange(padded(view->xRange(), boundsReach), -d->xOffset);
        const Range yReach = padded(view->yRange(), boundsReach);
        x = Range{std::max(x.min, xReach.min), std::min(x.max, xReach.max)};
        y = Range{std::max(y.min, yReach.min), std::min(y.max, yReach.max)};
    }
    if (d->hasBounds && x.min <= x.max && y.min <= y.max) {
        rect = QRectF(QPointF(x.min / 2.0, y.min / 2.0), QPointF(x.max / 2.0, y.max / 2.0));
        // The margin is in pixels, so in data units it follows the zoom.
        const double margin = std::max(d->pen.widthF(), 1.0) / 2.0 + 1.0;
        const QTransform t = sceneTransform();
        const double sx = std::abs(t.m11());
        const double sy = std::abs(t.m22());
        // Half the data values leave room for a margin up to a quarter of the largest double.
        constexpr double widest = std::numeric_limits<double>::max() / 4.0;
        const double mx = sx > 0.0 ? std::min(margin / sx, widest) : 0.0;
        const double my = sy > 0.0 ? std::min(margin / sy, widest) : 0.0;
        rect.adjust(-mx, -my, mx, my);
    }
    if (rect != d->rect) {
        prepareGeometryChange();
        d->rect = rect;
    }
}

void PlotCurve::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // A curve drawn with an invisible pen still gives its view data to fit, but has
    // nothing to paint.
    if (d->count() == 0 || !d->hasBounds || !d->draws())
        return;
    QTransform t = painter->worldTransform();
    if (t.type() > QTransform::TxScale || !(t.m11() > 0.0) || t.m22() == 0.0)
        return;
    // From data, not from the item's halved coordinates.
    t.scale(0.5, 0.5);
    const double dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->save();
    painter->resetTransform();
    // The visible stretch of x from the clip in pixels: Qt would map the clip back to
    // data through an inverse it deems singular at the scales of extreme data.
    double left = d->xBounds.min;
    double right = d->xBounds.max;
    // Dashes are cut only within the painted rows too: a line to a far point is mostly
    // out of sight.
    d->dashRows = Range{-pixelLimit, pixelLimit};
    if (painter->hasClipping()) {
        const QRectF clip = painter->clipBoundingRect();
        left = std::max(left, (clip.left() - t.dx()) / t.m11());
        right = std::min(right, (clip.right() - t.dx()) / t.m11());
        if (!d->dash.isSolid())
            d->dashRows = Range{clip.top() - 4.0, clip.bottom() + 4.0};
    }
    if (left <= right) {
        const Private::Key key{t, dpr, left, right, d->dashRows.min, d->dashRows.max};
        if (d->pointsKey != key) {
            buildPoints(t, dpr, left, right);
            d->pointsKey = key;
        }
        d->draw(painter);
    }
    painter->restore();
}

void PlotCurve::buildPoints(const QTransform &t, double dpr, double visibleLeft, double visibleRight)
{
    d->points.clear();
    d->runEnds.clear();
    d->bars.clear();
    d->coverDevice.reset();
    d->joins.clear();
    d->dashes.clear();
    const std::size_t n = d->count();
    const double *x = d->x->data();
    const double *y = d->y->data();

    // Columns are whole device pixels, so a pan keeps every sample in a column with the
    // same neighbours and the decimated line does not shimmer.
    const double firstColumn = std::floor(toPixel(visibleLeft, t.m11(), t.dx()) * dpr);
    const double endColumn = std::ceil(toPixel(visibleRight, t.m11(), t.dx()) * dpr);
    constexpr double maxColumns = 1 << 16;
    const int columns = int(std::clamp(endColumn - firstColumn, 1.0, maxColumns));
    const double columnWidth = 1.0 / (dpr * t.m11());
    const double left = (firstColumn / dpr - t.dx()) / t.m11();
    const std::size_t begin = lowerIndex(x, n, left);
    const std::size_t end = lowerIndex(x, n, left + columns * columnWidth, begin);

    bool farPoints = false;
    auto addSample = [&](std::size_t i) {
        if (finitePoint(x[i], y[i])) {
            const QPointF point(toPixel(x[i], t.m11(), t.dx()), toPixel(y[i], t.m22(), t.dy()));
            farPoints = farPoints || !withinPixelLimit(point);
            d->points.append(point);
        } else {
            d->breakLine();
        }
    };

    if (end - begin <= 2 * std::size_t(columns)) {
        // One sample either side, so the line runs on to the view's edges.
        const std::size_t from = begin > 0 ? begin - 1 : 0;
        const std::size_t to = std::min(n, end + 1);
        for (std::size_t i = from; i < to; ++i)
            addSample(i);
        d->breakLine();
        if (farPoints)
            clipPolylines(d->points, d->runEnds);
        if (!d->dash.isSolid()) {
            // Dashes only where the paint can show them: across the visible stretch and
            // the painted rows, a pen's width beyond them.
            const double margin = std::max(d->pen.widthF(), 1.0) + 1.0;
            const double from = toPixel(visibleLeft, t.m11(), t.dx()) - margin;
            const double to = toPixel(visibleRight, t.m11(), t.dx()) + margin;
            const QRectF clip(QPointF(from, d->dashRows.min), QPointF(to, d->dashRows.max));
            double phase = 0.0;
            qsizetype start = 0;
            for (const qsizetype runEnd : d->runEnds) {
                d->dash.dashPolyline(d->points.constData() + start, runEnd - start, &phase, clip, d->dashes);
                start = runEnd;
            }
        }
    } else {
        if (!d->blocks.isBuilt())
            d->blocks = MinMaxBlocks(y, n);
        ColumnPlan &plan = d->group->columnPlan(d->x, n, left, columnWidth, columns);
        decimateColumns(y, n, d->blocks, plan, d->nextColumns, &d->columns);
        std::swap(d->columns, d->nextColumns);
        const double width = std::max(d->pen.widthF(), 1.0);
        const ColumnExtent *previous = nullptr;
        double previousLast = 0.0;
        // A bar is vertical: clamping its ends is clipping it.
        const auto limited = [](double pixel) { return std::clamp(pixel, -pixelLimit, pixelLimit); };
        for (const ColumnExtent &column : d->columns) {
            const double px = (firstColumn + column.column + 0.5) / dpr;
            const double first = toPixel(column.minFirst ? column.min : column.max, t.m22(), t.dy());
            const double last = toPixel(column.minFirst ? column.max : column.min, t.m22(), t.dy());
            // Dashes of dense columns run along the time axis, fixed to the data: a pan
            // carries them along with the curve. They are longer than the pen's (see
            // denseDashStretch).
            if (!d->dash.isSolid() && !d->dash.isOn((px - t.dx()) / denseDashStretch)) {
                previous = &column;
                previousLast = last;
                continue;
            }
            double top = limited(std::min(first, last));
            double bottom = limited(std::max(first, last));
            if (column.connected && previous) {
                if (previous->column + 1 == column.column) {
                    top = std::min(top, limited(previousLast));
                    bottom = std::max(bottom, limited(previousLast));
                } else {
                    QPointF from((firstColumn + previous->column + 0.5) / dpr, previousLast);
                    QPointF to(px, first);
                    if (clipSegment(from, to))
                        d->joins.append(QLineF(from, to));
                }
            }
            d->bars.append(QLineF(px, top - width / 2, px, bottom + width / 2));
            previous = &column;
            previousLast = last;
        }
    }
}

QVariant PlotCurve::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if ((change == ItemParentHasChanged || change == ItemSceneHasChanged) && d)
        trackView();
    return QGraphicsObject::itemChange(change, value);
}

void PlotCurve::trackView()
{
    d->view.track(this, [this] { updatePenMargin(); });
}

} // namespace plot
