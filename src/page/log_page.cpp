#include "page/log_page.h"

#include "chart/trace_chart.h"
#include "chart/trace_toggles.h"
#include "cursor/cursor_lines.h"
#include "cursor/cursor_measurement.h"
#include "cursor/measurement_table.h"
#include "launches/launch_bands.h"
#include "launches/launch_finder.h"
#include "launches/launch_panel.h"
#include "log/comparison.h"
#include "page/compare_bar.h"
#include "page/extra_channels.h"
#include "page/page_pulls.h"
#include "pulls/pulls_view.h"
#include "log/number_text.h"
#include "plot/infinite_line.h"
#include "plot/plot_widget.h"
#include "plot/view_box.h"
#include "traces/trace_table.h"
#include "xy/shift_curve_view.h"

#include <QAction>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The page's grid: the compare bar on top; the chart (with the shift curve beside it) and
// the widget under it in one column, the side column right of them; the launches panel
// under both. One cell each, so that no spacing between empty rows adds to the page's
// minimum height.
constexpr int compareBarRow = 0;
constexpr int chartRow = 1;
constexpr int launchPanelRow = 2;
constexpr int chartColumn = 0;
constexpr int sideColumn = 1;
// Where a launch's cursor lines put their readouts, in the main view's -4 ... 4.
constexpr double launchReadoutHeight = 3.0;
// The shift curve's width when first shown, where the chart can give it up, and its
// narrowest: its axes and a plot a little wider than its controls.
constexpr int shiftCurveWidth = 500;
constexpr int shiftCurveNarrowest = 240;
// The shares of the row are stretch factors out of this many.
constexpr int shareSteps = 1000;
// The pulls view's share of the chart's row, against the chart's at most shareSteps.
constexpr int pullsShare = shareSteps * 2 / 5;
// The launches panel's tallest: a few rows over its parameters and the summary of the pulls.
constexpr int launchPanelHeight = 300;


