#pragma once

// What the benchmarks of every area share: the logs given with --log, the process's
// memory and page faults, the series of a log and a viewer window with it open, each kept
// per log for every benchmark of it.

#include "app/jsonplot.h"
#include "log/log_reader.h"
#include "page/log_page.h"
#include "plot/view_range.h"

#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

struct LogFile
{
    std::string label; // records, as given
    QString path;
    qint64 bytes = 0;
};

// The field of /proc/self/status named key (VmHWM, VmRSS), in KiB.
long statusKiB(const char *key);
long minorFaults();
void settle();

// The log's series, read once.
std::shared_ptr<const cvtlog::LogSeries> seriesOf(const LogFile &log);

// A viewer window with the log open, its plot widget exactly 1280 x 640.
struct OpenChart
{
    std::unique_ptr<JSONPLOT> window;
    LogPage *page = nullptr;
    plot::Range fullX;
    QImage image;
};

// The log's window, opened once (compared: with the log laid over itself, 1.3 s later),
// the whole log in view.
OpenChart &openChart(const LogFile &log, bool compared = false);
void render(OpenChart &chart);

// How long the event loop keeps a turn waiting: a timer asks for a turn every 5 ms from
// start() to stop(), and the longest time between two turns is kept, with the time of the
// last turn (nanoseconds since start()). onTurn, where given, runs at every turn.
class LoopTurns
{
public:
    explicit LoopTurns(std::function<void(qint64 now)> onTurn = {});
    void start();
    void stop() { m_turns.stop(); }
    qint64 elapsed() const { return m_clock.nsecsElapsed(); }
    qint64 lastTurn() const { return m_lastTurn; }
    qint64 longest() const { return m_longest; }

private:
    QElapsedTimer m_clock;
    QTimer m_turns;
    qint64 m_lastTurn = 0;
    qint64 m_longest = 0;
};

// Lets the series and windows kept go, before the application goes.
void clearBenchCaches();
