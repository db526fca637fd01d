#pragma once

// What the benchmarks of every area share: the logs given with --log, the process's
// memory and page faults, the series of a log and a viewer window with it open, each kept
// per log for every benchmark of it.

#include "app/jsonplot.h"
#include "log/log_reader.h"
#include "page/log_page.h"
#include "plot/view_range.h"

#include <QImage>
#include <QString>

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

// Lets the series and windows kept go, before the application goes.
void clearBenchCaches();
