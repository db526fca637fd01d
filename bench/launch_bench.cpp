#include "launch_bench.h"
#include "bench_support.h"

#include "app/jsonplot.h"
#include "chart/trace_chart.h"
#include "launches/launch_bands.h"
#include "launches/launch_panel.h"
#include "launches/launch_table_model.h"
#include "log/launches.h"
#include "log/log_reader.h"
#include "page/compare_bar.h"
#include "page/log_page.h"
#include "plot/plot_widget.h"
#include "plot/view_box.h"
#include "pulls/pulls_item.h"
#include "pulls/pulls_view.h"
#include "window_waits.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace {

// A window with the log open in a plot of 1280 x 640, the launches panel and bands shown
// and the launches found; kept for every benchmark of the log.
struct LaunchWindow
{
    std::unique_ptr<JSONPLOT> window;
    LogPage *page = nullptr;
    plot::Range fullX;
    QImage image;
};

std::unique_ptr<LaunchWindow> openWindow(const QString &path)
{
    auto opened = std::make_unique<LaunchWindow>();
    opened->window = std::make_unique<JSONPLOT>();
    opened->window->show();
    opened->page = open_log_and_wait(*opened->window, path);
    if (!opened->page)
        return nullptr;
    opened->page->chart()->plotWidget()->setFixedSize(1280, 640);
    opened->window->resize(1280 + 400, 640 + 500);
    settle();
    opened->fullX = opened->page->chart()->mainView()->xRange();
    opened->image = QImage(opened->page->chart()->plotWidget()->size(), QImage::Format_ARGB32_Premultiplied);
    return opened;
}

// Runs the event loop from `act` until `done` says so (or 60 s), with a turn asked for
// every 5 ms: the longest time between two turns, in ms.
double longestWait(const std::function<void()> &act, const std::function<bool()> &done)
{
    QEventLoop loop;
    LoopTurns turns([&](qint64 now) {
        if (done() || now > qint64(60) * 1000000000)
            loop.quit();
    });
    turns.start();
    QTimer::singleShot(0, [&] {
        act();
    });
    loop.exec();
    turns.stop();
    return double(turns.longest()) / 1e6;
}

// Found once for a log: how many launches the default parameters find.
std::size_t launchCountOf(const QString &path)
{
    const cvtlog::LogReadResult read = cvtlog::read_log_file(path);
    return read ? cvtlog::findLaunches(*read.series).size() : 0;
}

// Kept for every benchmark of a log; cleared before the application goes.
std::map<QString, std::unique_ptr<LaunchWindow>> bandWindows;

void bandsPaint(benchmark::State &state, const QString &path, bool pan)
{
    auto &opened = bandWindows[path];
    if (!opened) {
        opened = openWindow(path);
        if (!opened) {
            state.SkipWithError("the log did not open");
            return;
        }
        LogPage *page = opened->page;
        page->setLaunchesShown(true);
        const std::size_t expected = launchCountOf(path);
        longestWait([] {}, [&] { return page->launchBands()->count() == expected; });
    }
    plot::ViewBox *view = opened->page->chart()->mainView();
    view->setXRange(opened->fullX.min, opened->fullX.max, 0.0);
    settle();
    const double width = opened->fullX.max - opened->fullX.min;
    double shift = 0.0;
    for (auto _ : state) {
        if (pan) {
            // A drag step over a tenth of the log in view, as the mouse moves.
            shift += width / 500.0;
            view->setXRange(opened->fullX.min + shift, opened->fullX.min + shift + width / 10.0, 0.0);
        }
        static_cast<QWidget *>(opened->page->chart()->plotWidget())->render(&opened->image);
        benchmark::ClobberMemory();
    }
    state.counters["launches"] = double(opened->page->launchBands()->count());
}

void exportMarks(benchmark::State &state, const QString &path)
{
    const cvtlog::LogReadResult read = cvtlog::read_log_file(path);
    if (!read) {
        state.SkipWithError("cannot read the log");
        return;
    }
    cvtlog::LaunchParameters parameters;
    std::vector<std::string> texts;
    parameters.marks.clear();
    for (int i = 1; i <= 20; ++i) {
        parameters.marks.push_back(i * 10.0);
        texts.push_back(std::to_string(i * 10));
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        cvtlog::writeLaunchesTable(*read.series, parameters, texts, [&bytes](std::string_view piece) {
            bytes += piece.size();
            benchmark::DoNotOptimize(piece.data());
            return true;
        });
    }
    state.SetBytesProcessed(state.iterations() * qint64(bytes));
}

