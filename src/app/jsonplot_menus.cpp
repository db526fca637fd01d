// The window's menu bar: every command of the toolbar, the keys and the chart's context
// menu, found by name, each with its key.
#include "app/jsonplot.h"

#include "page/log_page.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

namespace {

// "text<Tab>key", as a menu shows an action's key: for commands that act on the page
// shown, whose keys are the page's own (a second shortcut of the window for the same key
// would make both ambiguous).
QString with_key(const QAction *action)
{
    // An action "Reload" with the key F5 gives "Reload", a tab and "F5"; one without a key ends in
    // the tab. Both values go into one arg() call, so a "%2" inside the action's text is not taken
    // for a place to fill.
    return QStringLiteral("%1\t%2").arg(action->text(), action->shortcut().toString(QKeySequence::NativeText));
}

} // namespace

void JSONPLOT::build_menus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(m_openFile);
    file->addMenu(m_recentMenu);
    file->addAction(m_compare);
    file->addAction(m_stopComparing);
    file->addSeparator();
    file->addAction(m_saveWorkspace);
    file->addAction(m_saveWorkspaceAs);
    file->addAction(m_saveView);
    file->addAction(m_applyView);
    file->addSeparator();
    file->addAction(m_saveImage);
    file->addAction(m_copyImage);
    file->addSeparator();
    file->addAction(m_reload);
    file->addAction(m_closeTab);
    file->addSeparator();
    file->addAction(m_quit);

    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    view->addAction(m_mouseClick);
    view->addAction(m_shiftCurve);
    view->addAction(m_launches);
    view->addAction(m_pulls);
    view->addSeparator();
    // The shown page's own commands, carried out on whichever page is shown when chosen.
    using PageAction = QAction *(*)(LogPage *);
    struct PageCommand
    {
        // A plain function from page to action, not a stored action: no pointer to a page outlives
        // its tab here.
        PageAction of;
        const char *text; // with its key, for the menu before any page is open
        bool checkable;
    };
    // The numbers are positions in the list chartActions() returns. If that order changes, this
    // table has to change with it, or an entry triggers a different command from the one it names.
    const std::initializer_list<PageCommand> pageCommands = {
        {[](LogPage *p) { return p->chartActions().at(0); }, "Show whole log\tA", false},
        {[](LogPage *p) { return p->chartActions().at(1); }, "Fit vertical ranges to view\tF", false},
        {[](LogPage *p) { return p->chartActions().at(2); }, "Keep fitting while panning and zooming\tShift+F", true},
        {[](LogPage *p) { return p->chartActions().at(3); }, "Zoom in on the middle\t+", false},
        {[](LogPage *p) { return p->chartActions().at(4); }, "Zoom out from the middle\t-", false},
        {[](LogPage *p) { return p->chartActions().at(5); }, "Back half a window\tPgUp", false},
        {[](LogPage *p) { return p->chartActions().at(6); }, "Forward half a window\tPgDown", false},
        {[](LogPage *p) { return p->placeCursorLineAction(); }, "Place a cursor line in the middle\tIns", false},
        {[](LogPage *p) { return p->removeCursorLinesAction(); }, "Remove all cursor lines\tCtrl+Del", false},
    };
    std::vector<std::pair<QAction *, PageAction>> proxies;
    for (const PageCommand &command : pageCommands) {
        // The key is only part of the text and never set as a shortcut, so the page's own action
        // keeps it to itself.
        auto *proxy = new QAction(QString::fromUtf8(command.text), this);
        proxy->setCheckable(command.checkable);
        proxy->setEnabled(false);
        // Copied out of the table, which is gone by the time the menu is used.
        const PageAction of = command.of;
        // Choosing a checkable entry flips the proxy's own mark as well as triggering the page's
        // action; the mark is copied from the page again when the menu next opens.
        connect(proxy, &QAction::triggered, this, [this, of] {
            if (LogPage *page = current_page())
                of(page)->trigger();
        });
        view->addAction(proxy);
        proxies.emplace_back(proxy, of);
    }
    // Index 7 is the first cursor line command, so the line falls between the seven chart commands
    // (0 to 6) and the two for cursor lines. An entry added before it moves this index.
    view->insertSeparator(proxies[7].first);
    view->addSeparator();
    view->addAction(m_nextTab);
    view->addAction(m_previousTab);
    view->addSeparator();
    view->addAction(m_useViewForNewTabs);
    view->addAction(m_resetFirstView);
    // Brings the proxies up to date just before they are seen. The list is captured by value since
    // the local one ends with build_menus; the actions it points to are children of the window.
    // With no page they are disabled and keep their last text.
    connect(view, &QMenu::aboutToShow, this, [this, proxies] {
        LogPage *page = current_page();
        for (const auto &[proxy, of] : proxies) {
            proxy->setEnabled(page != nullptr);
            if (!page)
                continue;
            const QAction *action = of(page);
            proxy->setText(with_key(action));
            proxy->setChecked(action->isChecked());
        }
    });

    build_channels_menu();

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("Keys"), this, [this, proxies] {
        QStringList lines;
        // Lists the window's own actions that have a key, with the mnemonic "&" taken out. The
        // page commands have no shortcut to ask for, so they follow from the proxies' texts.
        for (const QAction *action : actions()) {
            if (!action->shortcut().isEmpty())
                lines.append(QStringLiteral("%1: %2").arg(action->shortcut().toString(QKeySequence::NativeText),
                                                         QString(action->text()).remove(QLatin1Char('&'))));
        }
        // The text is split at its tab and turned round: "Show whole log", tab, "A" becomes "A:
        // Show whole log".
        for (const auto &[proxy, of] : proxies)
            lines.append(QStringLiteral("%1: %2").arg(proxy->text().section(QLatin1Char('\t'), 1),
                                                     proxy->text().section(QLatin1Char('\t'), 0, 0)));
        lines += {QStringLiteral("\u2190 \u2192: move the selected cursor line a sample (with Shift, ten)"),
                  QStringLiteral("Home, End: the selected cursor line to the first or last sample")};
        QMessageBox::information(this, QStringLiteral("Keys"), lines.join(QLatin1Char('\n')));
    });
    help->addAction(QStringLiteral("The log format"), this, [this] {
        QMessageBox::information(
            this, QStringLiteral("The log format"),
            QStringLiteral("A log is a JSON list of records taken ten times a second, each an object with the members "
                           "TIME, VSS (km/h), RPM, RR, TPS (%), ALPHA and VBAT (V): numbers or number texts. Any other "
                           "member holding numbers is read as a channel of its own. See the README for the whole "
                           "format."));
    });
    help->addAction(QStringLiteral("About"), this, [this] {
        QMessageBox::about(this, QStringLiteral("About"),
                           QStringLiteral("<b>%1</b> %2<br><br>A viewer for drive logs of vehicles with a continuously "
                                          "variable transmission.<br><br>Built with Qt %3 (LGPL 3) and simdjson "
                                          "(Apache 2.0). The licences come with the program.")
                               .arg(windowTitle().section(QStringLiteral(" \u2013 "), -2), QStringLiteral(CVTLOG_VERSION),
                                    QString::fromLatin1(qVersion())));
    });
}
