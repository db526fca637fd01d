#include "app/closable_tab_widget.h"

ClosableTabWidget::ClosableTabWidget(QWidget *parent)
    : QTabWidget(parent)
{
    setTabsClosable(true);
    connect(this, &QTabWidget::tabCloseRequested, this, &ClosableTabWidget::close_tab);
}

void ClosableTabWidget::close_tab(int index)
{
    if (QWidget *page = widget(index))
        page->deleteLater();
    removeTab(index);
}
