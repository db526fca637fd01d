#include "app/jsonplot.h"

#include "app/closable_tab_widget.h"
#include "app/diagnostics.h"
#include "app/log_loader.h"
#include "app/resource_path.h"
#include "app/tab_title.h"
#include "app/window_size.h"
#include "app/workspace_file.h"
#include "page/log_page.h"
#include "page/page_picture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString logFilter = QStringLiteral("JSON (*.json)");
const QString openFilter = QStringLiteral("Logs and workspaces (*.json *.cvtws);;JSON (*.json);;Workspaces (*.cvtws)");
const QString programName = QStringLiteral("Ostrel \u2013 CVT Log Viewer");
// The window's first size, where the screen has room for it.
constexpr QSize firstSize(1280, 640);
// The smallest plotting rectangle a chart keeps on a screen too small for its usual one.
constexpr QSizeF smallestPlot(100.0, 80.0);

// The logs and workspaces a drag carries: local files named *.json or *.cvtws, all of them, or none at all when
// anything else comes along, so that a drop is taken whole or refused whole.
QStringList dragged_logs(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls())
        return {};
    QStringList paths;
    for (const QUrl &url : mime->urls()) {
        // The name's bytes as the URL carries them, percent-encoded: one that is not
        // UTF-8 is opened by them, not by the replacement characters Qt decodes it to.
        QString path;
#ifdef Q_OS_WIN
        // Windows names are UTF-16, which the URL keeps whole.
        const bool byBytes = false;
#else
        const bool byBytes = url.isLocalFile() && url.host().isEmpty();
#endif
        if (byBytes)
            path = cvtlog::path_from_native(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
        else if (url.isLocalFile())
            path = url.toLocalFile();
        if (path.isEmpty()
            || !(path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) || is_workspace_file(path)))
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
    setWindowTitle(programName);
    // The frame is not known before the window is shown: the style's stands for it, so
    // that a window as large as the screen allows does not reach below it.
    resize(first_window_size(firstSize, screen()->availableGeometry().size(), estimated_frame(*style())));
    setWindowIcon(QIcon(image_path(QStringLiteral("./image/ostrellogo.png"))));
    setAcceptDrops(true);

    m_tabs = new ClosableTabWidget;
    m_tabs->set_empty_hint(QStringLiteral("No log is open.\n\nOpen one with Open File in the toolbar or Ctrl+O,\n"
                                        "or drop .json files on this window."));
    m_centralWidget = new QWidget;
    setCentralWidget(m_centralWidget);

    m_openFile = new QAction(QIcon(image_path(QStringLiteral("./image/open.png"))), QStringLiteral("Open File"), this);
    m_openFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_openFile->setToolTip(tool_tip(m_openFile));
    connect(m_openFile, &QAction::triggered, this, &JSONPLOT::new_tab);
    m_mouseClick = new QAction(QIcon(image_path(QStringLiteral("./image/mouseIcon.png"))),
                                   QStringLiteral("Mouse Click"), this);
    m_mouseClick->setCheckable(true);
    m_mouseClick->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    m_mouseClick->setToolTip(QStringLiteral("Cursor mode: clicks place cursor lines (%1)")
                                 .arg(m_mouseClick->shortcut().toString(QKeySequence::NativeText)));
    connect(m_mouseClick, &QAction::toggled, this, &JSONPLOT::set_cursor_mode);
    m_launches = new QAction(QIcon(image_path(QStringLiteral("./image/launches.png"))), QStringLiteral("Launches"), this);
    m_launches->setCheckable(true);
    m_launches->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    m_launches->setToolTip(QStringLiteral("Launches: every pull-away with its engagement and shift RPM (%1)")
                               .arg(m_launches->shortcut().toString(QKeySequence::NativeText)));
    // Triggered, not toggled: the check follows the current page when the tab changes.
    connect(m_launches, &QAction::triggered, this, [this](bool on) {
        if (LogPage *page = current_page())
            page->setLaunchesShown(on);
    });

    m_compare = new QAction(QIcon(image_path(QStringLiteral("./image/compare.png"))), QStringLiteral("Compare with\u2026"),
                            this);
    m_compare->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    m_compare->setToolTip(QStringLiteral("Compare with another log: laid over this one, dashed (%1)")
                              .arg(m_compare->shortcut().toString(QKeySequence::NativeText)));
    connect(m_compare, &QAction::triggered, this, &JSONPLOT::compare_with);
    m_stopComparing = new QAction(QStringLiteral("Stop comparing"), this);
    connect(m_stopComparing, &QAction::triggered, this, &JSONPLOT::stop_comparing);

    m_shiftCurve = new QAction(QIcon(image_path(QStringLiteral("./image/shiftcurve.png"))),
                               QStringLiteral("Shift Curve"), this);
    m_shiftCurve->setCheckable(true);
    m_shiftCurve->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    m_shiftCurve->setToolTip(tool_tip(m_shiftCurve));
    connect(m_shiftCurve, &QAction::toggled, this, [this](bool on) {
        if (LogPage *page = current_page())
            page->setShiftCurveShown(on);
    });

    m_pulls = new QAction(QStringLiteral("Pulls"), this);
    m_pulls->setCheckable(true);
    m_pulls->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    m_pulls->setToolTip(QStringLiteral("Pulls: every launch of the logs laid over one another from its start (%1)")
                            .arg(m_pulls->shortcut().toString(QKeySequence::NativeText)));
    // Triggered, not toggled: the check follows the current page when the tab changes.
    connect(m_pulls, &QAction::triggered, this, [this](bool on) {
        if (LogPage *page = current_page())
            page->setPullsShown(on);
    });

    // Shortcuts of the window without a button of their own.
    m_closeTab = new QAction(QStringLiteral("Close Tab"), this);
    m_closeTab->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(m_closeTab, &QAction::triggered, this, [this] { m_tabs->close_tab(m_tabs->currentIndex()); });
    m_nextTab = new QAction(QStringLiteral("Next Tab"), this);
    m_nextTab->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
    connect(m_nextTab, &QAction::triggered, this, [this] { step_tab(1); });
    m_previousTab = new QAction(QStringLiteral("Previous Tab"), this);
    // With Shift held, X11 and Wayland deliver Tab as Backtab.
    m_previousTab->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)});
    connect(m_previousTab, &QAction::triggered, this, [this] { step_tab(-1); });
    m_quit = new QAction(QStringLiteral("Quit"), this);
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(m_quit, &QAction::triggered, this, &QWidget::close);
    m_reload = new QAction(QStringLiteral("Reload"), this);
    m_reload->setShortcut(QKeySequence(Qt::Key_F5));
    connect(m_reload, &QAction::triggered, this, [this] { reload(current_page()); });
    m_reload->setShortcutVisibleInContextMenu(true);
    m_reload->setToolTip(tool_tip(m_reload));
    m_copyImage = new QAction(QStringLiteral("Copy image"), this);
    connect(m_copyImage, &QAction::triggered, this, &JSONPLOT::copy_image);
    m_saveImage = new QAction(QStringLiteral("Save image\u2026"), this);
    connect(m_saveImage, &QAction::triggered, this, &JSONPLOT::save_image);
    m_saveWorkspace = new QAction(QStringLiteral("Save workspace"), this);
    m_saveWorkspace->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(m_saveWorkspace, &QAction::triggered, this, &JSONPLOT::save_workspace);
    m_saveWorkspaceAs = new QAction(QStringLiteral("Save workspace as\u2026"), this);
    m_saveWorkspaceAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(m_saveWorkspaceAs, &QAction::triggered, this, &JSONPLOT::save_workspace_as);
    m_saveView = new QAction(QStringLiteral("Save view\u2026"), this);
    connect(m_saveView, &QAction::triggered, this, &JSONPLOT::save_view);
    m_applyView = new QAction(QStringLiteral("Apply view\u2026"), this);
    connect(m_applyView, &QAction::triggered, this, &JSONPLOT::apply_view);
    m_useViewForNewTabs = new QAction(QStringLiteral("Use this view for new tabs"), this);
    connect(m_useViewForNewTabs, &QAction::triggered, this, &JSONPLOT::use_view_for_new_tabs);
    m_resetFirstView = new QAction(QStringLiteral("Reset to the standard view"), this);
    m_resetFirstView->setEnabled(false);
    connect(m_resetFirstView, &QAction::triggered, this, &JSONPLOT::reset_first_view);
    m_recentMenu = new QMenu(QStringLiteral("Open recent"), this);
    connect(m_recentMenu, &QMenu::aboutToShow, this, [this] {
        m_recentMenu->clear();
        for (const QString &path : m_userFiles.recentFiles())
            m_recentMenu->addAction(path, this, [this, path] { open_recent(path); });
        m_recentMenu->setEnabled(!m_userFiles.recentFiles().isEmpty());
    });
    // Every shortcut of the window among its actions: the progress dialog takes them over.
    addActions({m_openFile, m_mouseClick, m_compare, m_shiftCurve, m_launches, m_pulls, m_closeTab, m_nextTab, m_previousTab,
                m_quit, m_reload, m_copyImage, m_saveImage, m_saveWorkspace, m_saveWorkspaceAs, m_saveView, m_applyView});

    m_cursorPix = QPixmap(image_path(QStringLiteral("./image/mouse.png")));
    if (!m_cursorPix.isNull())
        m_cursorScaledPix = m_cursorPix.scaled(20, 20, Qt::KeepAspectRatio);
    // Without its image the cursor-mode pointer falls back to a crosshair rather than
    // an invisible one.
    m_currentCursor = m_cursorScaledPix.isNull() ? QCursor(Qt::CrossCursor) : QCursor(m_cursorScaledPix, -1, -1);
    m_currentCursorFlag = 0;

    QToolBar *toolBar = addToolBar(QStringLiteral("Tool Box"));
    toolBar->setObjectName(QStringLiteral("Tool Box"));
    toolBar->addAction(m_openFile);
    toolBar->addAction(m_mouseClick);
    toolBar->addAction(m_compare);
    toolBar->addAction(m_shiftCurve);
    toolBar->addAction(m_launches);
    // Dragged out of the window, the toolbar would float over the chart.
    toolBar->setFloatable(false);
    build_menus();

    m_centralLayout = new QVBoxLayout(m_centralWidget);
    m_centralLayout->addWidget(m_tabs);
    m_centralLayout->setContentsMargins(10, 10, 10, 10);

    // The window keeps the size it has: its minimum is set by fit_minimum_size(), not
    // by the layout, which would make the window larger than the screen.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);

    connect(m_tabs, &QTabWidget::currentChanged, this, &JSONPLOT::update_actions);
    update_actions();

    // Pages travel in signals that tests and queued connections take apart.
    qRegisterMetaType<LogPage *>();
    m_loader = new LogLoader(this, this);
    connect(m_loader, &LogLoader::noted, this, &JSONPLOT::tell_channel_notes);
}

