#include "chart/trace_chart.h"

#include "chart/chart_legend.h"
#include "chart/compared_pen.h"
#include "chart/curve_caches.h"
#include "chart/watermark.h"
#include "plot/axis_item.h"
#include "plot/graphics_layout.h"
#include "plot/linked_range.h"
#include "plot/plot_curve.h"
#include "plot/plot_item.h"
#include "plot/plot_widget.h"
#include "plot/stacking.h"
#include "plot/view_box.h"
#include "traces/page_traces.h"

#include <QAction>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsWidget>
#include <QMenu>

#include <cmath>
#include <utility>

namespace {

constexpr double mainViewMin = -4.0;
constexpr double mainViewMax = 4.0;
// The main plot stands right of the data traces' axes (the nine's, then the extra
// channels'), its own left axis hidden between.
int mainLeftAxisColumn(const cvtlog::PageTraces &traces)
{
    return cvtlog::dataTraceCount + int(traces.extraCount()) + 1;
}
int mainPlotColumn(const cvtlog::PageTraces &traces)
{
    return mainLeftAxisColumn(traces) + 1;
}
// The chart's plot widget asks for no more room than its minimum: it takes whatever the
// page has left, and a widget beside or under it in the page that wants room of its own
// (the measurement table) gets it from the chart first.
class ChartPlotWidget : public plot::PlotWidget
{
public:
    using plot::PlotWidget::PlotWidget;
    ~ChartPlotWidget() override
    {
        // The scene's items are taken apart after this, resizing one another as they go:
        // the chart, which may outlive this widget on the page, must hear nothing of it.
        for (QGraphicsItem *item : scene()->items()) {
            if (QGraphicsObject *object = item->toGraphicsObject())
                object->blockSignals(true);
        }
    }
    QSize sizeHint() const override { return minimumSize(); }
};

constexpr QRgb clockJumpColour = qRgb(230, 110, 0);
// Past this many jumps under one mark the tooltip counts the rest.
constexpr std::size_t jumpsNamed = 5;

} // namespace

const QSizeF TraceChart::defaultMinimumPlotSize(300.0, 200.0);

namespace {
// Room above and below the legend in its row.
constexpr double legendMargin = 3.0;
} // namespace

