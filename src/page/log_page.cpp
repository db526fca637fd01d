#include "page/log_page.h"

#include "chart/trace_chart.h"
#include "chart/trace_toggles.h"
#include "cursor/cursor_lines.h"
#include "cursor/cursor_measurement.h"
#include "cursor/measurement_table.h"
#include "launches/launch_bands.h"
#include "launches/launch_finder.h"
#include "launches/launch_panel.h"
#include "plot/infinite_line.h"
#include "plot/plot_widget.h"
#include "plot/view_box.h"
#include "traces/trace_table.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QRadioButton>

namespace {

// The page's grid: the chart takes rows 0 to 44 and columns 0 to 29, the side column is
// column 31 (column 30 stays empty); under the chart the measurement table, then the
// launches panel.
constexpr int chartRows = 45;
constexpr int launchPanelRow = chartRows + 1;
// Where a launch's cursor lines put their readouts, in the main view's -4 ... 4.
constexpr double launchReadoutHeight = 3.0;
constexpr int chartColumns = 30;
constexpr int sideColumn = 31;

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

    // A shortcut of the chart's: it acts while the chart is shown, and so only on this page.
    m_removeCursorLines = new QAction(QStringLiteral("Remove all cursor lines"), m_chart->plotWidget());
    m_removeCursorLines->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    m_removeCursorLines->setShortcutVisibleInContextMenu(true);
    m_chart->plotWidget()->addAction(m_removeCursorLines);
    connect(m_removeCursorLines, &QAction::triggered, m_cursorLines, &CursorLines::removeAll);
    connect(m_chart, &TraceChart::contextMenuAboutToShow, this,
            [this](QMenu *menu) { menu->addAction(m_removeCursorLines); });

    m_toggles = new TraceToggles(m_series->x.size(), this);
    connect(m_toggles, &TraceToggles::traceToggled, m_chart, &TraceChart::setTraceVisible);

    m_grid = new QGridLayout(this);
    m_grid->addWidget(m_chart->plotWidget(), 0, 0, chartRows, chartColumns);
    m_grid->addWidget(m_toggles->lengthLabel(), 0, sideColumn, 1, 1);
    for (const auto &trace : cvtlog::traceTable)
        m_grid->addWidget(m_toggles->toggle(trace), trace.toggleRow(), sideColumn, 1, 1);

    m_measurement = new CursorMeasurement(m_cursorLines, m_series, std::move(data.index), this);
    m_measurementTable = new MeasurementTable(m_measurement, m_cursorLines, this);
    connect(m_toggles, &TraceToggles::traceToggled, m_measurementTable, &MeasurementTable::setTraceShown);
    setWidgetBelowChart(m_measurementTable);

    m_launchBands = new LaunchBands(m_chart->mainView(), this);
    m_launchPanel = new LaunchPanel(this);
    m_launchPanel->hide();
    m_launchPanel->setMaximumHeight(220);
    m_grid->addWidget(m_launchPanel, launchPanelRow, 0, 1, chartColumns);
    m_launchFinder = new LaunchFinder(m_series, this);
    connect(m_launchPanel, &LaunchPanel::parametersChanged, this,
            [this] { m_launchFinder->find(m_launchPanel->parameters()); });
    connect(m_launchFinder, &LaunchFinder::found, this, [this](const std::vector<cvtlog::Launch> &launches) {
        m_launchPanel->setLaunches(launches);
        m_launchBands->setLaunches(launches);
    });
    connect(m_launchPanel, &LaunchPanel::launchChosen, this, &LogPage::showLaunch);
    connect(m_toggles, &TraceToggles::traceToggled, this, [this](const cvtlog::Trace &trace, bool shown) {
        if (trace.isLabel())
            m_launchBands->setVisible(shown && launchesShown());
    });
    if (data.launches) {
        m_launchPanel->setLaunches(*data.launches);
        m_launchBands->setLaunches(*data.launches);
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

void LogPage::setWidgetBelowChart(QWidget *widget)
{
    m_grid->addWidget(widget, chartRows, 0, 1, chartColumns);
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

PageState LogPage::state() const
{
    PageState state;
    state.timeWindow = m_chart->mainView()->xRange();
    for (const auto &trace : cvtlog::traceTable) {
        const std::size_t i = std::size_t(trace.row - 1);
        state.shown[i] = m_toggles->toggle(trace)->isChecked();
        if (!trace.isLabel() && !m_chart->view(trace)->autoRangeEnabled(plot::ViewBox::YAxis))
            state.verticalRanges[i] = m_chart->view(trace)->yRange();
    }
    const QList<plot::InfiniteLine *> lines = m_cursorLines->lines();
    for (const plot::InfiniteLine *line : lines)
        state.lines.push_back(line->position());
    if (m_measurement->measurement()) {
        state.lineA = int(lines.indexOf(m_measurement->lineA()));
        state.lineB = int(lines.indexOf(m_measurement->lineB()));
        state.rolesGiven = m_measurement->rolesGiven();
    }
    state.selectedLine = int(lines.indexOf(m_cursorLines->selectedLine()));
    state.keepFitting = m_chart->keepFitting();
    state.launchesShown = launchesShown();
    return state;
}

void LogPage::restore(const PageState &state)
{
    for (const auto &trace : cvtlog::traceTable) {
        if (m_toggles->toggle(trace)->isChecked() != state.shown[std::size_t(trace.row - 1)])
            m_toggles->toggle(trace)->click();
    }
    m_chart->mainView()->setXRange(state.timeWindow.min, state.timeWindow.max, 0.0);
    for (const auto &trace : cvtlog::traceTable) {
        if (const std::optional<plot::Range> &range = state.verticalRanges[std::size_t(trace.row - 1)])
            m_chart->view(trace)->setYRange(range->min, range->max, 0.0);
    }
    m_chart->setKeepFitting(state.keepFitting);
    setLaunchesShown(state.launchesShown);

    m_cursorLines->removeAll();
    std::vector<plot::InfiniteLine *> placed;
    for (const QPointF &position : state.lines)
        placed.push_back(m_cursorLines->place(position));
    const auto lineAt = [&placed](int index) {
        return index >= 0 && std::size_t(index) < placed.size() ? placed[std::size_t(index)] : nullptr;
    };
    plot::InfiniteLine *a = lineAt(state.lineA);
    plot::InfiniteLine *b = lineAt(state.lineB);
    if (a && b)
        m_measurement->setRoles(a, b, state.rolesGiven);
    if (plot::InfiniteLine *selected = lineAt(state.selectedLine))
        m_cursorLines->select(selected);
}