void JSONPLOT::new_tab()
{
    open_logs(QFileDialog::getOpenFileNames(nullptr, QString(), QString(), openFilter));
}

void JSONPLOT::open_logs(const QStringList &paths)
{
    const auto batch = std::make_shared<OpenBatch>();
    for (const QString &path : paths) {
        if (is_workspace_file(path))
            open_workspace(path);
        else
            open_in_batch(path, batch);
    }
}

void JSONPLOT::open_log(const QString &path)
{
    open_logs({path});
}

void JSONPLOT::open_in_batch(const QString &path, const std::shared_ptr<OpenBatch> &batch)
{
    m_loader->read(path, this, [this, path, batch](LoadedLog result) { show_log(path, std::move(result), *batch); });
}

// One warning box for the batch: the first failure as a sentence, more as a list.
void JSONPLOT::tell_failure(OpenBatch &batch, const QString &path, const QString &error)
{
    constexpr qsizetype listed = 10;
    const QString name = QFileInfo(path).fileName();
    batch.failed.append(QStringLiteral("%1: %2").arg(name, error));
    QString text;
    if (batch.failed.size() == 1) {
        text = QStringLiteral("%1 could not be opened:\n%2").arg(name, error);
    } else {
        text = QStringLiteral("%1 files could not be opened:\n\n").arg(batch.failed.size())
               + batch.failed.mid(0, listed).join(QLatin1Char('\n'));
        if (batch.failed.size() > listed)
            text += QStringLiteral("\nand %1 more").arg(batch.failed.size() - listed);
    }
    const QString title = batch.failed.size() == 1 ? QStringLiteral("Cannot open log") : QStringLiteral("Cannot open logs");
    if (batch.box) {
        batch.box->setWindowTitle(title);
        batch.box->setText(text);
    } else {
        batch.box = tell(title, text);
    }
}

