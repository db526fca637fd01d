#include "chart/trace_chart.h"

#include "chart/trace_table.h"
#include "chart/watermark.h"
#include "plot/axis_item.h"
#include "plot/graphics_layout.h"
#include "plot/plot_curve.h"
#include "plot/plot_item.h"
#include "plot/plot_widget.h"
#include "plot/view_box.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QMenu>

namespace {

constexpr double mainViewMin = -4.0;
constexpr double mainViewMax = 4.0;
constexpr int curveWidth = 2;
// The main plot stands right of the data traces' axes, its own left axis hidden between.
constexpr int mainLeftAxisColumn = cvtlog::dataTraceCount + 1;
constexpr int mainPlotColumn = cvtlog::dataTraceCount + 2;

} // namespace

TraceChart::TraceChart(std::shared_ptr<const cvtlog::LogSeries> series, const QPixmap &watermark, QWidget *page)
    : m_page(page)
    , m_views(cvtlog::traceCount, nullptr)
    , m_axes(cvtlog::traceCount, nullptr)
    , m_watermark(watermark)
{
    using cvtlog::traceTable;

    for (const auto &trace : traceTable) {
        if (trace.isLabel())
            continue;
        auto *axis = new plot::AxisItem(Qt::LeftEdge);
        axis->setObjectName(QStringLiteral("a%1").arg(trace.axis()));
        m_axes[trace.view - 1] = axis;
        auto *view = new plot::ViewBox;
        view->setObjectName(QStringLiteral("v%1").arg(trace.view));
        m_views[trace.view - 1] = view;
    }

    m_plotWidget = new plot::PlotWidget(page);
    m_plotWidget->setObjectName(QStringLiteral("lineplot"));
    m_plotWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_plotWidget->setBackground(QColor(QStringLiteral("#FFFFFF")));
    auto *grid = new plot::GraphicsLayout;
    m_plotWidget->setCentralItem(grid);

    for (const auto &trace : traceTable) {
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
    grid->addItem(m_mainPlot, 1, mainPlotColumn, 2, 1);

    m_mainPlot->setYRange(mainViewMin, mainViewMax, 0.0);
    plot::AxisItem *mainLeftAxis = m_mainPlot->axis(Qt::LeftEdge);
    mainLeftAxis->hide();
    grid->addItem(mainLeftAxis, 1, mainLeftAxisColumn);

    // The overlays lie under the main plot's content, which is transparent but for the
    // cursor lines and readouts: those stay readable over all the traces.
    for (int n = 2; n <= cvtlog::traceCount; ++n) {
        view(n)->setZValue(-1);
        m_plotWidget->scene()->addItem(view(n));
    }

    for (int n = 2; n <= cvtlog::traceCount; ++n)
        m_axes[n - 1]->linkToView(view(n));

    // A chain of time links: every view ends up with the main view's time window, and a
    // pan or zoom on any of them travels along the chain to all the others.
    for (int n = 2; n <= cvtlog::traceCount; ++n)
        view(n)->setXLink(view(n - 1));

    for (const auto &trace : traceTable) {
        if (!trace.isLabel())
            axis(trace)->setLabel(QString::fromLatin1(trace.axisLabel), QColor::fromRgba(trace.colour));
    }

    // The curves share the page's series: the aliasing pointers keep the whole set alive
    // without copying any of it.
    const plot::PlotCurve::Series time(series, &series->x);
    for (const auto &trace : traceTable) {
        const plot::PlotCurve::Series values(series, &((*series).*trace.series));
        QPen pen(QColor::fromRgba(trace.colour), curveWidth);
        pen.setCosmetic(true);
        view(trace)->addItem(new plot::PlotCurve(time, values, pen));
    }

    connect(main, &plot::ViewBox::resized, this, &TraceChart::refresh);

    for (int n = 2; n <= cvtlog::traceCount; ++n) {
        view(n)->setMouseEnabled(true, false);
        view(n)->enableAutoRange(plot::ViewBox::XAxis, true);
    }

    connect(m_plotWidget, &plot::PlotWidget::sceneClicked, this, &TraceChart::clicked);
    m_plotWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_plotWidget, &QWidget::customContextMenuRequested, this, &TraceChart::showContextMenu);

    refresh();
}

// The plot widget's scene goes with it, and with the scene every view, axis and curve.
TraceChart::~TraceChart()
{
    delete m_plotWidget;
}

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

void TraceChart::setTraceVisible(const cvtlog::Trace &trace, bool visible)
{
    view(trace)->setVisible(visible);
}

void TraceChart::showContextMenu(const QPoint &viewportPos)
{
    auto *menu = new QMenu(m_plotWidget);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    emit contextMenuRequested(menu);
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    // A scroll area reports its context menu position in its viewport's coordinates.
    menu->popup(m_plotWidget->viewport()->mapToGlobal(viewportPos));
}

void TraceChart::pinMainView(plot::Range y)
{
    if (y.min != mainViewMin || y.max != mainViewMax)
        m_mainPlot->setYRange(mainViewMin, mainViewMax, 0.0);
}

void TraceChart::refresh()
{
    const QRectF mainRect = mainView()->sceneBoundingRect();
    for (int n = 2; n <= cvtlog::traceCount; ++n)
        view(n)->setGeometry(mainRect);
    refreshWatermark();
}

void TraceChart::refreshWatermark()
{
    const cvtlog::WatermarkPlacement placement = cvtlog::watermark_placement(m_page->size(), m_watermark.size());
    // Scaled in device pixels, so the image stays sharp on high-density screens; its
    // size in the scene is the placement's.
    QPixmap scaled;
    if (!placement.size.isEmpty()) {
        const qreal ratio = m_plotWidget->devicePixelRatioF();
        scaled = m_watermark.scaled(placement.size * ratio, Qt::IgnoreAspectRatio);
        scaled.setDevicePixelRatio(ratio);
    }
    if (!m_watermarkItem) {
        m_watermarkItem = new QGraphicsPixmapItem(scaled);
        m_watermarkItem->setZValue(-10000);
        m_plotWidget->scene()->addItem(m_watermarkItem);
    } else {
        m_watermarkItem->setPixmap(scaled);
    }
    m_watermarkItem->setPos(placement.position);
}
