/*
 * Opens each log's series and window on first use and hands the same objects to later callers, so
 * benchmarks that fetch them before their loop don't time the loading. openChart() brings a window
 * to a known size and view, and render() paints its plot into the image kept with it. A log that
 * cannot be read or opened ends the process with status 1. The cached windows are widgets, so
 * clearBenchCaches() must run while the QApplication still exists.
 */
#include "bench_support.h"
#include "window_waits.h"

#include "chart/trace_chart.h"
#include "plot/plot_widget.h"
#include "plot/view_box.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

// Set up once per log and kept for every benchmark of it; cleared by clearBenchCaches().
std::map<std::string, std::shared_ptr<const cvtlog::LogSeries>> seriesCache;
std::map<std::string, std::unique_ptr<OpenChart>> chartCache;

// The offset of the compared log in the benchmarks: the same log again, a little later.
constexpr double comparedOffset = 1.3;

} // namespace

// Returns -1 when the file cannot be opened or has no such field. The colon in the prefix keeps a
// key from matching a longer field name; "VmHWM:   5120 kB" gives 5120.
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

// Counted since the process started, so a caller needs the difference of two readings.
long minorFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void settle()
{
    // Handling events can post further ones, hence several passes; work still running on other
    // threads is not waited for.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

std::shared_ptr<const cvtlog::LogSeries> seriesOf(const LogFile &log)
{
    // The key is the label alone: two logs with the same label share the series of whichever was
    // read first.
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

OpenChart &openChart(const LogFile &log, bool compared)
{
    // The suffix gives the compared chart a window of its own, so the plain one never carries a
    // second log.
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
        // Taken only after the layout has settled; later calls restore this range after pans and
        // zooms.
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

void clearBenchCaches()
{
    chartCache.clear();
    seriesCache.clear();
}

LoopTurns::LoopTurns(std::function<void(qint64 now)> onTurn)
{
    m_turns.setTimerType(Qt::PreciseTimer);
    m_turns.setInterval(5);
    QObject::connect(&m_turns, &QTimer::timeout, [this, onTurn = std::move(onTurn)] {
        // Turns at 5, 10 and 42 ms make the longest wait 32 ms. The time is stored before onTurn
        // runs, so a slow callback lengthens the next gap.
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_lastTurn);
        m_lastTurn = now;
        if (onTurn)
            onTurn(now);
    });
}

void LoopTurns::start()
{
    m_clock.start();
    m_lastTurn = 0;
    m_longest = 0;
    m_turns.start();
}
