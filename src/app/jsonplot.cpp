#include "app/jsonplot.h"

#include "app/closable_tab_widget.h"
#include "app/resource_path.h"
#include "chart/log_tab.h"
#include "log/log_reader.h"
#include "plot/plot_widget.h"
#include "plot/view_box.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <cstdio>

JSONPLOT::JSONPLOT(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Ostrel \u2013 CVT Log Viewer"));
    resize(1280, 640);
    setWindowIcon(QIcon(QStringLiteral("./image/ostrellogo.png")));

    tabs = new ClosableTabWidget;
    central_widget = new QWidget;
    setCentralWidget(central_widget);

    openFileAction = new QAction(QIcon(QStringLiteral("./image/open.png")), QStringLiteral("Open File"), this);
    connect(openFileAction, &QAction::triggered, this, &JSONPLOT::new_tab);
    mouseClickAction = new QAction(QIcon(QStringLiteral("./image/mouseIcon.png")), QStringLiteral("Mouse Click"), this);
    mouseClickAction->setCheckable(true);
    connect(mouseClickAction, &QAction::triggered, this, &JSONPLOT::mouseclick);

    cursor_pix = QPixmap(QStringLiteral("./image/mouse.png"));
    if (!cursor_pix.isNull())
        cursor_scaled_pix = cursor_pix.scaled(20, 20, Qt::KeepAspectRatio);
    // Without its image the cursor-mode pointer falls back to a crosshair rather than
    // an invisible one.
    current_cursor = cursor_scaled_pix.isNull() ? QCursor(Qt::CrossCursor) : QCursor(cursor_scaled_pix, -1, -1);
    current_cursor_flag = 0;

    QToolBar *toolBar = addToolBar(QStringLiteral("Tool Box"));
    toolBar->setObjectName(QStringLiteral("Tool Box"));
    toolBar->addAction(openFileAction);
    toolBar->addAction(mouseClickAction);

    central_layout = new QVBoxLayout(central_widget);
    central_layout->addWidget(tabs);
    central_layout->setContentsMargins(10, 10, 10, 10);
}

void JSONPLOT::new_tab()
{
    const QString path = QFileDialog::getOpenFileName(nullptr, QString(), QString(), QStringLiteral("JSON (*.json)"));
    if (path.isEmpty())
        return;
    open_log(path);
}

LogTab *JSONPLOT::open_log(const QString &path)
{
    // The log is read before its tab exists, so a bad file leaves nothing behind.
    cvtlog::LogReadResult result = cvtlog::read_log_file(path);
    if (!result) {
        const QString name = QFileInfo(path).fileName();
        auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Cannot open log"),
                                    QStringLiteral("%1 could not be opened:\n%2").arg(name, result.error),
                                    QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        emit logFailed(path, result.error);
        return nullptr;
    }

    auto *page = new LogTab(std::move(result.series));
    tabs->addTab(page, tab_title(path));

    auto *closeButton = new QPushButton;
    closeButton->setGeometry(0, 0, 20, 20);
    closeButton->setFixedSize(20, 20);
    closeButton->setIcon(QIcon(QStringLiteral("./image/cross.png")));
    closeButton->setToolTip(QStringLiteral("Close"));
    connect(closeButton, &QPushButton::clicked, this, [this, page] { close_tab(page); });
    tabs->tabBar()->setTabButton(tabs->indexOf(page), QTabBar::RightSide, closeButton);

    page->current_item = true;
    page->original_pixmap = QPixmap(resource_path(QStringLiteral("image/waterimg.png")));
    page->pixmap_item = nullptr;

    const cvtlog::LogSeries &series = page->data();
    std::printf("%zu\n%zu\n%zu\n", series.data_RR.size(), series.data_ms2.size(), series.data_VSS.size());
    std::fflush(stdout);

    page->build_chart();
    connect(page->lineplot, &plot::PlotWidget::sceneClicked, this, &JSONPLOT::mouse_clicked);
    page->build_toggles();
    page->build_layout();
    return page;
}

void JSONPLOT::mouseclick()
{
    current_cursor_flag = current_cursor_flag == 1 ? 0 : 1;
    if (current_cursor_flag == 1)
        tabs->setCursor(current_cursor);
    else
        tabs->setCursor(Qt::ArrowCursor);
}

void JSONPLOT::close_tab(QWidget *tab_widget)
{
    const int index = tabs->indexOf(tab_widget);
    if (index < 0)
        return;
    tabs->removeTab(index);
    // A closed page is never shown again; freeing it returns the memory of its series.
    tab_widget->deleteLater();
}

void JSONPLOT::mouse_clicked(const QPointF &scenePos)
{
    auto *page = qobject_cast<LogTab *>(tabs->currentWidget());
    if (!page || current_cursor_flag != 1)
        return;
    if (page->current_item)
        page->place_cursor_line(page->v1->mapSceneToView(scenePos));
    page->current_item = true;
}
