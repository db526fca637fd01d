/*
 * Copies the extra channels' toggles and vertical ranges into a page's state and applies them to
 * another page's widgets. Entries are keyed by the trace's stem, not its position, so they still
 * match in a log whose channels differ.
 */
#include "page/extra_channels.h"

#include "chart/trace_chart.h"
#include "chart/trace_toggles.h"
#include "plot/view_box.h"
#include "traces/page_traces.h"

#include <QRadioButton>

void saveExtraChannels(const TraceToggles &toggles, const TraceChart &chart, PageState &state)
{
    const cvtlog::PageTraces &traces = toggles.traces();
    for (std::size_t i = 0; i < traces.extraCount(); ++i) {
        const cvtlog::Trace &trace = traces.extra(i);
        state.extraShown[trace.stem] = toggles.toggle(trace)->isChecked();
        const plot::ViewBox *view = chart.view(trace);
        // A range that follows the data is not saved, so restoring does not pin it.
        if (!view->autoRangeEnabled(plot::ViewBox::YAxis))
            state.extraVerticalRanges[trace.stem] = view->yRange();
    }
}

void restoreExtraShown(const PageState &state, const TraceToggles &toggles)
{
    const cvtlog::PageTraces &traces = toggles.traces();
    for (std::size_t i = 0; i < traces.extraCount(); ++i) {
        const cvtlog::Trace &trace = traces.extra(i);
        const auto shown = state.extraShown.find(trace.stem);
        // A click flips the toggle, so one that already agrees must be left alone.
        if (shown != state.extraShown.end() && toggles.toggle(trace)->isChecked() != shown->second)
            toggles.toggle(trace)->click();
    }
}

void restoreExtraRanges(const PageState &state, const TraceChart &chart)
{
    for (const auto &[name, range] : state.extraVerticalRanges) {
        // The name may be unknown to this log or belong to a built-in trace; neither is touched.
        if (const cvtlog::Trace *trace = chart.traces().byName(name); trace && trace->isExtra())
            chart.view(*trace)->setYRange(range.min, range.max, 0.0);
    }
}