LogPage *JSONPLOT::show_log(const QString &path, LoadedLog result, OpenBatch &batch)
{
    if (result.cancelled) {
        emit logCancelled(path);
        return nullptr;
    }
    // The log is read before its tab exists, so a bad file leaves nothing behind.
    if (!result) {
        tell_failure(batch, path, result.error);
        emit logFailed(path, result.error);
        return nullptr;
    }
    LogPage *page = make_page(std::move(result), path);
    if (const std::optional<PageState> view = m_userFiles.firstView())
        page->restore(workspace::withView(page->state(), *view));
    add_page(page, path);
    m_userFiles.addRecent(path);
    emit logOpened(page);
    return page;
}

LogPage *JSONPLOT::add_page(LogPage *page, const QString &path)
{
    const int index = m_tabs->add_page(page, tab_title(path));
    m_tabs->setTabToolTip(index, QFileInfo(path).absoluteFilePath());
    return page;
}

LogPage *JSONPLOT::make_page(LoadedLog result, const QString &path, bool announce)
{
    const cvtlog::LogSeries &series = *result.series;
    if (announce)
        write_diagnostic(QByteArray::number(qulonglong(series.data_RR.size())) + '\n'
                     + QByteArray::number(qulonglong(series.data_ms2.size())) + '\n'
                     + QByteArray::number(qulonglong(series.data_VSS.size())) + '\n');

    if (!m_watermarkSource)
        m_watermarkSource = QPixmap(image_path(resource_path(QStringLiteral("image/waterimg.png"))));
    const quint64 channelsTag = result.transformTag;
    auto *page = new LogPage(std::move(result).pageData(), *m_watermarkSource);
    page->setProperty("channelsTag", channelsTag);
    page->setFilePath(path);
    page->setLogName(tab_title(path));
    connect(page, &LogPage::comparisonChanged, this, [this, page] {
        // Named apart from the compared log while it lies over the page only.
        if (!page->comparing())
            page->setLogName(tab_title(page->filePath()));
        update_tab(page);
        update_actions();
    });
    page->setCursorMode(m_mouseClick->isChecked());
    connect(m_mouseClick, &QAction::toggled, page, &LogPage::setCursorMode);
    connect(page, &LogPage::contextMenuAboutToShow, this, [this](QMenu *menu) {
        menu->addSeparator();
        menu->addAction(m_compare);
        if (LogPage *current = current_page(); current && current->comparing())
            menu->addAction(m_stopComparing);
        menu->addSeparator();
        menu->addAction(m_shiftCurve);
        menu->addAction(m_launches);
        menu->addAction(m_pulls);
        menu->addSeparator();
        menu->addAction(m_newChannel);
        menu->addSeparator();
        menu->addAction(m_reload);
        menu->addSeparator();
        menu->addAction(m_copyImage);
        menu->addAction(m_saveImage);
    });
    return page;
}

