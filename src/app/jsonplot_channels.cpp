// The window's computed channels: the list, its dialogs and menu, a channels file, and
// applying them to every tab's logs off the GUI thread.
#include "app/jsonplot.h"

#include "app/channel_dialog.h"
#include "app/closable_tab_widget.h"
#include "app/log_loader.h"
#include "cursor/cursor_lines.h"
#include "page/log_page.h"
#include "plot/infinite_line.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString channelsFilter = QStringLiteral("Computed channels (*.cvtchannels)");
// A channels file is a few hundred bytes a channel.
constexpr qint64 largestChannelsFile = 16 * 1024 * 1024;

// A tab's logs with the channels, made on the pool.
struct ChannelsApplied
{
    // Runs parallel to the paths apply_channels gathers: index 0 is the page's own log, index 1
    // the compared one where there is one. notes[i] belongs to logs[i], so both vectors must be
    // filled together.
    std::vector<LoadedLog> logs;
    std::vector<QStringList> notes; // one list per log
};

} // namespace

// Changes to the list need no menu update: the two submenus are filled from m_channels each time
// the menu is about to show.
void JSONPLOT::build_channels_menu()
{
    m_newChannel = new QAction(QStringLiteral("New channel\u2026"), this);
    m_newChannel->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    m_newChannel->setShortcutVisibleInContextMenu(true);
    m_newChannel->setToolTip(QStringLiteral("New channel\u2026 (%1)").arg(m_newChannel->shortcut().toString(QKeySequence::NativeText)));
    connect(m_newChannel, &QAction::triggered, this, &JSONPLOT::new_channel);
    // Added to the window as well as the menu, so the shortcut belongs to the window and does not
    // hang on the menu.
    addAction(m_newChannel);
    // A page shown with logs read under another list of channels gets the window's.
    connect(this, &JSONPLOT::logOpened, this, &JSONPLOT::follow_channels);
    connect(this, &JSONPLOT::logReloaded, this, &JSONPLOT::follow_channels);
    connect(this, &JSONPLOT::comparisonOpened, this, &JSONPLOT::follow_channels);

    m_channelsMenu = menuBar()->addMenu(QStringLiteral("&Channels"));
    m_channelsMenu->setObjectName(QStringLiteral("channelsMenu"));
    m_channelsMenu->addAction(m_newChannel);
    m_editChannelMenu = m_channelsMenu->addMenu(QStringLiteral("Edit channel"));
    m_editChannelMenu->setObjectName(QStringLiteral("editChannelMenu"));
    m_removeChannelMenu = m_channelsMenu->addMenu(QStringLiteral("Remove channel"));
    m_removeChannelMenu->setObjectName(QStringLiteral("removeChannelMenu"));
    m_channelsMenu->addSeparator();
    m_channelsMenu->addAction(QStringLiteral("Import channels\u2026"), this, &JSONPLOT::import_channels);
    QAction *exportAction = m_channelsMenu->addAction(QStringLiteral("Export channels\u2026"), this, &JSONPLOT::export_channels);
    connect(m_channelsMenu, &QMenu::aboutToShow, this, [this, exportAction] {
        m_editChannelMenu->clear();
        m_removeChannelMenu->clear();
        for (const computed::Definition &channel : m_channels) {
            // Copied, because the entry's lambda runs long after this loop, when m_channels may
            // have been replaced and a reference into it would dangle.
            const QString name = channel.name;
            m_editChannelMenu->addAction(name, this, [this, name] { edit_channel(name); });
            m_removeChannelMenu->addAction(name, this, [this, name] { remove_channel(name); });
        }
        m_editChannelMenu->setEnabled(!m_channels.empty());
        m_removeChannelMenu->setEnabled(!m_channels.empty());
        exportAction->setEnabled(!m_channels.empty());
    });
}

