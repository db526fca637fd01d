#pragma once

#include "page/compared_log.h"
#include "page/page_data.h"
#include "page/page_state.h"

#include <QWidget>

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CompareBar;
class CursorLines;
class CursorMeasurement;
class LaunchBands;
class LaunchFinder;
class LaunchPanel;
class MeasurementTable;
class QAction;
class QGridLayout;
class QHBoxLayout;
class QMenu;
class QVBoxLayout;
class QPixmap;
class QScrollArea;
class TraceChart;
class TraceToggles;

namespace plot {
class InfiniteLine;
}

namespace xy {
class ShiftCurveView;
}

namespace pulls {
class PullsView;
}

// The page of one opened log: the chart, the toggles beside it, the cursor lines on it
// and the measurement between two of them under it, built from the log's series. Pages
// share nothing.
//
// While focus is anywhere on the page, the arrow keys move the selected cursor line by
// one sample (ten with Shift), Home and End to the first and the last sample. While the
// page is shown, Insert places a line in the middle of the time window.
//
// The names the program's documents use, and where they live here (object names, which
// tests and tools look for, keep the documents' spelling):
//
//   lineplot                     TraceChart::plotWidget()             object "lineplot"
//   l                            the grid in the plot widget, TraceChart's alone
//   pI                           TraceChart::mainPlot()               object "pI"
//   v1, Lay                      TraceChart::mainView()               object "v1"
//   v2 ... v10                   TraceChart::view(trace), view(n)     objects "v2" ...
//   a2 ... a10                   TraceChart::axis(trace)              objects "a2" ...
//   ax                           TraceChart::hiddenBottomAxis()       object "ax"
//   build chart, updateViews,    TraceChart's constructor, refresh() and pinMainView()
//   on_range_changed
//   original_pixmap, pixmap_item TraceChart::watermark(), watermarkItem()
//   length label                 TraceToggles::lengthLabel()          object "lengthLabel"
//   r<stem>, g<stem>, gLabel     TraceToggles::toggle(trace), group(trace)   objects "rVSS", "gVSS" ...
//                                (an extra channel's: "r" and "g" before its name, in the
//                                box TraceToggles::moreChannels(), object "moreChannels";
//                                its view and axis numbered on from v11, a11)
//   <stem>_RB                    TraceToggles::traceToggled -> TraceChart::setTraceVisible()
//   current_item                 CursorLines::isArmed()
//   iniline                      CursorLines::selectedLine()
//   mouse_clicked                TraceChart::clicked -> CursorLines::plotClicked(), with the
//                                page's cursor mode
//   update_text_position         CursorLines: a line's drag step; move()
//   delete_iniline               CursorLines: a click on a line; remove()
//   data_<stem>, WHITEforLabel   the series' fields, reached through the trace table
//   mouseclick                   JSONPLOT::set_cursor_mode(), passed on to setCursorMode()
class LogPage : public QWidget
{
    Q_OBJECT
public:
    // data: the series, and the curves' caches and the measurement's index where they were
    // made beforehand (see PageData); the page builds what it is not given.
    LogPage(PageData data, const QPixmap &watermark, QWidget *parent = nullptr);
    ~LogPage() override;

    const cvtlog::LogSeries &data() const { return *m_series; }
    const std::shared_ptr<const cvtlog::LogSeries> &series() const { return m_series; }
    TraceChart *chart() const { return m_chart; }
    // The smallest plotting rectangle the chart keeps (TraceChart::setMinimumPlotSize):
    // what the window gives up on a screen too small for the page.
    void setMinimumPlotSize(const QSizeF &size);
    QSizeF minimumPlotSize() const;
    TraceToggles *toggles() const { return m_toggles; }
    CursorLines *cursorLines() const { return m_cursorLines; }
    CursorMeasurement *measurement() const { return m_measurement; }
    MeasurementTable *measurementTable() const { return m_measurementTable; }
    // The shift curve beside the chart, hidden at first: its samples follow the time
    // window and the span from A to B, its markers the cursor lines, and in cursor mode a
    // click in it moves the selected line to the sample clicked (or places one).
    xy::ShiftCurveView *shiftCurveView() const { return m_shiftCurve; }
    void setShiftCurveShown(bool shown);
    bool shiftCurveShown() const;

