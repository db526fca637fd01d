#pragma once

#include "app/computed_channels.h"
#include "app/user_files.h"

#include <QCursor>
#include <QMainWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class ClosableTabWidget;
class LogLoader;
struct LoadedLog;
class LogPage;
class QAction;
class QDialog;
class QMenu;
class QVBoxLayout;
struct PageState;

// Whether path names a workspace file rather than a log: by its ending.
bool is_workspace_file(const QString &path);

// The main window: a "Tool Box" toolbar ("Open File", "Mouse Click") over the tab
// container that holds one LogPage per opened log. It has logs read in the background,
// creates the pages and tells them whether cursor mode is on; everything else happens
// inside a page. Files named on the command line, picked in the file dialog or dropped
// on the window all open through open_log, one by one, in that order.
class JSONPLOT : public QMainWindow
{
    Q_OBJECT
public:
    explicit JSONPLOT(QWidget *parent = nullptr);

    // "Open File": asks for logs and opens them in the order listed.
    void new_tab();
    // The one way a log is opened: has the log at path read in the background, after any
    // logs asked for before it. Once read, its three lengths go to standard output and it
    // gets a new tab (added at the end, not made current unless it is the only one);
    // logOpened follows. A log that cannot be read adds no tab and leaves the others as
    // they are; the user is told in a warning box, and logFailed follows. A read
    // cancelled (from the progress dialog, or by closing the window) adds nothing,
    // writes nothing, and ends in logCancelled.
    void open_log(const QString &path);
    // open_log for each path in turn, as one batch: its failures are told in one warning
    // box, which lists each file with its fault (the first ten, then how many more) and
    // grows as they come. No warning box keeps the window's keys from it.
    void open_logs(const QStringList &paths);

    // Has the file of page read again in the background, then puts it into page's tab with
    // page's state (LogPage::state(): its time window, hidden traces, cursor lines that
    // still fall inside the log with their roles, keep fitting, vertical ranges);
    // logReloaded follows. The new page takes the old one's place, which is deleted later;
    // a file that no longer reads gives its message (and logFailed) and leaves the tab as
    // it was; a cancelled read ends in logCancelled. A page closed meanwhile is left alone.
    // Every log the page's state names (PageState::logs: a compared log too) is read
    // again, and the tab changes only once all have read; logReloaded and, while
    // comparing, comparisonOpened follow.
    void reload(LogPage *page);

    // "Compare with…": asks for a second log and lays it over the current page.
    void compare_with();
    // Has the log at path read in the background, like any log, and lays it over page
    // (LogPage::compareWith), in place of the one it compared with before; the tab's title
    // gets " vs " and the compared log's title, its tooltip both paths. A log that cannot
    // be read leaves the page as it was, with a message, and logFailed; a cancelled read
    // ends in logCancelled. comparisonOpened follows success. offset and aligned, when
    // given, are set once it is laid over (a reload keeps them so).
    void compare_page_with(LogPage *page, const QString &path, std::optional<double> offset = std::nullopt,
                           std::optional<std::pair<std::size_t, std::size_t>> aligned = std::nullopt);
    // "Stop comparing" on the current page.
    void stop_comparing();

    // Workspaces (.cvtws): every tab's state with its logs (workspace/workspace_file.h).
    // "Save workspace" (Ctrl+S) writes to the workspace last opened or saved, and asks for
    // a file where there is none; "Save workspace as…" (Ctrl+Shift+S) always asks.
    void save_workspace();
    void save_workspace_as();
    // Writes every tab to path; a failure is told and changes nothing. Returns whether the
    // file was written.
    bool save_workspace_to(const QString &path);
    // Opens the workspace at path after the tabs open now: a tab for each of its tabs, in
    // its order, each with its logs read again and the state restored. Logs that no longer
    // exist are named in one dialog with a Locate… button for each; a tab whose own log
    // is missing or no longer reads is left out, a compared one is left out of its tab.
    // What was left out is told in one message once the tabs are open; workspaceOpened
    // follows (workspaceFailed for a file that is not a workspace this viewer reads).
    void open_workspace(const QString &path);
    const QString &workspace_path() const { return m_workspacePath; }
    // "Save view…": the current tab's view (its state without logs, cursor lines and time
    // window) to a file; "Apply view…": such a file's view to the current tab.
    void save_view();
    void apply_view();
    bool apply_view_from(LogPage *page, const QString &path);

    // What the window keeps of its user between runs (app/user_files.h); nothing until a
    // folder is given (main() gives the user's configuration folder).
    void set_user_folder(const QString &folder);
    const UserFiles &user_files() const { return m_userFiles; }
    // "Use this view for new tabs": the current tab's view becomes the first view of every
    // tab opened later; "Reset to the standard view" forgets it.
    void use_view_for_new_tabs();
    void reset_first_view();
    // Opens a file of the recent list; one that no longer exists is taken off it, with a
    // message.
    void open_recent(const QString &path);

