#pragma once

#include "log/series.h"
#include "plot/curve_group.h"
#include "plot/view_range.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QPointF>
#include <QSizeF>

#include <memory>
#include <vector>

class ChartLegend;
struct CurveCaches;
class QAction;
class QGraphicsPixmapItem;
class QGraphicsRectItem;
class QGraphicsWidget;
class QMenu;
class QPoint;
class QWidget;

namespace cvtlog {
class PageTraces;
struct Trace;
}

namespace plot {
class AxisItem;
class GraphicsLayout;
class PlotCurve;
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
// trace and is the place for cursor lines. The watermark lies under everything, is
// fitted to the page's size whenever the main view changes size, and shows only inside
// the main view's rectangle.
//
// Each trace's vertical range is its own: the wheel over its axis zooms it, a drag on
// the axis pans it, a double click there fits it to all its data again. "Fit vertical
// ranges to view" fits every shown trace to its samples in the time window, once or,
// with "keep fitting", after every change of the time window. "Show whole log" (also the
// auto-range button) shows the whole log in time and every trace fitted to all its data.
//
// Without a mouse, + and - zoom the time window about its middle by one notch of the
// wheel, Page Up and Page Down move it back and forth by half its span.
//
// A right click opens the context menu with these commands; each has a shortcut that
// works while the chart is shown. The menu is built by createContextMenu(), which others
// extend through contextMenuAboutToShow.
//
// The plot widget keeps a minimum size at which the main view's plotting rectangle is at
// least 300 x 200 px (less on a screen too small for that), whatever room the axes'
// labels take. It asks for no more than that minimum, and takes what room it is given.
//
// The plot widget is a Qt child of `page`, and the chart a Qt child of its plot widget: it
// goes with the widget, after the scene has taken every view, axis and curve with it.
class TraceChart : public QObject
{
    Q_OBJECT
public:
    // caches, when given, are the curves' caches made from series beforehand
    // (build_curve_caches): the curves take them over, leaving caches empty.
    TraceChart(std::shared_ptr<const cvtlog::LogSeries> series, const QPixmap &watermark, QWidget *page,
               CurveCaches *caches = nullptr);
    ~TraceChart() override;

    plot::PlotWidget *plotWidget() const { return m_plotWidget; }
    plot::PlotItem *mainPlot() const { return m_mainPlot; }
    plot::ViewBox *mainView() const;
    // The traces of the chart's log: the table's and one per extra channel, each with a
    // view and (but the label) an axis of its own.
    const cvtlog::PageTraces &traces() const { return *m_traces; }
    int viewCount() const { return int(m_views.size()); }
    // The view a trace is drawn in, and the view numbered n (1 ... viewCount()).
    plot::ViewBox *view(const cvtlog::Trace &trace) const;
    plot::ViewBox *view(int number) const;
    // The axis that shows a data trace's view; nullptr for the label trace.
    plot::AxisItem *axis(const cvtlog::Trace &trace) const;
    // A bottom axis kept hidden in the grid's lower left cell.
    plot::AxisItem *hiddenBottomAxis() const { return m_hiddenBottomAxis; }

    // The smallest plotting rectangle the chart keeps: room for a readout and a few seconds
    // of traces.
    static const QSizeF defaultMinimumPlotSize;
    // Another smallest plotting rectangle, for a screen without room for the default one.
    void setMinimumPlotSize(const QSizeF &size);
    QSizeF minimumPlotSize() const;

    // Shows or hides a trace's view with everything in it; the axis of one of the nine
    // stays, that of an extra channel shows and hides with it.
    void setTraceVisible(const cvtlog::Trace &trace, bool visible);

    plot::PlotCurve *curve(const cvtlog::Trace &trace) const;

    // Another log laid over the chart: each of its traces dashed in the view, colour and
    // width of the chart's own (of the extra channels, those it has of the same name; its
    // others are not drawn), its sample k at k / 10 + offset, and the legend naming
    // both logs. A trace's pair shares the view's vertical range: fitting to all the data,
    // to the time window and keep fitting take both curves. The whole log in time spans
    // both. A time window the user chose stays; one that showed the whole log goes on
    // showing it, and so comes back as it was once the comparison ends. caches as for the
    // constructor, from the compared series. A second call replaces the compared log.
    void setComparedLog(std::shared_ptr<const cvtlog::LogSeries> series, CurveCaches *caches, double offset,
                        const QString &ownName, const QString &comparedName);
    void setComparedOffset(double offset);
    // Takes the compared log off the chart; vertical ranges that follow the data (or keep
    // fitting) fit the chart's own log alone again.
    void clearComparedLog();
    bool comparing() const { return m_legend != nullptr; }
    // A trace's compared curve; nullptr while not comparing, and for an extra channel the
    // compared log has not.
    plot::PlotCurve *comparedCurve(const cvtlog::Trace &trace) const;
    ChartLegend *legend() const { return m_legend; }

