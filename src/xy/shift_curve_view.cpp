#include "xy/shift_curve_view.h"

#include "log/channels.h"
#include "log/comparison.h"
#include "log/number_text.h"
#include "plot/ticks.h"
#include "traces/trace_table.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace xy {

namespace {

// Room around the plotting rectangle: tick labels left and below, the colour bar right.
constexpr int leftRoom = 66;
constexpr int bottomRoom = 40;
constexpr int topRoom = 24;
constexpr int barWidth = 14;
constexpr int barGap = 10;
constexpr int rightRoom = barGap + barWidth + 66;
// A sample stands out as a dot about this many logical pixels wide.
constexpr double dotSize = 3.0;
// How far (logical pixels) a click or the pointer reaches for a sample.
constexpr double reach = 12.0;
constexpr double wheelStep = 0.85;
constexpr int dragThreshold = 3;
const QRgb oneColourRgb = qRgb(0x1f, 0x4e, 0x9a);

const cvtlog::Channel &channel(int choice)
{
    return cvtlog::channels[std::size_t(choice)];
}

const std::vector<double> &seriesOf(const cvtlog::LogSeries &series, int choice)
{
    return series.*(channel(choice).series);
}

QRectF plotRect(const QSize &canvas)
{
    return QRectF(leftRoom, topRoom, std::max(1, canvas.width() - leftRoom - rightRoom),
                  std::max(1, canvas.height() - topRoom - bottomRoom));
}

} // namespace

class XyCanvas : public QWidget
{
public:
    explicit XyCanvas(ShiftCurveView *view)
        : QWidget(view)
        , m_view(view)
    {
        setMinimumSize(leftRoom + rightRoom + 100, topRoom + bottomRoom + 100);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // The binning grid in device pixels.
    XyGrid grid(plot::Range x, plot::Range y) const
    {
        const QRectF r = plotRect(size());
        const double ratio = devicePixelRatioF();
        return XyGrid {x, y, std::max(1, int(std::lround(r.width() * ratio))),
                       std::max(1, int(std::lround(r.height() * ratio)))};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_view->paintCanvas(painter);
    }

    void resizeEvent(QResizeEvent *) override { m_view->m_binsDue = true; }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_press = event->position();
        m_last = m_press;
        m_dragging = false;
        m_pressed = true;
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_pressed || !(event->buttons() & Qt::LeftButton))
            return;
        if (!m_dragging && (event->position() - m_press).manhattanLength() < dragThreshold)
            return;
        m_dragging = true;
        m_view->pan(event->position() - m_last);
        m_last = event->position();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton || !m_pressed)
            return;
        m_pressed = false;
        if (m_dragging)
            return;
        if (const auto sample = m_view->sampleNear(event->position(), reach))
            emit m_view->sampleClicked(*sample);
    }

    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_view->fit();
    }

    void wheelEvent(QWheelEvent *event) override
    {
        const QPoint angle = event->angleDelta();
        // With Shift some systems turn the wheel sideways.
        const int delta = angle.y() ? angle.y() : angle.x();
        if (!delta)
            return;
        const bool onlyX = event->modifiers() & Qt::ShiftModifier;
        const bool onlyY = event->modifiers() & Qt::ControlModifier;
        m_view->zoom(std::pow(wheelStep, delta / 120.0), event->position(), !onlyY, !onlyX);
        event->accept();
    }

    bool event(QEvent *event) override
    {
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

private:
    ShiftCurveView *m_view;
    QPointF m_press;
    QPointF m_last;
    bool m_pressed = false;
    bool m_dragging = false;
};