    // The pulls of the page's log and of the compared one laid over one another, beside
    // the chart; hidden at first. A click on a curve chooses its launch in the launches
    // panel (page_pulls.h).
    pulls::PullsView *pullsView() const { return m_pulls; }
    void setPullsShown(bool shown);
    bool pullsShown() const;

    // Cursor mode: whether clicks on the chart place cursor lines. Off at first.
    void setCursorMode(bool on);
    bool cursorMode() const { return m_cursorMode; }

    // Lays widget out under the chart, as wide as the chart; the page takes it.
    void setWidgetBelowChart(QWidget *widget);
    QWidget *widgetBelowChart() const { return m_widgetBelowChart; }

    // The file the page's log was read from, as it was named when opened.
    void setFilePath(const QString &path) { m_filePath = path; }
    const QString &filePath() const { return m_filePath; }

    // A cursor line at the middle of the time window, its readout near the top, as a
    // click there in cursor mode places it; nullptr where that time reads no sample.
    plot::InfiniteLine *placeCursorLineInMiddle();

    // "Place a cursor line in the middle" (Insert) and "Remove all cursor lines"
    // (Ctrl+Delete), in the chart's context menu after the chart's own commands.
    QAction *placeCursorLineAction() const { return m_placeCursorLine; }
    QAction *removeCursorLinesAction() const { return m_removeCursorLines; }
    // The chart's own commands, as its context menu lists them: show whole log, fit, keep
    // fitting (checkable), zoom in, zoom out, back and forward half a window.
    QList<QAction *> chartActions() const;

    // The launches panel under the chart and the launches' bands on it; hidden at first.
    void setLaunchesShown(bool shown);
    bool launchesShown() const;
    LaunchPanel *launchPanel() const { return m_launchPanel; }
    LaunchBands *launchBands() const { return m_launchBands; }
    // Shows launch `index` of the panel: the time window from 2 s before its start to 2 s
    // after its end, cursor lines A and B at its start and end (the lines there moved,
    // the ones missing placed).
    void showLaunch(int index);

    // The name of the page's log, as its tab is titled: how the page names it beside a
    // compared log.
    void setLogName(const QString &name) { m_logName = name; }
    const QString &logName() const { return m_logName; }

    // Lays another log over the page to compare runs (one at a time; a second call
    // replaces the first). Every part is handed it with the offset: the chart draws its
    // traces dashed in the same views, the readouts and the measurement table show its
    // values beside the page's own, the shift curve its samples, the launches panel its
    // launches and the differences of the aligned pair. The bar above the chart sets the
    // offset; at first the logs' first launches are aligned where both have launches, and
    // the offset is 0 otherwise.
    //
    // With offset (and aligned) given, the log lies as they say instead: how a reload
    // lays it again. With the launch parameters changed from the defaults, the first
    // launches are aligned once the compared log's launches are found with them.
    void compareWith(ComparedLog compared, std::optional<double> offset = std::nullopt,
                     std::optional<std::pair<std::size_t, std::size_t>> aligned = std::nullopt);
    // Takes the compared log away: the page is as it was before compareWith(), but for
    // what the user changed meanwhile.
    void stopComparing();
    bool comparing() const { return m_compared.has_value(); }
    // The compared log while comparing (its curves' caches given to the chart), else null.
    const ComparedLog *comparedLog() const { return m_compared ? &*m_compared : nullptr; }
    // Seconds, one decimal: the compared log's sample k stands at k / 10 + offset.
    double compareOffset() const { return m_offset; }
    void setCompareOffset(double offset);
    // Sets the offset so that launch `compared` of the compared log starts with launch
    // `own` of the page's log, and makes them the aligned pair the launches panel
    // compares. Launches out of range change nothing.
    void alignLaunches(std::size_t own, std::size_t compared);
    std::optional<std::pair<std::size_t, std::size_t>> alignedLaunches() const { return m_aligned; }
    // The compared log's launches, found with the panel's parameters.
    const std::vector<cvtlog::Launch> &comparedLaunches() const;
    CompareBar *compareBar() const { return m_compareBar; }
    // The line a picture of a comparing page carries: "compared with FILE, offset +1.3 s";
    // empty while not comparing.
    QString compareCaption() const;