// An empty return means the list is in force, whether it changed or was the same already. The
// order matters: the new list and its tag must be in place before the loader's transform and the
// pages' runs are set up, as both capture them.
QString JSONPLOT::set_channels(computed::Definitions channels)
{
    if (const computed::Fault fault = computed::check(channels))
        return fault.problem;
    // Leaving before the tag moves keeps every page's tag valid, so no tab is evaluated or rebuilt
    // for nothing.
    if (channels == m_channels)
        return {};
    const computed::Definitions previous = std::exchange(m_channels, std::move(channels));
    ++m_channelsTag;
    update_channel_transform();
    // Each call here just starts a run on the pool. Pages are swapped later, from the event loop,
    // so the tab indices hold still during this loop.
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (auto *page = qobject_cast<LogPage *>(m_tabs->widget(i)))
            apply_channels(page, previous);
    }
    return {};
}

// The returned function holds a snapshot of the names: logs opened afterwards are not in it.
// Columns that are not Recorded are skipped, which keeps computed channels out. One log having the
// name is enough; a log that lacks it has the channel left out when it is applied.
computed::LogChannelName JSONPLOT::log_channel_names() const
{
    QStringList names;
    for (int i = 0; i < m_tabs->count(); ++i) {
        const auto *page = qobject_cast<LogPage *>(m_tabs->widget(i));
        if (!page)
            continue;
        std::vector<const cvtlog::LogSeries *> logs {&page->data()};
        if (const ComparedLog *compared = page->comparedLog())
            logs.push_back(compared->data.series.get());
        for (const cvtlog::LogSeries *log : logs) {
            for (const cvtlog::SeriesColumn &column : log->extra) {
                if (column.kind == cvtlog::SeriesColumn::Recorded)
                    names.append(QString::fromStdString(column.name));
            }
        }
    }
    return [names](const QString &name) { return names.contains(name); };
}

// Has to run after each change of m_channels or its tag. The transform carries its own copy of the
// list, so a read off the GUI thread does not touch the member. With no channels there is nothing
// to transform, but the tag is still passed on, so that logs read from now on match the window.
void JSONPLOT::update_channel_transform()
{
    if (m_channels.empty()) {
        m_loader->setTransform({}, m_channelsTag);
        return;
    }
    m_loader->setTransform(
        [channels = m_channels](std::shared_ptr<const cvtlog::LogSeries> series, QStringList &notes) {
            // The reader's own series, held by nothing else: the channels go into it
            // rather than into a copy of a log that may take gigabytes.
            if (series.use_count() == 1) {
                // Moving the pointer in keeps this the sole owner, which is what makes casting
                // const away acceptable: nobody else can see the columns change.
                const auto own = std::const_pointer_cast<cvtlog::LogSeries>(std::move(series));
                notes = computed::applyInPlace(*own, channels);
                return std::shared_ptr<const cvtlog::LogSeries>(own);
            }
            // Someone else holds this series, so it stays as it is and the channels come in the
            // series that apply returns.
            computed::Applied applied = computed::apply(*series, channels);
            notes = std::move(applied.problems);
            return applied.series;
        },
        m_channelsTag);
}

// A page has one tag for all its logs, so a mismatch cannot be stored as a number. With the page
// at 3 and a compared log read at 4, the property is cleared, and follow_channels then applies the
// channels to both logs.
void JSONPLOT::note_channels_tag(LogPage *page, const LoadedLog &log)
{
    if (page->property("channelsTag").toULongLong() == log.transformTag)
        return;
    // Neither tag is the window's now, or one of them is not: either way, not as they should be.
    page->setProperty("channelsTag", QVariant());
}

void JSONPLOT::follow_channels(LogPage *page)
{
    // Validity is tested apart from the value because an invalid QVariant converts to 0, which
    // equals m_channelsTag until the list first changes; a cleared tag would then pass as current.
    // No previous list is given, since the tag does not tell which definitions the logs carry.
    const QVariant tag = page->property("channelsTag");
    if (!tag.isValid() || tag.toULongLong() != m_channelsTag)
        apply_channels(page, {});
}