ShiftCurveView::ShiftCurveView(std::shared_ptr<const cvtlog::LogSeries> series, QWidget *parent)
    : QWidget(parent)
    , m_series(std::move(series))
{
    setObjectName(QStringLiteral("shiftCurve"));
    const auto combo = [this](const QString &name) {
        auto *box = new QComboBox(this);
        box->setObjectName(name);
        for (const cvtlog::Channel &c : cvtlog::channels)
            box->addItem(QString::fromLatin1(c.name.data(), qsizetype(c.name.size())));
        return box;
    };
    m_x = combo(QStringLiteral("xyX"));
    m_x->setCurrentIndex(cvtlog::channelIndex("VSS"));
    m_y = combo(QStringLiteral("xyY"));
    m_y->setCurrentIndex(cvtlog::channelIndex("RPM"));
    m_colour = combo(QStringLiteral("xyColour"));
    m_colour->addItem(QStringLiteral("time"));
    m_colour->addItem(QStringLiteral("one colour"));
    m_colour->setCurrentIndex(cvtlog::channelIndex("TPS"));
    m_samples = new QComboBox(this);
    m_samples->setObjectName(QStringLiteral("xySamples"));
    m_samples->addItems({QStringLiteral("Time window"), QStringLiteral("Between A and B"), QStringLiteral("Whole log")});
    m_fit = new QToolButton(this);
    m_fit->setText(QStringLiteral("A"));
    m_fit->setToolTip(QStringLiteral("Fit the view to the shown samples (or double-click the plot)"));
    m_counts = new QLabel(this);
    m_counts->setObjectName(QStringLiteral("xyCounts"));
    m_canvas = new XyCanvas(this);

    for (QComboBox *box : {m_x, m_y, m_colour, m_samples}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(box == m_samples ? 14 : 6);
    }
    auto *title = new QLabel(QStringLiteral("<b>Shift curve</b>"), this);
    auto *top = new QHBoxLayout;
    top->addWidget(title);
    top->addStretch(1);
    top->addWidget(m_fit);
    auto *choices = new QHBoxLayout;
    const auto labelled = [this, choices](const QString &text, QWidget *widget) {
        auto *label = new QLabel(text, this);
        label->setBuddy(widget);
        choices->addWidget(label);
        choices->addWidget(widget, 1);
    };
    labelled(QStringLiteral("X"), m_x);
    labelled(QStringLiteral("Y"), m_y);
    labelled(QStringLiteral("Colour"), m_colour);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Samples"), this));
    bottom->addWidget(m_samples);
    bottom->addWidget(m_counts, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addLayout(choices);
    layout->addWidget(m_canvas, 1);
    layout->addLayout(bottom);

    for (QComboBox *box : {m_x, m_y, m_colour, m_samples}) {
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            m_fitting = true;
            invalidate();
        });
    }
    connect(m_fit, &QToolButton::clicked, this, &ShiftCurveView::fit);
    m_window = plot::Range {0.0, m_series->size() ? m_series->x.back() : 1.0};
}

ShiftCurveView::~ShiftCurveView() = default;

QWidget *ShiftCurveView::viewport() const
{
    return m_canvas;
}

void ShiftCurveView::setTimeWindow(plot::Range window)
{
    m_window = window;
    if (m_samples->currentIndex() == TimeWindow)
        invalidate();
}

void ShiftCurveView::setAbSpan(std::optional<std::pair<std::size_t, std::size_t>> span)
{
    if (span == m_ab)
        return;
    m_ab = span;
    if (m_samples->currentIndex() == BetweenAB)
        invalidate();
}

void ShiftCurveView::setMarkers(std::vector<XyMarker> markers)
{
    m_markers = std::move(markers);
    m_canvas->update();
}

void ShiftCurveView::setMarkersVisible(bool visible)
{
    m_markersVisible = visible;
    m_canvas->update();
}

std::pair<std::size_t, std::size_t> ShiftCurveView::selectedSamples() const
{
    const std::size_t n = m_series->size();
    switch (m_samples->currentIndex()) {
    case WholeLog:
        return {0, n};
    case BetweenAB:
        if (!m_ab)
            return {0, 0};
        return {std::min(m_ab->first, n), std::min(std::max(m_ab->first, m_ab->second) + 1, n)};
    default:
        return samplesInWindow(m_window, n);
    }
}

std::pair<std::size_t, std::size_t> ShiftCurveView::comparedSamples() const
{
    if (!m_compared)
        return {0, 0};
    const std::size_t n = m_compared->size();
    switch (m_samples->currentIndex()) {
    case WholeLog:
        return {0, n};
    case BetweenAB: {
        if (!m_ab)
            return {0, 0};
        const std::optional<cvtlog::SampleSpan> span =
            cvtlog::compared_span(double(m_ab->first) * 0.1, double(m_ab->second) * 0.1, m_offset, n);
        return span ? std::pair(span->a, span->b + 1) : std::pair<std::size_t, std::size_t>(0, 0);
    }
    default:
        return samplesInWindow(plot::shiftedRange(m_window, -m_offset), n);
    }
}

