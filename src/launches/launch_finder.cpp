#include "launches/launch_finder.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <new>
#include <optional>

struct LaunchFinder::Answer
{
    std::optional<std::vector<cvtlog::Launch>> launches; // none for a summary alone
    LaunchFigures figures;
};

LaunchFinder::LaunchFinder(std::shared_ptr<const cvtlog::LogSeries> series, QObject *parent)
    : QObject(parent)
    , m_series(std::move(series))
{
}

LaunchFinder::~LaunchFinder() = default;

template<typename Task>
void LaunchFinder::run(Task task)
{
    // A watcher per request: an answer that comes late belongs to a watcher already gone.
    delete m_watcher;
    m_watcher = new QFutureWatcher<Answer>(this);
    auto *watcher = m_watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        if (watcher != m_watcher)
            return;
        // Taken, not copied: hundreds of thousands of launches are tens of megabytes.
        const Answer answer = watcher->future().takeResult();
        m_watcher = nullptr;
        watcher->deleteLater();
        // The launches first: a compared log's row in the summary comes with its launches.
        if (answer.launches)
            emit found(*answer.launches);
        emit summarized(answer.figures);
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), std::move(task)));
}

void LaunchFinder::find(const cvtlog::LaunchParameters &parameters)
{
    // The task keeps the series alive however long it runs; it runs on Qt's shared pool.
    run([series = m_series, parameters] {
        // A log whose launches do not fit in what memory is left shows none rather than
        // ending the program.
        Answer answer;
        answer.figures.parameters = parameters;
        try {
            answer.launches = cvtlog::findLaunches(*series, parameters);
        } catch (const std::bad_alloc &) {
            answer.launches.emplace();
        }
        try {
            answer.figures = summarizeLaunches(*series, *answer.launches, parameters);
        } catch (const std::bad_alloc &) {
        }
        return answer;
    });
}

void LaunchFinder::summarize(std::shared_ptr<const std::vector<cvtlog::Launch>> launches,
                             const cvtlog::LaunchParameters &parameters)
{
    run([series = m_series, launches = std::move(launches), parameters] {
        Answer answer;
        answer.figures.parameters = parameters;
        try {
            answer.figures = summarizeLaunches(*series, *launches, parameters);
        } catch (const std::bad_alloc &) {
        }
        return answer;
    });
}

bool LaunchFinder::isBusy() const
{
    return m_watcher != nullptr;
}
