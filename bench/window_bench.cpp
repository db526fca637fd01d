// The viewer window: the longest wait of its event loop while a log opens or is laid over
// another, and its peak memory with a log open.

#include "bench_support.h"
#include "benchmarks.h"
#include "window_waits.h"

#include "cursor/cursor_lines.h"
#include "cursor/cursor_measurement.h"
#include "plot/infinite_line.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>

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
        LoopTurns turns;
        QEventLoop loop;
        LogPage *page = nullptr;
        qint64 opened = 0;
        const QMetaObject::Connection done = QObject::connect(&window, &JSONPLOT::logOpened, [&](LogPage *tab) {
            opened = turns.elapsed();
            // An overdue turn before the loop ends would count the page build as reading.
            turns.stop();
            page = tab;
            loop.quit();
        });
        const QMetaObject::Connection failed = QObject::connect(&window, &JSONPLOT::logFailed, [&] { loop.quit(); });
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
        readGap = std::max(readGap, double(turns.longest()) / 1e6);
        pageBuild = std::max(pageBuild, double(opened - turns.lastTurn()) / 1e6);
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
        LoopTurns turns;
        turns.start();
        const bool compared = compare_and_wait(window, page, log.path);
        const qint64 done = turns.elapsed();
        turns.stop();
        if (!compared) {
            state.SkipWithError("the log was not laid over the page");
            return;
        }
        build = std::max(build, double(done - turns.lastTurn()) / 1e6);
        longestGap = std::max({longestGap, double(turns.longest()) / 1e6, double(done - turns.lastTurn()) / 1e6});
        state.PauseTiming();
        page->stopComparing();
        settle();
        state.ResumeTiming();
    }
    state.counters["compare_build_ms"] = build;
    state.counters["longest_gap_ms"] = longestGap;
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