XySamples ShiftCurveView::comparedSelection() const
{
    XySamples s;
    s.x = seriesOf(*m_compared, m_x->currentIndex()).data();
    s.y = seriesOf(*m_compared, m_y->currentIndex()).data();
    std::tie(s.begin, s.end) = comparedSamples();
    return s;
}

QRgb ShiftCurveView::comparedColour()
{
    return qRgb(0x70, 0x70, 0x70);
}

void ShiftCurveView::setComparedLog(std::shared_ptr<const cvtlog::LogSeries> series, double offset,
                                    const QString &ownName, const QString &comparedName)
{
    m_compared = std::move(series);
    m_offset = offset;
    m_ownName = ownName;
    m_comparedName = comparedName;
    m_comparedIndex = XySummaryIndex();
    invalidate();
}

void ShiftCurveView::setComparedOffset(double offset)
{
    if (offset == m_offset)
        return;
    m_offset = offset;
    if (m_compared && m_samples->currentIndex() != WholeLog)
        invalidate();
}

void ShiftCurveView::clearComparedLog()
{
    if (!m_compared)
        return;
    m_compared.reset();
    m_offset = 0.0;
    m_comparedIndex = XySummaryIndex();
    m_comparedSummary = XySummary();
    m_comparedBins = XyBins();
    invalidate();
}

const XySummary &ShiftCurveView::comparedSummary()
{
    updateBins();
    return m_comparedSummary;
}

XySamples ShiftCurveView::samples() const
{
    XySamples s;
    s.x = seriesOf(*m_series, m_x->currentIndex()).data();
    s.y = seriesOf(*m_series, m_y->currentIndex()).data();
    const int colour = m_colour->currentIndex();
    s.colour = colour < colourByTime ? seriesOf(*m_series, colour).data() : nullptr;
    s.byTime = colour == colourByTime;
    std::tie(s.begin, s.end) = selectedSamples();
    return s;
}

void ShiftCurveView::invalidate()
{
    m_summaryDue = true;
    m_binsDue = true;
    m_canvas->update();
    // The counts follow at once, even before the canvas is painted; a burst of changes
    // (a drag on the chart) is one update.
    if (isVisible() && !m_updateQueued) {
        m_updateQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_updateQueued = false;
            updateBins();
        });
    }
}

const XySummary &ShiftCurveView::summary()
{
    updateBins();
    return m_summary;
}

plot::Range ShiftCurveView::xRange()
{
    updateBins();
    return m_xRange;
}

plot::Range ShiftCurveView::yRange()
{
    updateBins();
    return m_yRange;
}

void ShiftCurveView::fit()
{
    m_fitting = true;
    m_binsDue = true;
    m_summaryDue = true;
    m_canvas->update();
}

void ShiftCurveView::updateBins()
{
    if (m_summaryDue) {
        const XySamples selection = samples();
        // Made once per choice of X, Y and colour; each change of the selection after it
        // reads the blocks and the samples at its ends only.
        if (!m_index.isFor(selection)) {
            XySamples whole = selection;
            whole.begin = 0;
            whole.end = m_series->size();
            m_index = XySummaryIndex(whole, QThread::idealThreadCount());
        }
        m_summary = m_index.summarize(selection);
        if (m_compared) {
            const XySamples compared = comparedSelection();
            if (!m_comparedIndex.isFor(compared)) {
                XySamples whole = compared;
                whole.begin = 0;
                whole.end = m_compared->size();
                m_comparedIndex = XySummaryIndex(whole, QThread::idealThreadCount());
            }
            m_comparedSummary = m_comparedIndex.summarize(compared);
        }
        m_summaryDue = false;
        m_binsDue = true;
        const QLocale english(QLocale::English);
        QString text = QStringLiteral("%1 samples shown").arg(english.toString(qulonglong(m_summary.shown)));
        if (m_summary.leftOut)
            text += QStringLiteral(", %1 left out (NaN or \u00b1inf)").arg(english.toString(qulonglong(m_summary.leftOut)));
        if (m_samples->currentIndex() == BetweenAB && !m_ab)
            text = QStringLiteral("Place two cursor lines to choose A and B");
        m_counts->setText(text);
    }
    if (!m_binsDue)
        return;
    // Fitted to both logs' samples, so that neither lies outside the view.
    const std::optional<plot::Range> xBounds = plot::united(m_summary.x, m_compared ? m_comparedSummary.x : std::nullopt);
    const std::optional<plot::Range> yBounds = plot::united(m_summary.y, m_compared ? m_comparedSummary.y : std::nullopt);
    if (m_fitting && xBounds && yBounds) {
        m_xRange = plot::fittedRange(*xBounds, 0.02);
        m_yRange = plot::fittedRange(*yBounds, 0.02);
    }
    rebin();
}

