#include "chart/log_tab.h"

#include "chart/trace_table.h"
#include "plot/axis_item.h"
#include "plot/graphics_layout.h"
#include "plot/plot_curve.h"
#include "plot/plot_item.h"
#include "plot/plot_widget.h"
#include "plot/view_box.h"

#include <QGraphicsScene>

namespace {

constexpr double mainViewMin = -4.0;
constexpr double mainViewMax = 4.0;
constexpr int curveWidth = 2;

} // namespace

void LogTab::build_chart()
{
    using cvtlog::traceTable;

    for (const auto &trace : traceTable) {
        if (trace.isLabel())
            continue;
        a[trace.axis] = new plot::AxisItem(Qt::LeftEdge);
        a[trace.axis]->setObjectName(QStringLiteral("a%1").arg(trace.axis));
        v[trace.view] = new plot::ViewBox;
        v[trace.view]->setObjectName(QStringLiteral("v%1").arg(trace.view));
    }

    lineplot = new plot::PlotWidget(this);
    lineplot->setObjectName(QStringLiteral("lineplot"));
    lineplot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    lineplot->setBackground(QColor(QStringLiteral("#FFFFFF")));
    l = new plot::GraphicsLayout;
    lineplot->setCentralItem(l);

    for (const auto &trace : traceTable) {
        if (!trace.isLabel())
            l->addItem(a[trace.axis], 1, trace.axisColumn);
    }

    ax = new plot::AxisItem(Qt::BottomEdge);
    ax->setObjectName(QStringLiteral("ax"));
    ax->setPen(QColor(QStringLiteral("#000000")));
    ax->hide();
    l->addItem(ax, 2, 0);
    pI = new plot::PlotItem;
    pI->setObjectName(QStringLiteral("pI"));
    pI->setMouseEnabled(true, false);
    connect(pI, &plot::PlotItem::rangeChanged, this, &LogTab::on_range_changed);
    v1 = Lay = v[1] = pI->viewBox();
    v1->setObjectName(QStringLiteral("v1"));
    // The label toggle hides the main view; the plot must keep its shape meanwhile.
    QSizePolicy mainViewPolicy = v1->sizePolicy();
    mainViewPolicy.setRetainSizeWhenHidden(true);
    v1->setSizePolicy(mainViewPolicy);
    l->addItem(pI, 1, 11, 2, 1);

    pI->setYRange(mainViewMin, mainViewMax, 0.0);
    plot::AxisItem *mainLeftAxis = pI->axis(Qt::LeftEdge);
    mainLeftAxis->hide();
    l->addItem(mainLeftAxis, 1, 10);

    // The overlays lie under the main plot's content, which is transparent but for the
    // cursor lines and readouts: those stay readable over nine traces.
    for (int n = 2; n <= 10; ++n) {
        v[n]->setZValue(-1);
        lineplot->scene()->addItem(v[n]);
    }

    for (int n = 2; n <= 10; ++n)
        a[n]->linkToView(v[n]);

    // A chain of time links: every view ends up with v1's time window, and a pan or zoom
    // on any of them travels along the chain to all the others.
    for (int n = 2; n <= 10; ++n)
        v[n]->setXLink(v[n - 1]);

    for (const auto &trace : traceTable) {
        if (!trace.isLabel())
            a[trace.axis]->setLabel(QString::fromLatin1(trace.axisLabel), QColor::fromRgba(trace.colour));
    }

    // The curves share the page's series: the aliasing pointers keep the whole set alive
    // without copying any of it.
    const plot::PlotCurve::Series time(series, &series->x);
    for (const auto &trace : traceTable) {
        const plot::PlotCurve::Series values(series, &((*series).*trace.series));
        QPen pen(QColor::fromRgba(trace.colour), curveWidth);
        pen.setCosmetic(true);
        v[trace.view]->addItem(new plot::PlotCurve(time, values, pen));
    }

    connect(v1, &plot::ViewBox::resized, this, &LogTab::updateViews);

    for (int n = 2; n <= 10; ++n) {
        v[n]->setMouseEnabled(true, false);
        v[n]->enableAutoRange(plot::ViewBox::XAxis, true);
    }

    updateViews();
}

void LogTab::on_range_changed(plot::ViewBox *, plot::Range, plot::Range y)
{
    if (y.min != mainViewMin || y.max != mainViewMax)
        pI->setYRange(mainViewMin, mainViewMax, 0.0);
}

void LogTab::updateViews()
{
    const QRectF mainRect = v1->sceneBoundingRect();
    for (int n = 2; n <= 10; ++n)
        v[n]->setGeometry(mainRect);
    refresh_watermark();
}
