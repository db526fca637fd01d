// Benchmarks of the viewer's hot paths on generated logs (scripts/bench runs them and
// prints the table).
//
//   cvtlog_bench --log=RECORDS:PATH [--log=...] [Google Benchmark flags]
//       reading, the bare simdjson pass, chart build, repaint, pan (also with keep
//       fitting), zoom (repaint and zoom also with a compared log of the same size laid
//       over the chart), the shift curve following a pan step (until its picture is
//       shown, and the GUI thread's share alone, also for a choice of X), fitting the vertical ranges to the window in view, cursor drag
//       (alone and with the measurement table), the measurement index and a measurement
//       between two cursor lines, the longest time the window's event loop waits for a
//       turn while a log is opened
//   cvtlog_bench --memory PATH
//       opens PATH in a fresh viewer window (offscreen), paints it and prints the
//       process's peak resident memory before and after, in KiB, as a JSON last line
//   cvtlog_bench --memory-read PATH
//       the same for reading PATH alone, without a window
//   cvtlog_bench --memory-launches PATH shown|hidden
//       the viewer's peak memory with PATH open and the launches panel shown or hidden
//       (bench/launch_bench.h, where the launches' benchmarks are described)
//   cvtlog_bench --cancel PATH
//       the longest a cancel takes to act at several moments of reading PATH, in the
//       reader and by closing the window while it reads, as a JSON line
#include "app/jsonplot.h"
#include "launch_bench.h"
#include "page/log_page.h"
#include "window_waits.h"
#include "chart/trace_chart.h"
#include "cursor/cursor_lines.h"
#include "cursor/cursor_measurement.h"
#include "cursor/measurement_table.h"
#include "log/launches.h"
#include "log/log_reader.h"
#include "log/measurement.h"
#include "plot/infinite_line.h"
#include "plot/plot_curve.h"
#include "plot/plot_widget.h"
#include "plot/view_box.h"
#include "xy/shift_curve_view.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <thread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct LogFile
{
    std::string label; // records, as given
    QString path;
    qint64 bytes = 0;
};

// The field of /proc/self/status named key (VmHWM, VmRSS), in KiB.
long statusKiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    // A /proc file has no size: read it to the end rather than asking atEnd().
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').front().toLong();
    }
    return -1;
}

long minorFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// --- Reading ------------------------------------------------------------------------

void readAndDerive(benchmark::State &state, const LogFile &log)
{
    const long faults = minorFaults();
    for (auto _ : state) {
        cvtlog::LogReadResult result = cvtlog::read_log_file(log.path);
        if (!result) {
            state.SkipWithError(result.error.toStdString().c_str());
            return;
        }
        benchmark::DoNotOptimize(result.series->data_irr.back());
    }
    state.SetBytesProcessed(state.iterations() * log.bytes);
    state.counters["page_faults"] = double(minorFaults() - faults) / double(state.iterations());
}