// The bar between the chart and the shift curve: a drag moves it, giving the shift curve
// a larger or smaller share of the row they share; the page keeps that share as the
// window is resized.
class SplitHandle : public QWidget
{
public:
    SplitHandle(std::function<void(int)> moved, QWidget *parent)
        : QWidget(parent)
        , m_moved(std::move(moved))
    {
        setObjectName(QStringLiteral("shiftCurveHandle"));
        setFixedWidth(7);
        setCursor(Qt::SplitHCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override { m_grab = event->globalPosition().x(); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        const int dx = int(std::lround(event->globalPosition().x() - m_grab));
        if (dx == 0)
            return;
        m_grab += dx;
        m_moved(dx);
    }

private:
    std::function<void(int)> m_moved;
    double m_grab = 0.0;
};

} // namespace

LogPage::LogPage(PageData data, const QPixmap &watermark, QWidget *parent)
    : QWidget(parent)
    , m_series(std::move(data.series))
{
    // Every part is a Qt child of the page (the chart through its plot widget) and goes
    // with it, in the order made: the plot widget with its scene, every item in it and
    // then the chart, then the parts that only point at those items.
    m_chart = new TraceChart(m_series, watermark, this, data.caches.get());
    m_cursorLines = new CursorLines(m_chart->mainView(), m_series, this);
    connect(m_chart, &TraceChart::clicked, this,
            [this](const QPointF &scenePos) { m_cursorLines->plotClicked(scenePos, m_cursorMode); });

    // Shortcuts of the chart's: they act while the chart is shown, and so only on this page.
    // Insert places a line without a mouse, in cursor mode or not.
    m_placeCursorLine = new QAction(QStringLiteral("Place a cursor line in the middle"), m_chart->plotWidget());
    m_placeCursorLine->setShortcut(QKeySequence(Qt::Key_Insert));
    m_placeCursorLine->setShortcutVisibleInContextMenu(true);
    m_chart->plotWidget()->addAction(m_placeCursorLine);
    connect(m_placeCursorLine, &QAction::triggered, this, &LogPage::placeCursorLineInMiddle);
    m_removeCursorLines = new QAction(QStringLiteral("Remove all cursor lines"), m_chart->plotWidget());
    m_removeCursorLines->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    m_removeCursorLines->setShortcutVisibleInContextMenu(true);
    m_chart->plotWidget()->addAction(m_removeCursorLines);
    connect(m_removeCursorLines, &QAction::triggered, m_cursorLines, &CursorLines::removeAll);
    connect(m_chart, &TraceChart::contextMenuAboutToShow, this,
            [this](QMenu *menu) { menu->addActions({m_placeCursorLine, m_removeCursorLines}); });
    connect(m_chart, &TraceChart::contextMenuAboutToShow, this, &LogPage::contextMenuAboutToShow);
    for (QAction *action : {m_placeCursorLine, m_removeCursorLines})
        action->setToolTip(QStringLiteral("%1 (%2)").arg(action->text(),
                                                         action->shortcut().toString(QKeySequence::NativeText)));

    m_toggles = new TraceToggles(m_series, this);
    connect(m_toggles, &TraceToggles::traceToggled, m_chart, &TraceChart::setTraceVisible);
    connect(m_toggles, &TraceToggles::traceToggled, m_cursorLines, &CursorLines::setTraceShown);

    m_shiftCurve = new xy::ShiftCurveView(m_series, this);
    m_shiftCurve->setSizePolicy(QSizePolicy::Expanding, m_shiftCurve->sizePolicy().verticalPolicy());
    m_shiftCurve->setMinimumWidth(shiftCurveNarrowest);
    m_shiftCurve->hide();
    m_shiftCurveHandle = new SplitHandle(
        [this](int dx) {
            if (const int row = chartRowWidth(); row > 0)
                m_shiftCurveShare = std::clamp(double(m_shiftCurve->width() - dx) / double(row), 0.0, 1.0);
            fitShiftCurve();
        },
        this);
    m_shiftCurveHandle->hide();

    m_grid = new QGridLayout(this);
    installEventFilter(this);
    m_chartRow = new QHBoxLayout;
    m_chartRow->setSpacing(0);
    m_chartRow->addWidget(m_chart->plotWidget(), 1);
    m_chartRow->addWidget(m_shiftCurveHandle);
    m_chartRow->addWidget(m_shiftCurve);
    m_pulls = new pulls::PullsView(this);
    m_pulls->setMinimumWidth(shiftCurveNarrowest);
    m_pulls->hide();
    m_chartRow->addWidget(m_pulls, pullsShare);
    // The chart and the widget under it in one column of their own: the side column
    // beside them then adds nothing to the widget's row that the chart does not take.
    m_chartColumn = new QVBoxLayout;
    m_chartColumn->addLayout(m_chartRow, 1);
    m_grid->addLayout(m_chartColumn, chartRow, chartColumn);
    // The side column runs beside the widget under the chart too: that widget's room is
    // the chart's to give, not the page's to add.
    auto *side = new QVBoxLayout;
    side->addWidget(m_toggles->lengthLabel());
    for (const auto &trace : cvtlog::traceTable)
        side->insertWidget(trace.toggleRow(), m_toggles->toggle(trace));
    if (m_toggles->moreChannels())
        side->addWidget(m_toggles->moreChannels());
    side->addStretch(1);
    m_grid->addLayout(side, chartRow, sideColumn);
    m_grid->setRowStretch(chartRow, 1);
    m_grid->setColumnStretch(chartColumn, 1);

    m_measurement = new CursorMeasurement(m_cursorLines, m_series, std::move(data.index), this, std::move(data.extraIndex));
    m_measurementTable = new MeasurementTable(m_measurement, m_cursorLines, this);
    connect(m_toggles, &TraceToggles::traceToggled, m_measurementTable, &MeasurementTable::setTraceShown);
    setWidgetBelowChart(m_measurementTable);

    m_shiftCurve->setTimeWindow(m_chart->mainView()->xRange());
    connect(m_chart->mainView(), &plot::ViewBox::rangeChanged, m_shiftCurve,
            [this](plot::Range x) { m_shiftCurve->setTimeWindow(x); });
    connect(m_measurement, &CursorMeasurement::changed, m_shiftCurve, [this] {
        const auto &span = m_measurement->span();
        m_shiftCurve->setAbSpan(span ? std::optional(std::pair(span->a, span->b)) : std::nullopt);
        updateMarkers();
    });
    connect(m_cursorLines, &CursorLines::linePlaced, m_shiftCurve, [this] { updateMarkers(); });
    connect(m_cursorLines, &CursorLines::lineMoved, m_shiftCurve, [this] { updateMarkers(); });
    connect(m_cursorLines, &CursorLines::lineRemoved, m_shiftCurve,
            [this](plot::InfiniteLine *line) { updateMarkers(line); });
    connect(m_toggles, &TraceToggles::traceToggled, m_shiftCurve, [this](const cvtlog::Trace &trace, bool shown) {
        if (trace.isLabel())
            m_shiftCurve->setMarkersVisible(shown);
    });
    connect(m_shiftCurve, &xy::ShiftCurveView::sampleClicked, this, &LogPage::sampleClicked);
    m_launchBands = new LaunchBands(m_chart->mainView(), this);
    m_launchPanel = new LaunchPanel;
    m_launchPanel->setSeries(m_series);
    m_launchPanelArea = scrollAreaFor(m_launchPanel, QStringLiteral("launchPanelArea"), Qt::ScrollBarAsNeeded);
    m_grid->addWidget(m_launchPanelArea, launchPanelRow, chartColumn, 1, 2);
    m_launchFinder = new LaunchFinder(m_series, this);
    connect(m_launchPanel, &LaunchPanel::parametersChanged, this,
            [this] { m_launchFinder->find(m_launchPanel->parameters()); });
    connect(m_launchFinder, &LaunchFinder::found, this, [this](const std::vector<cvtlog::Launch> &launches) {
        m_launchPanel->setLaunches(launches);
        m_launchBands->setLaunches(launches);
        if (m_compared) {
            m_compareBar->setLaunches(m_launchPanel->launches(), m_launchPanel->comparedLaunches());
            m_compareBar->setChosenLaunches(m_aligned);
        }
    });
    connect(m_launchFinder, &LaunchFinder::summarized, m_launchPanel,
            [this](const LaunchFigures &figures) { m_launchPanel->setLogFigures(0, figures); });
    connect(m_launchPanel, &LaunchPanel::launchChosen, this, &LogPage::showLaunch);
    connectPullsView(this, m_pulls);
    connect(m_launchPanel, &LaunchPanel::comparedLaunchChosen, this, &LogPage::showComparedLaunch);

    // The bar scrolls sideways in a window narrower than its controls instead of widening
    // the window.
    m_compareBar = new CompareBar;
    m_compareBarArea = scrollAreaFor(m_compareBar, QStringLiteral("compareBarArea"), Qt::ScrollBarAlwaysOff);
    m_grid->addWidget(m_compareBarArea, compareBarRow, chartColumn, 1, 2);
    connect(m_compareBar, &CompareBar::offsetChosen, this, &LogPage::setCompareOffset);
    connect(m_compareBar, &CompareBar::alignRequested, this, &LogPage::alignLaunches);
    connect(m_compareBar, &CompareBar::stopRequested, this, &LogPage::stopComparing);
    connect(m_toggles, &TraceToggles::traceToggled, this, [this](const cvtlog::Trace &trace, bool shown) {
        if (trace.isLabel())
            m_launchBands->setVisible(shown && launchesShown());
    });
    if (data.launches) {
        m_launchPanel->setLaunches(*data.launches);
        m_launchBands->setLaunches(*data.launches);
        m_launchFinder->summarize(data.launches, m_launchPanel->parameters());
    } else {
        m_launchFinder->find(m_launchPanel->parameters());
    }

    const auto addKey = [this](const QKeySequence &key, auto move) {
        auto *action = new QAction(this);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, m_cursorLines, move);
        addAction(action);
    };
    CursorLines *lines = m_cursorLines;
    addKey(QKeySequence(Qt::Key_Left), [lines] { lines->stepSelected(-1); });
    addKey(QKeySequence(Qt::Key_Right), [lines] { lines->stepSelected(1); });
    addKey(QKeySequence(Qt::SHIFT | Qt::Key_Left), [lines] { lines->stepSelected(-10); });
    addKey(QKeySequence(Qt::SHIFT | Qt::Key_Right), [lines] { lines->stepSelected(10); });
    addKey(QKeySequence(Qt::Key_Home), [lines] { lines->moveSelectedToFirst(); });
    addKey(QKeySequence(Qt::Key_End), [lines] { lines->moveSelectedToLast(); });
}

