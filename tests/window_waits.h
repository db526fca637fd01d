#pragma once

// Waits on the window's background reads, for tests and benchmarks that need a page at
// once: each runs the event loop until the read it asked for has ended.

#include "app/closable_tab_widget.h"
#include "app/jsonplot.h"
#include "page/log_page.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include <functional>

namespace window_waits {

// Asks for a read with `ask`, then runs the event loop until the window's notification
// for path ends it (the opened or reloaded page, a failure, a cancellation), or until
// `gone` (when given) is destroyed. Returns the page, or nullptr.
inline LogPage *askAndWait(JSONPLOT &window, const QString &path, bool reloading, const std::function<void()> &ask,
                           QObject *gone = nullptr)
{
    LogPage *page = nullptr;
    bool ended = false;
    QEventLoop loop;
    const auto end = [&] {
        ended = true;
        loop.quit();
    };
    const auto pageShown = [&](LogPage *shown) {
        if (shown->filePath() == path) {
            page = shown;
            end();
        }
    };
    const auto pathEnded = [&](const QString &ofPath) {
        if (ofPath == path)
            end();
    };
    if (reloading)
        QObject::connect(&window, &JSONPLOT::logReloaded, &loop, pageShown);
    else
        QObject::connect(&window, &JSONPLOT::logOpened, &loop, pageShown);
    QObject::connect(&window, &JSONPLOT::logFailed, &loop, pathEnded);
    QObject::connect(&window, &JSONPLOT::logCancelled, &loop, pathEnded);
    if (gone)
        QObject::connect(gone, &QObject::destroyed, &loop, end);
    ask();
    if (!ended)
        loop.exec();
    return page;
}

} // namespace window_waits

// open_log, then the event loop until this log's read has ended. Returns the page, or
// nullptr. The read must be the only one of path in the window's queue.
inline LogPage *open_log_and_wait(JSONPLOT &window, const QString &path)
{
    return window_waits::askAndWait(window, path, false, [&] { window.open_log(path); });
}

// compare_page_with, then the event loop until that read has ended (or page has gone).
// Returns whether the log at path now lies over page.
inline bool compare_and_wait(JSONPLOT &window, LogPage *page, const QString &path)
{
    bool compared = false;
    bool ended = false;
    QEventLoop loop;
    const auto end = [&] {
        ended = true;
        loop.quit();
    };
    QObject::connect(&window, &JSONPLOT::comparisonOpened, &loop, [&](LogPage *onto, const QString &ofPath) {
        if (onto == page && ofPath == path) {
            compared = true;
            end();
        }
    });
    const auto pathEnded = [&](const QString &ofPath) {
        if (ofPath == path)
            end();
    };
    QObject::connect(&window, &JSONPLOT::logFailed, &loop, pathEnded);
    QObject::connect(&window, &JSONPLOT::logCancelled, &loop, pathEnded);
    QObject::connect(page, &QObject::destroyed, &loop, end);
    window.compare_page_with(page, path);
    if (!ended)
        loop.exec();
    return compared;
}

// reload, then the event loop until it has ended (or page has gone). Returns the new
// page, or nullptr.
inline LogPage *reload_and_wait(JSONPLOT &window, LogPage *page)
{
    if (!page || window.tabs()->indexOf(page) < 0)
        return nullptr;
    return window_waits::askAndWait(window, page->filePath(), true, [&] { window.reload(page); }, page);
}

// Runs the event loop until the layouts have settled: a change of one widget's minimum
// (an axis widened by its labels, a panel's share of the page) reaches the page's layout
// through a few posted layout requests, each of which may post the next.
inline void settle_layout()
{
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}
