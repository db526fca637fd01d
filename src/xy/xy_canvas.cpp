/*
 * Draws the scatter plot's canvas and turns mouse input on it into calls on the ShiftCurveView
 * that owns the state. paintEvent layers the grid, the view's last picture, the markers, the axes,
 * the colour bar and the legend, placing them by plotRect, which label placement uses as well. The
 * picture may have been made for other ranges than those now shown, so both the painting and
 * markerLabelRect convert between the two. Presses, moves and releases share m_press, m_last,
 * m_dragging and m_pressed to tell a click on a sample from a drag that pans.
 */
#include "xy/xy_canvas.h"

#include "log/channels.h"
#include "log/number_text.h"
#include "plot/ticks.h"
#include "xy/shift_curve_view.h"

#include <QComboBox>
#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>

namespace xy {

namespace {

// Room around the plotting rectangle: tick labels left and below, the legend and the
// colour bar's title above, the colour bar right.
constexpr int leftRoom = 66;
constexpr int bottomRoom = 40;
constexpr int topRoom = 24;
constexpr int barWidth = 14;
constexpr int barGap = 10;
// 10 + 14 + 66 = 90 pixels; the last 66 hold the bar's tick labels.
constexpr int rightRoom = barGap + barWidth + 66;
// How far (logical pixels) a click or the pointer reaches for a sample.
constexpr double reach = 12.0;
// The zoom factor for one wheel notch; wheelEvent raises it to the number of notches.
constexpr double wheelStep = 0.85;
// Manhattan distance in pixels at which a press becomes a drag: a move by (1, 1) is still a click,
// one by (2, 1) is not.
constexpr int dragThreshold = 3;
constexpr double ringRadius = 6.0;
const QColor axisColour(0x40, 0x40, 0x40);

} // namespace

// A canvas of 800 x 600 gives a rectangle of 644 x 536 at (66, 24). The lower bound of 1 keeps
// width and height fit to divide by on a tiny canvas.
QRectF plotRect(const QSize &canvas)
{
    return QRectF(leftRoom, topRoom, std::max(1, canvas.width() - leftRoom - rightRoom),
                  std::max(1, canvas.height() - topRoom - bottomRoom));
}

// Tries the four corners around the point, in the order above right, above left, below right,
// below left, and takes the one within the rectangle that covers the fewest drawn samples. On a
// tie the earlier corner stays. covered is called for corners that fit.
QRectF placeLabel(const QPointF &at, double radius, const QSizeF &size, const QRectF &within,
                  const std::function<long long(const QRectF &)> &covered)
{
    const double gap = radius + 2.0;
    const std::array<QRectF, 4> places = {
        QRectF(QPointF(at.x() + gap, at.y() - gap - size.height()), size),
        QRectF(QPointF(at.x() - gap - size.width(), at.y() - gap - size.height()), size),
        QRectF(QPointF(at.x() + gap, at.y() + gap), size),
        QRectF(QPointF(at.x() - gap - size.width(), at.y() + gap), size),
    };
    std::optional<QRectF> best;
    long long fewest = 0;
    for (const QRectF &place : places) {
        if (!within.contains(place))
            continue;
        const long long count = covered(place);
        if (!best || count < fewest) {
            best = place;
            fewest = count;
        }
    }
    if (best)
        return *best;
    // No corner fits, so the first is pushed inside, even if it then lies over the point. The
    // inner max keeps the clamp's upper bound from falling below its lower one when the label is
    // larger than the rectangle, in which case it lines up with the left or top edge.
    QRectF moved = places[0];
    moved.moveLeft(std::clamp(moved.left(), within.left(), std::max(within.left(), within.right() - size.width())));
    moved.moveTop(std::clamp(moved.top(), within.top(), std::max(within.top(), within.bottom() - size.height())));
    return moved;
}

// Gives nothing for a marker that is out of range, unlabelled, hidden or off the plotting
// rectangle, with one pixel of tolerance at the edges. paintEvent draws the label in just this
// rectangle.
std::optional<QRectF> ShiftCurveView::markerLabelRect(std::size_t marker) const
{
    if (marker >= m_markers.size() || m_markers[marker].label.isEmpty() || !m_markersVisible)
        return std::nullopt;
    const auto at = canvasPosOfSample(m_markers[marker].sample);
    const QRectF r = plotRect(m_canvas->size());
    if (!at || !r.adjusted(-1, -1, 1, 1).contains(*at))
        return std::nullopt;
    // Measured in bold because paintEvent draws the label in bold; the plain font would give too
    // narrow a rectangle.
    QFont bold = m_canvas->font();
    bold.setBold(true);
    const QFontMetricsF metrics(bold);
    const QSizeF size(metrics.horizontalAdvance(m_markers[marker].label) + 2.0, metrics.height());
    // The drawn samples under a rectangle of the canvas: the occupied pixels of the
    // picture's grid it covers.
    const XyBins &bins = m_picture.bins;
    const auto covered = [&](const QRectF &rect) {
        // 0LL rather than 0, since both returns of the lambda must deduce the same type.
        if (bins.pixels.empty())
            return 0LL;
        const auto column = [&](double x) {
            // Goes from canvas to data value by the range shown, then to a column by the picture's
            // own range, so the count stays right while the picture lags behind a pan or zoom.
            return m_picture.xRange.fraction(m_xRange.valueAt((x - r.left()) / r.width())) * bins.grid.width;
        };
        const auto row = [&](double y) {
            // The fraction is turned over because rows count from the top while y values grow
            // upwards.
            return (1.0 - m_picture.yRange.fraction(m_yRange.valueAt((r.bottom() - y) / r.height()))) * bins.grid.height;
        };
        // The rectangle may reach beyond the picture; cutting it to the grid can leave c0 > c1,
        // and the loops then count nothing.
        const int c0 = std::max(0, int(std::floor(column(rect.left()))));
        const int c1 = std::min(bins.grid.width - 1, int(std::ceil(column(rect.right()))));
        const int r0 = std::max(0, int(std::floor(row(rect.top()))));
        const int r1 = std::min(bins.grid.height - 1, int(std::ceil(row(rect.bottom()))));
        long long count = 0;
        for (int y = r0; y <= r1; ++y) {
            for (int x = c0; x <= c1; ++x)
                count += bins.pixels[std::size_t(y) * std::size_t(bins.grid.width) + std::size_t(x)].count > 0;
        }
        return count;
    };
    return placeLabel(*at, ringRadius, size, r, covered);
}

XyCanvas::XyCanvas(ShiftCurveView *view)
    : QWidget(view)
    , m_view(view)
{
    // 256 x 164 pixels, which leaves 100 x 100 for the plotting rectangle.
    setMinimumSize(leftRoom + rightRoom + 100, topRoom + bottomRoom + 100);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMouseTracking(true);
    // Tells Qt not to clear the background first, so paintEvent has to cover the whole widget, as
    // its first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void XyCanvas::resizeEvent(QResizeEvent *)
{
    // The plotting rectangle follows the widget's size, so a picture made for the old size no
    // longer fits it.
    m_view->invalidate();
}

void XyCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // m_press stays put to measure the drag threshold, while m_last follows the pointer from one
    // pan to the next.
    m_press = event->position();
    m_last = m_press;
    m_dragging = false;
    m_pressed = true;
}

void XyCanvas::mouseMoveEvent(QMouseEvent *event)
{
    // With mouse tracking on, moves arrive without a button held; they end here.
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    if (!m_dragging && (event->position() - m_press).manhattanLength() < dragThreshold)
        return;
    // Once set it holds until the next press, so dragging back to the start does not become a
    // click. The first pan covers the whole way from the press, as m_last still equals m_press.
    m_dragging = true;
    m_view->pan(event->position() - m_last);
    m_last = event->position();
}

void XyCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    // Cleared before the drag check, so that both a drag and a click end the press.
    m_pressed = false;
    if (m_dragging)
        return;
    if (const auto sample = m_view->sampleNear(event->position(), reach))
        emit m_view->sampleClicked(*sample);
}