void JSONPLOT::reload(LogPage *page)
{
    if (!page || m_tabs->indexOf(page) < 0)
        return;
    QStringList paths;
    for (const PageLog &log : page->state().logs)
        paths.append(log.path);
    if (paths.isEmpty())
        paths.append(page->filePath());
    read_again(page, paths, std::make_shared<std::vector<LoadedLog>>());
}

void JSONPLOT::read_again(LogPage *page, const QStringList &paths, std::shared_ptr<std::vector<LoadedLog>> read)
{
    // Every log of the page is read again before anything changes: the tab changes only
    // once all have been read, and stays as it was if any fails. The tab is the reads'
    // context: a tab closed meanwhile drops the results.
    const QString path = paths[qsizetype(read->size())];
    m_loader->read(path, tab_reads(page), [this, page, paths, read, path](LoadedLog result) {
        if (m_tabs->indexOf(page) < 0)
            return;
        const QString own = page->filePath();
        if (result.cancelled) {
            emit logCancelled(own);
            return;
        }
        if (!result) {
            tell(QStringLiteral("Cannot reload log"),
                 QStringLiteral("%1 could not be read again:\n%2\n\nThe tab shows %3 as %4 read before.")
                     .arg(QFileInfo(path).fileName(), result.error,
                          read->empty() ? QStringLiteral("the log") : QStringLiteral("the logs"),
                          read->empty() ? QStringLiteral("it was") : QStringLiteral("they were")));
            emit logFailed(own, result.error);
            return;
        }
        read->push_back(std::move(result));
        if (read->size() < std::size_t(paths.size()))
            read_again(page, paths, read);
        else
            replace_page(page, paths, std::move(*read));
    });
}