// The longest wait of the event loop from a change of the full throttle until the
// launches are found again: the panel's model is reset for the new parameters at once,
// and again when the launches come.
double changeParameter(LogPage *page)
{
    auto *throttle = page->launchPanel()->findChild<QDoubleSpinBox *>(QStringLiteral("fullThrottle"));
    int resets = 0;
    const QMetaObject::Connection counting =
        QObject::connect(page->launchPanel()->model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    const double wait = longestWait([throttle] { throttle->setValue(throttle->value() + 1.0); },
                                    [&resets] { return resets >= 2; });
    QObject::disconnect(counting);
    return wait;
}

// The longest waits of the window's event loop, as counters (ms): showing the panel and
// the bands until the launches are there, a parameter change until they are found again,
// ten drag steps, the compared log's launches found again and shown, and the compare bar's
// launch list opening and closing.
void launchesEventLoopGap(benchmark::State &state, const QString &path)
{
    const std::size_t expected = launchCountOf(path);
    double show = 0.0, parameter = 0.0, drag = 0.0, compared = 0.0, list = 0.0;
    for (auto _ : state) {
        std::unique_ptr<LaunchWindow> opened = openWindow(path);
        if (!opened) {
            state.SkipWithError("the log did not open");
            return;
        }
        LogPage *page = opened->page;
        show = std::max(show, longestWait([page] { page->setLaunchesShown(true); },
                                          [&] { return page->launchBands()->count() == expected; }));
        parameter = std::max(parameter, changeParameter(page));
        plot::ViewBox *view = page->chart()->mainView();
        const double width = opened->fullX.max - opened->fullX.min;
        int step = 0;
        drag = std::max(drag, longestWait([] {}, [&] {
            view->setXRange(opened->fullX.min + width * 0.001 * step, opened->fullX.max + width * 0.001 * step, 0.0);
            return ++step > 10;
        }));
        int resets = 0;
        const QMetaObject::Connection counting =
            QObject::connect(page->launchPanel()->model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
        if (compare_and_wait(*opened->window, page, path)) {
            // The compared log's launches are found again with the parameters changed
            // above: the wait until they are shown.
            resets = 0;
            compared = std::max(compared, longestWait([] {}, [&resets] { return resets >= 1; }));
            QComboBox *box = page->compareBar()->ownLaunches();
            list = std::max(list, longestWait([box] { box->showPopup(); }, [box] {
                box->hidePopup();
                return true;
            }));
        }
        QObject::disconnect(counting);
    }
    state.counters["show_ms"] = show;
    state.counters["parameter_ms"] = parameter;
    state.counters["drag_ms"] = drag;
    state.counters["compared_ms"] = compared;
    state.counters["list_ms"] = list;
    state.counters["launches"] = double(expected);
}

// The pulls view shown beside the chart with the log's full-throttle pulls (as it opens)
// or every launch: a change of channel until the new curves are drawn, that is worked out
// on the pool, handed over and the view painted once.
void pullsUpdate(benchmark::State &state, const QString &path, bool everyLaunch)
{
    auto &opened = bandWindows[path];
    if (!opened) {
        opened = openWindow(path);
        if (!opened) {
            state.SkipWithError("the log did not open");
            return;
        }
        LogPage *page = opened->page;
        page->setLaunchesShown(true);
        const std::size_t expected = launchCountOf(path);
        longestWait([] {}, [&] { return page->launchBands()->count() == expected; });
    }
    pulls::PullsView *view = opened->page->pullsView();
    view->fullThrottleOnly()->setChecked(!everyLaunch);
    opened->page->setPullsShown(true);
    longestWait([] {}, [view] { return !view->isBusy(); });
    settle();
    QImage image(view->plotWidget()->size(), QImage::Format_ARGB32_Premultiplied);
    QComboBox *channel = view->channelChoice();
    const int vss = channel->findText(QStringLiteral("VSS"));
    const int rpm = channel->findText(QStringLiteral("RPM"));
    QEventLoop loop;
    QObject::connect(view, &pulls::PullsView::curvesShown, &loop, &QEventLoop::quit);
    for (auto _ : state) {
        channel->setCurrentIndex(channel->currentIndex() == vss ? rpm : vss);
        loop.exec();
        static_cast<QWidget *>(view->plotWidget())->render(&image);
        benchmark::ClobberMemory();
    }
    std::size_t curves = 0;
    for (const pulls::LogPulls &log : view->shown())
        curves += log.curves.size();
    state.counters["curves"] = double(curves);
    opened->page->setPullsShown(false);
}

// The longest wait of the event loop while the pulls view updates with every launch: shown,
// a change of channel, and ten zoom steps of its time axis, each until its picture is
// current.
void pullsEventLoopGap(benchmark::State &state, const QString &path)
{
    auto &opened = bandWindows[path];
    if (!opened) {
        opened = openWindow(path);
        if (!opened) {
            state.SkipWithError("the log did not open");
            return;
        }
        LogPage *page = opened->page;
        page->setLaunchesShown(true);
        const std::size_t expected = launchCountOf(path);
        longestWait([] {}, [&] { return page->launchBands()->count() == expected; });
    }
    LogPage *page = opened->page;
    pulls::PullsView *view = page->pullsView();
    double show = 0.0, channel = 0.0, zoom = 0.0;
    for (auto _ : state) {
        view->fullThrottleOnly()->setChecked(false);
        show = std::max(show, longestWait([page] { page->setPullsShown(true); }, [view] { return !view->isBusy(); }));
        QComboBox *choice = view->channelChoice();
        const int rpm = choice->findText(QStringLiteral("RPM"));
        const int vss = choice->findText(QStringLiteral("VSS"));
        channel = std::max(channel, longestWait([&] { choice->setCurrentIndex(choice->currentIndex() == rpm ? vss : rpm); },
                                                [view] { return !view->isBusy(); }));
        plot::ViewBox *box = view->viewBox();
        const plot::Range full = box->xRange();
        int step = 0;
        zoom = std::max(zoom, longestWait([] {}, [&] {
            if (!view->item()->isPictureCurrent())
                return false;
            const double shrink = 0.04 * ++step * (full.max - full.min);
            box->setXRange(full.min + shrink, full.max - shrink, 0.0);
            return step > 10;
        }));
        page->setPullsShown(false);
    }
    state.counters["show_ms"] = show;
    state.counters["channel_ms"] = channel;
    state.counters["zoom_ms"] = zoom;
}

} // namespace

void registerLaunchBenchmarks(const std::string &label, const QString &path)
{
    const auto add = [&](const char *name, std::function<void(benchmark::State &)> function) {
        return benchmark::RegisterBenchmark((std::string(name) + "/" + label).c_str(),
                                            [function](benchmark::State &state) { function(state); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    };
    add("launch_bands_paint", [path](benchmark::State &s) { bandsPaint(s, path, false); });
    add("launch_bands_pan_step", [path](benchmark::State &s) { bandsPaint(s, path, true); });
    add("launches_export_marks", [path](benchmark::State &s) { exportMarks(s, path); });
    add("pulls_update", [path](benchmark::State &s) { pullsUpdate(s, path, false); });
    add("pulls_update_all", [path](benchmark::State &s) { pullsUpdate(s, path, true); });
    add("launches_event_loop_gap", [path](benchmark::State &s) { launchesEventLoopGap(s, path); })->Iterations(1);
    add("pulls_event_loop_gap", [path](benchmark::State &s) { pullsEventLoopGap(s, path); })->Iterations(1);
}

void clearLaunchBenchmarks()
{
    bandWindows.clear();
}

int launchMemoryMode(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: cvtlog_bench --memory-launches PATH shown|hidden\n");
        return 2;
    }
    QApplication app(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[2]);
    const bool shown = std::string(argv[3]) == "shown";
    std::unique_ptr<LaunchWindow> opened = openWindow(path);
    if (!opened)
        return 1;
    LogPage *page = opened->page;
    page->setLaunchesShown(shown);
    const std::size_t expected = launchCountOf(path);
    longestWait([] {}, [&] { return page->launchPanel()->launches().size() == expected; });
    changeParameter(page);
    opened->window->repaint();
    settle();
    std::printf("{\"shown\": %s, \"launches\": %zu, \"hwm_kib\": %ld}\n", shown ? "true" : "false", expected, statusKiB("VmHWM"));
    return 0;
}