TraceChart::TraceChart(std::shared_ptr<const cvtlog::LogSeries> series, const QPixmap &watermark, QWidget *page,
                       CurveCaches *caches)
    : m_page(page)
    , m_traces(std::make_unique<const cvtlog::PageTraces>(series))
    , m_views(std::size_t(m_traces->count()), nullptr)
    , m_axes(std::size_t(m_traces->count()), nullptr)
    , m_curves(std::size_t(m_traces->count()), nullptr)
    , m_watermark(watermark)
{
    const std::vector<cvtlog::Trace> &pageTraces = m_traces->all();

    for (const auto &trace : pageTraces) {
        if (trace.isLabel())
            continue;
        auto *axis = new plot::AxisItem(Qt::LeftEdge);
        axis->setObjectName(QStringLiteral("a%1").arg(trace.axis()));
        m_axes[trace.view - 1] = axis;
        auto *view = new plot::ViewBox;
        view->setObjectName(QStringLiteral("v%1").arg(trace.view));
        m_views[trace.view - 1] = view;
    }

    m_plotWidget = new ChartPlotWidget(page);
    // The chart goes with its plot widget, after the scene and every curve in it: the
    // curves share the chart's column plan to their end.
    setParent(m_plotWidget);
    m_plotWidget->setObjectName(QStringLiteral("lineplot"));
    m_plotWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_plotWidget->setBackground(QColor(QStringLiteral("#FFFFFF")));
    auto *grid = new plot::GraphicsLayout;
    m_grid = grid;
    m_plotWidget->setCentralItem(grid);

    for (const auto &trace : pageTraces) {
        if (!trace.isLabel())
            grid->addItem(axis(trace), 1, trace.axisColumn());
    }

    m_hiddenBottomAxis = new plot::AxisItem(Qt::BottomEdge);
    m_hiddenBottomAxis->setObjectName(QStringLiteral("ax"));
    m_hiddenBottomAxis->setPen(QColor(QStringLiteral("#000000")));
    m_hiddenBottomAxis->hide();
    grid->addItem(m_hiddenBottomAxis, 2, 0);
    m_mainPlot = new plot::PlotItem;
    m_mainPlot->setObjectName(QStringLiteral("pI"));
    m_mainPlot->setMouseEnabled(true, false);
    connect(m_mainPlot, &plot::PlotItem::rangeChanged, this,
            [this](plot::ViewBox *, plot::Range, plot::Range y) { pinMainView(y); });
    plot::ViewBox *main = m_mainPlot->viewBox();
    m_views[0] = main;
    main->setObjectName(QStringLiteral("v1"));
    // The label toggle hides the main view; the plot must keep its shape meanwhile.
    QSizePolicy mainViewPolicy = main->sizePolicy();
    mainViewPolicy.setRetainSizeWhenHidden(true);
    main->setSizePolicy(mainViewPolicy);
    main->setMinimumSize(defaultMinimumPlotSize);
    grid->addItem(m_mainPlot, 1, mainPlotColumn(*m_traces), 2, 1);
    // Above the plotting rectangle, the legend's row while a second log lies over the
    // chart: readouts, which stay inside the rectangle, never cover it. Hidden, it takes
    // no room.
    m_legendRow = new QGraphicsWidget;
    m_legendRow->setObjectName(QStringLiteral("legendRow"));
    m_legendRow->hide();
    grid->addItem(m_legendRow, 0, mainPlotColumn(*m_traces));
    connect(m_legendRow, &QGraphicsWidget::geometryChanged, this, &TraceChart::placeLegend);

    m_mainPlot->setYRange(mainViewMin, mainViewMax, 0.0);
    // Logs run for days: past a minute the time axis reads as a clock.
    m_mainPlot->axis(Qt::BottomEdge)->setTickFormat(plot::TickFormat::Clock);
    markClockJumps(series);
    plot::AxisItem *mainLeftAxis = m_mainPlot->axis(Qt::LeftEdge);
    mainLeftAxis->hide();
    grid->addItem(mainLeftAxis, 1, mainLeftAxisColumn(*m_traces));

    // The overlays lie under the main plot's content, which is transparent but for the
    // cursor lines and readouts: those stay readable over all the traces. The rates swing
    // across the whole height, so they go under the recorded traces rather than hide them.
    for (const auto &trace : pageTraces) {
        if (trace.isLabel())
            continue;
        const bool rate =
            !trace.isExtra() && cvtlog::channels[std::size_t(trace.channel)].kind == cvtlog::Channel::Rate;
        view(trace)->setZValue(rate ? plot::stacking::rateViews : plot::stacking::recordedViews);
    }
    for (int n = 2; n <= viewCount(); ++n)
        m_plotWidget->scene()->addItem(view(n));

    for (int n = 2; n <= viewCount(); ++n) {
        m_axes[n - 1]->linkToView(view(n));
        m_axes[n - 1]->setMouseEnabled(true);
    }

    // A chain of time links: every view ends up with the main view's time window, and a
    // pan or zoom on any of them travels along the chain to all the others.
    for (int n = 2; n <= viewCount(); ++n)
        view(n)->setXLink(view(n - 1));

    for (const auto &trace : pageTraces) {
        if (!trace.isLabel())
            axis(trace)->setLabel(QString::fromUtf8(trace.axisLabel), QColor::fromRgba(trace.colour));
    }
    // An extra channel shows with its axis only once its toggle asks for it: a log with
    // extras opens looking as one without.
    for (std::size_t i = 0; i < m_traces->extraCount(); ++i) {
        view(m_traces->extra(i))->hide();
        axis(m_traces->extra(i))->hide();
    }

    // The curves share the page's series: the aliasing pointers keep the whole set alive
    // without copying any of it.
    const plot::PlotCurve::Series time(series, &series->x);
    for (const auto &trace : pageTraces) {
        const plot::PlotCurve::Series values(series, trace.isLabel() ? &series->WHITEforLabel
                                                                     : cvtlog::traceValues(*series, trace));
        const QPen pen = ownTracePen(QColor::fromRgba(trace.colour));
        plot::MinMaxBlocks blocks;
        if (caches && std::size_t(trace.view - 1) < caches->blocks.size())
            blocks = std::move(caches->blocks[trace.view - 1]);
        m_curves[trace.view - 1] = new plot::PlotCurve(time, values, pen, std::move(blocks), &m_curveGroup);
        view(trace)->addItem(m_curves[trace.view - 1]);
    }

    connect(main, &plot::ViewBox::resized, this, &TraceChart::refresh);

    for (int n = 2; n <= viewCount(); ++n) {
        view(n)->setMouseEnabled(true, false);
        view(n)->enableAutoRange(plot::ViewBox::XAxis, true);
    }

    connect(m_plotWidget, &plot::PlotWidget::sceneClicked, this, &TraceChart::clicked);
    connect(main, &plot::ViewBox::rangeChanged, this, [this](plot::Range x, plot::Range) { timeWindowChanged(x); });
    connect(m_mainPlot, &plot::PlotItem::autoRangeClicked, this, &TraceChart::showWholeLog);

    // Shortcuts of a chart act while it is shown: only the page on display has one.
    m_showWholeLog = new QAction(QStringLiteral("Show whole log"), m_plotWidget);
    m_showWholeLog->setShortcut(QKeySequence(Qt::Key_A));
    connect(m_showWholeLog, &QAction::triggered, this, &TraceChart::showWholeLog);
    m_fitToView = new QAction(QStringLiteral("Fit vertical ranges to view"), m_plotWidget);
    m_fitToView->setShortcut(QKeySequence(Qt::Key_F));
    connect(m_fitToView, &QAction::triggered, this, &TraceChart::fitToView);
    m_keepFitting = new QAction(QStringLiteral("Keep fitting while panning and zooming"), m_plotWidget);
    m_keepFitting->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F));
    m_keepFitting->setCheckable(true);
    connect(m_keepFitting, &QAction::toggled, this, &TraceChart::setKeepFitting);
    // "=" is "+" without Shift on many keyboards.
    m_zoomIn = new QAction(QStringLiteral("Zoom in on the middle"), m_plotWidget);
    m_zoomIn->setShortcuts({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)});
    connect(m_zoomIn, &QAction::triggered, this, [this] { zoomTime(plot::PlotWidget::zoomPerNotch); });
    m_zoomOut = new QAction(QStringLiteral("Zoom out from the middle"), m_plotWidget);
    m_zoomOut->setShortcut(QKeySequence(Qt::Key_Minus));
    connect(m_zoomOut, &QAction::triggered, this, [this] { zoomTime(1.0 / plot::PlotWidget::zoomPerNotch); });
    m_panBack = new QAction(QStringLiteral("Back half a window"), m_plotWidget);
    m_panBack->setShortcut(QKeySequence(Qt::Key_PageUp));
    connect(m_panBack, &QAction::triggered, this, [this] { panTime(-0.5); });
    m_panForward = new QAction(QStringLiteral("Forward half a window"), m_plotWidget);
    m_panForward->setShortcut(QKeySequence(Qt::Key_PageDown));
    connect(m_panForward, &QAction::triggered, this, [this] { panTime(0.5); });
    for (QAction *action : {m_showWholeLog, m_fitToView, m_keepFitting, m_zoomIn, m_zoomOut, m_panBack, m_panForward}) {
        action->setShortcutVisibleInContextMenu(true);
        action->setToolTip(QStringLiteral("%1 (%2)").arg(action->text(),
                                                         action->shortcut().toString(QKeySequence::NativeText)));
        m_plotWidget->addAction(action);
    }
    connect(m_plotWidget, &plot::PlotWidget::contextMenuRequested, this, &TraceChart::showContextMenu);

    refresh();
}

