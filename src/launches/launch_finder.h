#pragma once

#include "log/launches.h"

#include <QObject>

#include <memory>
#include <vector>

template<typename T>
class QFutureWatcher;

// Finds the launches of a log off the GUI thread (Qt's thread pool) and hands them back on
// the GUI thread through found(). Only the answer to the latest request is handed back;
// one still running when the finder goes is dropped.
class LaunchFinder : public QObject
{
    Q_OBJECT
public:
    explicit LaunchFinder(std::shared_ptr<const cvtlog::LogSeries> series, QObject *parent = nullptr);
    ~LaunchFinder() override;

    void find(const cvtlog::LaunchParameters &parameters);
    bool isBusy() const;

signals:
    void found(const std::vector<cvtlog::Launch> &launches);

private:
    std::shared_ptr<const cvtlog::LogSeries> m_series;
    QFutureWatcher<std::vector<cvtlog::Launch>> *m_watcher = nullptr;
};
