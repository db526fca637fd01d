#include "app/jsonplot.h"

#include "app/closable_tab_widget.h"
#include "app/diagnostics.h"
#include "app/log_loader.h"
#include "app/resource_path.h"
#include "app/tab_title.h"
#include "page/page_picture.h"
#include "page/log_page.h"
#include "chart/trace_chart.h"
#include "traces/trace_table.h"
#include "chart/trace_toggles.h"
#include "cursor/cursor_lines.h"
#include "log/log_reader.h"
#include "plot/infinite_line.h"
#include "plot/view_box.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString logFilter = QStringLiteral("JSON (*.json)");
const QString pngFilter = QStringLiteral("PNG image (*.png)");
const QString svgFilter = QStringLiteral("SVG image (*.svg)");

// The logs a drag carries: local files named *.json, all of them, or none at all when
// anything else comes along, so that a drop is taken whole or refused whole.
QStringList dragged_logs(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls())
        return {};
    QStringList paths;
    for (const QUrl &url : mime->urls()) {
        const QString path = url.toLocalFile();
        if (path.isEmpty() || !path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
            return {};
        paths.append(path);
    }
    return paths;
}

// Accepts a drag or drop that carries logs only, refuses any other; returns the logs.
QStringList take_logs(QDropEvent *event)
{
    const QStringList paths = dragged_logs(event->mimeData());
    if (paths.isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
    return paths;
}

// An action's text with its shortcut, as a toolbar button's tooltip shows it.
QString tool_tip(const QAction *action)
{
    return QStringLiteral("%1 (%2)").arg(action->text(), action->shortcut().toString(QKeySequence::NativeText));
}

} // namespace

JSONPLOT::JSONPLOT(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Ostrel \u2013 CVT Log Viewer"));
    resize(1280, 640);
    setWindowIcon(QIcon(image_path(QStringLiteral("./image/ostrellogo.png"))));
    setAcceptDrops(true);

    tabs = new ClosableTabWidget;
    tabs->set_empty_hint(QStringLiteral("No log is open.\n\nOpen one with Open File in the toolbar or Ctrl+O,\n"
                                        "or drop .json files on this window."));
    central_widget = new QWidget;
    setCentralWidget(central_widget);

    openFileAction = new QAction(QIcon(image_path(QStringLiteral("./image/open.png"))), QStringLiteral("Open File"), this);
    openFileAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    openFileAction->setToolTip(tool_tip(openFileAction));
    connect(openFileAction, &QAction::triggered, this, &JSONPLOT::new_tab);
    mouseClickAction = new QAction(QIcon(image_path(QStringLiteral("./image/mouseIcon.png"))),
                                   QStringLiteral("Mouse Click"), this);
    mouseClickAction->setCheckable(true);
    mouseClickAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    mouseClickAction->setToolTip(tool_tip(mouseClickAction));
    connect(mouseClickAction, &QAction::toggled, this, &JSONPLOT::set_cursor_mode);

    // Shortcuts of the window without a button of their own.
    closeTabAction = new QAction(QStringLiteral("Close Tab"), this);
    closeTabAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(closeTabAction, &QAction::triggered, this, [this] { tabs->close_tab(tabs->currentIndex()); });
    nextTabAction = new QAction(QStringLiteral("Next Tab"), this);
    nextTabAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
    connect(nextTabAction, &QAction::triggered, this, [this] { step_tab(1); });
    previousTabAction = new QAction(QStringLiteral("Previous Tab"), this);
    // With Shift held, X11 and Wayland deliver Tab as Backtab.
    previousTabAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)});
    connect(previousTabAction, &QAction::triggered, this, [this] { step_tab(-1); });
    quitAction = new QAction(QStringLiteral("Quit"), this);
    quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quitAction, &QAction::triggered, this, &QWidget::close);
    reloadAction = new QAction(QStringLiteral("Reload"), this);
    reloadAction->setShortcut(QKeySequence(Qt::Key_F5));
    connect(reloadAction, &QAction::triggered, this, [this] { reload(current_page()); });
    copyImageAction = new QAction(QStringLiteral("Copy image"), this);
    connect(copyImageAction, &QAction::triggered, this, &JSONPLOT::copy_image);
    saveImageAction = new QAction(QStringLiteral("Save image\u2026"), this);
    connect(saveImageAction, &QAction::triggered, this, &JSONPLOT::save_image);
    addActions({closeTabAction, nextTabAction, previousTabAction, quitAction, reloadAction, copyImageAction,
                saveImageAction});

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
    // Dragged out of the window, the toolbar would float over the chart.
    toolBar->setFloatable(false);

    central_layout = new QVBoxLayout(central_widget);
    central_layout->addWidget(tabs);
    central_layout->setContentsMargins(10, 10, 10, 10);

    connect(tabs, &QTabWidget::currentChanged, this, &JSONPLOT::update_actions);
    update_actions();

    // Pages travel in signals that tests and queued connections take apart.
    qRegisterMetaType<LogPage *>();
    log_loader = new LogLoader(this, this);
}

