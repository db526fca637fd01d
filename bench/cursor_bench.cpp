// Cursor lines: a drag step of one, alone and with the measurement table filled in again.

#include "bench_support.h"
#include "benchmarks.h"

#include "cursor/cursor_lines.h"
#include "cursor/cursor_measurement.h"
#include "plot/infinite_line.h"

#include <benchmark/benchmark.h>

// One step of dragging a cursor line: the line moves, its readout follows and is rebuilt.
void cursorDrag(benchmark::State &state, const LogFile &log)
{
    OpenChart &chart = openChart(log);
    CursorLines *cursors = chart.page->cursorLines();
    const double end = chart.page->data().x.back();
    plot::InfiniteLine *line = cursors->place(QPointF(end / 2, 0.0));
    if (!line) {
        state.SkipWithError("no cursor line was placed");
        return;
    }
    double time = end / 3;
    for (auto _ : state) {
        cursors->move(line, time);
        time = time + 0.1 < end ? time + 0.1 : 0.0;
    }
    cursors->remove(line);
    settle();
}

// One step of dragging a cursor line with a second line on the page: the line moves, its
// readout follows and the measurement table is worked out and filled in again. The first
// line sits one sample past a block edge of the index, so its ragged end is as long as
// it gets.
void cursorDragMeasured(benchmark::State &state, const LogFile &log)
{
    OpenChart &chart = openChart(log);
    CursorLines *cursors = chart.page->cursorLines();
    const std::size_t size = chart.page->data().size();
    const double end = chart.page->data().x.back();
    plot::InfiniteLine *fixed = cursors->place(QPointF(double(size / 3 / 64 * 64 + 1) * 0.1, 0.0));
    plot::InfiniteLine *line = cursors->place(QPointF(end / 2, 0.0));
    if (!fixed || !line || !chart.page->measurement()->measurement()) {
        state.SkipWithError("no measurement between two cursor lines");
        return;
    }
    double time = end - 0.1;
    for (auto _ : state) {
        cursors->move(line, time);
        time = time - 0.1 > end / 2 ? time - 0.1 : end - 0.1;
    }
    cursors->remove(line);
    cursors->remove(fixed);
    settle();
}
