// The window's workspaces and views: saving every tab, opening them again, and a view
// carried from one tab to another.
#include "app/jsonplot.h"

#include "app/closable_tab_widget.h"
#include "app/log_loader.h"
#include "app/tab_title.h"
#include "app/workspace_file.h"
#include "page/log_page.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>

#include <optional>

namespace {

// Saves the window's tabs and channels as a workspace, opens one by adding its tabs after those
// already there, and saves or applies the view of a single page. Opening is a chain:
// open_workspace parses the file and settles missing logs, open_workspace_tab reads one log at a
// time and calls itself again from the loader's callback, and finish_workspace selects a tab and
// reports. One shared WorkspaceOpening carries the progress along. Logs that fail are noted there
// and told together at the end, so that one of them does not stop the rest.
const QString workspaceFilter = QStringLiteral("Workspaces (*.cvtws)");
const QString viewFilter = QStringLiteral("Views (*.cvtview)");
// A workspace is a few kilobytes a tab; anything far larger is not one, and is not read
// whole into memory to find that out.
constexpr qint64 largestWorkspace = 64 * 1024 * 1024;

// Adds the suffix unless the path has it in either case: "run" becomes "run.cvtws", "run.json"
// becomes "run.json.cvtws", and "run.CVTWS" stays. An empty path, from a cancelled dialog, stays
// empty so that callers can still test for it.
QString with_suffix(QString path, const QString &suffix)
{
    if (!path.isEmpty() && QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) != 0)
        path += QLatin1Char('.') + suffix;
    return path;
}

// The file's bytes, or an error.
std::optional<QByteArray> read_small_file(const QString &path, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return std::nullopt;
    }
    if (file.size() > largestWorkspace) {
        error = QStringLiteral("the file is too large to be a workspace");
        return std::nullopt;
    }
    return file.readAll();
}

bool write_file(const QString &path, const QByteArray &bytes, QString &error)
{
    // Written whole or not at all: a failed save leaves the file as it was.
    QSaveFile file(path);
    // A short write counts as a failure too. Only commit() puts the new file in place of the old
    // one; when an earlier step fails it is not reached, and the temporary file is discarded.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

QString listed(const QStringList &lines)
{
    constexpr int shown = 12;
    QStringList list = lines.mid(0, shown);
    if (lines.size() > shown)
        list.append(QStringLiteral("\u2026 and %1 more").arg(lines.size() - shown));
    return list.join(QLatin1Char('\n'));
}

} // namespace

bool is_workspace_file(const QString &path)
{
    // Goes by the name alone; the file is neither opened nor required to exist.
    return QFileInfo(path).suffix().compare(QLatin1String(workspace::suffix), Qt::CaseInsensitive) == 0;
}

// The state of one workspace being opened. It outlives open_workspace because each pending read
// holds the shared pointer in its callback, and it goes when the last step lets go of it.
struct JSONPLOT::WorkspaceOpening
{
    QString path;
    std::vector<PageState> tabs;
    // -1 leaves the window's current tab as it is.
    int currentTab = -1;
    std::size_t next = 0;                 // the tab being opened
    // Its size is also the index of the log to read next within the tab.
    std::vector<LoadedLog> read;          // its logs read so far (a failed one as it failed)
    QStringList leftOut;                  // one line each
    int firstIndex = 0;                   // the window's tab count before
    int opened = 0;
};

void JSONPLOT::save_workspace()
{
    if (m_workspacePath.isEmpty())
        save_workspace_as();
    else
        save_workspace_to(m_workspacePath);
}

void JSONPLOT::save_workspace_as()
{
    // Without a workspace yet, the dialog starts in the folder of the shown page's log; otherwise
    // it starts at the present workspace file.
    const QString start = m_workspacePath.isEmpty() && current_page()
                              ? QFileInfo(current_page()->filePath()).absolutePath()
                              : m_workspacePath;
    const QString path = with_suffix(QFileDialog::getSaveFileName(this, QStringLiteral("Save workspace"), start, workspaceFilter),
                                     QLatin1String(workspace::suffix));
    if (!path.isEmpty())
        save_workspace_to(path);
}

bool JSONPLOT::save_workspace_to(const QString &path)
{
    workspace::Workspace saved;
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (const auto *page = qobject_cast<LogPage *>(m_tabs->widget(i)))
            saved.tabs.push_back(page->state());
    }
    saved.currentTab = m_tabs->currentIndex();
    saved.channels = m_channels;
    QString error;
    if (!write_file(path, workspace::write(saved, QFileInfo(path).absoluteDir()), error)) {
        tell(QStringLiteral("Cannot save workspace"),
             QStringLiteral("%1 could not be written:\n%2").arg(QFileInfo(path).fileName(), error));
        emit workspaceFailed(path, error);
        return false;
    }
    // Taken over only after the write succeeded, so a failed "save as" leaves later saves going to
    // the former workspace.
    m_workspacePath = path;
    m_userFiles.addRecent(path);
    return true;
}

