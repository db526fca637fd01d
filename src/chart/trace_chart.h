#pragma once

#include "log/series.h"
#include "plot/view_range.h"

#include <QObject>
#include <QPixmap>
#include <QPointF>

#include <memory>
#include <vector>

class QGraphicsPixmapItem;
class QMenu;
class QPoint;
class QWidget;

namespace cvtlog {
struct Trace;
}

namespace plot {
class AxisItem;
class PlotItem;
class PlotWidget;
class ViewBox;
} // namespace plot

// The multi-axis chart of one log and its watermark.
//
// A plot widget whose main plot carries the time axis and the main view, and one overlay
// view per data trace, each drawing its trace's curve, with the trace's labelled axis
// left of the main plot. The overlays lie exactly over the main view's rectangle and
// share its time window: a pan or zoom on any view moves them all. The main view's
// vertical range stays -4 ... 4 whatever happens to it; it holds the invisible label
// trace and is the place for cursor lines. The watermark lies under everything and is
// fitted to the page's size whenever the main view changes size.
//
// The plot widget is made a child of `page` for the page to lay it out; the chart owns
// it and must go before the page does.
class TraceChart : public QObject
{
    Q_OBJECT
public:
    TraceChart(std::shared_ptr<const cvtlog::LogSeries> series, const QPixmap &watermark, QWidget *page);
    ~TraceChart() override;

    plot::PlotWidget *plotWidget() const { return m_plotWidget; }
    plot::PlotItem *mainPlot() const { return m_mainPlot; }
    plot::ViewBox *mainView() const;
    // The view a trace is drawn in, and the view numbered n (1 ... traceCount).
    plot::ViewBox *view(const cvtlog::Trace &trace) const;
    plot::ViewBox *view(int number) const;
    // The axis that shows a data trace's view; nullptr for the label trace.
    plot::AxisItem *axis(const cvtlog::Trace &trace) const;
    // A bottom axis kept hidden in the grid's lower left cell.
    plot::AxisItem *hiddenBottomAxis() const { return m_hiddenBottomAxis; }

    // Shows or hides a trace's view with everything in it; the axis stays.
    void setTraceVisible(const cvtlog::Trace &trace, bool visible);

    const QPixmap &watermark() const { return m_watermark; }
    QGraphicsPixmapItem *watermarkItem() const { return m_watermarkItem; }

signals:
    // A click in the plot widget, in scene coordinates; a click on a cursor line sends
    // the line's own notification first.
    void clicked(const QPointF &scenePos);
    // The chart's context menu (right button or the menu key) is being built: commands
    // are added to menu in the connected slots, in the order connected. The menu opens
    // afterwards unless it is still empty, and is deleted when it closes.
    void contextMenuRequested(QMenu *menu);

private:
    void showContextMenu(const QPoint &viewportPos);
    void pinMainView(plot::Range y);
    // Lays the overlays over the main view again and refits the watermark.
    void refresh();
    void refreshWatermark();

    QWidget *m_page;
    plot::PlotWidget *m_plotWidget = nullptr;
    plot::PlotItem *m_mainPlot = nullptr;
    plot::AxisItem *m_hiddenBottomAxis = nullptr;
    std::vector<plot::ViewBox *> m_views;   // by view number - 1
    std::vector<plot::AxisItem *> m_axes;   // by view number - 1; nullptr for the main view
    QPixmap m_watermark;
    QGraphicsPixmapItem *m_watermarkItem = nullptr;
};
