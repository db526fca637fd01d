#pragma once

#include "launches/launch_figures.h"
#include "log/launches.h"

#include <QObject>

#include <memory>
#include <vector>

template<typename T>
class QFutureWatcher;

// Finds the launches of a log off the GUI thread (Qt's thread pool) and hands them back on
// the GUI thread through found(), their full-throttle pulls summed up through summarized()
// just after. Only the answer to the latest request (find or summarize) is handed back;
// one still running when the finder goes is dropped.
class LaunchFinder : public QObject
{
    Q_OBJECT
public:
    explicit LaunchFinder(std::shared_ptr<const cvtlog::LogSeries> series, QObject *parent = nullptr);
    ~LaunchFinder() override;

    void find(const cvtlog::LaunchParameters &parameters);
    // Sums up launches found beforehand with parameters (summarized() alone).
    void summarize(std::shared_ptr<const std::vector<cvtlog::Launch>> launches,
                   const cvtlog::LaunchParameters &parameters);
    bool isBusy() const;

signals:
    void found(const std::vector<cvtlog::Launch> &launches);
    void summarized(const LaunchFigures &figures);

private:
    struct Answer;
    template<typename Task>
    void run(Task task);

    std::shared_ptr<const cvtlog::LogSeries> m_series;
    QFutureWatcher<Answer> *m_watcher = nullptr;
};