// Loads the file and touches every member value of every record with get_double: the
// least an On-Demand reader of this format can do.
void bareSimdjson(benchmark::State &state, const LogFile &log, bool reuseParser)
{
    using namespace simdjson;
    const std::string path = log.path.toStdString();
    // The reused parser lives across repetitions and has parsed the log once before, so
    // its buffers are already in memory.
    static std::map<std::string, std::unique_ptr<ondemand::parser>> reusedParsers;
    auto &reused = reusedParsers[log.label];
    if (reuseParser && !reused) {
        reused = std::make_unique<ondemand::parser>();
        padded_string json;
        ondemand::document doc;
        std::size_t count = 0;
        if (padded_string::load(path).get(json) || reused->iterate(json).get(doc) || doc.count_elements().get(count)) {
            state.SkipWithError("cannot parse");
            return;
        }
    }
    const long faults = minorFaults();
    for (auto _ : state) {
        padded_string json;
        if (padded_string::load(path).get(json)) {
            state.SkipWithError("cannot load");
            return;
        }
        ondemand::parser fresh;
        ondemand::parser &parser = reuseParser ? *reused : fresh;
        ondemand::document doc;
        ondemand::array records;
        if (parser.iterate(json).get(doc) || doc.get_array().get(records)) {
            state.SkipWithError("not a list");
            return;
        }
        double sum = 0.0;
        std::size_t numbers = 0;
        for (auto element : records) {
            ondemand::object record;
            if (element.get_object().get(record)) {
                state.SkipWithError("not an object");
                return;
            }
            for (auto result : record) {
                ondemand::field field;
                if (std::move(result).get(field)) {
                    state.SkipWithError("bad member");
                    return;
                }
                double value = 0.0;
                if (!field.value().get_double().get(value)) {
                    sum += value;
                    ++numbers;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(numbers);
    }
    state.SetBytesProcessed(state.iterations() * log.bytes);
    state.counters["page_faults"] = double(minorFaults() - faults) / double(state.iterations());
}

// --- The chart ------------------------------------------------------------------------

// Set up once per log and kept for every benchmark of it; cleared before the application
// goes.
std::map<std::string, std::shared_ptr<const cvtlog::LogSeries>> seriesCache;

std::shared_ptr<const cvtlog::LogSeries> seriesOf(const LogFile &log)
{
    auto &series = seriesCache[log.label];
    if (!series) {
        cvtlog::LogReadResult result = cvtlog::read_log_file(log.path);
        if (!result) {
            std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(log.path), qPrintable(result.error));
            std::exit(1);
        }
        series = std::move(result.series);
    }
    return series;
}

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

// A viewer window with the log open, its plot widget exactly 1280 x 640.
struct OpenChart
{
    std::unique_ptr<JSONPLOT> window;
    LogPage *page = nullptr;
    plot::Range fullX;
    QImage image;
};

std::map<std::string, std::unique_ptr<OpenChart>> chartCache;

// The offset of the compared log in the benchmarks: the same log again, a little later.
constexpr double comparedOffset = 1.3;

OpenChart &openChart(const LogFile &log, bool compared = false)
{
    auto &chart = chartCache[log.label + (compared ? "/compared" : "")];
    if (!chart) {
        chart = std::make_unique<OpenChart>();
        chart->window = std::make_unique<JSONPLOT>();
        chart->window->show();
        chart->page = open_log_and_wait(*chart->window, log.path);
        if (!chart->page) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(log.path));
            std::exit(1);
        }
        if (compared) {
            if (!compare_and_wait(*chart->window, chart->page, log.path)) {
                std::fprintf(stderr, "cannot compare with %s\n", qPrintable(log.path));
                std::exit(1);
            }
            chart->page->setCompareOffset(comparedOffset);
        }
        chart->page->chart()->plotWidget()->setFixedSize(1280, 640);
        chart->window->resize(1280 + 400, 640 + 300);
        settle();
        const QSize size = chart->page->chart()->plotWidget()->size();
        if (size != QSize(1280, 640)) {
            std::fprintf(stderr, "the plot widget is %dx%d, not 1280x640\n", size.width(), size.height());
            std::exit(1);
        }
        chart->fullX = chart->page->chart()->mainView()->xRange();
        chart->image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    }
    // Every benchmark starts from the whole log in view.
    chart->page->chart()->mainView()->setXRange(chart->fullX.min, chart->fullX.max);
    settle();
    return *chart;
}

