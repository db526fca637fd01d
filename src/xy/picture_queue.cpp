/*
 * Makes pictures in the background and decides by a generation number which result still counts. A
 * request takes the next number and waits for the frame timer; startPending() then hands it to the
 * pool, and the result comes back as a queued call to finished(), which delivers it or keeps its
 * bins and schedules whatever came in meanwhile. The pool job works through Shared and leaves the
 * queue's own members to the queue's thread.
 */
#include "xy/picture_queue.h"

#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <mutex>

namespace xy {

// What the queue and its pictures on the pool share; it outlives the queue while a
// picture is still being made.
struct PictureQueue::Shared
{
    // The number of the request still wanted; 0 matches none, since requests count from 1.
    std::atomic<std::uint64_t> latest {0};
    XyIndexCache cache;
    std::mutex mutex;
    // Null once the queue is gone: a picture finished after that is dropped.
    PictureQueue *queue = nullptr;
    XyBins spare;
};

PictureQueue::PictureQueue(std::function<void(XyPicture)> deliver, QThreadPool *pool, QObject *parent)
    : QObject(parent)
    , m_deliver(std::move(deliver))
    , m_pool(pool ? pool : QThreadPool::globalInstance())
    , m_shared(std::make_shared<Shared>())
{
    m_shared->queue = this;
    m_frame.setSingleShot(true);
    m_frame.setTimerType(Qt::PreciseTimer);
    connect(&m_frame, &QTimer::timeout, this, &PictureQueue::startPending);
}

PictureQueue::~PictureQueue()
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->queue = nullptr;
    // A picture being made stops at its next step.
    m_shared->latest = 0;
}

void PictureQueue::request(XyRequest request)
{
    m_latest = request;
    m_pending = std::move(request);
    m_shared->latest = ++m_generation;
    schedule();
}

void PictureQueue::schedule()
{
    if (m_running || !m_pending || m_frame.isActive())
        return;
    // Time counts from the last start: 5 ms after it the timer waits 11 ms, 40 ms after it 0 ms.
    // Before the first start the delay is 0 as well.
    const qint64 since = m_sinceStart.isValid() ? m_sinceStart.elapsed() : frameMs;
    m_frame.start(int(std::max<qint64>(0, frameMs - since)));
}

void PictureQueue::startPending()
{
    if (m_running || !m_pending)
        return;
    m_running = true;
    ++m_started;
    m_sinceStart.start();
    const std::uint64_t generation = m_generation;
    XyRequest request = std::move(*m_pending);
    m_pending.reset();
    XyBins reuse;
    {
        const std::lock_guard lock(m_shared->mutex);
        reuse = std::move(m_shared->spare);
    }
    m_pool->start([shared = m_shared, request = std::move(request), generation, reuse = std::move(reuse)]() mutable {
        const auto superseded = [&shared, generation] { return shared->latest.load() != generation; };
        std::optional<XyPicture> made =
            makePicture(request, shared->cache, QThread::idealThreadCount(), std::move(reuse), superseded);
        auto picture = made ? std::make_shared<XyPicture>(std::move(*made)) : nullptr;
        // The lock covers both the test and the post, so the queue cannot be destroyed between
        // them. A null picture is posted too: without that call m_running would stay true and no
        // further picture would start.
        const std::lock_guard lock(shared->mutex);
        if (PictureQueue *queue = shared->queue) {
            QMetaObject::invokeMethod(
                queue, [queue, generation, picture] { queue->finished(generation, picture); }, Qt::QueuedConnection);
        }
    });
}

void PictureQueue::finished(std::uint64_t generation, std::shared_ptr<XyPicture> picture)
{
    m_running = false;
    // A picture overtaken by a newer request, or by finishNow() for the same one, fails this test
    // and only gives up its bins.
    if (picture && generation == m_generation && generation != m_shownGeneration) {
        m_shownGeneration = generation;
        m_latest.reset();
        ++m_delivered;
        m_deliver(std::move(*picture));
    } else if (picture) {
        recycle(std::move(picture->bins));
    }
    schedule();
}

std::optional<XyPicture> PictureQueue::finishNow()
{
    if (!m_latest || m_shownGeneration == m_generation)
        return std::nullopt;
    m_pending.reset();
    m_frame.stop();
    m_shownGeneration = m_generation;
    // One of these being made on the pool stops at its next step.
    m_shared->latest = 0;
    // m_latest still holds the request when startPending() has already moved m_pending to the
    // pool.
    std::optional<XyPicture> picture = makePicture(*m_latest, m_shared->cache, 1);
    m_latest.reset();
    ++m_delivered;
    return picture;
}

void PictureQueue::recycle(XyBins bins)
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->spare = std::move(bins);
}

void PictureQueue::keepOnly(const std::shared_ptr<const cvtlog::LogSeries> &own,
                            const std::shared_ptr<const cvtlog::LogSeries> &compared)
{
    m_shared->cache.keepOnly(own, compared);
}

} // namespace xy