LogPage::~LogPage() = default;

void LogPage::setCursorMode(bool on)
{
    m_cursorMode = on;
}

plot::InfiniteLine *LogPage::placeCursorLineInMiddle()
{
    const plot::ViewBox *view = m_chart->mainView();
    // The readout near the top, where a click to read the traces usually lands.
    return m_cursorLines->place(QPointF(view->xRange().valueAt(0.5), view->yRange().valueAt(0.75)));
}

void LogPage::setWidgetBelowChart(QWidget *widget)
{
    if (m_widgetBelowChart)
        m_chartColumn->removeWidget(m_widgetBelowChart);
    m_chartColumn->addWidget(widget);
    m_widgetBelowChart = widget;
}

void LogPage::setLaunchesShown(bool shown)
{
    m_launchPanel->setVisible(shown);
    m_launchBands->setVisible(shown && m_toggles->toggle(cvtlog::traceTable.back())->isChecked());
}

bool LogPage::launchesShown() const
{
    return !m_launchPanel->isHidden();
}

void LogPage::showLaunch(int index)
{
    const std::vector<cvtlog::Launch> &launches = m_launchPanel->launches();
    if (index < 0 || std::size_t(index) >= launches.size())
        return;
    const cvtlog::Launch &launch = launches[std::size_t(index)];
    const double start = m_series->x[launch.start];
    const double end = m_series->x[launch.end];
    m_chart->mainView()->setXRange(start - 2.0, end + 2.0, 0.0);

    plot::InfiniteLine *a = m_measurement->lineA();
    plot::InfiniteLine *b = m_measurement->lineB();
    if (!a && !m_cursorLines->lines().isEmpty())
        a = m_cursorLines->lines().constLast();
    if (a)
        m_cursorLines->move(a, start);
    else
        a = m_cursorLines->place(QPointF(start, launchReadoutHeight));
    if (b && b != a)
        m_cursorLines->move(b, end);
    else
        b = m_cursorLines->place(QPointF(end, launchReadoutHeight));
    if (a && b)
        m_measurement->setRoles(a, b, false);
    m_cursorLines->select(b);
}