// Qt sends the second press of a double click here instead of to mousePressEvent. m_pressed
// therefore stays false, and the release that follows emits no second sampleClicked.
void XyCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_view->fit();
}

void XyCanvas::wheelEvent(QWheelEvent *event)
{
    const QPoint angle = event->angleDelta();
    // With Shift some systems turn the wheel sideways.
    const int delta = angle.y() ? angle.y() : angle.x();
    if (!delta)
        return;
    // Shift zooms along x alone and Control along y alone; with neither, both axes zoom.
    const bool onlyX = event->modifiers() & Qt::ShiftModifier;
    const bool onlyY = event->modifiers() & Qt::ControlModifier;
    // One notch is 120 units: a delta of 120 gives 0.85, -120 gives about 1.18, and a touchpad's
    // 60 about 0.92. The pointer's position goes along as the point to zoom at.
    m_view->zoom(std::pow(wheelStep, delta / 120.0), event->position(), !onlyY, !onlyX);
    event->accept();
}

bool XyCanvas::event(QEvent *event)
{
    // The sample text depends on the pointer's position, so the tooltip is worked out here and not
    // set once for the widget. Away from a sample an open one is hidden.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (const auto sample = m_view->sampleNear(help->pos(), reach))
            QToolTip::showText(help->globalPos(), m_view->sampleText(*sample), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void XyCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const ShiftCurveView &view = *m_view;
    const plot::Range xRange = view.m_xRange;
    const plot::Range yRange = view.m_yRange;
    const XyPicture &picture = view.m_picture;
    const QRectF r = plotRect(size());
    painter.fillRect(rect(), palette().window());
    painter.fillRect(r, Qt::white);
    const QFontMetricsF metrics(painter.font());
    const auto extent = [&metrics](const QString &text) { return metrics.horizontalAdvance(text); };
    const auto heightExtent = [&metrics](const QString &) { return metrics.height(); };

    // Ticks as the chart chooses and writes them, and a light grid on them.
    const plot::Ticks xTicks = plot::chooseTicks(xRange, r.width(), extent, 12.0);
    const plot::Ticks yTicks = plot::chooseTicks(yRange, r.height(), heightExtent, 6.0);
    painter.setPen(QPen(QColor(0xe4, 0xe4, 0xe4), 0));
    for (double v : xTicks.values) {
        const double px = r.left() + xRange.fraction(v) * r.width();
        painter.drawLine(QPointF(px, r.top()), QPointF(px, r.bottom()));
    }
    for (double v : yTicks.values) {
        const double py = r.bottom() - yRange.fraction(v) * r.height();
        painter.drawLine(QPointF(r.left(), py), QPointF(r.right(), py));
    }

    if (!picture.image.isNull()) {
        // The image's size is in device pixels: 1288 x 1072 at a ratio of 2 is 644 x 536 logical
        // pixels, comparable to r.
        const QSizeF logical = QSizeF(picture.image.size()) / picture.image.devicePixelRatio();
        if (picture.xRange == xRange && picture.yRange == yRange && logical == r.size()) {
            painter.drawImage(r.topLeft(), picture.image);
        } else {
            // The last picture made, where its ranges lie in the ranges shown, until the
            // picture of these is made.
            const QRectF target(QPointF(r.left() + xRange.fraction(picture.xRange.min) * r.width(),
                                        r.bottom() - yRange.fraction(picture.yRange.max) * r.height()),
                                QPointF(r.left() + xRange.fraction(picture.xRange.max) * r.width(),
                                        r.bottom() - yRange.fraction(picture.yRange.min) * r.height()));
            // The target may extend past the plotting rectangle: a picture of 5 to 15 shown over 0
            // to 10 begins at its middle and ends half a width beyond its right edge. The clip
            // keeps it off the labels, and restore lifts the clip for what follows.
            painter.save();
            painter.setClipRect(r);
            painter.drawImage(target, picture.image);
            painter.restore();
        }
    }

    if (view.m_markersVisible) {
        painter.setRenderHint(QPainter::Antialiasing);
        for (std::size_t i = 0; i < view.m_markers.size(); ++i) {
            const XyMarker &marker = view.m_markers[i];
            const auto at = view.canvasPosOfSample(marker.sample);
            if (!at || !r.adjusted(-1, -1, 1, 1).contains(*at))
                continue;
            // The white ring of width 4 lies under the coloured one of width 2, leaving a pixel of
            // white on either side to set it off from the samples.
            painter.setPen(QPen(Qt::white, 4));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(*at, ringRadius, ringRadius);
            painter.setPen(QPen(marker.colour, 2));
            painter.drawEllipse(*at, ringRadius, ringRadius);
            if (const auto label = view.markerLabelRect(i)) {
                QFont bold = painter.font();
                bold.setBold(true);
                painter.setFont(bold);
                painter.drawText(*label, Qt::AlignCenter, marker.label);
                // Back to the plain font, which metrics was measured with and the axis labels
                // below rely on.
                painter.setFont(font());
            }
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
    }

    // The frame comes after the picture, which would otherwise cover its inner edge. This pen also
    // serves the labels and the frame of the colour bar.
    painter.setPen(QPen(axisColour, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r);
    for (std::size_t i = 0; i < xTicks.values.size(); ++i) {
        const double px = r.left() + xRange.fraction(xTicks.values[i]) * r.width();
        painter.drawLine(QPointF(px, r.bottom()), QPointF(px, r.bottom() + 4));
        const double w = extent(xTicks.labels[i]);
        painter.drawText(QPointF(px - w / 2, r.bottom() + 4 + metrics.ascent()), xTicks.labels[i]);
    }
    for (std::size_t i = 0; i < yTicks.values.size(); ++i) {
        const double py = r.bottom() - yRange.fraction(yTicks.values[i]) * r.height();
        painter.drawLine(QPointF(r.left() - 4, py), QPointF(r.left(), py));
        const double w = extent(yTicks.labels[i]);
        // Right-aligned 6 pixels left of the axis; half the ascent below the tick puts the digits
        // about level with it.
        painter.drawText(QPointF(r.left() - 6 - w, py + metrics.ascent() / 2 - 1), yTicks.labels[i]);
    }
    const QString xTitle = view.axisTitle(view.xSelection());
    painter.drawText(QPointF(r.center().x() - extent(xTitle) / 2, r.bottom() + 6 + metrics.height() + metrics.ascent()), xTitle);
    const QString yTitle = view.axisTitle(view.ySelection());
    painter.save();
    // After the turn by -90 degrees text runs upwards, so it starts half its length below the
    // centre: a 100 pixel title centred on 292 runs from 342 up to 242.
    painter.translate(metrics.ascent() - 2, r.center().y() + extent(yTitle) / 2);
    painter.rotate(-90);
    painter.drawText(QPointF(0, 0), yTitle);
    painter.restore();

    paintColourBar(painter, r);
    if (view.m_compared)
        paintLegend(painter, r);
}

void XyCanvas::paintColourBar(QPainter &painter, const QRectF &r)
{
    const ShiftCurveView &view = *m_view;
    const QFontMetricsF metrics(painter.font());
    const auto extent = [&metrics](const QString &text) { return metrics.horizontalAdvance(text); };
    const auto heightExtent = [&metrics](const QString &) { return metrics.height(); };
    // The scale from low (bottom) to high, its ticks and its title.
    const XyChoice colour = view.colourSelection();
    const bool oneColour = colour.kind == XyChoice::OneColour;
    const QRectF bar(r.right() + barGap, r.top(), barWidth, r.height());
    // The range comes from the picture, not from the current selection, so the bar matches the
    // colours on the canvas.
    const std::optional<plot::Range> &range = view.m_picture.colourRange;
    // With one colour the bar is a plain block of it; without a range it is filled with the
    // window's colour and vanishes. Neither has ticks or a title.
    if (oneColour || !range) {
        painter.fillRect(bar, oneColour ? QColor(oneColourRgb()) : palette().window().color());
        return;
    }
    // One row per pixel from the bottom up, coloured by the value at the row's centre.
    for (int y = 0; y < int(bar.height()); ++y)
        painter.fillRect(QRectF(bar.left(), bar.bottom() - y - 1, bar.width(), 1), QColor(scaleColour((y + 0.5) / bar.height())));
    painter.drawRect(bar);
    const plot::Range span = *range;
    const QString barTitle = view.axisTitle(colour);
    // Starts at the bar, but moves left when the title would run past the widget's right edge.
    painter.drawText(QPointF(std::min(bar.left(), width() - extent(barTitle) - 2), r.top() - 8), barTitle);
    if (span.max > span.min) {
        const plot::Ticks barTicks = plot::chooseTicks(span, bar.height(), heightExtent, 6.0);
        for (std::size_t i = 0; i < barTicks.values.size(); ++i) {
            const double py = bar.bottom() - span.fraction(barTicks.values[i]) * bar.height();
            painter.drawLine(QPointF(bar.right(), py), QPointF(bar.right() + 4, py));
            painter.drawText(QPointF(bar.right() + 6, py + metrics.ascent() / 2 - 1), barTicks.labels[i]);
        }
    } else {
        // With a single value there is no span to put ticks on; its label stands at the bar's
        // middle, the colour paintBins gives such samples.
        painter.drawText(QPointF(bar.right() + 6, bar.center().y()), plot::tickLabel(span.min, 2));
    }
    const int decimals = view.decimalsOf(colour);
    const QString rangeText = QStringLiteral("%1 \u2026 %2").arg(number_text(span.min, decimals), number_text(span.max, decimals));
    painter.drawText(QPointF(std::min(bar.left() - 30, width() - extent(rangeText) - 2), r.bottom() + 4 + metrics.ascent() + metrics.height()), rangeText);
}

void XyCanvas::paintLegend(QPainter &painter, const QRectF &r)
{
    const ShiftCurveView &view = *m_view;
    const QFontMetricsF metrics(painter.font());
    // Which points are whose, on one line above the plotting rectangle, where it covers
    // no point: the colour bar's title keeps the right end.
    const double box = std::round(metrics.height() * 0.6);
    const double baseline = r.top() - 8;
    // Centres the swatch on the ascent of the text, from the baseline up.
    const double top = baseline - metrics.ascent() + (metrics.ascent() - box) / 2.0;
    const QString barTitle = view.colourSelection().kind == XyChoice::OneColour || !view.m_picture.colourRange
                                 ? QString()
                                 : view.axisTitle(view.colourSelection());
    // An empty bar title has no width, so the legend may then run on to the end of the plotting
    // rectangle and its gap.
    const double end = std::min(r.right() + barGap, width() - metrics.horizontalAdvance(barTitle) - 2) - 8;
    // The counts line under the view keeps the page's own log; the compared log's count
    // goes with its name here.
    const QString comparedText = QStringLiteral("%1 (%2)").arg(
        view.m_comparedName, QLocale(QLocale::English).toString(qulonglong(view.comparedSummary().shown)));
    // Half the line per entry, less swatch and gaps. With end = 500 and a box of 10 each text gets
    // 228: the first entry ends at 246, the second swatch starts at 256 and its text ends by 498.
    const double room = std::max(0.0, (end - 4.0) / 2.0 - box - 10.0);
    double x = 4.0;
    for (int i = 0; i < 2; ++i) {
        const QRectF swatch(x, top, box, box);
        if (i == 0) {
            painter.setPen(Qt::NoPen);
            // With a colour scale no single colour stands for the page's own log, so the swatch
            // takes one from the scale's upper part.
            painter.setBrush(QColor(view.colourSelection().kind == XyChoice::OneColour ? oneColourRgb() : scaleColour(0.75)));
        } else {
            painter.setPen(QPen(QColor(ShiftCurveView::comparedColour()), 1.5));
            painter.setBrush(Qt::NoBrush);
        }
        painter.drawRect(swatch);
        // Eliding in the middle keeps the end of the text, where the compared log's count stands.
        const QString text = metrics.elidedText(i == 0 ? view.m_ownName : comparedText, Qt::ElideMiddle, room);
        painter.setPen(axisColour);
        painter.drawText(QPointF(swatch.right() + 4.0, baseline), text);
        x = swatch.right() + 4.0 + metrics.horizontalAdvance(text) + 10.0;
    }
    painter.setBrush(Qt::NoBrush);
}

} // namespace xy