void TraceChart::markClockJumps(const std::shared_ptr<const cvtlog::LogSeries> &series)
{
    const cvtlog::LogClock &clock = series->clock;
    if (clock.jumpCount() == 0)
        return;
    // Record r is sample r + 1's: a jump between records r - 1 and r lies between their
    // samples, half a tenth before record r's.
    std::vector<double> times(clock.jumpCount());
    for (std::size_t i = 0; i < times.size(); ++i)
        times[i] = (double(clock.jumpRecord(i)) + 0.5) * 0.1;
    m_mainPlot->axis(Qt::BottomEdge)
        ->setMarks(std::move(times), QColor::fromRgb(clockJumpColour), [series](std::size_t first, std::size_t count) {
            QStringList lines;
            for (std::size_t i = first; i < first + std::min(count, jumpsNamed); ++i)
                lines << cvtlog::clockJumpText(series->clock.jump(i));
            if (count > jumpsNamed)
                lines << QStringLiteral("and %1 more").arg(count - jumpsNamed);
            return lines.join(QLatin1Char('\n'));
        });
}

TraceChart::~TraceChart() = default;

plot::ViewBox *TraceChart::mainView() const
{
    return m_views.front();
}

plot::ViewBox *TraceChart::view(const cvtlog::Trace &trace) const
{
    return view(trace.view);
}