// Works in three steps: the GUI thread gathers the logs and paths, the pool evaluates the
// channels, and the finished handler, on the GUI thread again, swaps the page. The old page stays
// usable until the swap.
void JSONPLOT::apply_channels(LogPage *page, const computed::Definitions &previous)
{
    QObject *reads = tab_reads(page);
    // Counts the runs asked for on this tab; a missing property reads as 0, so the first is 1. If
    // the list changes twice quickly, run 1 finds the counter at 2 when it ends and is dropped,
    // whichever run finishes first.
    const qulonglong request = reads->property("channelsRequest").toULongLong() + 1;
    reads->setProperty("channelsRequest", request);
    // Shared pointers, so the series outlive the page if its tab is closed while the pool still
    // reads them. logs and paths must stay the same length and in the same order.
    std::vector<std::shared_ptr<const cvtlog::LogSeries>> logs {page->series()};
    QStringList paths {page->filePath()};
    const PageState state = page->state();
    if (const ComparedLog *compared = page->comparedLog(); compared && state.logs.size() > 1) {
        logs.push_back(compared->data.series);
        paths.append(state.logs[1].path);
    }
    if (!state.logs.empty())
        paths[0] = state.logs.front().path;
    // The watcher goes with the tab; a newer request, or a page that took this one's
    // place meanwhile (a reload), makes this result one to drop.
    auto *watcher = new QFutureWatcher<ChannelsApplied>(reads);
    // Becomes null once the page is deleted, so the handler never compares against a dangling
    // pointer.
    const QPointer<LogPage> asked = page;
    // Capturing reads raw is sound because the watcher is its child: if reads goes with the tab,
    // the watcher goes too and this handler is not called. The pool's run may still finish, on its
    // own copies, and its result is discarded.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, reads, request, paths, asked] {
        watcher->deleteLater();
        // The parent is looked up now, not captured, because a reload hands reads on to the new
        // page; the parent then differs from asked and the result is dropped.
        auto *page = qobject_cast<LogPage *>(reads->parent());
        if (reads->property("channelsRequest").toULongLong() != request || !asked || page != asked
            || m_tabs->indexOf(page) < 0)
            return;
        // Moves the logs out instead of copying them; the future holds no result afterwards.
        ChannelsApplied applied = watcher->future().takeResult();
        for (qsizetype i = 0; i < paths.size(); ++i)
            tell_channel_notes(paths[i], applied.notes[std::size_t(i)]);
        // false keeps the log's lengths off standard output, as no log was opened or read again
        // here.
        emit channelsApplied(replace_page(page, paths, std::move(applied.logs), false));
    });
    // Everything the run needs is captured by value on the GUI thread. The lambda must not reach
    // for m_channels or m_channelsTag, which may change while it runs.
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [logs, channels = m_channels, previous,
                                                                         tag = m_channelsTag] {
        ChannelsApplied applied;
        for (const std::shared_ptr<const cvtlog::LogSeries> &log : logs) {
            computed::Applied with = computed::apply(*log, channels, previous);
            LoadedLog loaded;
            loaded.series = std::move(with.series);
            // Done here too, so that the GUI thread is spared this work when it builds the page.
            loaded.prepared = prepare_page_data(loaded.series);
            // The tag of the list used for this run, not of the window's list when it ends, so a
            // page made from an older list can be recognised.
            loaded.transformTag = tag;
            applied.logs.push_back(std::move(loaded));
            applied.notes.push_back(std::move(with.problems));
        }
        return applied;
    }));
}

// A line counts as told once it is in m_toldNotes, and it is entered at once, so a note repeated
// within notes also shows once. When nothing is new, no box appears.
void JSONPLOT::tell_channel_notes(const QString &path, const QStringList &notes)
{
    QStringList fresh;
    const QString file = QFileInfo(path).fileName();
    for (const QString &note : notes) {
        // Both arguments go in with one arg call, so a note that itself contains a marker such as
        // %2 is left as it is.
        const QString line = QStringLiteral("%1 (%2)").arg(note, file);
        if (!m_toldNotes.contains(line)) {
            m_toldNotes.append(line);
            fresh.append(line);
        }
    }
    if (!fresh.isEmpty())
        tell(QStringLiteral("Computed channels left out"),
             QStringLiteral("These computed channels cannot be worked out on this log and are left out of it:\n\n%1")
                 .arg(fresh.join(QLatin1Char('\n'))));
}