    // Computed channels (app/computed_channels.h): the window's list, applied to every log
    // of every tab (a compared one too) and to the logs opened later. set_channels takes a
    // sound list (computed::check; else it returns the fault and changes nothing), then
    // evaluates on the shared pool, for each tab, what changed and what reads it, and puts
    // a page of the logs with their channels in the tab's place with its state, as a
    // reload does (channelsApplied follows). A channel a log cannot have (a name it lacks)
    // is left out of that log, told once.
    const computed::Definitions &channels() const { return m_channels; }
    QString set_channels(computed::Definitions channels);
    // The names a formula may read of the open logs' own channels.
    computed::LogChannelName log_channel_names() const;
    // "New channel…" (Ctrl+Shift+N), "Edit channel ▸ name", "Remove channel ▸ name" (asks
    // first): each through its dialog.
    void new_channel();
    void edit_channel(const QString &name);
    void remove_channel(const QString &name);
    // "Import channels…" adds a channels file's definitions (those whose names are taken
    // replace them); "Export channels…" writes the list. Each returns whether it did.
    void import_channels();
    void export_channels();
    bool import_channels_from(const QString &path);
    bool export_channels_to(const QString &path);
    QMenu *channelsMenu() const { return m_channelsMenu; }
    QAction *newChannelAction() const { return m_newChannel; }

    // The chart of the current tab as a picture on the clipboard.
    void copy_image();
    // Asks for a file name (and whether to include the watermark) and saves the current
    // tab's chart there.
    void save_image();
    // Saves page's chart to path (PNG or SVG by the name's ending); a failure is told in
    // a warning box and changes nothing. Returns whether the file was written.
    bool save_image_to(LogPage *page, const QString &path, bool withWatermark);

    // "Mouse Click" checked or unchecked: cursor mode on or off, for every page.
    void set_cursor_mode(bool on);
    // Closes the tab of page.
    void close_tab(QWidget *tab_widget);

    LogPage *current_page() const;
    // The tab container, one tab per opened log.
    ClosableTabWidget *tabs() const { return m_tabs; }
    // Reads the logs off the GUI thread, one after another; shows their progress.
    LogLoader *loader() const { return m_loader; }
    // Cursor mode: 1 while chart clicks place cursor lines, 0 otherwise.
    int current_cursor_flag() const { return m_currentCursorFlag; }
    // The pointer over the tabs in cursor mode, and the image it is made from.
    const QCursor &current_cursor() const { return m_currentCursor; }
    const QPixmap &cursor_pix() const { return m_cursorPix; }
    QVBoxLayout *central_layout() const { return m_centralLayout; }

    // The toolbar's actions; the others are the window's shortcuts and chart menu entries.
    QAction *openFileAction() const { return m_openFile; }     // Ctrl+O
    QAction *mouseClickAction() const { return m_mouseClick; } // Ctrl+M
    QAction *copyImageAction() const { return m_copyImage; }
    QAction *shiftCurveAction() const { return m_shiftCurve; } // Ctrl+K, checkable
    QAction *launchesAction() const { return m_launches; }     // Ctrl+L
    QAction *pullsAction() const { return m_pulls; }           // Ctrl+P, checkable
    QAction *compareAction() const { return m_compare; }       // Ctrl+Shift+O
    QAction *stopComparingAction() const { return m_stopComparing; }

    // Shows nothing: the window's only toolbar is not to be hidden by a stray right click.
    QMenu *createPopupMenu() override;

signals:
    // A log was read and its page added.
    void logOpened(LogPage *page);
    // A log was read again and its new page took the old one's place.
    void logReloaded(LogPage *page);
    // A log was read and laid over page; path is the compared log's.
    void comparisonOpened(LogPage *page, const QString &path);
    // A log could not be opened or reloaded: the path and the reason shown to the user.
    void logFailed(const QString &path, const QString &error);
    // The read of a log, to open or to reload it, was cancelled.
    void logCancelled(const QString &path);
    // A page with the window's computed channels took page's place.
    void channelsApplied(LogPage *page);
    // A channel dialog is about to be shown (tests drive it from here).
    void channelDialogOpened(QDialog *dialog);
    // A picture could not be saved: the path and the reason shown to the user.
    void imageFailed(const QString &path, const QString &error);
    // The tabs of the workspace at path are open (those that could be).
    void workspaceOpened(const QString &path);
    // A workspace could not be opened or saved: the path and the reason told.
    void workspaceFailed(const QString &path, const QString &error);

protected:
    // A layout request ends in fit_minimum_size().
    bool event(QEvent *event) override;
    // Closing the window cancels the reads in progress and queued.
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The logs asked for together, and those of them that could not be opened.
    struct OpenBatch
    {
        QStringList failed; // "name: fault"
        QPointer<QMessageBox> box;
    };