void render(OpenChart &chart)
{
    // QWidget::render (QGraphicsView's own render takes a painter): the whole widget,
    // as a paint event would draw it.
    static_cast<QWidget *>(chart.page->chart()->plotWidget())->render(&chart.image);
    benchmark::ClobberMemory();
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

// One wheel step (zoom in by 0.85 about the centre, then back out) and the repaint.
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

// --- Opening in the window -------------------------------------------------------------

// A log opened through the window as the user opens it, its read in the background,
// while a timer asks for a turn of the event loop every 5 ms; then two cursor lines placed
// on it and the second one dragged a step, which brings up the measurement. Counters: the
// longest gap between two turns while the log is read (read_gap_ms), the time from the
// last turn to the new tab, which the page build on the GUI thread takes (page_build_ms),
// the time the GUI thread spends placing the second line and dragging it a step
// (second_line_ms), and the longest of the three (longest_gap_ms). The time is from
// asking to open to the tab.
void eventLoopGap(benchmark::State &state, const LogFile &log)
{
    JSONPLOT window;
    window.show();
    settle();
    double readGap = 0.0;
    double pageBuild = 0.0;
    double secondLine = 0.0;
    for (auto _ : state) {
        QElapsedTimer clock;
        qint64 lastTurn = 0;
        qint64 longest = 0;
        QTimer turns;
        turns.setTimerType(Qt::PreciseTimer);
        turns.setInterval(5);
        QObject::connect(&turns, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - lastTurn);
            lastTurn = now;
        });
        QEventLoop loop;
        LogPage *page = nullptr;
        qint64 opened = 0;
        const QMetaObject::Connection done = QObject::connect(&window, &JSONPLOT::logOpened, [&](LogPage *tab) {
            opened = clock.nsecsElapsed();
            // An overdue turn before the loop ends would count the page build as reading.
            turns.stop();
            page = tab;
            loop.quit();
        });
        const QMetaObject::Connection failed = QObject::connect(&window, &JSONPLOT::logFailed, [&] { loop.quit(); });
        clock.start();
        turns.start();
        window.open_log(log.path);
        loop.exec();
        turns.stop();
        QObject::disconnect(done);
        QObject::disconnect(failed);
        if (!page) {
            state.SkipWithError("the log did not open");
            return;
        }
        readGap = std::max(readGap, double(longest) / 1e6);
        pageBuild = std::max(pageBuild, double(opened - lastTurn) / 1e6);
        state.PauseTiming();
        const double end = page->data().x.back();
        page->cursorLines()->place(QPointF(end * 0.25, 0.0));
        settle();
        QElapsedTimer lineClock;
        lineClock.start();
        plot::InfiniteLine *second = page->cursorLines()->place(QPointF(end * 0.75, 0.0));
        page->cursorLines()->move(second, end * 0.75 - 0.1);
        secondLine = std::max(secondLine, double(lineClock.nsecsElapsed()) / 1e6);
        if (!page->measurement()->measurement()) {
            state.SkipWithError("no measurement between the two lines");
            return;
        }
        window.close_tab(page);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["read_gap_ms"] = readGap;
    state.counters["page_build_ms"] = pageBuild;
    state.counters["second_line_ms"] = secondLine;
    state.counters["longest_gap_ms"] = std::max({readGap, pageBuild, secondLine});
}

// Laying a log over an open page of the same log: the longest gap between two turns of
// the event loop from asking for the compared log to its curves on the page, the page's
// work on the GUI thread (compare_build_ms) included; the time is from asking to done.
void eventLoopGapCompared(benchmark::State &state, const LogFile &log)
{
    JSONPLOT window;
    window.show();
    LogPage *page = open_log_and_wait(window, log.path);
    if (!page) {
        state.SkipWithError("the log did not open");
        return;
    }
    window.tabs()->setCurrentWidget(page);
    settle();
    double longestGap = 0.0;
    double build = 0.0;
    for (auto _ : state) {
        QElapsedTimer clock;
        qint64 lastTurn = 0;
        qint64 longest = 0;
        QTimer turns;
        turns.setTimerType(Qt::PreciseTimer);
        turns.setInterval(5);
        QObject::connect(&turns, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - lastTurn);
            lastTurn = now;
        });
        clock.start();
        turns.start();
        const bool compared = compare_and_wait(window, page, log.path);
        const qint64 done = clock.nsecsElapsed();
        turns.stop();
        if (!compared) {
            state.SkipWithError("the log was not laid over the page");
            return;
        }
        build = std::max(build, double(done - lastTurn) / 1e6);
        longestGap = std::max({longestGap, double(longest) / 1e6, double(done - lastTurn) / 1e6});
        state.PauseTiming();
        page->stopComparing();
        settle();
        state.ResumeTiming();
    }
    state.counters["compare_build_ms"] = build;
    state.counters["longest_gap_ms"] = longestGap;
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

// --- Measurement between two lines ------------------------------------------------------

