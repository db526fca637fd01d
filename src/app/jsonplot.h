#pragma once

#include <QCursor>
#include <QMainWindow>
#include <QPixmap>

class ClosableTabWidget;
class LogTab;
class QAction;
class QVBoxLayout;

// The main window: a "Tool Box" toolbar ("Open File", "Mouse Click") over the tab
// container that holds one LogTab per opened log. It creates the pages and tells them
// whether cursor mode is on; everything else happens inside a page.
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

    // "Open File": asks for a log and opens it.
    void new_tab();
    // Reads the log at path into a new tab (added at the end, not made current unless it
    // is the only one). A log that cannot be read adds no tab and leaves the others as
    // they are; the user is told in a warning box. Returns the page, or nullptr.
    LogTab *open_log(const QString &path);

    // "Mouse Click" checked or unchecked: cursor mode on or off, for every page.
    void set_cursor_mode(bool on);
    // Closes the tab of page.
    void close_tab(QWidget *tab_widget);

signals:
    // A log could not be opened: the path and the reason shown to the user.
    void logFailed(const QString &path, const QString &error);
};
