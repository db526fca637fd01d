#pragma once

class LogPage;

namespace pulls {
class PullsView;
}

// Feeds a page's pulls view with the page's logs and their launches as the launches panel
// lists them (the page's own log first, then the compared one), while the view is shown;
// a click on a curve chooses its launch in the panel, which shows it on the chart.
void connectPullsView(LogPage *page, pulls::PullsView *view);