void JSONPLOT::open_workspace(const QString &path)
{
    QString error;
    workspace::ReadWorkspace read;
    // A file that cannot be read leaves the result without a workspace, so the one test below
    // covers both kinds of failure. The file's error comes first; the parser's is used when there
    // is none.
    if (const std::optional<QByteArray> bytes = read_small_file(path, error))
        read = workspace::read(*bytes, QFileInfo(path).absoluteDir());
    if (!read.workspace) {
        if (error.isEmpty())
            error = read.error;
        tell(QStringLiteral("Cannot open workspace"),
             QStringLiteral("%1 could not be opened:\n%2").arg(QFileInfo(path).fileName(), error));
        emit workspaceFailed(path, error);
        return;
    }
    auto opening = std::make_shared<WorkspaceOpening>();
    opening->path = path;
    opening->leftOut = read.dropped;
    opening->tabs = std::move(read.workspace->tabs);
    opening->currentTab = read.workspace->currentTab;
    // Counted before any page is added, as the saved tab index is relative to the workspace: with
    // three tabs open, its tab 1 becomes the window's tab 4.
    opening->firstIndex = m_tabs->count();
    const std::size_t before = opening->tabs.size();
    // No value means the user cancelled, and nothing in the window has changed by then. An empty
    // list means that nothing was left out.
    const std::optional<QStringList> leftOut = locate_missing(opening->tabs);
    if (!leftOut) {
        emit workspaceFailed(path, QStringLiteral("cancelled"));
        return;
    }
    opening->leftOut += *leftOut;
    // Once a tab has been dropped, the saved index may point at a different one, so no tab is
    // selected.
    if (opening->currentTab >= int(opening->tabs.size()) || opening->tabs.size() != before)
        opening->currentTab = -1;
    m_workspacePath = path;
    m_userFiles.addRecent(path);
    // The workspace's channels before its tabs are read, so that they are read with them.
    if (read.workspace->channels)
        set_channels(std::move(*read.workspace->channels));
    open_workspace_tab(opening);
}

// Takes one step of the opening per call: finish when no tab is left, ask for the tab's next log,
// or build the page once all its logs are in. A tab of two logs takes three calls, the first two
// each starting a read and the third making the page.
void JSONPLOT::open_workspace_tab(std::shared_ptr<WorkspaceOpening> opening)
{
    if (opening->next >= opening->tabs.size()) {
        finish_workspace(*opening);
        return;
    }
    const PageState &state = opening->tabs[opening->next];
    if (opening->read.size() < state.logs.size()) {
        const QString path = state.logs[opening->read.size()].path;
        // The window is given as the context, so the loader drops the callback if the window is
        // destroyed first.
        m_loader->read(path, this, [this, opening](LoadedLog result) {
            // Failed and cancelled reads are stored too. The next index comes from the size of
            // this list, so leaving one out would ask for the same log again without end.
            opening->read.push_back(std::move(result));
            open_workspace_tab(opening);
        });
        return;
    }
    // Every log of the tab is read (or failed): the page of those that did.
    std::vector<LoadedLog> read = std::move(opening->read);
    // A moved-from vector has no promised content, and the next tab must start with no logs read.
    opening->read.clear();
    PageState tab = std::move(opening->tabs[opening->next]);
    // Advanced before the early return below, or a tab that cannot be opened would be tried
    // forever.
    ++opening->next;
    const auto failed = [](const LoadedLog &log) { return log.cancelled || !log; };
    const auto why = [](const LoadedLog &log) { return log.cancelled ? QStringLiteral("cancelled") : log.error; };
    // The first log is the page's own, so without it there is no page to lay the others over. A
    // tab that lists no logs is passed over without a line in the report.
    if (read.empty() || failed(read.front())) {
        if (!tab.logs.empty())
            opening->leftOut.append(QStringLiteral("%1: %2 (its tab is left out)")
                                        .arg(QFileInfo(tab.logs.front().path).fileName(),
                                             read.empty() ? QString() : why(read.front())));
        open_workspace_tab(opening);
        return;
    }
    LogPage *page = make_page(std::move(read.front()), tab.logs.front().path);
    std::vector<ComparedLog> others;
    // Holds the entries of the logs that the page really gets, so that the state given to
    // restore() names no log that was left out.
    std::vector<PageLog> kept {tab.logs.front()};
    for (std::size_t i = 1; i < read.size(); ++i) {
        const PageLog &log = tab.logs[i];
        // A failed log does not use up the one place: with logs A, B and C where B fails, B is
        // reported and C is laid over A.
        if (failed(read[i])) {
            opening->leftOut.append(QStringLiteral("%1: %2 (left out of %3)")
                                        .arg(QFileInfo(log.path).fileName(), why(read[i]), page->logName()));
            continue;
        }
        // The page's own log may need another name beside the second one, so both names come from
        // the same call.
        const auto [ownName, otherName] = distinct_log_names(page->filePath(), log.path);
        page->setLogName(ownName);
        // Has to come before the next statement, which moves the data out of this result.
        note_channels_tag(page, read[i]);
        others.push_back(ComparedLog {std::move(read[i]).pageData(), log.path, otherName});
        kept.push_back(log);
        // One log laid over a page for now: the others of the tab are left out.
        for (std::size_t j = i + 1; j < read.size(); ++j)
            opening->leftOut.append(QStringLiteral("%1: one log at a time is laid over a page (left out of %2)")
                                        .arg(QFileInfo(tab.logs[j].path).fileName(), page->logName()));
        break;
    }
    tab.logs = std::move(kept);
    // The state is set before the page joins the tabs, and the compared logs go in together with
    // the state that refers to them.
    page->restore(tab, std::move(others));
    add_page(page, page->filePath());
    update_tab(page);
    ++opening->opened;
    emit logOpened(page);
    open_workspace_tab(opening);
}