plot::ViewBox *TraceChart::view(int number) const
{
    return m_views.at(std::size_t(number - 1));
}

plot::AxisItem *TraceChart::axis(const cvtlog::Trace &trace) const
{
    return m_axes.at(std::size_t(trace.view - 1));
}

plot::PlotCurve *TraceChart::curve(const cvtlog::Trace &trace) const
{
    return m_curves.at(std::size_t(trace.view - 1));
}

plot::PlotCurve *TraceChart::comparedCurve(const cvtlog::Trace &trace) const
{
    return m_comparedCurves.empty() ? nullptr : m_comparedCurves.at(std::size_t(trace.view - 1));
}

void TraceChart::setComparedLog(std::shared_ptr<const cvtlog::LogSeries> series, CurveCaches *caches, double offset,
                                const QString &ownName, const QString &comparedName)
{
    clearComparedLog();
    const plot::PlotCurve::Series time(series, &series->x);
    // Every curve is made before any is added: adding one tells its view the data changed,
    // and keep fitting then fits every view to the compared curves too.
    // A channel the compared log lacks has no compared curve; one only the compared log
    // has is not drawn.
    std::vector<plot::PlotCurve *> curves(m_views.size(), nullptr);
    for (const auto &trace : m_traces->all()) {
        const std::vector<double> *comparedValues =
            trace.isLabel() ? &series->WHITEforLabel : cvtlog::traceValues(*series, trace);
        if (!comparedValues)
            continue;
        const plot::PlotCurve::Series values(series, comparedValues);
        // The compared log's caches follow its own order of extras.
        std::size_t cache = std::size_t(trace.view - 1);
        if (trace.isExtra()) {
            const cvtlog::SeriesColumn *column = cvtlog::extraColumn(*series, trace.stem);
            cache = cvtlog::traceTable.size() + std::size_t(column - series->extra.data());
        }
        plot::MinMaxBlocks blocks;
        if (caches && cache < caches->blocks.size())
            blocks = std::move(caches->blocks[cache]);
        auto *curve = new plot::PlotCurve(time, values, comparedTracePen(QColor::fromRgba(trace.colour)),
                                          std::move(blocks), &m_comparedGroup);
        curve->setXOffset(offset);
        curves[trace.view - 1] = curve;
    }
    m_comparedCurves = std::move(curves);
    // Added after the own curves: drawn over them, where they stay visible as dashes.
    for (const auto &trace : m_traces->all()) {
        if (plot::PlotCurve *curve = m_comparedCurves[trace.view - 1])
            view(trace)->addItem(curve);
    }
    m_legend = new ChartLegend(ownName, comparedName, m_plotWidget->font());
    m_plotWidget->scene()->addItem(m_legend);
    const double rowHeight = std::ceil(m_legend->boundingRect().height()) + 2.0 * legendMargin;
    m_legendRow->setMinimumHeight(rowHeight);
    m_legendRow->setMaximumHeight(rowHeight);
    m_legendRow->show();
    placeLegend();
    if (keepFitting())
        fitToView();
}

void TraceChart::setComparedOffset(double offset)
{
    if (m_comparedCurves.empty())
        return;
    for (plot::PlotCurve *curve : m_comparedCurves) {
        if (curve)
            curve->setXOffset(offset);
    }
    dataMoved();
}

