#pragma once

#include <QTabWidget>

class QLabel;

// The tab container: closable tabs whose close requests delete their page. The tabs can
// be reordered by dragging; while there is none, a hint fills the container.
class ClosableTabWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit ClosableTabWidget(QWidget *parent = nullptr);

    // Appends page under title, shown as it is (an "&" in it is no shortcut), with a
    // close button of our own in place of the tab bar's. Returns the tab's index.
    int add_page(QWidget *page, const QString &title);

    // Gives the tab at index another title, shown as it is.
    void set_title(int index, const QString &title);

    // Puts page in the place of the tab at index, with that tab's title, tooltip and
    // current state and a close button of its own; the old page is deleted once control
    // returns to the event loop. Returns the old page.
    QWidget *replace_page(int index, QWidget *page);

    // The one way a tab goes, whichever button or request closes it: the tab is removed
    // and its page deleted once control returns to the event loop.
    void close_tab(int index);

    // The text shown in the middle of the container while it holds no tab.
    void set_empty_hint(const QString &text);
    QLabel *empty_hint() const { return m_emptyHint; }

protected:
    void tabInserted(int index) override;
    void tabRemoved(int index) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void addCloseButton(QWidget *page);
    void updateEmptyHint();

    QLabel *m_emptyHint = nullptr;
};