    // The whole log in time, every trace's vertical range fitted to all its data.
    void showWholeLog();
    // Every shown data trace's vertical range fitted to its samples in the time window,
    // with the margin automatic fitting leaves; a trace without any there keeps its range.
    void fitToView();
    // Fits to view now and after every change of the time window, and fits a trace when
    // it is shown again.
    void setKeepFitting(bool on);
    bool keepFitting() const;

    // The time window's span times factor (below 1 zooms in), about its middle.
    void zoomTime(double factor);
    // The time window moved by windows times its span (negative: back in time).
    void panTime(double windows);

    QAction *showWholeLogAction() const { return m_showWholeLog; }
    QAction *fitToViewAction() const { return m_fitToView; }
    QAction *keepFittingAction() const { return m_keepFitting; }
    QAction *zoomInAction() const { return m_zoomIn; }         // +
    QAction *zoomOutAction() const { return m_zoomOut; }       // -
    QAction *panBackAction() const { return m_panBack; }       // Page Up
    QAction *panForwardAction() const { return m_panForward; } // Page Down

    // A new context menu for a right click at scenePos, parented to parent: the chart's
    // commands, then whatever the receivers of contextMenuAboutToShow add.
    QMenu *createContextMenu(const QPointF &scenePos, QWidget *parent);
    // The menu a right click opened last, while it is open.
    QMenu *openContextMenu() const;

    const QPixmap &watermark() const { return m_watermark; }
    QGraphicsPixmapItem *watermarkItem() const { return m_watermarkItem; }

signals:
    // A click in the plot widget, in scene coordinates; a click on a cursor line sends
    // the line's own notification first.
    void clicked(const QPointF &scenePos);
    // A context menu for a right click at scenePos is being built, the chart's commands
    // already in it: add actions to it here.
    void contextMenuAboutToShow(QMenu *menu, const QPointF &scenePos);

private:
    void showContextMenu(const QPoint &viewportPos);
    void pinMainView(plot::Range y);
    // Marks on the time axis where the log's own TIME does not step by a tenth.
    void markClockJumps(const std::shared_ptr<const cvtlog::LogSeries> &series);
    // Lays the overlays over the main view again and refits the watermark (at the next
    // turn of the event loop).
    void refresh();
    void refreshWatermark();
    void placeWatermark();
    void refreshMinimumSize();
    void fitView(int number, plot::Range window);
    void timeWindowChanged(plot::Range x);
    void placeLegend();
    void dataMoved();

    QWidget *m_page;
    std::unique_ptr<const cvtlog::PageTraces> m_traces;
    // What the curves work out of the time axis they share. The curves go with the plot
    // widget, in the destructor's body, before it does.
    plot::CurveGroup m_curveGroup;
    plot::PlotWidget *m_plotWidget = nullptr;
    plot::PlotItem *m_mainPlot = nullptr;
    plot::GraphicsLayout *m_grid = nullptr;
    plot::AxisItem *m_hiddenBottomAxis = nullptr;
    std::vector<plot::ViewBox *> m_views;   // by view number - 1
    std::vector<plot::AxisItem *> m_axes;   // by view number - 1; nullptr for the main view
    std::vector<plot::PlotCurve *> m_curves; // by view number - 1
    // The compared log's curves, by view number - 1, and what they share of their own time
    // axis; the group outlives the curves, which go before it or with the scene.
    plot::CurveGroup m_comparedGroup;
    std::vector<plot::PlotCurve *> m_comparedCurves;
    ChartLegend *m_legend = nullptr;
    QGraphicsWidget *m_legendRow = nullptr;
    QAction *m_showWholeLog = nullptr;
    QAction *m_fitToView = nullptr;
    QAction *m_keepFitting = nullptr;
    QAction *m_zoomIn = nullptr;
    QAction *m_zoomOut = nullptr;
    QAction *m_panBack = nullptr;
    QAction *m_panForward = nullptr;
    QPointer<QMenu> m_openMenu;
    plot::Range m_fittedWindow;
    QPixmap m_watermark;
    QGraphicsPixmapItem *m_watermarkItem = nullptr;
    QGraphicsRectItem *m_watermarkClip = nullptr; // the plotting rectangle; the watermark's parent
    bool m_watermarkPending = false;
};
