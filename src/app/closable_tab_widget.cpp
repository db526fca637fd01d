#include "app/closable_tab_widget.h"

#include "app/resource_path.h"

#include <QIcon>
#include <QPushButton>
#include <QTabBar>

ClosableTabWidget::ClosableTabWidget(QWidget *parent)
    : QTabWidget(parent)
{
    setTabsClosable(true);
    connect(this, &QTabWidget::tabCloseRequested, this, &ClosableTabWidget::close_tab);
}

int ClosableTabWidget::add_page(QWidget *page, const QString &title)
{
    const int index = addTab(page, QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")));

    auto *closeButton = new QPushButton;
    closeButton->setGeometry(0, 0, 20, 20);
    closeButton->setFixedSize(20, 20);
    closeButton->setIcon(QIcon(image_path(QStringLiteral("./image/cross.png"))));
    closeButton->setToolTip(QStringLiteral("Close"));
    connect(closeButton, &QPushButton::clicked, this, [this, page] { close_tab(indexOf(page)); });
    // The tab bar only hides a button that another replaces; its own would stay for the
    // rest of the session.
    QWidget *barButton = tabBar()->tabButton(index, QTabBar::RightSide);
    tabBar()->setTabButton(index, QTabBar::RightSide, closeButton);
    delete barButton;
    return index;
}

void ClosableTabWidget::close_tab(int index)
{
    QWidget *page = widget(index);
    if (!page)
        return;
    removeTab(index);
    // A closed page is never shown again; freeing it returns the memory of its series.
    page->deleteLater();
}
