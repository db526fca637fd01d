/*
 * Keeps a pulls view in step with its page: one function gathers the logs with their launches and
 * runs on three signals, while clicks go back to the launch panel.
 */
#include "page/page_pulls.h"

#include "launches/launch_panel.h"
#include "launches/launch_table_model.h"
#include "page/log_page.h"
#include "pulls/pulls_view.h"

void connectPullsView(LogPage *page, pulls::PullsView *view)
{
    LaunchPanel *panel = page->launchPanel();
    const auto feed = [page, panel, view] {
        // A hidden view is not fed; pullsShownChanged runs this again, so a view shown by then
        // gets the current logs.
        if (view->isHidden())
            return;
        std::vector<pulls::PullsLog> logs;
        const QString own = page->logName().isEmpty() ? QStringLiteral("this log") : page->logName();
        logs.push_back({own, panel->model()->series(), pulls::pullSpans(panel->launches())});
        if (const ComparedLog *compared = page->comparedLog(); compared && panel->comparing())
            logs.push_back({compared->name, compared->data.series, pulls::pullSpans(panel->comparedLaunches())});
        view->setLogs(std::move(logs));
    };
    QObject::connect(panel, &LaunchPanel::launchesChanged, view, feed);
    QObject::connect(page, &LogPage::comparisonChanged, view, feed);
    QObject::connect(page, &LogPage::pullsShownChanged, view, feed);
    // log counts in the order fed above: 0 is the page's own, 1 the compared one.
    QObject::connect(view, &pulls::PullsView::launchClicked, panel,
                     [panel](std::size_t log, std::size_t launch) { panel->chooseLaunch(log > 0, launch); });
}
