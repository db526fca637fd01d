#pragma once

#include "launches/launch_figures.h"

#include <QStringList>
#include <QTableView>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class LaunchSummaryModel;

// The full-throttle pulls of each log on the page summed up: a row per log (the page's
// own first), the number of pulls, then a column per figure (engagement RPM, shift RPM,
// shift time, the time to each speed mark and distance) with the median, the standard
// deviation and, for the times, the best. Each row after the first also gives its
// difference of medians to the first log's, with a word for how it stands against the
// pulls' own spread (cvtlog::compareFigure): "clear" (bold on a tinted cell) where it is
// larger, "noise" where it is not, "too few" where either log has fewer than three pulls
// with the figure; the cell's tooltip says it in words.
//
// A log's figures found with other parameters than the panel's are out of date and shown
// as being worked out ("…") until its new ones come. The table is as tall as its rows and
// never scrolls them. Its context menu (and Ctrl+C on it) copies the summary as
// tab-separated text in the columns of cvt-log-export --summary.
class LaunchSummaryTable : public QTableView
{
    Q_OBJECT
public:
    explicit LaunchSummaryTable(QWidget *parent = nullptr);
    ~LaunchSummaryTable() override;

    // The logs summed up, in order, by name; the figures of a log that keeps its place
    // are kept.
    void setLogs(const QStringList &names);
    int logCount() const;
    void setFigures(std::size_t log, LaunchFigures figures);
    // The parameters the figures should have been found with, and the marks and
    // distances as written in the panel.
    void setParameters(const cvtlog::LaunchParameters &parameters, const std::vector<std::string> &markTexts,
                       const std::vector<std::string> &distanceTexts);

    // The summary as tab-separated text; empty while any log's figures are out of date.
    QString text() const;
    void copy();

protected:
    void updateGeometries() override;

private:
    void fitHeight();

    LaunchSummaryModel *m_model = nullptr;
};