void LogPage::compareWith(ComparedLog compared, std::optional<double> offset,
                          std::optional<std::pair<std::size_t, std::size_t>> aligned)
{
    stopComparing();
    m_compared = std::move(compared);
    PageData &data = m_compared->data;
    const QString &name = m_compared->name;
    static const std::vector<cvtlog::Launch> none;
    const std::vector<cvtlog::Launch> &launches = data.launches ? *data.launches : none;
    // The worker found the compared log's launches with the default parameters; with
    // others they are found again here, and the first launches aligned then.
    const cvtlog::LaunchParameters defaults;
    const cvtlog::LaunchParameters &now = m_launchPanel->parameters();
    const bool defaultParameters = now.moving == defaults.moving && now.launchThrottle == defaults.launchThrottle
                                   && now.fullThrottle == defaults.fullThrottle && now.marks == defaults.marks;
    const bool launchesKnown = data.launches && defaultParameters;
    m_alignWhenFound = false;
    if (offset) {
        m_aligned = aligned;
        m_offset = cvtlog::compare_offset(*offset);
    } else if (launchesKnown) {
        m_aligned = cvtlog::default_aligned_launches(m_launchPanel->launches().size(), launches.size());
        m_offset = m_aligned ? cvtlog::aligning_offset(m_launchPanel->launches()[m_aligned->first].start,
                                                       launches[m_aligned->second].start)
                             : 0.0;
    } else {
        m_aligned.reset();
        m_offset = 0.0;
        m_alignWhenFound = true;
    }

    m_chart->setComparedLog(data.series, data.caches.get(), m_offset, m_logName, name);
    // The curves took the caches over.
    data.caches.reset();
    m_cursorLines->setComparedLog(data.series, m_offset, m_logName, name);
    m_measurement->setComparedLog(data.series, data.index, m_offset, data.extraIndex);
    m_measurementTable->setLogNames(m_logName, name);
    m_shiftCurve->setComparedLog(data.series, m_offset, m_logName, name);

    m_launchPanel->setComparedSeries(data.series);
    m_comparedLaunchFinder = new LaunchFinder(data.series, this);
    connect(m_comparedLaunchFinder, &LaunchFinder::found, this, &LogPage::comparedLaunchesFound);
    connect(m_launchPanel, &LaunchPanel::parametersChanged, m_comparedLaunchFinder,
            [this] { m_comparedLaunchFinder->find(m_launchPanel->parameters()); });
    connect(m_comparedLaunchFinder, &LaunchFinder::summarized, m_launchPanel,
            [this](const LaunchFigures &figures) { m_launchPanel->setLogFigures(1, figures); });
    if (launchesKnown) {
        m_launchPanel->setComparedLaunches(launches, m_logName, name, m_aligned);
        m_comparedLaunchFinder->summarize(data.launches, now);
    } else {
        m_comparedLaunchFinder->find(now);
    }

    m_compareBar->setLogs(m_logName, name, m_compared->path);
    m_compareBar->setLaunches(m_launchPanel->launches(), m_launchPanel->comparedLaunches());
    m_compareBar->setChosenLaunches(m_aligned);
    m_compareBar->setOffset(m_offset);
    m_compareBar->show();
    emit comparisonChanged();
}