void JSONPLOT::new_tab()
{
    open_logs(QFileDialog::getOpenFileNames(nullptr, QString(), QString(), logFilter));
}

void JSONPLOT::open_logs(const QStringList &paths)
{
    for (const QString &path : paths)
        open_log(path);
}

void JSONPLOT::open_log(const QString &path)
{
    log_loader->read(path, this, [this, path](LoadedLog result) { show_log(path, std::move(result)); });
}

LogPage *JSONPLOT::open_log_and_wait(const QString &path)
{
    return read_and_wait(path, this, [this, path](LoadedLog result) { return show_log(path, std::move(result)); });
}

LogPage *JSONPLOT::read_and_wait(const QString &path, QObject *context,
                                const std::function<LogPage *(LoadedLog)> &show)
{
    LogPage *page = nullptr;
    bool ended = false;
    QEventLoop loop;
    // The loader drops the result of a read whose context has gone: stop waiting then too.
    connect(context, &QObject::destroyed, &loop, [&] {
        ended = true;
        loop.quit();
    });
    log_loader->read(path, context, [&](LoadedLog result) {
        page = show(std::move(result));
        ended = true;
        loop.quit();
    });
    if (!ended)
        loop.exec();
    return page;
}

LogPage *JSONPLOT::show_log(const QString &path, LoadedLog result)
{
    if (result.cancelled) {
        emit logCancelled(path);
        return nullptr;
    }
    // The log is read before its tab exists, so a bad file leaves nothing behind.
    if (!result) {
        tell(QStringLiteral("Cannot open log"),
             QStringLiteral("%1 could not be opened:\n%2").arg(QFileInfo(path).fileName(), result.error));
        emit logFailed(path, result.error);
        return nullptr;
    }
    LogPage *page = make_page(std::move(result.series), path, result.caches.get());
    const int index = tabs->add_page(page, tab_title(path));
    tabs->setTabToolTip(index, QFileInfo(path).absoluteFilePath());
    emit logOpened(page);
    return page;
}

LogPage *JSONPLOT::make_page(std::shared_ptr<const cvtlog::LogSeries> series, const QString &path, CurveCaches *caches)
{
    write_diagnostic(QByteArray::number(qulonglong(series->data_RR.size())) + '\n'
                     + QByteArray::number(qulonglong(series->data_ms2.size())) + '\n'
                     + QByteArray::number(qulonglong(series->data_VSS.size())) + '\n');

    if (!watermark_source)
        watermark_source = QPixmap(image_path(resource_path(QStringLiteral("image/waterimg.png"))));
    auto *page = new LogPage(std::move(series), *watermark_source, caches);
    page->setFilePath(path);
    page->setCursorMode(mouseClickAction->isChecked());
    connect(mouseClickAction, &QAction::toggled, page, &LogPage::setCursorMode);
    connect(page->chart(), &TraceChart::contextMenuAboutToShow, this, [this](QMenu *menu) {
        menu->addSeparator();
        menu->addAction(reloadAction);
        menu->addSeparator();
        menu->addAction(copyImageAction);
        menu->addAction(saveImageAction);
    });
    return page;
}

void JSONPLOT::reload(LogPage *page)
{
    if (!page || tabs->indexOf(page) < 0)
        return;
    // The page is the read's context: a tab closed meanwhile drops the result.
    log_loader->read(page->filePath(), page, [this, page](LoadedLog result) {
        show_reload(page, std::move(result));
    });
}