void measureIndexBuild(benchmark::State &state, const LogFile &log)
{
    const auto series = seriesOf(log);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const cvtlog::MeasurementIndex index(series);
        bytes = index.memoryBytes();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["index_bytes_per_sample"] = double(bytes) / double(series->size());
}

// One drag step of line B with the table's numbers updated: span from the two times,
// then all nine traces measured. A sits one sample past a block edge, so its ragged end
// is as long as it gets; B moves back one sample per step, as in a drag.
void measureSpan(benchmark::State &state, const LogFile &log)
{
    const auto series = seriesOf(log);
    const cvtlog::MeasurementIndex index(series);
    const std::size_t size = series->size();
    const double tA = double(size / 3 / 64 * 64 + 1) * 0.1;
    double tB = double(size - 2) * 0.1;
    for (auto _ : state) {
        const std::optional<cvtlog::SampleSpan> span = cvtlog::sampleSpan(tA, tB, size);
        const cvtlog::Measurement measurement = index.measure(*span);
        benchmark::DoNotOptimize(measurement);
        tB = tB - 0.1 > tA ? tB - 0.1 : double(size - 2) * 0.1;
    }
}

// --- Launches ----------------------------------------------------------------------------

// Every launch of the log found with the default parameters, as after a read.
void findLaunchesOf(benchmark::State &state, const LogFile &log)
{
    const auto series = seriesOf(log);
    std::size_t count = 0;
    for (auto _ : state) {
        const std::vector<cvtlog::Launch> launches = cvtlog::findLaunches(*series);
        count = launches.size();
        benchmark::DoNotOptimize(launches.data());
    }
    state.counters["launches"] = double(count);
}

int memoryMode(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: cvtlog_bench --memory PATH\n");
        return 2;
    }
    QApplication app(argc, argv);
    JSONPLOT window;
    window.show();
    settle();
    const long before = statusKiB("VmHWM");
    LogPage *page = open_log_and_wait(window, QString::fromLocal8Bit(argv[2]));
    if (!page)
        return 1;
    window.repaint();
    settle();
    // Opening prints to stdout too: the result is the last line.
    std::printf("{\"hwm_before_kib\": %ld, \"hwm_after_kib\": %ld, \"rss_after_kib\": %ld, \"points\": %zu}\n",
                 before, statusKiB("VmHWM"), statusKiB("VmRSS"), page->data().size());
    return 0;
}

int memoryReadMode(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: cvtlog_bench --memory-read PATH\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const long before = statusKiB("VmHWM");
    const cvtlog::LogReadResult result = cvtlog::read_log_file(QString::fromLocal8Bit(argv[2]));
    if (!result) {
        std::fprintf(stderr, "cannot read %s: %s\n", argv[2], qPrintable(result.error));
        return 1;
    }
    std::printf("{\"hwm_before_kib\": %ld, \"hwm_after_kib\": %ld, \"rss_after_kib\": %ld, \"points\": %zu}\n",
                before, statusKiB("VmHWM"), statusKiB("VmRSS"), result.series->size());
    return 0;
}

} // namespace