void LogPage::stopComparing()
{
    if (!m_compared)
        return;
    m_compareBar->hide();
    delete m_comparedLaunchFinder;
    m_comparedLaunchFinder = nullptr;
    m_launchPanel->clearComparedLaunches();
    m_launchPanel->setComparedSeries(nullptr);
    m_shiftCurve->clearComparedLog();
    m_measurementTable->setLogNames(QString(), QString());
    m_measurement->clearComparedLog();
    m_cursorLines->clearComparedLog();
    m_chart->clearComparedLog();
    m_compared.reset();
    m_aligned.reset();
    m_alignWhenFound = false;
    m_offset = 0.0;
    // A window the compared log alone filled shows nothing of the page's own: the whole
    // log instead.
    const plot::Range window = m_chart->mainView()->xRange();
    if (!m_series->x.empty() && (window.max < m_series->x.front() || window.min > m_series->x.back()))
        m_chart->mainView()->enableAutoRange(plot::ViewBox::XAxis, true);
    emit comparisonChanged();
}

void LogPage::setCompareOffset(double offset)
{
    // An offset set by hand or by a reload stands: no launches found later move it.
    m_alignWhenFound = false;
    offset = cvtlog::compare_offset(offset);
    if (!m_compared || offset == m_offset) {
        m_compareBar->setOffset(m_offset);
        return;
    }
    m_offset = offset;
    m_compareBar->setOffset(offset);
    m_chart->setComparedOffset(offset);
    m_cursorLines->setComparedOffset(offset);
    m_measurement->setComparedOffset(offset);
    m_shiftCurve->setComparedOffset(offset);
    emit compareOffsetChanged(offset);
}

void LogPage::alignLaunches(std::size_t own, std::size_t compared)
{
    const std::vector<cvtlog::Launch> &ownLaunches = m_launchPanel->launches();
    const std::vector<cvtlog::Launch> &comparedLaunches = m_launchPanel->comparedLaunches();
    if (!m_compared || own >= ownLaunches.size() || compared >= comparedLaunches.size())
        return;
    m_aligned = std::pair(own, compared);
    m_compareBar->setChosenLaunches(m_aligned);
    m_launchPanel->setComparedLaunches(comparedLaunches, m_logName, m_compared->name, m_aligned);
    setCompareOffset(cvtlog::aligning_offset(ownLaunches[own].start, comparedLaunches[compared].start));
}

const std::vector<cvtlog::Launch> &LogPage::comparedLaunches() const
{
    return m_launchPanel->comparedLaunches();
}

