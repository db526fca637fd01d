#pragma once

#include "page/loaded_log.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QProgressDialog;
class QTimer;
class QWidget;

// Reads logs on a worker thread of its own, one at a time, in the order they were asked
// for, and hands each result back on the thread the loader lives on (the GUI thread).
// The worker touches the file and the series it reads, nothing else; the caller builds
// the page from them.
//
// While a read has taken longer than the progress delay, a non-modal progress dialog
// over the dialog parent names the file, shows the share read and has a Cancel button
// that cancels that read (the ones queued after it go on). The dialog parent's actions
// (its shortcuts) work from the dialog too. A click where the dialog was, just after it
// went, reaches nothing.
class LogLoader : public QObject
{
    Q_OBJECT
public:
    // Called once per request with its result: the series, an error, or cancelled.
    using Done = std::function<void(LoadedLog)>;
    // Run on the worker (load_log's transform); called from any thread, it reads only what
    // it captured.
    using Transform = LogTransform;

    explicit LogLoader(QWidget *dialogParent, QObject *parent = nullptr);
    // Cancels every read and waits for the worker; no Done runs after this.
    ~LogLoader() override;

    // Queues path. done runs on the loader's thread once the file has been read (or failed
    // or been cancelled) and is dropped without running if context has gone by then; with
    // context null it always runs. A context that goes cancels its reads: the one in
    // progress stops, the queued ones leave the queue. The next read starts before done runs, so that reading
    // the next file overlaps whatever done builds.
    void read(const QString &path, QObject *context, Done done);

    // The transform of the reads that start from now on (none: the series as read), and a
    // tag their results carry (LoadedLog::transformTag) to tell which transform made them.
    void setTransform(Transform transform, quint64 tag)
    {
        m_transform = std::move(transform);
        m_transformTag = tag;
    }

    // Cancels the read in progress; its done gets a cancelled result once the worker has
    // let go of it. Reads queued after it go on.
    void cancelCurrent();
    // Cancels the read in progress and every queued one; each done gets a cancelled
    // result (the queued ones at once).
    void cancelAll();

    // Whether a read is in progress or queued.
    bool isBusy() const { return m_current.has_value() || !m_queue.empty(); }

    // The dialog while it is shown, else null.
    QProgressDialog *progressDialog() const;
    // How long a read runs before the progress dialog shows (300 ms normally; 0 shows it
    // as the read starts).
    void setProgressDelay(int ms) { m_progressDelay = ms; }

signals:
    // A log was read, and the transform had something to say about it; just before its
    // done runs.
    void noted(const QString &path, const QStringList &notes);

private:
    struct Request
    {
        QString path;
        QPointer<QObject> context;
        // Told apart from others when it goes, when the pointer above is null already.
        const QObject *contextAddress = nullptr;
        bool hasContext = false;
        Done done;
        std::shared_ptr<cvtlog::ReadProgress> progress;
    };

    void startNext();
    void contextGone(const QObject *context);
    void finish(std::uint64_t id, LoadedLog result);
    static void deliver(Request &request, LoadedLog result);
    void updateProgress();
    void cancelFromDialog();
    void closeDialog();
    void work();

    QPointer<QWidget> m_dialogParent;
    QPointer<QProgressDialog> m_dialog;
    // Keeps the clicks meant for the dialog, for a moment after it goes, from what lay under it.
    QPointer<QObject> m_clickGuard;
    QTimer *m_tick = nullptr;
    QElapsedTimer m_started;
    int m_progressDelay = 300;
    Transform m_transform;
    quint64 m_transformTag = 0;

    // Owned by the loader's thread.
    std::deque<Request> m_queue;
    std::optional<Request> m_current;
    std::uint64_t m_currentId = 0;

    // Handed to the worker under the mutex.
    struct Job
    {
        std::uint64_t id = 0;
        QString path;
        std::shared_ptr<cvtlog::ReadProgress> progress;
        Transform transform;
        quint64 transformTag = 0;
    };
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Job> m_job;
    bool m_stopping = false;
    std::thread m_worker;
};
