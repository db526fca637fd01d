// The shift curve beside the chart: following a pan step until its picture is shown, and
// the GUI thread's share alone, also for a choice of X.

#include "bench_support.h"
#include "benchmarks.h"

#include "chart/trace_chart.h"
#include "plot/view_box.h"
#include "xy/shift_curve_view.h"

#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>

#include <cstdio>
#include <cstdlib>

// The shift curve, 500 px wide beside the 1280 x 640 chart, following one pan step of
// the chart (40 px one way, then back) with every sample of the log in the time window:
// the samples counted and binned again, and the view painted.
void xyUpdate(benchmark::State &state, const LogFile &log)
{
    OpenChart &chart = openChart(log);
    LogPage *page = chart.page;
    page->setShiftCurveShown(true);
    xy::ShiftCurveView *view = page->shiftCurveView();
    view->setFixedWidth(500);
    chart.window->resize(1280 + 500 + 500, 640 + 300);
    const double margin = 0.1 * chart.fullX.span();
    page->chart()->mainView()->setXRange(chart.fullX.min - margin, chart.fullX.max + margin);
    settle();
    if (view->width() != 500) {
        std::fprintf(stderr, "the shift curve is %d px wide, not 500\n", view->width());
        std::exit(1);
    }
    QImage image(view->size() * view->devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(view->devicePixelRatio());
    double step = 40.0;
    for (auto _ : state) {
        page->chart()->mainView()->panByPixels(QPointF(step, 0.0));
        // The picture is made on the pool; the step ends when it is shown.
        while (!view->pictureCurrent())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        view->render(&image);
        benchmark::ClobberMemory();
        step = -step;
    }
    if (view->summary().shown + view->summary().leftOut != page->data().size()) {
        std::fprintf(stderr, "the shift curve does not hold every sample\n");
        std::exit(1);
    }
    page->setShiftCurveShown(false);
    settle();
}

// What the GUI thread spends on a change with the shift curve shown, as xy_update's, while
// its picture is made on the pool: a pan step of the chart (40 px one way, then back;
// "pan") or the next choice of X ("choice"), and the view painted with the picture it has.
void xyRequest(benchmark::State &state, const LogFile &log, bool choice)
{
    OpenChart &chart = openChart(log);
    LogPage *page = chart.page;
    page->setShiftCurveShown(true);
    xy::ShiftCurveView *view = page->shiftCurveView();
    view->setFixedWidth(500);
    chart.window->resize(1280 + 500 + 500, 640 + 300);
    const double margin = 0.1 * chart.fullX.span();
    page->chart()->mainView()->setXRange(chart.fullX.min - margin, chart.fullX.max + margin);
    settle();
    while (!view->pictureCurrent())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QImage image(view->size() * view->devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(view->devicePixelRatio());
    const int firstX = view->xChoice()->currentIndex();
    double step = 40.0;
    int x = firstX;
    for (auto _ : state) {
        if (choice) {
            x = (x + 1) % 9;
            view->xChoice()->setCurrentIndex(x);
        } else {
            page->chart()->mainView()->panByPixels(QPointF(step, 0.0));
            step = -step;
        }
        view->render(&image);
        benchmark::ClobberMemory();
    }
    view->xChoice()->setCurrentIndex(firstX);
    while (!view->pictureCurrent())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    page->setShiftCurveShown(false);
    settle();
}
