#include "launches/launch_finder.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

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
        const std::vector<cvtlog::Launch> launches = watcher->result();
        m_watcher = nullptr;
        watcher->deleteLater();
        emit found(launches);
    });
    // The task keeps the series alive however long it runs.
    watcher->setFuture(QtConcurrent::run([series = m_series, parameters] { return cvtlog::findLaunches(*series, parameters); }));
}

bool LaunchFinder::isBusy() const
{
    return m_watcher != nullptr;
}
