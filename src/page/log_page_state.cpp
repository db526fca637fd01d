// What a page keeps across a reload, a workspace or another page: its state taken and given.
#include "page/log_page.h"

#include "chart/trace_chart.h"
#include "chart/trace_toggles.h"
#include "cursor/cursor_lines.h"
#include "cursor/cursor_measurement.h"
#include "launches/launch_panel.h"
#include "page/extra_channels.h"
#include "plot/infinite_line.h"
#include "plot/view_box.h"

#include <QRadioButton>

// Turns the page into a plain PageState value and back. Reading asks the chart, toggles, cursor
// lines, measurement and launch panel for their current settings, and cursor lines are recorded by
// position, with roles and selection as indexes into that list instead of pointers. Restoring
// drives the same widgets through their setters, then places the lines anew and resolves the
// indexes against them. The overload taking logs ends any comparison, restores the page's own
// state, and lays the first of the given logs over it.
PageState LogPage::state() const
{
    PageState state;
    if (!m_filePath.isEmpty())
        state.logs.push_back(PageLog {m_filePath, 0.0, std::nullopt});
    if (m_compared)
        state.logs.push_back(PageLog {m_compared->path, m_offset, m_aligned});
    state.timeWindow = m_chart->mainView()->xRange();
    for (const auto &trace : cvtlog::traceTable) {
        // Rows count from 1 and the arrays from 0, so row 1 is kept at index 0; restore() uses the
        // same mapping.
        const std::size_t i = std::size_t(trace.row - 1);
        state.shown[i] = m_toggles->toggle(trace)->isChecked();
        // A vertical range is kept only where auto-ranging is off; an empty entry makes restore()
        // leave that view's range alone.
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
    // indexOf() gives -1 when no line is selected, which lineAt in restore() turns back into no
    // line.
    state.selectedLine = int(lines.indexOf(m_cursorLines->selectedLine()));
    state.keepFitting = m_chart->keepFitting();
    state.shiftCurveShown = shiftCurveShown();
    state.launchesShown = launchesShown();
    state.launchParameters = m_launchPanel->parameters();
    state.speedMarkTexts = m_launchPanel->markTexts();
    state.distanceMarkTexts = m_launchPanel->distanceTexts();
    saveExtraChannels(*m_toggles, *m_chart, state);
    return state;
}

void LogPage::restore(const PageState &state)
{
    for (const auto &trace : cvtlog::traceTable) {
        if (m_toggles->toggle(trace)->isChecked() != state.shown[std::size_t(trace.row - 1)])
            m_toggles->toggle(trace)->click();
    }
    restoreExtraShown(state, *m_toggles);
    m_chart->mainView()->setXRange(state.timeWindow.min, state.timeWindow.max, 0.0);
    for (const auto &trace : cvtlog::traceTable) {
        if (const std::optional<plot::Range> &range = state.verticalRanges[std::size_t(trace.row - 1)])
            m_chart->view(trace)->setYRange(range->min, range->max, 0.0);
    }
    restoreExtraRanges(state, *m_chart);
    m_chart->setKeepFitting(state.keepFitting);
    setShiftCurveShown(state.shiftCurveShown);
    if (!(state.launchParameters == m_launchPanel->parameters()) || state.speedMarkTexts != m_launchPanel->markTexts()
        || state.distanceMarkTexts != m_launchPanel->distanceTexts())
        m_launchPanel->setParameters(state.launchParameters, state.speedMarkTexts, state.distanceMarkTexts);
    setLaunchesShown(state.launchesShown);

    m_cursorLines->removeAll();
    std::vector<plot::InfiniteLine *> placed;
    // A null from place() is kept as well, so the saved indexes still fit: if the second of three
    // lines cannot be placed, index 2 still means the third.
    for (const QPointF &position : state.lines)
        placed.push_back(m_cursorLines->place(position));
    const auto lineAt = [&placed](int index) {
        return index >= 0 && std::size_t(index) < placed.size() ? placed[std::size_t(index)] : nullptr;
    };
    plot::InfiniteLine *a = lineAt(state.lineA);
    plot::InfiniteLine *b = lineAt(state.lineB);
    // Roles are given only as a pair; if either line is missing, neither is set.
    if (a && b)
        m_measurement->setRoles(a, b, state.rolesGiven);
    if (plot::InfiniteLine *selected = lineAt(state.selectedLine))
        m_cursorLines->select(selected);
}

void LogPage::restore(const PageState &state, std::vector<ComparedLog> others)
{
    stopComparing();
    // Comes before compareWith() so that the launch panel already holds the restored parameters,
    // with which the compared log's launches are found.
    restore(state);
    if (others.empty())
        return;
    // The logs after the first lie where the state says; one at a time for now.
    const PageLog where = state.logs.size() > 1 ? state.logs[1] : PageLog {};
    compareWith(std::move(others.front()), where.offset, where.alignedLaunches);
}