void JSONPLOT::finish_workspace(const WorkspaceOpening &opening)
{
    // The index is used only if it lies within the pages this opening added; otherwise the window
    // stays on its current tab.
    if (opening.currentTab >= 0 && opening.currentTab < opening.opened)
        m_tabs->setCurrentIndex(opening.firstIndex + opening.currentTab);
    if (!opening.leftOut.isEmpty()) {
        tell(QStringLiteral("Workspace opened in part"),
             QStringLiteral("%1 opened without what follows:\n\n%2")
                 .arg(QFileInfo(opening.path).fileName(), listed(opening.leftOut)));
    }
    // Sent for an opening in part as well, and only after the message about what was left out.
    emit workspaceOpened(opening.path);
}

// Asks about the logs that are not on disk and returns a line for each one left out, or no value
// if the user cancels. The states are rewritten only after the dialog is accepted, so cancelling
// leaves them untouched. A path used by several tabs is asked for once.
std::optional<QStringList> JSONPLOT::locate_missing(std::vector<PageState> &states)
{
    QStringList missing;
    for (const PageState &state : states) {
        for (const PageLog &log : state.logs) {
            if (!QFileInfo::exists(log.path) && !missing.contains(log.path))
                missing.append(log.path);
        }
    }
    if (missing.isEmpty())
        return QStringList();

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("missingLogs"));
    dialog.setWindowTitle(QStringLiteral("Logs not found"));
    auto *grid = new QGridLayout(&dialog);
    grid->addWidget(new QLabel(QStringLiteral("These logs of the workspace are no longer where it says. Locate each "
                                              "one, or open the workspace without them:")),
                    0, 0, 1, 2);
    // Runs parallel to the missing paths. An entry still equal to its counterpart there was not
    // located.
    QStringList found = missing;
    for (qsizetype i = 0; i < missing.size(); ++i) {
        auto *name = new QLabel(missing[i]);
        name->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto *locate = new QPushButton(QStringLiteral("Locate\u2026"));
        locate->setObjectName(QStringLiteral("locate%1").arg(i));
        grid->addWidget(name, int(i) + 1, 0);
        grid->addWidget(locate, int(i) + 1, 1);
        // The list and the dialog are captured by reference, which holds because exec() below
        // keeps this function running as long as the buttons can be clicked. The index is copied,
        // as it changes with the loop.
        connect(locate, &QPushButton::clicked, &dialog, [&dialog, &found, name, i] {
            const QString path = QFileDialog::getOpenFileName(&dialog, QStringLiteral("Locate %1").arg(QFileInfo(found[i]).fileName()),
                                                              QFileInfo(found[i]).absolutePath(),
                                                              QStringLiteral("JSON (*.json)"));
            if (path.isEmpty())
                return;
            found[i] = path;
            name->setText(QStringLiteral("%1 \u2192 %2").arg(QFileInfo(path).fileName(), path));
        });
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Row 0 is the explanation and the logs take rows 1 to n, so the buttons go into row n + 1.
    grid->addWidget(buttons, int(missing.size()) + 1, 0, 1, 2);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;

    QStringList leftOut;
    std::vector<PageState> kept;
    for (PageState &state : states) {
        std::vector<PageLog> logs;
        for (PageLog log : state.logs) {
            const qsizetype i = missing.indexOf(log.path);
            // While nothing has been kept, the missing log is the tab's first and the whole tab
            // goes with it; the rest need not be looked at. A later one is left out alone.
            if (i >= 0 && found[i] == missing[i]) {
                leftOut.append(logs.empty() ? QStringLiteral("%1: not found (its tab is left out)").arg(log.path)
                                            : QStringLiteral("%1: not found (left out of its tab)").arg(log.path));
                if (logs.empty())
                    break;
                continue;
            }
            if (i >= 0)
                log.path = found[i];
            logs.push_back(std::move(log));
        }
        if (logs.empty() || logs.front().path != state.logs.front().path)
            continue;
        state.logs = std::move(logs);
        kept.push_back(std::move(state));
    }
    states = std::move(kept);
    return leftOut;
}

