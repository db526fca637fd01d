#pragma once

#include <QTabWidget>

// The tab container: closable tabs whose close requests delete their page.
class ClosableTabWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit ClosableTabWidget(QWidget *parent = nullptr);

    // Appends page under title, shown as it is (an "&" in it is no shortcut), with a
    // close button of our own in place of the tab bar's. Returns the tab's index.
    int add_page(QWidget *page, const QString &title);

    // The one way a tab goes, whichever button or request closes it: the tab is removed
    // and its page deleted once control returns to the event loop.
    void close_tab(int index);
};
