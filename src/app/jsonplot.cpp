#include "app/jsonplot.h"

#include "app/closable_tab_widget.h"
#include "app/diagnostics.h"
#include "app/log_loader.h"
#include "app/resource_path.h"
#include "chart/log_tab.h"
#include "log/log_reader.h"

#include <QAction>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QToolBar>
#include <QVBoxLayout>

JSONPLOT::JSONPLOT(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Ostrel \u2013 CVT Log Viewer"));
    resize(1280, 640);
    setWindowIcon(QIcon(image_path(QStringLiteral("./image/ostrellogo.png"))));

    tabs = new ClosableTabWidget;
    central_widget = new QWidget;
    setCentralWidget(central_widget);

    openFileAction = new QAction(QIcon(image_path(QStringLiteral("./image/open.png"))), QStringLiteral("Open File"), this);
    connect(openFileAction, &QAction::triggered, this, &JSONPLOT::new_tab);
    mouseClickAction = new QAction(QIcon(image_path(QStringLiteral("./image/mouseIcon.png"))),
                                   QStringLiteral("Mouse Click"), this);
    mouseClickAction->setCheckable(true);
    connect(mouseClickAction, &QAction::toggled, this, &JSONPLOT::set_cursor_mode);

    cursor_pix = QPixmap(image_path(QStringLiteral("./image/mouse.png")));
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

    log_loader = new LogLoader(this, this);
}

void JSONPLOT::new_tab()
{
    const QString path = QFileDialog::getOpenFileName(nullptr, QString(), QString(), QStringLiteral("JSON (*.json)"));
    if (path.isEmpty())
        return;
    open_log(path);
}

void JSONPLOT::open_log(const QString &path)
{
    log_loader->read(path, this, [this, path](cvtlog::LogReadResult result) { show_log(path, std::move(result)); });
}

LogTab *JSONPLOT::open_log_and_wait(const QString &path)
{
    LogTab *page = nullptr;
    bool ended = false;
    QEventLoop loop;
    log_loader->read(path, this, [&, path](cvtlog::LogReadResult result) {
        page = show_log(path, std::move(result));
        ended = true;
        loop.quit();
    });
    if (!ended)
        loop.exec();
    return page;
}

LogTab *JSONPLOT::show_log(const QString &path, cvtlog::LogReadResult result)
{
    if (result.cancelled) {
        emit logCancelled(path);
        return nullptr;
    }
    // The log is read before its tab exists, so a bad file leaves nothing behind.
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

    const cvtlog::LogSeries &series = *result.series;
    write_diagnostic(QByteArray::number(qulonglong(series.data_RR.size())) + '\n'
                     + QByteArray::number(qulonglong(series.data_ms2.size())) + '\n'
                     + QByteArray::number(qulonglong(series.data_VSS.size())) + '\n');

    const QPixmap watermark(image_path(resource_path(QStringLiteral("image/waterimg.png"))));
    auto *page = new LogTab(std::move(result.series), watermark);
    page->setCursorMode(mouseClickAction->isChecked());
    connect(mouseClickAction, &QAction::toggled, page, &LogTab::setCursorMode);
    tabs->add_page(page, tab_title(path));
    emit logOpened(page);
    return page;
}

void JSONPLOT::closeEvent(QCloseEvent *event)
{
    log_loader->cancelAll();
    QMainWindow::closeEvent(event);
}

void JSONPLOT::set_cursor_mode(bool on)
{
    current_cursor_flag = on ? 1 : 0;
    tabs->setCursor(on ? current_cursor : QCursor(Qt::ArrowCursor));
}

void JSONPLOT::close_tab(QWidget *tab_widget)
{
    tabs->close_tab(tabs->indexOf(tab_widget));
}