void JSONPLOT::save_view()
{
    LogPage *page = current_page();
    if (!page)
        return;
    const QString path = with_suffix(QFileDialog::getSaveFileName(this, QStringLiteral("Save view"),
                                                                  QFileInfo(page->filePath()).absolutePath(), viewFilter),
                                     QStringLiteral("cvtview"));
    if (path.isEmpty())
        return;
    QString error;
    // Cancelling the file dialog has already returned above, so a message here means a real
    // failure to write.
    if (!write_file(path, workspace::writeView(page->state()), error))
        tell(QStringLiteral("Cannot save view"), QStringLiteral("%1 could not be written:\n%2").arg(QFileInfo(path).fileName(), error));
}

void JSONPLOT::apply_view()
{
    LogPage *page = current_page();
    if (!page)
        return;
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Apply view"),
                                                      QFileInfo(page->filePath()).absolutePath(), viewFilter);
    if (!path.isEmpty())
        apply_view_from(page, path);
}

// Returns false only if no view could be read, in which case the page is not touched. A view with
// some parts dropped is applied and still counts as a success, with a message listing those parts.
bool JSONPLOT::apply_view_from(LogPage *page, const QString &path)
{
    QString error;
    workspace::ReadView read;
    if (const std::optional<QByteArray> bytes = read_small_file(path, error))
        read = workspace::readView(*bytes);
    if (!read.view) {
        tell(QStringLiteral("Cannot apply view"),
             QStringLiteral("%1 could not be read:\n%2").arg(QFileInfo(path).fileName(), error.isEmpty() ? read.error : error));
        return false;
    }
    // The view is merged into the page's present state, so what it does not cover is restored as
    // it was.
    page->restore(workspace::withView(page->state(), *read.view));
    update_actions();
    if (!read.dropped.isEmpty())
        tell(QStringLiteral("View applied in part"),
             QStringLiteral("%1 was applied without what follows:\n\n%2").arg(QFileInfo(path).fileName(), listed(read.dropped)));
    return true;
}

// Replaces the whole store of user files. The reset action must exist already, since its state is
// set from the new folder at once.
void JSONPLOT::set_user_folder(const QString &folder)
{
    m_userFiles = UserFiles(folder);
    m_resetFirstView->setEnabled(m_userFiles.hasFirstView());
}

void JSONPLOT::use_view_for_new_tabs()
{
    LogPage *page = current_page();
    if (!page)
        return;
    QString error;
    if (!m_userFiles.saveFirstView(page->state(), error))
        tell(QStringLiteral("Cannot keep the view"), QStringLiteral("The view could not be kept for new tabs:\n%1").arg(error));
    // Asked of the store again, not simply switched on: after a failed save the action still tells
    // whether a first view is there.
    m_resetFirstView->setEnabled(m_userFiles.hasFirstView());
}

void JSONPLOT::reset_first_view()
{
    m_userFiles.resetFirstView();
    m_resetFirstView->setEnabled(m_userFiles.hasFirstView());
}

void JSONPLOT::open_recent(const QString &path)
{
    // The list can be older than the disk. A path that is gone is removed from it, so it is not
    // offered again; workspaces are in the list too, added when they are saved or opened.
    if (!QFileInfo::exists(path)) {
        m_userFiles.removeRecent(path);
        tell(QStringLiteral("File not found"),
             QStringLiteral("%1 no longer exists; it is taken off the recent files.").arg(path));
        return;
    }
    open_logs({path});
}