LogPage *JSONPLOT::replace_page(LogPage *page, const QStringList &paths, std::vector<LoadedLog> logs, bool announce)
{
    const int index = m_tabs->indexOf(page);
    LogPage *fresh = make_page(std::move(logs.front()), page->filePath(), announce);
    // Reads asked for on the old page (a comparison asked for during the reload) carry on
    // for the new one.
    tab_reads(page)->setParent(fresh);
    // The state as the page stands now: the logs read again lie where it says. A log
    // taken away or replaced while they were read is left out.
    const PageState state = page->state();
    std::vector<ComparedLog> others;
    for (std::size_t i = 1; i < logs.size() && i < state.logs.size() && state.logs[i].path == paths[qsizetype(i)]; ++i) {
        const auto [ownName, otherName] = distinct_log_names(fresh->filePath(), state.logs[i].path);
        fresh->setLogName(ownName);
        note_channels_tag(fresh, logs[i]);
        others.push_back(ComparedLog {std::move(logs[i]).pageData(), state.logs[i].path, otherName});
    }
    fresh->restore(state, std::move(others));
    m_tabs->replace_page(index, fresh);
    update_tab(fresh);
    emit logReloaded(fresh);
    if (const ComparedLog *compared = fresh->comparedLog())
        emit comparisonOpened(fresh, compared->path);
    return fresh;
}

QObject *JSONPLOT::tab_reads(LogPage *page)
{
    static const QString name = QStringLiteral("tabReads");
    auto *reads = page->findChild<QObject *>(name, Qt::FindDirectChildrenOnly);
    if (!reads) {
        reads = new QObject(page);
        reads->setObjectName(name);
    }
    return reads;
}

void JSONPLOT::compare_with()
{
    LogPage *page = current_page();
    if (!page)
        return;
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Compare %1 with").arg(page->logName()),
                                                      QFileInfo(page->filePath()).absolutePath(), logFilter);
    if (!path.isEmpty())
        compare_page_with(page, path);
}

void JSONPLOT::compare_page_with(LogPage *page, const QString &path, std::optional<double> offset,
                                 std::optional<std::pair<std::size_t, std::size_t>> aligned)
{
    if (!page || m_tabs->indexOf(page) < 0)
        return;
    // The tab is the read's context: a tab closed meanwhile drops the result, and a page
    // reloaded meanwhile hands its reads to the new one.
    QObject *reads = tab_reads(page);
    m_loader->read(path, reads, [this, reads, path, offset, aligned](LoadedLog result) {
        auto *onto = qobject_cast<LogPage *>(reads->parent());
        if (result.cancelled) {
            emit logCancelled(path);
            return;
        }
        if (!result) {
            tell(QStringLiteral("Cannot compare"),
                 QStringLiteral("%1 could not be opened:\n%2\n\nThe tab is left as it was.")
                     .arg(QFileInfo(path).fileName(), result.error));
            emit logFailed(path, result.error);
            return;
        }
        const auto [ownName, comparedName] = distinct_log_names(onto->filePath(), path);
        onto->stopComparing();
        note_channels_tag(onto, result);
        onto->setLogName(ownName);
        onto->compareWith(ComparedLog{std::move(result).pageData(), path, comparedName}, offset, aligned);
        emit comparisonOpened(onto, path);
    });
}

void JSONPLOT::stop_comparing()
{
    if (LogPage *page = current_page())
        page->stopComparing();
}

void JSONPLOT::update_tab(LogPage *page)
{
    const int index = m_tabs->indexOf(page);
    if (index < 0)
        return;
    const QString own = QFileInfo(page->filePath()).absoluteFilePath();
    if (const ComparedLog *compared = page->comparedLog()) {
        m_tabs->set_title(index, QStringLiteral("%1 vs %2").arg(page->logName(), compared->name));
        m_tabs->setTabToolTip(index, QStringLiteral("%1\nvs %2").arg(own, QFileInfo(compared->path).absoluteFilePath()));
    } else {
        m_tabs->set_title(index, page->logName());
        m_tabs->setTabToolTip(index, own);
    }
}

