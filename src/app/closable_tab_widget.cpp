#include "app/closable_tab_widget.h"

#include "app/resource_path.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>

ClosableTabWidget::ClosableTabWidget(QWidget *parent)
    : QTabWidget(parent)
{
    setTabsClosable(true);
    setMovable(true);
    connect(this, &QTabWidget::tabCloseRequested, this, &ClosableTabWidget::close_tab);

    m_emptyHint = new QLabel(this);
    m_emptyHint->setObjectName(QStringLiteral("emptyHint"));
    m_emptyHint->setAlignment(Qt::AlignCenter);
    m_emptyHint->setWordWrap(true);
    m_emptyHint->setForegroundRole(QPalette::PlaceholderText);
    // A file dropped on the hint is a file dropped on the window.
    m_emptyHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    updateEmptyHint();
}

int ClosableTabWidget::add_page(QWidget *page, const QString &title)
{
    const int index = addTab(page, QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")));
    addCloseButton(page);
    return index;
}

void ClosableTabWidget::set_title(int index, const QString &title)
{
    setTabText(index, QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

QWidget *ClosableTabWidget::replace_page(int index, QWidget *page)
{
    QWidget *old = widget(index);
    if (!old)
        return nullptr;
    const bool wasCurrent = currentIndex() == index;
    // The tab's text is already in its shown form; inserted as it is, it stays the same.
    const QString text = tabText(index);
    const QString toolTip = tabToolTip(index);
    insertTab(index, page, text);
    setTabToolTip(index, toolTip);
    addCloseButton(page);
    removeTab(index + 1);
    if (wasCurrent)
        setCurrentIndex(index);
    old->deleteLater();
    return old;
}

void ClosableTabWidget::addCloseButton(QWidget *page)
{
    const int index = indexOf(page);
    auto *closeButton = new QPushButton;
    closeButton->setGeometry(0, 0, 20, 20);
    closeButton->setFixedSize(20, 20);
    closeButton->setIcon(QIcon(image_path(QStringLiteral("./image/cross.png"))));
    closeButton->setToolTip(QStringLiteral("Close"));
    // Looked up at the click: the tab may have been dragged elsewhere meanwhile.
    connect(closeButton, &QPushButton::clicked, this, [this, page] { close_tab(indexOf(page)); });
    // The tab bar only hides a button that another replaces; its own would stay for the
    // rest of the session.
    QWidget *barButton = tabBar()->tabButton(index, QTabBar::RightSide);
    tabBar()->setTabButton(index, QTabBar::RightSide, closeButton);
    delete barButton;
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

void ClosableTabWidget::set_empty_hint(const QString &text)
{
    m_emptyHint->setText(text);
}

void ClosableTabWidget::tabInserted(int index)
{
    QTabWidget::tabInserted(index);
    updateEmptyHint();
}

void ClosableTabWidget::tabRemoved(int index)
{
    QTabWidget::tabRemoved(index);
    updateEmptyHint();
}

void ClosableTabWidget::resizeEvent(QResizeEvent *event)
{
    QTabWidget::resizeEvent(event);
    m_emptyHint->setGeometry(rect());
}

void ClosableTabWidget::updateEmptyHint()
{
    m_emptyHint->setVisible(count() == 0);
    m_emptyHint->raise();
}
