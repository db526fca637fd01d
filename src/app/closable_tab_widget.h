#pragma once

#include <QTabWidget>

// The tab container: closable tabs whose close requests delete their page.
class ClosableTabWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit ClosableTabWidget(QWidget *parent = nullptr);

    void close_tab(int index);
};
