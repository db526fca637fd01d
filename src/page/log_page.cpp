#include "page/log_page.h"

#include "chart/trace_chart.h"
#include "chart/trace_toggles.h"
#include "cursor/cursor_lines.h"
#include "cursor/cursor_measurement.h"
#include "cursor/measurement_table.h"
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
#include <QVBoxLayout>

namespace {

// The page's grid: the chart in the top left cell, the widget under the chart below it,
// the side column right of both. One cell each, so that no spacing between empty rows
// adds to the page's minimum height.
constexpr int chartRow = 0;
constexpr int belowChartRow = 1;
constexpr int chartColumn = 0;
constexpr int sideColumn = 1;

} // namespace

LogPage::LogPage(PageData data, const QPixmap &watermark, QWidget *parent)
    : QWidget(parent)
    , m_series(std::move(data.series))
{
    // Every part is a Qt child of the page and goes with it, in the order made: the chart
    // (which keeps no item of its own), the plot widget with its scene and every item in
    // it, then the parts that only point at those items.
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
    for (QAction *action : {m_placeCursorLine, m_removeCursorLines})
        action->setToolTip(QStringLiteral("%1 (%2)").arg(action->text(),
                                                         action->shortcut().toString(QKeySequence::NativeText)));

    m_toggles = new TraceToggles(m_series->x.size(), this);
    connect(m_toggles, &TraceToggles::traceToggled, m_chart, &TraceChart::setTraceVisible);

    m_grid = new QGridLayout(this);
    m_grid->addWidget(m_chart->plotWidget(), chartRow, chartColumn);
    // The side column runs beside the widget under the chart too: that widget's room is
    // the chart's to give, not the page's to add.
    auto *side = new QVBoxLayout;
    side->addWidget(m_toggles->lengthLabel());
    for (const auto &trace : cvtlog::traceTable)
        side->insertWidget(trace.toggleRow(), m_toggles->toggle(trace));
    side->addStretch(1);
    m_grid->addLayout(side, chartRow, sideColumn, 2, 1);
    m_grid->setRowStretch(chartRow, 1);
    m_grid->setColumnStretch(chartColumn, 1);

    m_measurement = new CursorMeasurement(m_cursorLines, m_series, std::move(data.index), this);
    m_measurementTable = new MeasurementTable(m_measurement, m_cursorLines, this);
    connect(m_toggles, &TraceToggles::traceToggled, m_measurementTable, &MeasurementTable::setTraceShown);
    setWidgetBelowChart(m_measurementTable);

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
    m_grid->addWidget(widget, belowChartRow, chartColumn);
    m_widgetBelowChart = widget;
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