void LogPage::comparedLaunchesFound(const std::vector<cvtlog::Launch> &launches)
{
    if (!m_compared)
        return;
    if (m_alignWhenFound) {
        m_alignWhenFound = false;
        m_aligned = cvtlog::default_aligned_launches(m_launchPanel->launches().size(), launches.size());
        if (m_aligned) {
            m_launchPanel->setComparedLaunches(launches, m_logName, m_compared->name, m_aligned);
            m_compareBar->setLaunches(m_launchPanel->launches(), m_launchPanel->comparedLaunches());
            m_compareBar->setChosenLaunches(m_aligned);
            setCompareOffset(cvtlog::aligning_offset(m_launchPanel->launches()[m_aligned->first].start,
                                                     m_launchPanel->comparedLaunches()[m_aligned->second].start));
            return;
        }
    }
    if (m_aligned && m_aligned->second >= launches.size())
        m_aligned.reset();
    m_launchPanel->setComparedLaunches(launches, m_logName, m_compared->name, m_aligned);
    m_compareBar->setLaunches(m_launchPanel->launches(), m_launchPanel->comparedLaunches());
    m_compareBar->setChosenLaunches(m_aligned);
}

void LogPage::showComparedLaunch(int index)
{
    const std::vector<cvtlog::Launch> &launches = m_launchPanel->comparedLaunches();
    if (!m_compared || index < 0 || std::size_t(index) >= launches.size())
        return;
    const cvtlog::Launch &launch = launches[std::size_t(index)];
    m_chart->mainView()->setXRange(cvtlog::compared_time(launch.start, m_offset) - 2.0,
                                   cvtlog::compared_time(launch.end, m_offset) + 2.0, 0.0);
}

QString LogPage::compareCaption() const
{
    if (!m_compared)
        return QString();
    const QString offset = (m_offset >= 0.0 ? QStringLiteral("+") : QString()) + number_text(m_offset, 1);
    return QStringLiteral("compared with %1, offset %2 s").arg(QFileInfo(m_compared->path).fileName(), offset);
}

void LogPage::setPullsShown(bool shown)
{
    m_pulls->setVisible(shown);
    emit pullsShownChanged(shown);
}

bool LogPage::pullsShown() const
{
    return !m_pulls->isHidden();
}

void LogPage::setShiftCurveShown(bool shown)
{
    if (shown && !m_shiftCurveShare && isVisible()) {
        // As wide as it would be, as a share of the row it takes from the chart; a page not
        // laid out yet takes a share that suits most windows.
        if (const int row = chartRowWidth(); row > shiftCurveWidth)
            m_shiftCurveShare = double(shiftCurveWidth) / double(row);
    }
    m_shiftCurveHandle->setVisible(shown);
    m_shiftCurve->setVisible(shown);
    fitShiftCurve();
}

void LogPage::fitShiftCurve()
{
    // The row's layout shares the width out by these, the chart never below its minimum
    // width and the shift curve never below its narrowest; where the window cannot hold
    // both, the window has the charts give up plotting width.
    const int curve = int(std::lround(std::clamp(m_shiftCurveShare.value_or(0.4), 0.05, 0.95) * shareSteps));
    // Set only when changed: setting a stretch asks for another layout.
    if (m_chartRow->stretch(m_chartRow->indexOf(m_shiftCurve)) != curve) {
        m_chartRow->setStretchFactor(m_chart->plotWidget(), shareSteps - curve);
        m_chartRow->setStretchFactor(m_shiftCurve, curve);
    }
}

void LogPage::fitShiftCurveMinimum()
{
    // Narrower than its narrowest only where the chart at its minimum leaves no more.
    const int free = chartRowWidth() - m_chart->plotWidget()->minimumWidth();
    m_shiftCurve->setMinimumWidth(std::clamp(free, 0, shiftCurveNarrowest));
}

int LogPage::chartRowWidth() const
{
    // The row the chart and the shift curve share, whatever either has now.
    return m_chartRow->geometry().width() - m_shiftCurveHandle->width();
}