LogPage *JSONPLOT::reload_and_wait(LogPage *page)
{
    if (!page || tabs->indexOf(page) < 0)
        return nullptr;
    return read_and_wait(page->filePath(), page,
                         [this, page](LoadedLog result) { return show_reload(page, std::move(result)); });
}

LogPage *JSONPLOT::show_reload(LogPage *page, LoadedLog result)
{
    const int index = tabs->indexOf(page);
    if (index < 0 || result.cancelled)
        return nullptr;
    const QString path = page->filePath();
    if (!result) {
        tell(QStringLiteral("Cannot reload log"),
             QStringLiteral("%1 could not be read again:\n%2\n\nThe tab shows the log as it was read before.")
                 .arg(QFileInfo(path).fileName(), result.error));
        emit logFailed(path, result.error);
        return nullptr;
    }

    LogPage *fresh = make_page(std::move(result.series), path, result.caches.get());
    for (const auto &trace : cvtlog::traceTable) {
        if (!page->toggles()->toggle(trace)->isChecked())
            fresh->toggles()->toggle(trace)->click();
    }
    const plot::Range window = page->chart()->mainView()->xRange();
    fresh->chart()->mainView()->setXRange(window.min, window.max, 0.0);
    for (const plot::InfiniteLine *line : page->cursorLines()->lines())
        fresh->cursorLines()->place(line->position());
    tabs->replace_page(index, fresh);
    emit logReloaded(fresh);
    return fresh;
}

LogPage *JSONPLOT::current_page() const
{
    return qobject_cast<LogPage *>(tabs->currentWidget());
}

void JSONPLOT::copy_image()
{
    if (LogPage *page = current_page())
        QGuiApplication::clipboard()->setImage(page_image(*page, false));
}

void JSONPLOT::save_image()
{
    QPointer<LogPage> page = current_page();
    if (!page)
        return;
    QFileDialog dialog(this, QStringLiteral("Save image"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt's own dialog, which has room for the watermark choice.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters({pngFilter, svgFilter});
    dialog.setDefaultSuffix(QStringLiteral("png"));
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &filter) {
        dialog.setDefaultSuffix(filter == svgFilter ? QStringLiteral("svg") : QStringLiteral("png"));
    });
    const QFileInfo log(page->filePath());
    dialog.setDirectory(log.absolutePath());
    dialog.selectFile(log.completeBaseName() + QStringLiteral(".png"));
    auto *watermark = new QCheckBox(QStringLiteral("Include the watermark"), &dialog);
    watermark->setObjectName(QStringLiteral("includeWatermark"));
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
        grid->addWidget(watermark, grid->rowCount(), 0, 1, grid->columnCount());
    if (dialog.exec() != QDialog::Accepted || !page || dialog.selectedFiles().isEmpty())
        return;
    save_image_to(page, dialog.selectedFiles().constFirst(), watermark->isChecked());
}

bool JSONPLOT::save_image_to(LogPage *page, const QString &path, bool withWatermark)
{
    const QString error = save_page_picture(*page, path, withWatermark);
    if (error.isEmpty())
        return true;
    tell(QStringLiteral("Cannot save image"),
         QStringLiteral("%1 could not be written:\n%2").arg(QFileInfo(path).fileName(), error));
    emit imageFailed(path, error);
    return false;
}

void JSONPLOT::tell(const QString &title, const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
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

QMenu *JSONPLOT::createPopupMenu()
{
    return nullptr;
}

void JSONPLOT::step_tab(int step)
{
    const int count = tabs->count();
    if (count > 1)
        tabs->setCurrentIndex((tabs->currentIndex() + step + count) % count);
}

void JSONPLOT::update_actions()
{
    const bool open = tabs->count() > 0;
    for (QAction *action : {closeTabAction, reloadAction, copyImageAction, saveImageAction})
        action->setEnabled(open);
}

void JSONPLOT::dragEnterEvent(QDragEnterEvent *event)
{
    take_logs(event);
}

void JSONPLOT::dragMoveEvent(QDragMoveEvent *event)
{
    take_logs(event);
}

void JSONPLOT::dropEvent(QDropEvent *event)
{
    const QStringList paths = take_logs(event);
    if (paths.isEmpty())
        return;
    // Read once the drop is over: the program the files came from waits for it to end.
    QTimer::singleShot(0, this, [this, paths] { open_logs(paths); });
}
