#pragma once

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

class ClosableTabWidget;
class LogLoader;
struct LoadedLog;
class LogPage;
class QAction;
class QMenu;
class QVBoxLayout;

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
    // A compared page has its compared log read again too, and changes only when both
    // read; logReloaded and then comparisonOpened follow.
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
    // A picture could not be saved: the path and the reason shown to the user.
    void imageFailed(const QString &path, const QString &error);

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
    LogPage *show_reload(LogPage *page, LoadedLog result);
    // Puts a page of result (with compared laid over it, where given) in page's place,
    // with page's state.
    LogPage *replace_page(LogPage *page, LoadedLog result, LoadedLog *compared);
    // The context of the reads asked for on a page's tab: a child of the page that a
    // reload hands on to the new page, and that goes with the tab.
    static QObject *tab_reads(LogPage *page);
    LogPage *make_page(LoadedLog result, const QString &path);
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
    LogLoader *m_loader = nullptr;

    // The watermark image, read from its file for the first page and shared by every page
    // after it (null when the file is not an image).
    std::optional<QPixmap> m_watermarkSource;
};
