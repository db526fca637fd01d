#pragma once

#include "xy/xy_picture.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace xy {

// Makes shift-curve pictures on a thread pool, one at a time, and hands them back on the
// thread it lives on (the GUI thread) through deliver. Pictures start at most once per
// frame; the latest request wins: one replaced before it starts is never made, one
// replaced while it is made is given up at its next step and never delivered. Nothing
// here waits for a thread.
class PictureQueue : public QObject
{
    Q_OBJECT
public:
    static constexpr int frameMs = 16;

    // pool: nullptr for QThreadPool::globalInstance().
    PictureQueue(std::function<void(XyPicture)> deliver, QThreadPool *pool = nullptr, QObject *parent = nullptr);
    ~PictureQueue() override;

    void request(XyRequest request);
    // Nothing asked for is waiting or being made.
    bool idle() const { return !m_pending && !m_running; }
    // The picture of the latest request made now on the calling thread alone, unless it
    // was delivered already; nullopt then. A picture of it still being made is dropped.
    std::optional<XyPicture> finishNow();
    // Bins of a picture no longer shown: the next picture takes their memory over.
    void recycle(XyBins bins);
    // Lets go of the indices of other logs than these, and of those logs.
    void keepOnly(const std::shared_ptr<const cvtlog::LogSeries> &own,
                  const std::shared_ptr<const cvtlog::LogSeries> &compared);

    // Pictures started on the pool, and those delivered (for tests and benchmarks).
    int started() const { return m_started; }
    int delivered() const { return m_delivered; }

private:
    struct Shared;

    void startPending();
    void schedule();
    void finished(std::uint64_t generation, std::shared_ptr<XyPicture> picture);

    std::function<void(XyPicture)> m_deliver;
    QThreadPool *m_pool;
    std::shared_ptr<Shared> m_shared;
    std::optional<XyRequest> m_pending;
    std::optional<XyRequest> m_latest;
    // The latest request's number, and that of the picture last delivered.
    std::uint64_t m_generation = 0;
    std::uint64_t m_shownGeneration = 0;
    bool m_running = false;
    QTimer m_frame;
    QElapsedTimer m_sinceStart;
    int m_started = 0;
    int m_delivered = 0;
};

} // namespace xy