void ShiftCurveView::rebin()
{
    m_binsDue = false;
    const XyGrid grid = m_canvas->grid(m_xRange, m_yRange);
    m_bins = binSamples(samples(), grid, QThread::idealThreadCount(), std::move(m_bins));
    const std::optional<plot::Range> colourRange = m_colour->currentIndex() == oneColour ? std::nullopt : m_summary.colour;
    const int dot = std::max(2, int(std::lround(dotSize * m_canvas->devicePixelRatioF())));
    std::vector<QRgb> pixels = paintBins(m_bins, colourRange, oneColourRgb, dot);
    if (m_compared) {
        // The compared log's samples as outlines where the page's own leave the canvas
        // white: its points stay in front, and either log's shape stays readable.
        m_comparedBins = binSamples(comparedSelection(), grid, QThread::idealThreadCount(), std::move(m_comparedBins));
        const int outer = std::max(3, int(std::lround(3.0 * m_canvas->devicePixelRatioF())));
        const std::vector<std::uint8_t> outline = outlineMask(m_comparedBins, outer, outer - 1);
        const QRgb white = qRgb(0xff, 0xff, 0xff);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            if (outline[i] && pixels[i] == white)
                pixels[i] = comparedColour();
        }
    }
    m_image = QImage(grid.width, grid.height, QImage::Format_RGB32);
    for (int row = 0; row < grid.height; ++row)
        std::copy_n(pixels.data() + std::size_t(row) * std::size_t(grid.width), grid.width,
                    reinterpret_cast<QRgb *>(m_image.scanLine(row)));
    m_image.setDevicePixelRatio(m_canvas->devicePixelRatioF());
}

void ShiftCurveView::zoom(double factor, const QPointF &canvasPos, bool x, bool y)
{
    updateBins();
    const QRectF r = plotRect(m_canvas->size());
    if (x)
        m_xRange = plot::zoomedRange(m_xRange, factor, m_xRange.valueAt((canvasPos.x() - r.left()) / r.width()));
    if (y)
        m_yRange = plot::zoomedRange(m_yRange, factor, m_yRange.valueAt((r.bottom() - canvasPos.y()) / r.height()));
    m_fitting = false;
    m_binsDue = true;
    m_canvas->update();
}

void ShiftCurveView::pan(const QPointF &canvasDelta)
{
    updateBins();
    const QRectF r = plotRect(m_canvas->size());
    m_xRange = plot::shiftedRange(m_xRange, -canvasDelta.x() / m_xRange.scale(r.width()));
    m_yRange = plot::shiftedRange(m_yRange, canvasDelta.y() / m_yRange.scale(r.height()));
    m_fitting = false;
    m_binsDue = true;
    m_canvas->update();
}

