#pragma once

#include <QCursor>
#include <QMainWindow>
#include <QPixmap>

class ClosableTabWidget;
class LogLoader;
class LogTab;
class QAction;
class QVBoxLayout;

namespace cvtlog {
struct LogReadResult;
}

// The main window: a "Tool Box" toolbar ("Open File", "Mouse Click") over the tab
// container that holds one LogTab per opened log. It has logs read in the background,
// creates the pages and tells them whether cursor mode is on; everything else happens
// inside a page.
class JSONPLOT : public QMainWindow
{
    Q_OBJECT
public:
    explicit JSONPLOT(QWidget *parent = nullptr);

    ClosableTabWidget *tabs = nullptr;
    QWidget *central_widget = nullptr;
    QVBoxLayout *central_layout = nullptr;
    QPixmap cursor_pix;
    QPixmap cursor_scaled_pix;
    QCursor current_cursor;
    int current_cursor_flag = 0;    // 1 while chart clicks place cursor lines

    QAction *openFileAction = nullptr;
    QAction *mouseClickAction = nullptr;
    // Reads the logs off the GUI thread, one after another; shows their progress.
    LogLoader *log_loader = nullptr;

    // "Open File": asks for a log and opens it.
    void new_tab();
    // The one way a log is opened: has the log at path read in the background, after any
    // logs asked for before it. Once read, its three lengths go to standard output and it
    // gets a new tab (added at the end, not made current unless it is the only one);
    // logOpened follows. A log that cannot be read adds no tab and leaves the others as
    // they are; the user is told in a warning box, and logFailed follows. A read
    // cancelled (from the progress dialog, or by closing the window) adds nothing,
    // writes nothing, and ends in logCancelled.
    void open_log(const QString &path);
    // open_log, then runs the event loop until this log's read has ended, for callers
    // that need the page at once. Returns the page, or nullptr.
    LogTab *open_log_and_wait(const QString &path);

    // "Mouse Click" checked or unchecked: cursor mode on or off, for every page.
    void set_cursor_mode(bool on);
    // Closes the tab of page.
    void close_tab(QWidget *tab_widget);

signals:
    // A log was read and its page added.
    void logOpened(LogTab *page);
    // A log could not be opened: the path and the reason shown to the user.
    void logFailed(const QString &path, const QString &error);
    // The read of a log was cancelled.
    void logCancelled(const QString &path);

protected:
    // Closing the window cancels the reads in progress and queued.
    void closeEvent(QCloseEvent *event) override;

private:
    LogTab *show_log(const QString &path, cvtlog::LogReadResult result);
};
