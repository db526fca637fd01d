// The chart: its build and first picture, repaints, pan and zoom steps (also with a
// compared log laid over it), and fitting the vertical ranges to the window in view.

#include "bench_support.h"
#include "benchmarks.h"

#include "chart/trace_chart.h"
#include "plot/plot_curve.h"
#include "plot/plot_widget.h"
#include "plot/view_box.h"

#include <benchmark/benchmark.h>

#include <QGraphicsScene>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <memory>
#include <vector>

void chartBuild(benchmark::State &state, const LogFile &log)
{
    const auto series = seriesOf(log);
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<QWidget>();
        state.ResumeTiming();
        auto chart = std::make_unique<TraceChart>(series, QPixmap(), page.get());
        state.PauseTiming();
        chart.reset();
        page.reset();
        state.ResumeTiming();
    }
}

// From read series to the first picture: chart build, then the first 1280 x 640 paint,
// which builds what the curves keep for later paints.
void firstPaint(benchmark::State &state, const LogFile &log)
{
    const auto series = seriesOf(log);
    QImage image(1280, 640, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<QWidget>();
        state.ResumeTiming();
        auto chart = std::make_unique<TraceChart>(series, QPixmap(), page.get());
        chart->plotWidget()->resize(1280, 640);
        static_cast<QWidget *>(chart->plotWidget())->render(&image);
        state.PauseTiming();
        chart.reset();
        page.reset();
        state.ResumeTiming();
    }
}

void fullRepaint(benchmark::State &state, const LogFile &log)
{
    OpenChart &chart = openChart(log);
    for (auto _ : state)
        render(chart);
}

// The same with a compared log of the same size (the log itself, 1.3 s later) laid over
// the chart: eighteen curves, nine of them dashed, and the legend.
void fullRepaintCompared(benchmark::State &state, const LogFile &log)
{
    OpenChart &chart = openChart(log, true);
    for (auto _ : state)
        render(chart);
}

// One step of a drag pan (40 px one way, then back) and the repaint it causes.
void panStep(benchmark::State &state, const LogFile &log)
{
    OpenChart &chart = openChart(log);
    double step = 40.0;
    for (auto _ : state) {
        chart.page->chart()->mainView()->panByPixels(QPointF(step, 0.0));
        render(chart);
        step = -step;
    }
}

// A pan step as above with "Keep fitting while panning and zooming" on: every trace's
// vertical range fitted to the new time window, then the repaint.
void panStepFitting(benchmark::State &state, const LogFile &log)
{
    OpenChart &chart = openChart(log);
    TraceChart *traceChart = chart.page->chart();
    traceChart->setKeepFitting(true);
    double step = 40.0;
    for (auto _ : state) {
        traceChart->mainView()->panByPixels(QPointF(step, 0.0));
        render(chart);
        step = -step;
    }
    traceChart->setKeepFitting(false);
    traceChart->showWholeLog();
}

// The full repaint of the zoom step's other picture (85 % of the log): the zoom step
// alternates between it and the whole log, so its cost beside full_repaint shows how
// much of a zoom step is the picture rather than the step.
void fullRepaintZoomed(benchmark::State &state, const LogFile &log)
{
    OpenChart &chart = openChart(log);
    const QPointF centre = chart.page->chart()->mainView()->sceneBoundingRect().center();
    chart.page->chart()->mainView()->zoomX(0.85, centre);
    render(chart);
    for (auto _ : state)
        render(chart);
}

// One wheel step (zoom in by 0.85 about the centre, then back out) and the repaint.
void zoomStep(benchmark::State &state, const LogFile &log, bool compared)
{
    OpenChart &chart = openChart(log, compared);
    const QPointF centre = chart.page->chart()->mainView()->sceneBoundingRect().center();
    double factor = 0.85;
    for (auto _ : state) {
        chart.page->chart()->mainView()->zoomX(factor, centre);
        render(chart);
        factor = 1.0 / factor;
    }
}

// One fit of every curve's vertical range to the data in view: the window of a zoom
// step into the middle of the log, then that of the whole log, in turn.
void fitStep(benchmark::State &state, const LogFile &log)
{
    OpenChart &chart = openChart(log);
    std::vector<const plot::PlotCurve *> curves;
    for (const QGraphicsItem *item : chart.page->chart()->plotWidget()->scene()->items()) {
        // The label trace draws nothing and has no axis: nothing to fit.
        const auto *curve = dynamic_cast<const plot::PlotCurve *>(item);
        if (curve && curve->pen().color().alpha() > 0)
            curves.push_back(curve);
    }
    if (curves.size() != 9) {
        state.SkipWithError("expected nine curves");
        return;
    }
    const plot::Range whole = chart.fullX;
    const plot::Range zoomed{whole.min + whole.span() * 0.075, whole.max - whole.span() * 0.075};
    bool zoomIn = true;
    for (auto _ : state) {
        const plot::Range window = zoomIn ? zoomed : whole;
        for (const plot::PlotCurve *curve : curves)
            benchmark::DoNotOptimize(curve->visibleYRange(window));
        zoomIn = !zoomIn;
    }
}