void LogPage::fitPanelsBelowChart()
{
    // The chart keeps at least half of the page's height: the panels under it (and the
    // bar above it) share the rest and scroll within it.
    const int spacing = std::max(m_grid->verticalSpacing(), m_chartColumn->spacing());
    // The bar's area as tall as the bar, and its scroll bar where the bar is cut.
    const QSize bar = m_compareBar->minimumSizeHint();
    const bool cut = m_compareBarArea->width() < bar.width();
    m_compareBarArea->setFixedHeight(bar.height() + (cut ? m_compareBarArea->horizontalScrollBar()->sizeHint().height() : 0));
    const int compareBar = m_compareBarArea->isVisible() ? m_compareBarArea->height() + spacing : 0;
    const QMargins margins = m_grid->contentsMargins();
    const int lower = std::max(0, height() / 2 - margins.top() - margins.bottom() - compareBar - spacing);
    const int tableMinimum = m_widgetBelowChart ? m_widgetBelowChart->minimumSizeHint().height() : 0;
    const bool tableShown = m_widgetBelowChart && !m_widgetBelowChart->isHidden();
    int launches = 0;
    if (!m_launchPanel->isHidden()) {
        // Half of the room, or all the table leaves, up to the panel's own height; never
        // so much that the table gets less than its smallest.
        const int table = tableShown ? m_widgetBelowChart->sizeHint().height() + spacing : 0;
        const int wanted = std::min({launchPanelHeight, m_launchPanel->sizeHint().height(), std::max(lower / 2, lower - table)});
        launches = std::max(0, std::min(wanted, lower - (tableShown ? tableMinimum + spacing : 0)));
        m_launchPanelArea->setFixedHeight(launches);
        launches += spacing;
    }
    if (m_widgetBelowChart)
        m_widgetBelowChart->setMaximumHeight(std::max(lower - launches, tableMinimum));
}

QScrollArea *LogPage::scrollAreaFor(QWidget *panel, const QString &name, Qt::ScrollBarPolicy vertical)
{
    // Shows and hides with the panel, which stays the one the page and its callers hold.
    auto *area = new QScrollArea(this);
    area->setObjectName(name);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setVerticalScrollBarPolicy(vertical);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    area->setWidget(panel);
    panel->hide();
    area->hide();
    panel->installEventFilter(this);
    return area;
}

void LogPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitPanelsBelowChart();
}

bool LogPage::eventFilter(QObject *watched, QEvent *event)
{
    // A panel shown, hidden or grown asks for a layout: the panels' shares are worked out
    // here, before the page's layout takes the request (an event filter runs before it,
    // event() after), so that one pass lays out what holds.
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
        const bool shown = event->type() == QEvent::ShowToParent;
        if (watched == m_compareBar)
            m_compareBarArea->setVisible(shown);
        else if (watched == m_launchPanel)
            m_launchPanelArea->setVisible(shown);
    }
    if (watched == this && event->type() == QEvent::LayoutRequest) {
        fitPanelsBelowChart();
        fitShiftCurveMinimum();
    }
    return QWidget::eventFilter(watched, event);
}

bool LogPage::shiftCurveShown() const
{
    return m_shiftCurve->isVisibleTo(this);
}

void LogPage::updateMarkers(const void *removed)
{
    std::vector<xy::XyMarker> markers;
    const plot::InfiniteLine *a = m_measurement->measurement() ? m_measurement->lineA() : nullptr;
    const plot::InfiniteLine *b = m_measurement->measurement() ? m_measurement->lineB() : nullptr;
    for (const plot::InfiniteLine *line : m_cursorLines->lines()) {
        if (line == removed)
            continue;
        const auto sample = cvtlog::sample_index_in(line->value(), m_series->size());
        if (!sample)
            continue;
        const QString label = line == a ? QStringLiteral("A") : line == b ? QStringLiteral("B") : QString();
        markers.push_back({*sample, line->pen().color(), label});
    }
    m_shiftCurve->setMarkers(std::move(markers));
}

void LogPage::sampleClicked(std::size_t sample)
{
    if (!m_cursorMode)
        return;
    const double time = double(sample) * 0.1;
    if (plot::InfiniteLine *selected = m_cursorLines->selectedLine())
        m_cursorLines->move(selected, time);
    else
        m_cursorLines->place(QPointF(time, 0.0));
}

void LogPage::setMinimumPlotSize(const QSizeF &size)
{
    m_chart->setMinimumPlotSize(size);
}

QSizeF LogPage::minimumPlotSize() const
{
    return m_chart->minimumPlotSize();
}
