#include "launches/launch_finder.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <new>

LaunchFinder::LaunchFinder(std::shared_ptr<const cvtlog::LogSeries> series, QObject *parent)
    : QObject(parent)
    , m_series(std::move(series))
{
}

LaunchFinder::~LaunchFinder() = default;

void LaunchFinder::find(const cvtlog::LaunchParameters &parameters)
{
    // A watcher per request: an answer that comes late belongs to a watcher already gone.
    delete m_watcher;
    m_watcher = new QFutureWatcher<std::vector<cvtlog::Launch>>(this);
    auto *watcher = m_watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        if (watcher != m_watcher)
            return;
        // Taken, not copied: hundreds of thousands of launches are tens of megabytes.
        const std::vector<cvtlog::Launch> launches = watcher->future().takeResult();
        m_watcher = nullptr;
        watcher->deleteLater();
        emit found(launches);
    });
    // The task keeps the series alive however long it runs; it runs on Qt's shared pool.
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [series = m_series, parameters] {
        // A log whose launches do not fit in what memory is left shows none rather than
        // ending the program.
        try {
            return cvtlog::findLaunches(*series, parameters);
        } catch (const std::bad_alloc &) {
            return std::vector<cvtlog::Launch>();
        }
    }));
}

bool LaunchFinder::isBusy() const
{
    return m_watcher != nullptr;
}