    // What the user has made of the page: time window, shown traces, cursor lines and
    // their roles, keep fitting, vertical ranges.
    PageState state() const;
    // Gives the page another page's state. Cursor lines whose time reads no sample of this
    // page's log are left out, and the roles and selection that named them with them.
    void restore(const PageState &state);
    // Gives the page another page's state with its logs: others are the logs after the
    // first of state.logs, read again, and lie where the state says (their offsets and
    // aligned launches). The page's own log is the one it was made of.
    void restore(const PageState &state, std::vector<ComparedLog> others);

signals:
    // The chart's context menu is about to show, with the chart's and the page's entries:
    // others add theirs to menu.
    void contextMenuAboutToShow(QMenu *menu);
    // A log was laid over the page or taken away.
    void comparisonChanged();
    void compareOffsetChanged(double offset);
    void pullsShownChanged(bool shown);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Layout rules: the shift curve takes its share of the row from the chart, never
    // below the chart's minimum width; the panels under the chart take at most half of
    // the page's height.
    void fitShiftCurve();
    void fitShiftCurveMinimum();
    void fitPanelsBelowChart();
    int chartRowWidth() const;
    // A scroll area for a panel laid out on the page: the panel scrolls in the room the
    // page gives it instead of asking for more.
    QScrollArea *scrollAreaFor(QWidget *panel, const QString &name, Qt::ScrollBarPolicy vertical);
    void updateMarkers(const void *removed = nullptr);
    // By reference: the finder's answer, hundreds of thousands of launches, is not copied.
    void comparedLaunchesFound(const std::vector<cvtlog::Launch> &launches);
    void showComparedLaunch(int index);
    void sampleClicked(std::size_t sample);

    std::shared_ptr<const cvtlog::LogSeries> m_series;
    // The page's Qt children, which go with it.
    TraceChart *m_chart = nullptr;
    TraceToggles *m_toggles = nullptr;
    CursorLines *m_cursorLines = nullptr;
    CursorMeasurement *m_measurement = nullptr;
    MeasurementTable *m_measurementTable = nullptr;
    LaunchPanel *m_launchPanel = nullptr;
    LaunchBands *m_launchBands = nullptr;
    LaunchFinder *m_launchFinder = nullptr;
    QGridLayout *m_grid = nullptr;
    QHBoxLayout *m_chartRow = nullptr;
    QVBoxLayout *m_chartColumn = nullptr;
    QWidget *m_widgetBelowChart = nullptr;
    xy::ShiftCurveView *m_shiftCurve = nullptr;
    QWidget *m_shiftCurveHandle = nullptr;
    pulls::PullsView *m_pulls = nullptr;
    // The shift curve's share of the row it shares with the chart, once shown.
    std::optional<double> m_shiftCurveShare;
    QString m_filePath;
    QString m_logName;
    CompareBar *m_compareBar = nullptr;
    QScrollArea *m_compareBarArea = nullptr;
    QScrollArea *m_launchPanelArea = nullptr;
    std::optional<ComparedLog> m_compared;
    double m_offset = 0.0;
    std::optional<std::pair<std::size_t, std::size_t>> m_aligned;
    // The first launches are to be aligned once the compared log's are found.
    bool m_alignWhenFound = false;
    LaunchFinder *m_comparedLaunchFinder = nullptr;
    QAction *m_placeCursorLine = nullptr;
    QAction *m_removeCursorLines = nullptr;
    bool m_cursorMode = false;
};
