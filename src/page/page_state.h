#pragma once

#include "log/launches.h"
#include "plot/view_range.h"
#include "traces/trace_table.h"

#include <QPointF>
#include <QString>

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A log on a page: the file it was read from and, for each log laid over the page's own,
// where it lies.
struct PageLog
{
    QString path;
    // Seconds, one decimal: the log's sample k stands at k / 10 + offset. 0 for the first.
    double offset = 0.0;
    // The pair of launches the offset aligns: (launch of the first log, launch of this one).
    std::optional<std::pair<std::size_t, std::size_t>> alignedLaunches;

    friend bool operator==(const PageLog &, const PageLog &) = default;
};

// What a user has made of a page, apart from its log: what a reload keeps. A plain value;
// LogPage::state() takes it, LogPage::restore() gives it to another page.
struct PageState
{
    // The page's logs, its own first; what a reload reads again. Empty for a page that
    // was not read from a file.
    std::vector<PageLog> logs;
    plot::Range timeWindow;
    // By trace row - 1; the label trace's entry says whether the cursor lines are shown.
    std::array<bool, cvtlog::traceCount> shown {};
    // The cursor lines, in the order they were placed: each line's time and the height of
    // its readout's anchor, in the main view's coordinates.
    std::vector<QPointF> lines;
    // Indexes into lines; -1 for none.
    int lineA = -1;
    int lineB = -1;
    bool rolesGiven = false; // A and B as the user made them, not the default pair
    int selectedLine = -1;   // the line the keys move
    bool keepFitting = false;
    // Whether the shift-curve view is shown beside the chart.
    bool shiftCurveShown = false;
    bool launchesShown = false;
    // The launches panel's parameters, and its marks as typed.
    cvtlog::LaunchParameters launchParameters;
    std::vector<std::string> speedMarkTexts {"30", "60", "90"};
    std::vector<std::string> distanceMarkTexts;
    // By trace row - 1: a data trace's vertical range where it no longer follows its data
    // automatically (the user zoomed, panned or fitted it); nullopt where it does.
    std::array<std::optional<plot::Range>, cvtlog::traceCount> verticalRanges {};
    // The log's extra channels by name: whether each is shown, and the vertical range of
    // those that no longer follow their data (as verticalRanges). A page whose log has
    // no channel of a name leaves its entries be.
    std::map<std::string, bool> extraShown;
    std::map<std::string, plot::Range> extraVerticalRanges;

    friend bool operator==(const PageState &, const PageState &) = default;
};