void TraceChart::clearComparedLog()
{
    if (m_comparedCurves.empty())
        return;
    // Out of the chart's hands before any leaves its view: removing one tells the view the
    // data changed, and keep fitting must then fit to the own curves alone.
    const std::vector<plot::PlotCurve *> curves = std::exchange(m_comparedCurves, {});
    for (const auto &trace : m_traces->all()) {
        if (curves[trace.view - 1])
            view(trace)->removeItem(curves[trace.view - 1]);
    }
    qDeleteAll(curves);
    delete m_legend;
    m_legend = nullptr;
    m_legendRow->hide();
    if (keepFitting())
        fitToView();
}

void TraceChart::dataMoved()
{
    // Only the time axis moved: what fits automatically fits again, and keep fitting
    // fits the new pairs in the same window.
    for (int n = 1; n <= viewCount(); ++n)
        view(n)->itemDataChanged();
    if (keepFitting())
        fitToView();
}

void TraceChart::placeLegend()
{
    if (!m_legend)
        return;
    const QRectF row = m_legendRow->sceneBoundingRect();
    const QRectF plot = mainView()->sceneBoundingRect();
    m_legend->setPos(plot.right() - m_legend->boundingRect().width(), row.top() + legendMargin);
}

void TraceChart::setTraceVisible(const cvtlog::Trace &trace, bool visible)
{
    view(trace)->setVisible(visible);
    if (trace.isExtra())
        axis(trace)->setVisible(visible);
    if (visible && keepFitting() && !trace.isLabel())
        fitView(trace.view, mainView()->xRange());
}

void TraceChart::showWholeLog()
{
    mainView()->enableAutoRange(plot::ViewBox::XAxis, true);
    for (int n = 2; n <= viewCount(); ++n)
        view(n)->enableAutoRange(plot::ViewBox::YAxis, true);
}

void TraceChart::fitToView()
{
    const plot::Range window = mainView()->xRange();
    m_fittedWindow = window;
    for (int n = 2; n <= viewCount(); ++n) {
        if (view(n)->isVisible())
            fitView(n, window);
    }
}

void TraceChart::fitView(int number, plot::Range window)
{
    std::optional<plot::Range> visible = m_curves.at(std::size_t(number - 1))->visibleYRange(window);
    if (!m_comparedCurves.empty() && m_comparedCurves.at(std::size_t(number - 1))) {
        const std::optional<plot::Range> compared = m_comparedCurves.at(std::size_t(number - 1))->visibleYRange(window);
        visible = plot::united(visible, compared);
    }
    if (!visible)
        return;
    const plot::Range fitted = plot::fittedRange(*visible, plot::LinkedRange::fitMargin);
    view(number)->setYRange(fitted.min, fitted.max);
}

void TraceChart::setKeepFitting(bool on)
{
    if (m_keepFitting->isChecked() != on) {
        // Comes back here through toggled.
        m_keepFitting->setChecked(on);
        return;
    }
    if (on)
        fitToView();
}

bool TraceChart::keepFitting() const
{
    return m_keepFitting->isChecked();
}

void TraceChart::zoomTime(double factor)
{
    // The main view's range, not its zoom: that one stays put while LABEL hides the view.
    const plot::Range x = mainView()->xRange();
    const plot::Range zoomed = plot::zoomedRange(x, factor, x.valueAt(0.5));
    mainView()->setXRange(zoomed.min, zoomed.max, 0.0);
}

void TraceChart::panTime(double windows)
{
    const plot::Range x = mainView()->xRange();
    const plot::Range shifted = plot::shiftedRange(x, 2.0 * x.halfSpan() * windows);
    mainView()->setXRange(shifted.min, shifted.max, 0.0);
}

void TraceChart::timeWindowChanged(plot::Range x)
{
    if (keepFitting() && x != m_fittedWindow)
        fitToView();
}

QMenu *TraceChart::createContextMenu(const QPointF &scenePos, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->addAction(m_showWholeLog);
    menu->addAction(m_fitToView);
    menu->addAction(m_keepFitting);
    menu->addSeparator();
    for (QAction *action : {m_zoomIn, m_zoomOut, m_panBack, m_panForward})
        menu->addAction(action);
    menu->setToolTipsVisible(true);
    emit contextMenuAboutToShow(menu, scenePos);
    return menu;
}

