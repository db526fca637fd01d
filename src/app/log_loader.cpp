#include "app/log_loader.h"

#include <QApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>

namespace {

// The dialog's bar counts in tenths of a percent.
constexpr int progressSteps = 1000;
// How long after the dialog goes a click where it was is still taken as meant for it:
// about the time a hand already on its way to Cancel takes to stop.
constexpr int clickGuardMs = 600;

} // namespace

// Swallows the mouse presses (and their releases) that land where the progress dialog
// was, for a moment after it went: a click aimed at Cancel just as the read ended would
// otherwise reach whatever lay under the dialog, such as a chart that places a cursor
// line. Removes itself when the moment is over.
class ClickGuard : public QObject
{
public:
    ClickGuard(const QRect &area, QObject *parent)
        : QObject(parent)
        , m_area(area)
    {
        qApp->installEventFilter(this);
        QTimer::singleShot(clickGuardMs, this, [this] { deleteLater(); });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (!m_area.contains(mouse->globalPosition().toPoint()))
                return false;
            m_swallowed |= mouse->button();
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (!(m_swallowed & mouse->button()))
                return false;
            m_swallowed &= ~mouse->button();
            return true;
        }
        default:
            return false;
        }
    }

private:
    QRect m_area;
    Qt::MouseButtons m_swallowed;
};

LogLoader::LogLoader(QWidget *dialogParent, QObject *parent)
    : QObject(parent)
    , m_dialogParent(dialogParent)
    , m_tick(new QTimer(this))
{
    m_tick->setInterval(50);
    connect(m_tick, &QTimer::timeout, this, &LogLoader::updateProgress);
}

LogLoader::~LogLoader()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        if (m_current)
            m_current->progress->cancel = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    closeDialog();
}

void LogLoader::read(const QString &path, QObject *context, Done done)
{
    if (context)
        connect(context, &QObject::destroyed, this, &LogLoader::contextGone, Qt::UniqueConnection);
    m_queue.push_back({path, context, context, context != nullptr, std::move(done), nullptr});
    startNext();
}

void LogLoader::contextGone(const QObject *context)
{
    // Nobody is left to show these reads to: none of them is delivered, so none is told.
    std::erase_if(m_queue, [context](const Request &request) { return request.contextAddress == context; });
    if (m_current && m_current->contextAddress == context) {
        m_current->progress->cancel = true;
        closeDialog();
    }
}

void LogLoader::cancelCurrent()
{
    if (m_current)
        m_current->progress->cancel = true;
}

void LogLoader::cancelAll()
{
    cancelCurrent();
    std::deque<Request> queued;
    queued.swap(m_queue);
    // Nothing is left to watch, even while the worker lets go of the current file.
    closeDialog();
    for (Request &request : queued)
        deliver(request, LoadedLog{{nullptr, QString(), true}, {}, {}, 0});
}

void LogLoader::cancelFromDialog()
{
    cancelCurrent();
    // A read queued after this one gets a fresh dialog.
    closeDialog();
}

QProgressDialog *LogLoader::progressDialog() const
{
    return m_dialog;
}

void LogLoader::startNext()
{
    if (m_current || m_queue.empty())
        return;
    Request request = std::move(m_queue.front());
    m_queue.pop_front();
    request.progress = std::make_shared<cvtlog::ReadProgress>();
    ++m_currentId;
    const QString path = request.path;
    m_current = std::move(request);
    {
        const std::lock_guard lock(m_mutex);
        m_job = Job{m_currentId, path, m_current->progress, m_transform, m_transformTag};
    }
    m_wake.notify_one();
    if (!m_worker.joinable())
        m_worker = std::thread(&LogLoader::work, this);

    m_started.start();
    if (m_dialog)
        m_dialog->setValue(0);
    updateProgress();
    m_tick->start();
}

void LogLoader::work()
{
    while (true) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || m_job; });
            if (m_stopping)
                return;
            job = std::move(*m_job);
            m_job.reset();
        }
        LoadedLog result = load_log(job.path, job.progress.get(), job.transform);
        result.transformTag = job.transformTag;
        // Should the loader go before this call is delivered, Qt deletes it with its
        // result on the loader's thread.
        QMetaObject::invokeMethod(
            this, [this, id = job.id, result = std::move(result)]() mutable { finish(id, std::move(result)); },
            Qt::QueuedConnection);
    }
}

void LogLoader::finish(std::uint64_t id, LoadedLog result)
{
    if (!m_current || id != m_currentId)
        return;
    Request request = std::move(*m_current);
    m_current.reset();
    m_tick->stop();
    // A cancel that came after the worker let go of the file still counts: the user
    // has not seen the result.
    if (request.progress->cancel)
        result = LoadedLog{{nullptr, QString(), true}, {}, {}, 0};
    startNext();
    if (!m_current)
        closeDialog();
    if (!result.notes.isEmpty() && !(request.hasContext && !request.context))
        emit noted(request.path, result.notes);
    deliver(request, std::move(result));
}

void LogLoader::deliver(Request &request, LoadedLog result)
{
    if (request.hasContext && !request.context)
        return;
    // done may queue further reads; the request is off the books already.
    const Done done = std::move(request.done);
    done(std::move(result));
}

void LogLoader::updateProgress()
{
    if (!m_current || m_current->progress->cancel)
        return;
    if (!m_dialog && m_started.elapsed() >= m_progressDelay && m_dialogParent) {
        m_dialog = new QProgressDialog(m_dialogParent);
        m_dialog->setWindowTitle(QStringLiteral("Opening log"));
        m_dialog->setWindowModality(Qt::NonModal);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setMinimumDuration(0);
        m_dialog->setRange(0, progressSteps);
        connect(m_dialog, &QProgressDialog::canceled, this, &LogLoader::cancelFromDialog);
        // The dialog takes the keyboard when it shows or is clicked: the window's
        // shortcuts (quit, open, the tabs) must go on working from it.
        m_dialog->addActions(m_dialogParent->actions());
        m_dialog->show();
    }
    if (!m_dialog)
        return;
    const QString label = QStringLiteral("Reading %1\u2026").arg(QFileInfo(m_current->path).fileName());
    if (m_dialog->labelText() != label)
        m_dialog->setLabelText(label);
    const std::uint64_t total = m_current->progress->total;
    const std::uint64_t done = std::min<std::uint64_t>(m_current->progress->done, total);
    m_dialog->setValue(total ? int(double(done) / double(total) * progressSteps) : 0);
}

void LogLoader::closeDialog()
{
    m_tick->stop();
    // Deleted later: this may run inside the dialog's own signal. Reset first, so that
    // the dialog's own timer cannot show it again meanwhile.
    if (m_dialog) {
        if (m_dialog->isVisible()) {
            delete m_clickGuard;
            m_clickGuard = new ClickGuard(m_dialog->frameGeometry(), this);
        }
        m_dialog->reset();
        m_dialog->hide();
        m_dialog->deleteLater();
    }
    m_dialog = nullptr;
}