std::optional<QPointF> ShiftCurveView::canvasPosOfSample(std::size_t sample)
{
    updateBins();
    const auto [begin, end] = selectedSamples();
    if (sample < begin || sample >= end)
        return std::nullopt;
    const XySamples s = samples();
    if (!std::isfinite(s.colourAt(sample)) && s.hasColour())
        return std::nullopt;
    const double x = s.x[sample];
    const double y = s.y[sample];
    if (!std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;
    const QRectF r = plotRect(m_canvas->size());
    return QPointF(r.left() + m_xRange.fraction(x) * r.width(), r.bottom() - m_yRange.fraction(y) * r.height());
}

std::optional<std::size_t> ShiftCurveView::sampleNear(const QPointF &canvasPos, double radius)
{
    updateBins();
    const QRectF r = plotRect(m_canvas->size());
    const double ratio = m_canvas->devicePixelRatioF();
    const long long pixel = m_bins.nearestOccupied((canvasPos.x() - r.left()) * ratio,
                                                   (canvasPos.y() - r.top()) * ratio, radius * ratio);
    if (pixel < 0)
        return std::nullopt;
    return m_bins.sample(std::size_t(pixel));
}

QString ShiftCurveView::sampleText(std::size_t sample) const
{
    const auto line = [this, sample](int choice) {
        const cvtlog::Channel &c = channel(choice);
        return QStringLiteral("%1: %2 %3")
            .arg(QLatin1String(c.name.data(), qsizetype(c.name.size())),
                 number_text(seriesOf(*m_series, choice)[sample], c.decimals),
                 QLatin1String(c.unit.data(), qsizetype(c.unit.size())));
    };
    QString text = QStringLiteral("t = %1 s").arg(number_text(double(sample) * 0.1, 2));
    text += QLatin1Char('\n') + line(m_x->currentIndex());
    text += QLatin1Char('\n') + line(m_y->currentIndex());
    if (m_colour->currentIndex() < colourByTime)
        text += QLatin1Char('\n') + line(m_colour->currentIndex());
    return text;
}

QString ShiftCurveView::axisTitle(int choice) const
{
    if (choice == colourByTime)
        return QStringLiteral("time (s)");
    const cvtlog::Channel &c = channel(choice);
    const QString name = QLatin1String(c.name.data(), qsizetype(c.name.size()));
    const QString unit = QLatin1String(c.unit.data(), qsizetype(c.unit.size()));
    return unit == name ? name : QStringLiteral("%1 (%2)").arg(name, unit);
}

void ShiftCurveView::paintCanvas(QPainter &painter)
{
    updateBins();
    const QRectF r = plotRect(m_canvas->size());
    painter.fillRect(m_canvas->rect(), palette().window());
    painter.fillRect(r, Qt::white);
    const QFontMetricsF metrics(painter.font());
    const auto extent = [&metrics](const QString &text) { return metrics.horizontalAdvance(text); };
    const auto heightExtent = [&metrics](const QString &) { return metrics.height(); };
    const QColor gridColour(0xe4, 0xe4, 0xe4);
    const QColor axisColour(0x40, 0x40, 0x40);

    // Ticks as the chart chooses and writes them, and a light grid on them.
    const plot::Ticks xTicks = plot::chooseTicks(m_xRange, r.width(), extent, 12.0);
    const plot::Ticks yTicks = plot::chooseTicks(m_yRange, r.height(), heightExtent, 6.0);
    painter.setPen(QPen(gridColour, 0));
    for (double v : xTicks.values) {
        const double px = r.left() + m_xRange.fraction(v) * r.width();
        painter.drawLine(QPointF(px, r.top()), QPointF(px, r.bottom()));
    }
    for (double v : yTicks.values) {
        const double py = r.bottom() - m_yRange.fraction(v) * r.height();
        painter.drawLine(QPointF(r.left(), py), QPointF(r.right(), py));
    }

    painter.drawImage(r.topLeft(), m_image);

    if (m_markersVisible) {
        painter.setRenderHint(QPainter::Antialiasing);
        for (const XyMarker &marker : m_markers) {
            const auto at = canvasPosOfSample(marker.sample);
            if (!at || !r.adjusted(-1, -1, 1, 1).contains(*at))
                continue;
            painter.setPen(QPen(Qt::white, 4));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(*at, 6.0, 6.0);
            painter.setPen(QPen(marker.colour, 2));
            painter.drawEllipse(*at, 6.0, 6.0);
            if (!marker.label.isEmpty()) {
                QFont bold = painter.font();
                bold.setBold(true);
                painter.setFont(bold);
                painter.drawText(*at + QPointF(8.0, -6.0), marker.label);
                painter.setFont(m_canvas->font());
            }
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
    }

    if (m_compared) {
        // The legend: which points are whose, in the plot's upper left corner.
        const double row = metrics.height();
        const double box = std::round(row * 0.6);
        // The counts line under the view keeps the page's own log; the compared log's count
        // goes with its name here, so that neither moves the widgets under the view.
        const QString comparedText = QStringLiteral("%1 (%2)").arg(m_comparedName,
                                                                  QLocale(QLocale::English).toString(qulonglong(m_comparedSummary.shown)));
        const double width = 3 * 6.0 + box + std::max(extent(m_ownName), extent(comparedText));
        const QRectF legend(r.left() + 6.0, r.top() + 6.0, width, 2 * row + 8.0);
        painter.setPen(QPen(axisColour, 0));
        painter.setBrush(QColor(255, 255, 255, 235));
        painter.drawRect(legend);
        for (int i = 0; i < 2; ++i) {
            const double top = legend.top() + 4.0 + i * row;
            const QRectF swatch(legend.left() + 6.0, top + (row - box) / 2.0, box, box);
            if (i == 0) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(m_colour->currentIndex() == oneColour ? oneColourRgb : scaleColour(0.75)));
            } else {
                painter.setPen(QPen(QColor(comparedColour()), 1.5));
                painter.setBrush(Qt::NoBrush);
            }
            painter.drawRect(swatch);
            painter.setPen(axisColour);
            painter.drawText(QPointF(swatch.right() + 6.0, top + metrics.ascent()), i == 0 ? m_ownName : comparedText);
        }
    }

    painter.setPen(QPen(axisColour, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r);
    for (std::size_t i = 0; i < xTicks.values.size(); ++i) {
        const double px = r.left() + m_xRange.fraction(xTicks.values[i]) * r.width();
        painter.drawLine(QPointF(px, r.bottom()), QPointF(px, r.bottom() + 4));
        const double w = extent(xTicks.labels[i]);
        painter.drawText(QPointF(px - w / 2, r.bottom() + 4 + metrics.ascent()), xTicks.labels[i]);
    }
    for (std::size_t i = 0; i < yTicks.values.size(); ++i) {
        const double py = r.bottom() - m_yRange.fraction(yTicks.values[i]) * r.height();
        painter.drawLine(QPointF(r.left() - 4, py), QPointF(r.left(), py));
        const double w = extent(yTicks.labels[i]);
        painter.drawText(QPointF(r.left() - 6 - w, py + metrics.ascent() / 2 - 1), yTicks.labels[i]);
    }
    const QString xTitle = axisTitle(m_x->currentIndex());
    painter.drawText(QPointF(r.center().x() - extent(xTitle) / 2, r.bottom() + 6 + metrics.height() + metrics.ascent()), xTitle);
    const QString yTitle = axisTitle(m_y->currentIndex());
    painter.save();
    painter.translate(metrics.ascent() - 2, r.center().y() + extent(yTitle) / 2);
    painter.rotate(-90);
    painter.drawText(QPointF(0, 0), yTitle);
    painter.restore();

    // The colour bar: the scale from low (bottom) to high, its ticks and its title.
    const int colour = m_colour->currentIndex();
    const QRectF bar(r.right() + barGap, r.top(), barWidth, r.height());
    if (colour == oneColour || !m_summary.colour) {
        painter.fillRect(bar, colour == oneColour ? QColor(oneColourRgb) : palette().window().color());
        return;
    }
    for (int y = 0; y < int(bar.height()); ++y)
        painter.fillRect(QRectF(bar.left(), bar.bottom() - y - 1, bar.width(), 1), QColor(scaleColour((y + 0.5) / bar.height())));
    painter.drawRect(bar);
    const plot::Range span = *m_summary.colour;
    const QString barTitle = axisTitle(colour);
    painter.drawText(QPointF(std::min(bar.left(), m_canvas->width() - extent(barTitle) - 2), r.top() - 8), barTitle);
    if (span.max > span.min) {
        const plot::Ticks barTicks = plot::chooseTicks(span, bar.height(), heightExtent, 6.0);
        for (std::size_t i = 0; i < barTicks.values.size(); ++i) {
            const double py = bar.bottom() - span.fraction(barTicks.values[i]) * bar.height();
            painter.drawLine(QPointF(bar.right(), py), QPointF(bar.right() + 4, py));
            painter.drawText(QPointF(bar.right() + 6, py + metrics.ascent() / 2 - 1), barTicks.labels[i]);
        }
    } else {
        painter.drawText(QPointF(bar.right() + 6, bar.center().y()), plot::tickLabel(span.min, 2));
    }
    const int decimals = colour < colourByTime ? channel(colour).decimals : 1;
    const QString rangeText = QStringLiteral("%1 \u2026 %2").arg(number_text(span.min, decimals), number_text(span.max, decimals));
    painter.drawText(QPointF(std::min(bar.left() - 30, m_canvas->width() - extent(rangeText) - 2), r.bottom() + 4 + metrics.ascent() + metrics.height()), rangeText);
}

} // namespace xy