QMenu *TraceChart::openContextMenu() const
{
    return m_openMenu;
}

void TraceChart::showContextMenu(const QPoint &viewportPos)
{
    delete m_openMenu;
    m_openMenu = createContextMenu(m_plotWidget->mapToScene(viewportPos), m_plotWidget);
    m_openMenu->setAttribute(Qt::WA_DeleteOnClose);
    m_openMenu->popup(m_plotWidget->viewport()->mapToGlobal(viewportPos));
}


void TraceChart::pinMainView(plot::Range y)
{
    if (y.min != mainViewMin || y.max != mainViewMax)
        m_mainPlot->setYRange(mainViewMin, mainViewMax, 0.0);
}

void TraceChart::refresh()
{
    const QRectF mainRect = mainView()->sceneBoundingRect();
    for (int n = 2; n <= viewCount(); ++n)
        view(n)->setGeometry(mainRect);
    placeLegend();
    refreshWatermark();
    refreshMinimumSize();
}

void TraceChart::setMinimumPlotSize(const QSizeF &size)
{
    if (mainView()->minimumSize() == size)
        return;
    mainView()->setMinimumSize(size);
    // The plot's layout takes the new minimum in on its next layout request.
    QMetaObject::invokeMethod(this, &TraceChart::refreshMinimumSize, Qt::QueuedConnection);
}

QSizeF TraceChart::minimumPlotSize() const
{
    return mainView()->minimumSize();
}

void TraceChart::refreshMinimumSize()
{
    // The axes grow and shrink with their tick labels: the widget's minimum follows them,
    // so that the plotting rectangle keeps its own.
    const QSizeF grid = m_grid->effectiveSizeHint(Qt::MinimumSize);
    m_plotWidget->setMinimumSize(int(std::ceil(grid.width())), int(std::ceil(grid.height())));
}

void TraceChart::refreshWatermark()
{
    if (!m_watermarkItem) {
        // The watermark is fitted to the page, which is larger than the plotting
        // rectangle: it shows only inside that rectangle, never under the axes.
        m_watermarkClip = new QGraphicsRectItem;
        m_watermarkClip->setPen(Qt::NoPen);
        m_watermarkClip->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
        m_watermarkClip->setZValue(plot::stacking::watermarkClip);
        m_plotWidget->scene()->addItem(m_watermarkClip);
        m_watermarkItem = new QGraphicsPixmapItem(m_watermarkClip);
        m_watermarkItem->setFlag(QGraphicsItem::ItemStacksBehindParent);
        m_watermarkItem->setZValue(plot::stacking::watermark);
    }
    // A new page settles through several sizes in a row, and a picture the size of the
    // page is megabytes: it is placed, and scaled if its size changed, once they are over.
    if (!m_watermarkPending) {
        m_watermarkPending = true;
        QMetaObject::invokeMethod(this, &TraceChart::placeWatermark, Qt::QueuedConnection);
    }
}

void TraceChart::placeWatermark()
{
    m_watermarkPending = false;
    const cvtlog::WatermarkPlacement placement = cvtlog::watermark_placement(m_page->size(), m_watermark.size());
    // Scaled in device pixels, so the image stays sharp on high-density screens; its
    // size in the scene is the placement's.
    const qreal ratio = m_plotWidget->devicePixelRatioF();
    const QSize pixels = placement.size.isEmpty() ? QSize(0, 0) : placement.size * ratio;
    const QPixmap &shown = m_watermarkItem->pixmap();
    if (shown.size() != pixels || shown.devicePixelRatio() != ratio) {
        QPixmap scaled;
        if (!pixels.isEmpty()) {
            scaled = m_watermark.scaled(pixels, Qt::IgnoreAspectRatio);
            scaled.setDevicePixelRatio(ratio);
        }
        m_watermarkItem->setPixmap(scaled);
    }
    m_watermarkItem->setPos(placement.position);
    m_watermarkClip->setRect(mainView()->sceneBoundingRect());
}