// How long a cancel takes to act at several moments of reading PATH: the reader alone
// (read_log_file with its progress cancelled), and the window closing while the loader
// reads (what Ctrl+Q does). The moments are shares of a read left to run to its end.
int cancelMode(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: cvtlog_bench --cancel PATH\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[2]);
    QElapsedTimer clock;
    clock.start();
    const cvtlog::LogReadResult whole = cvtlog::read_log_file(path);
    const double fullMs = double(clock.nsecsElapsed()) / 1e6;
    double readerMs = 0.0;
    for (const double share : {0.02, 0.1, 0.3, 0.5, 0.7, 0.9}) {
        cvtlog::ReadProgress progress;
        double actedMs = 0.0;
        std::thread reader([&] {
            cvtlog::read_log_file(path, &progress);
            actedMs = double(clock.nsecsElapsed()) / 1e6;
        });
        QThread::usleep(static_cast<unsigned long>(fullMs * share * 1000.0));
        const double cancelledAt = double(clock.nsecsElapsed()) / 1e6;
        progress.cancel = true;
        reader.join();
        readerMs = std::max(readerMs, actedMs - cancelledAt);
        if (qEnvironmentVariableIsSet("CVTLOG_BENCH_VERBOSE"))
            std::fprintf(stderr, "share %.2f: cancel acted in %.1f ms\n", share, actedMs - cancelledAt);
    }
    int appArgc = 1;
    QApplication app(appArgc, argv);
    double windowMs = 0.0;
    for (const double share : {0.02, 0.1, 0.3, 0.5, 0.7, 0.9}) {
        auto *window = new JSONPLOT;
        window->show();
        window->open_log(path);
        QElapsedTimer waited;
        waited.start();
        while (waited.nsecsElapsed() < qint64(fullMs * share * 1e6))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        clock.restart();
        window->close();
        delete window;
        windowMs = std::max(windowMs, double(clock.nsecsElapsed()) / 1e6);
    }
    QString error = whole.error;
    error.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    std::printf("{\"read_ms\": %.1f, \"cancel_ms\": %.1f, \"close_ms\": %.1f, \"error\": \"%s\"}\n", fullMs, readerMs,
                windowMs, error.toUtf8().constData());
    return 0;
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 2 && std::string(argv[1]) == "--memory")
        return memoryMode(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "--memory-read")
        return memoryReadMode(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "--cancel")
        return cancelMode(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "--memory-launches")
        return launchMemoryMode(argc, argv);

    std::vector<LogFile> logs;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--log=", 0) == 0) {
            const std::string logArgument = arg.substr(6);
            const auto colon = logArgument.find(':');
            if (colon == std::string::npos) {
                std::fprintf(stderr, "--log=RECORDS:PATH\n");
                return 2;
            }
            LogFile log{logArgument.substr(0, colon), QString::fromStdString(logArgument.substr(colon + 1))};
            log.bytes = QFileInfo(log.path).size();
            logs.push_back(log);
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = int(rest.size());
    QApplication app(restCount, rest.data());
    benchmark::Initialize(&restCount, rest.data());

    for (const LogFile &log : logs) {
        const auto add = [&](const char *name, auto function) {
            return benchmark::RegisterBenchmark((std::string(name) + "/" + log.label).c_str(),
                                                [function, log](benchmark::State &state) { function(state, log); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        };
        add("read_and_derive", readAndDerive);
        add("simdjson_bare", [](benchmark::State &s, const LogFile &l) { bareSimdjson(s, l, false); });
        add("simdjson_bare_reused_parser", [](benchmark::State &s, const LogFile &l) { bareSimdjson(s, l, true); });
        add("chart_build", chartBuild);
        add("first_paint", firstPaint);
        add("full_repaint", fullRepaint);
        add("full_repaint_zoomed", fullRepaintZoomed);
        add("pan_step", panStep);
        add("pan_step_fitting", panStepFitting);
        add("zoom_step", [](benchmark::State &s, const LogFile &l) { zoomStep(s, l, false); });
        add("full_repaint_compared", fullRepaintCompared);
        add("zoom_step_compared", [](benchmark::State &s, const LogFile &l) { zoomStep(s, l, true); });
        add("event_loop_gap_compared", eventLoopGapCompared);
        add("xy_update", xyUpdate);
        add("xy_request_pan", [](benchmark::State &s, const LogFile &l) { xyRequest(s, l, false); });
        add("xy_request_choice", [](benchmark::State &s, const LogFile &l) { xyRequest(s, l, true); });
        add("cursor_drag_step", cursorDrag)->Unit(benchmark::kMicrosecond);
        add("cursor_drag_step_measured", cursorDragMeasured)->Unit(benchmark::kMicrosecond);
        add("fit_step", fitStep)->Unit(benchmark::kMicrosecond);
        add("measure_index_build", measureIndexBuild);
        add("measure_span", measureSpan)->Unit(benchmark::kMicrosecond);
        add("event_loop_gap", eventLoopGap);
        add("find_launches", findLaunchesOf);
        registerLaunchBenchmarks(log.label, log.path);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    chartCache.clear();
    seriesCache.clear();
    clearLaunchBenchmarks();
    return 0;
}