LogPage *JSONPLOT::current_page() const
{
    return qobject_cast<LogPage *>(m_tabs->currentWidget());
}

// A warning box that keeps nothing from the window: its keys and tabs go on working.
QMessageBox *JSONPLOT::tell(const QString &title, const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // Its keys are the window's too, as they are in the progress dialog.
    box->addActions(actions());
    box->show();
    return box;
}

bool JSONPLOT::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::LayoutRequest)
        fit_minimum_size();
    return handled;
}

void JSONPLOT::fit_minimum_size()
{
    // The frame is known once the window is shown.
    QMargins frame;
    if (isVisible()) {
        const QRect outer = frameGeometry();
        const QRect inner = geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    }
    const QSize screenLimit = minimum_size_limit(screen()->availableGeometry().size(), frame);
    // Shown, the window does not grow itself: what a panel or a tab needs beyond its size
    // the charts give up, down to their smallest plotting rectangles. Only a window too
    // small for even those grows, within the screen.
    QSize limit = screenLimit;
    if (isVisible())
        limit = limit.boundedTo(size());
    const QSize needed = layout()->totalMinimumSize();
    const QSize over = needed - limit;
    if (over.width() > 0 || over.height() > 0) {
        // The charts give up plotting room until the window fits; each change asks for
        // another layout, which comes back here.
        bool reduced = false;
        for (int i = 0; i < m_tabs->count(); ++i) {
            auto *page = qobject_cast<LogPage *>(m_tabs->widget(i));
            if (!page)
                continue;
            const QSizeF plot = reduced_plot_minimum(page->minimumPlotSize(), over, smallestPlot);
            if (plot != page->minimumPlotSize()) {
                page->setMinimumPlotSize(plot);
                reduced = true;
            }
        }
        if (reduced)
            return;
    }
    setMinimumSize(needed.boundedTo(screenLimit));
}

void JSONPLOT::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shownBefore)
        return;
    m_shownBefore = true;
    // Once the window system has framed the window, a frame larger than the one
    // estimated shrinks the first size to fit the screen, once.
    QTimer::singleShot(0, this, [this] {
        const QRect outer = frameGeometry();
        const QRect inner = geometry();
        const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                             outer.bottom() - inner.bottom());
        const QRect available = screen()->availableGeometry();
        const QSize fitting = first_window_size(size(), available.size(), frame);
        if (fitting != size() && !isMaximized() && !isFullScreen()) {
            resize(fitting);
            if (!available.contains(frameGeometry()))
                move(available.topLeft());
        }
    });
}

void JSONPLOT::closeEvent(QCloseEvent *event)
{
    m_loader->cancelAll();
    QMainWindow::closeEvent(event);
}

void JSONPLOT::set_cursor_mode(bool on)
{
    m_currentCursorFlag = on ? 1 : 0;
    m_tabs->setCursor(on ? m_currentCursor : QCursor(Qt::ArrowCursor));
}

void JSONPLOT::close_tab(QWidget *tab_widget)
{
    m_tabs->close_tab(m_tabs->indexOf(tab_widget));
}

QMenu *JSONPLOT::createPopupMenu()
{
    return nullptr;
}

void JSONPLOT::step_tab(int step)
{
    const int count = m_tabs->count();
    if (count > 1)
        m_tabs->setCurrentIndex((m_tabs->currentIndex() + step + count) % count);
}

void JSONPLOT::update_actions()
{
    const bool open = m_tabs->count() > 0;
    for (QAction *action : {m_closeTab, m_reload, m_copyImage, m_saveImage, m_shiftCurve, m_launches, m_pulls, m_compare,
                            m_saveWorkspace, m_saveWorkspaceAs, m_saveView, m_applyView, m_useViewForNewTabs})
        action->setEnabled(open);
    const LogPage *page = current_page();
    m_stopComparing->setEnabled(page && page->comparing());
    const QSignalBlocker blocker(m_shiftCurve);
    m_shiftCurve->setChecked(page && page->shiftCurveShown());
    m_launches->setChecked(page && page->launchesShown());
    m_pulls->setChecked(page && page->pullsShown());
    setWindowTitle(page ? QStringLiteral("%1 \u2013 %2").arg(QFileInfo(page->filePath()).fileName(), programName)
                        : programName);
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
