#include "page/log_page.h"

#include "chart/trace_chart.h"
#include "traces/trace_table.h"
#include "chart/trace_toggles.h"
#include "cursor/cursor_lines.h"
#include "cursor/measurement_table.h"
#include "plot/plot_widget.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QRadioButton>

namespace {

// The page's grid: the chart takes rows 0 to 44 and columns 0 to 29, the side column is
// column 31 (column 30 stays empty).
constexpr int chartRows = 45;
constexpr int chartColumns = 30;
constexpr int sideColumn = 31;

} // namespace

LogPage::LogPage(std::shared_ptr<const cvtlog::LogSeries> series, const QPixmap &watermark, CurveCaches *caches,
               QWidget *parent)
    : QWidget(parent)
    , m_series(std::move(series))
{
    m_chart = std::make_unique<TraceChart>(m_series, watermark, this, caches);
    m_cursorLines = std::make_unique<CursorLines>(m_chart->mainView(), m_series);
    connect(m_chart.get(), &TraceChart::clicked, this,
            [this](const QPointF &scenePos) { m_cursorLines->plotClicked(scenePos, m_cursorMode); });

    // A shortcut of the chart's: it acts while the chart is shown, and so only on this page.
    m_removeCursorLines = new QAction(QStringLiteral("Remove all cursor lines"), m_chart->plotWidget());
    m_removeCursorLines->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    m_removeCursorLines->setShortcutVisibleInContextMenu(true);
    m_chart->plotWidget()->addAction(m_removeCursorLines);
    connect(m_removeCursorLines, &QAction::triggered, m_cursorLines.get(), &CursorLines::removeAll);
    connect(m_chart.get(), &TraceChart::contextMenuAboutToShow, this,
            [this](QMenu *menu) { menu->addAction(m_removeCursorLines); });

    m_toggles = std::make_unique<TraceToggles>(m_series->x.size(), this);
    connect(m_toggles.get(), &TraceToggles::traceToggled, m_chart.get(), &TraceChart::setTraceVisible);

    m_grid = new QGridLayout(this);
    m_grid->addWidget(m_chart->plotWidget(), 0, 0, chartRows, chartColumns);
    m_grid->addWidget(m_toggles->lengthLabel(), 0, sideColumn, 1, 1);
    for (const auto &trace : cvtlog::traceTable)
        m_grid->addWidget(m_toggles->toggle(trace), trace.toggleRow(), sideColumn, 1, 1);

    m_measurementTable = std::make_unique<MeasurementTable>(m_cursorLines.get(), m_series, this);
    connect(m_toggles.get(), &TraceToggles::traceToggled, m_measurementTable.get(), &MeasurementTable::setTraceShown);
    setWidgetBelowChart(m_measurementTable.get());

    const auto addKey = [this](const QKeySequence &key, auto move) {
        auto *action = new QAction(this);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, m_cursorLines.get(), move);
        addAction(action);
    };
    CursorLines *lines = m_cursorLines.get();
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