    void open_in_batch(const QString &path, const std::shared_ptr<OpenBatch> &batch);
    void tell_failure(OpenBatch &batch, const QString &path, const QString &error);
    LogPage *show_log(const QString &path, LoadedLog result, OpenBatch &batch);
    void read_again(LogPage *page, const QStringList &paths, std::shared_ptr<std::vector<LoadedLog>> read);
    // Puts a page of the logs read again from paths (the page's own first) in page's
    // place, with page's state.
    LogPage *replace_page(LogPage *page, const QStringList &paths, std::vector<LoadedLog> logs, bool announce = true);
    // The context of the reads asked for on a page's tab: a child of the page that a
    // reload hands on to the new page, and that goes with the tab.
    static QObject *tab_reads(LogPage *page);
    void build_menus();
    // The Channels menu and the New channel action, which the chart's menu takes too.
    void build_channels_menu();
    // Evaluates the window's channels on page's logs on the shared pool, then puts a page
    // of them in its place; previous: the definitions its logs carry now.
    void apply_channels(LogPage *page, const computed::Definitions &previous);
    // The loader's transform for the window's channels now.
    void update_channel_transform();
    // The channels a page's logs carry are told by a tag (the loader's transform tag, a
    // property of the page): a log read with other channels than the window's now marks
    // its page, and a page so marked has them applied again once it is shown.
    static void note_channels_tag(LogPage *page, const LoadedLog &log);
    void follow_channels(LogPage *page);
    // Lines of notes not told before, told in one box.
    void tell_channel_notes(const QString &path, const QStringList &notes);
    // The channel dialog, window-modal: a new channel, or the one at index editing.
    void open_channel_dialog(const QString &title, std::optional<std::size_t> editing);
    // announce: the log's lengths to standard output, as for a log opened or reloaded.
    LogPage *make_page(LoadedLog result, const QString &path, bool announce = true);
    LogPage *add_page(LogPage *page, const QString &path);
    // The workspace being opened: its tabs opened one after another, so that they keep
    // their order.
    struct WorkspaceOpening;
    void open_workspace_tab(std::shared_ptr<WorkspaceOpening> opening);
    void finish_workspace(const WorkspaceOpening &opening);
    // Asks where the logs of states that no longer exist are now; those not found are
    // left out of the states, the tabs of missing own logs altogether. Returns what was
    // left out, one line each; nullopt where the user cancelled opening.
    std::optional<QStringList> locate_missing(std::vector<PageState> &states);
    QMessageBox *tell(const QString &title, const QString &text);
    void step_tab(int step);
    void update_actions();
    void update_tab(LogPage *page);
    // The window's minimum: what its layout needs, within 90 % of the screen's available
    // area. Where the layout needs more, the charts keep smaller plotting rectangles.
    void fit_minimum_size();

    ClosableTabWidget *m_tabs = nullptr;
    QWidget *m_centralWidget = nullptr;
    QVBoxLayout *m_centralLayout = nullptr;
    QPixmap m_cursorPix;
    QPixmap m_cursorScaledPix;
    QCursor m_currentCursor;
    int m_currentCursorFlag = 0;
    bool m_shownBefore = false;

    QAction *m_openFile = nullptr;
    QAction *m_mouseClick = nullptr;
    QAction *m_shiftCurve = nullptr;
    QAction *m_launches = nullptr;
    QAction *m_pulls = nullptr;
    QAction *m_compare = nullptr;
    QAction *m_stopComparing = nullptr;
    QAction *m_closeTab = nullptr;    // Ctrl+W
    QAction *m_nextTab = nullptr;     // Ctrl+Tab
    QAction *m_previousTab = nullptr; // Ctrl+Shift+Tab
    QAction *m_quit = nullptr;        // Ctrl+Q
    // In every chart's context menu; they act on the current tab.
    QAction *m_reload = nullptr;      // F5
    QAction *m_copyImage = nullptr;
    QAction *m_saveImage = nullptr;
    QAction *m_saveWorkspace = nullptr;   // Ctrl+S
    QAction *m_saveWorkspaceAs = nullptr; // Ctrl+Shift+S
    QAction *m_saveView = nullptr;
    QAction *m_applyView = nullptr;
    QString m_workspacePath;
    UserFiles m_userFiles;
    QAction *m_useViewForNewTabs = nullptr;
    QAction *m_resetFirstView = nullptr;
    QMenu *m_recentMenu = nullptr;
    LogLoader *m_loader = nullptr;
    computed::Definitions m_channels;
    quint64 m_channelsTag = 0; // changes with m_channels
    QStringList m_toldNotes;
    QAction *m_newChannel = nullptr; // Ctrl+Shift+N
    QMenu *m_channelsMenu = nullptr;
    QMenu *m_editChannelMenu = nullptr;
    QMenu *m_removeChannelMenu = nullptr;

    // The watermark image, read from its file for the first page and shared by every page
    // after it (null when the file is not an image).
    std::optional<QPixmap> m_watermarkSource;
};