// Returns while the dialog is still open; the result arrives through accepted. Without a tab the
// dialog gets a null series and no sample, and without a selected cursor line it gets no sample.
void JSONPLOT::open_channel_dialog(const QString &title, std::optional<std::size_t> editing)
{
    computed::Definitions others = m_channels;
    // The place of the channel in the list: past the end for a new one. Editing index 1 of three
    // channels leaves the first and third in others, and at is 1, the gap it came from.
    std::size_t at = others.size();
    computed::Definition start;
    if (editing) {
        at = *editing;
        start = others[at];
        others.erase(others.begin() + qsizetype(at));
    }
    std::shared_ptr<const cvtlog::LogSeries> series;
    std::optional<std::size_t> sample;
    if (LogPage *page = current_page()) {
        series = page->series();
        if (const plot::InfiniteLine *line = page->cursorLines()->selectedLine())
            sample = cvtlog::sample_index_in(line->value(), series->size());
    }
    auto *dialog = new ChannelDialog(others, at, log_channel_names(), series, sample, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    if (editing)
        dialog->setDefinition(start);
    // The name before editing: the user may rename the channel in the dialog, and the list still
    // knows it by this one.
    const QString oldName = start.name;
    connect(dialog, &QDialog::accepted, this, [this, dialog, editing, oldName] {
        computed::Definitions channels = m_channels;
        if (editing) {
            // The list may have changed while the dialog was open: the channel by its name.
            const auto it = std::find_if(channels.begin(), channels.end(),
                                         [&](const computed::Definition &d) { return d.name == oldName; });
            // The channel was removed or renamed meanwhile: the edit is dropped, not added as a
            // new channel.
            if (it == channels.end())
                return;
            *it = dialog->definition();
        } else {
            channels.push_back(dialog->definition());
        }
        // set_channels has the last word, as it checks the whole list as it is now. On a fault the
        // window's list is unchanged and the dialog's definition is not kept.
        if (const QString fault = set_channels(std::move(channels)); !fault.isEmpty())
            tell(QStringLiteral("Cannot keep the channel"), fault);
    });
    dialog->open();
    emit channelDialogOpened(dialog);
}

void JSONPLOT::new_channel()
{
    open_channel_dialog(QStringLiteral("New channel"), std::nullopt);
}

// Turns the name into an index at the moment of the call; a name no longer in the list does
// nothing.
void JSONPLOT::edit_channel(const QString &name)
{
    for (std::size_t j = 0; j < m_channels.size(); ++j) {
        if (m_channels[j].name == name) {
            open_channel_dialog(QStringLiteral("Edit channel %1").arg(name), j);
            return;
        }
    }
}

// Channels that read this one go with it, and the question names them beforehand. One reader gives
// "B reads it and goes too.", two give "B, C read it and go too."
void JSONPLOT::remove_channel(const QString &name)
{
    const auto found = std::find_if(m_channels.begin(), m_channels.end(),
                                    [&](const computed::Definition &d) { return d.name == name; });
    if (found == m_channels.end())
        return;
    const QStringList readers = computed::readersOf(m_channels, name);
    QString text = QStringLiteral("Remove the computed channel %1 from every tab?").arg(name);
    if (!readers.isEmpty())
        text += QStringLiteral("\n\n%1 read%2 it and go%3 too.")
                    .arg(readers.join(QStringLiteral(", ")), readers.size() == 1 ? QStringLiteral("s") : QString(),
                         readers.size() == 1 ? QStringLiteral("es") : QString());
    auto *box = new QMessageBox(QMessageBox::Question, QStringLiteral("Remove channel"), text,
                                QMessageBox::Yes | QMessageBox::Cancel, this);
    box->setObjectName(QStringLiteral("removeChannel"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Pressing Enter without choosing keeps the channel.
    box->setDefaultButton(QMessageBox::Cancel);
    connect(box, &QMessageBox::finished, this, [this, box, name, readers] {
        if (box->clickedButton() != box->button(QMessageBox::Yes))
            return;
        // Starts from the list as it is when the box closes. The iterator found above must not be
        // used here, since the list may have been replaced while the box was open.
        computed::Definitions channels = m_channels;
        std::erase_if(channels, [&](const computed::Definition &d) { return d.name == name || readers.contains(d.name); });
        set_channels(std::move(channels));
    });
    box->open();
    emit channelDialogOpened(box);
}

void JSONPLOT::import_channels()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Import channels"), QString(), channelsFilter);
    if (!path.isEmpty())
        import_channels_from(path);
}

void JSONPLOT::export_channels()
{
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export channels"), QString(), channelsFilter);
    if (path.isEmpty())
        return;
    // Case is ignored, so a suffix typed in capitals is kept. A name with another ending keeps it
    // and gets the suffix after it.
    if (QFileInfo(path).suffix().compare(QLatin1String(computed::suffix), Qt::CaseInsensitive) != 0)
        path += QLatin1Char('.') + QLatin1String(computed::suffix);
    export_channels_to(path);
}

// Returns true once the file could be read, even if some of its channels were left out; those are
// told in a box of their own. On false the window's list is untouched.
bool JSONPLOT::import_channels_from(const QString &path)
{
    QFile file(path);
    // Starts without channels, so a file that does not open or is too large ends in the same
    // message as one readFile rejects. The size is tested before readAll, which keeps an oversized
    // file out of memory.
    computed::ReadFile read;
    if (!file.open(QIODevice::ReadOnly))
        read.error = file.errorString();
    else if (file.size() > largestChannelsFile)
        read.error = QStringLiteral("the file is too large to be a channels file");
    else
        read = computed::readFile(file.readAll());
    if (!read.channels) {
        tell(QStringLiteral("Cannot import channels"),
             QStringLiteral("%1 could not be read:\n%2").arg(QFileInfo(path).fileName(), read.error));
        return false;
    }
    // A channel of a name the window has already takes its place.
    computed::Definitions channels = m_channels;
    // A replaced channel keeps its position and a new one goes to the end: A, B in the window and
    // B, C in the file give A, the file's B, C. The search covers channels just added, so a name
    // repeated in the file ends with its last definition.
    for (const computed::Definition &imported : *read.channels) {
        const auto it = std::find_if(channels.begin(), channels.end(),
                                     [&](const computed::Definition &d) { return d.name == imported.name; });
        if (it != channels.end())
            *it = imported;
        else
            channels.push_back(imported);
    }
    // Begins with what readFile left out, and sound adds to it. The merged list needs its own
    // check because a replaced channel can clash with channels that were in order before.
    QStringList dropped = read.dropped;
    set_channels(computed::sound(std::move(channels), dropped));
    if (!dropped.isEmpty())
        tell(QStringLiteral("Some channels not imported"),
             QStringLiteral("%1 was imported without what follows:\n\n%2")
                 .arg(QFileInfo(path).fileName(), dropped.join(QLatin1Char('\n'))));
    return true;
}

// QSaveFile writes to a temporary file and puts it in path's place at commit, so a failed or short
// write leaves an existing file as it was. The steps stop at the first failure, and errorString is
// read after it.
bool JSONPLOT::export_channels_to(const QString &path)
{
    QSaveFile file(path);
    const QByteArray bytes = computed::writeFile(m_channels);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        tell(QStringLiteral("Cannot export channels"),
             QStringLiteral("%1 could not be written:\n%2").arg(QFileInfo(path).fileName(), file.errorString()));
        return false;
    }
    return true;
}
