#pragma once

#include "log/launches.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QTableView;

class LaunchSummaryTable;
class LaunchTableModel;
struct LaunchFigures;

// The launches of a page as a panel: the parameters that find them (in two rows) above a
// table of them,
// one row per launch with the columns of the export's CSV (units in the headers). The
// times to the speed marks are read from the series (setSeries, setComparedSeries) for the
// rows shown, so that neither the panel's memory nor a change of marks grows with the
// number of launches times the number of marks.
//
// Changing a parameter asks for the launches again at once (parametersChanged); the page
// answers with setLaunches. A click on a row, or Up and Down on the table, chooses that
// launch (launchChosen); the launch chosen stays chosen (or the one whose start lies
// nearest it) when the launches are found again. "Copy" (Ctrl+C on the table, or its context menu) puts the table
// on the clipboard as tab-separated text with its header, the numbers as in the CSV.
//
// While the page compares its log with another, the table lists both logs' launches, each
// row named by its log in a first column (cvtlog::compared_launches_table()); the aligned
// pair's differences, named by both launches, stand above the table; a compared launch's
// row chooses it (comparedLaunchChosen).
//
// Between the parameters and the list, always in view, the summary of each log's
// full-throttle pulls (LaunchSummaryTable): the page's own log, then the compared one
// while comparing, each summed up as its launches are found (setLogFigures).
class LaunchPanel : public QWidget
{
    Q_OBJECT
public:
    explicit LaunchPanel(QWidget *parent = nullptr);

    const cvtlog::LaunchParameters &parameters() const { return m_parameters; }
    const std::vector<std::string> &markTexts() const { return m_markTexts; }
    const std::vector<std::string> &distanceTexts() const { return m_distanceTexts; }

    // Fills the fields with parameters, the marks and distances written as in the texts
    // given (one per value), and finds the launches again (parametersChanged): a page
    // restores its panel so. Texts that do not match their values' count are written from
    // the values.
    void setParameters(const cvtlog::LaunchParameters &parameters, const std::vector<std::string> &markTexts,
                       const std::vector<std::string> &distanceTexts = {});

    // The page's log and the compared one, whose launches the panel lists.
    void setSeries(std::shared_ptr<const cvtlog::LogSeries> series);
    void setComparedSeries(std::shared_ptr<const cvtlog::LogSeries> series);

    // The launches found with parameters() (rows numbered from 1). Copied into the room
    // the last ones took where it is large enough: a fresh copy of hundreds of thousands
    // of launches costs the event loop more in page faults than in copying.
    void setLaunches(const std::vector<cvtlog::Launch> &launches);
    void setLaunches(std::vector<cvtlog::Launch> &&launches);
    const std::vector<cvtlog::Launch> &launches() const;

    // The compared log's launches, found with parameters() too, the logs' names and the
    // launches aligned (own, compared), if any.
    void setComparedLaunches(const std::vector<cvtlog::Launch> &launches, const QString &ownName,
                             const QString &comparedName, std::optional<std::pair<std::size_t, std::size_t>> aligned);
    void setComparedLaunches(std::vector<cvtlog::Launch> &&launches, const QString &ownName,
                             const QString &comparedName, std::optional<std::pair<std::size_t, std::size_t>> aligned);
    void clearComparedLaunches();
    bool comparing() const;
    const std::vector<cvtlog::Launch> &comparedLaunches() const;

    // The summary of log `log`: 0 the page's own, 1 the compared one while comparing.
    // Figures for a log the panel does not list are dropped.
    void setLogFigures(std::size_t log, LaunchFigures figures);
    LaunchSummaryTable *summaryTable() const { return m_summary; }

    QTableView *table() const { return m_table; }
    LaunchTableModel *model() const;
    // Chooses launch `index` of the page's log or of the compared one as a click on its
    // row does (launchChosen or comparedLaunchChosen); out of range, nothing.
    void chooseLaunch(bool compared, std::size_t index);

    // The aligned pair's differences as shown above the table; empty without a pair.
    QString differenceText() const;
    // The table as tab-separated text.
    QString tableText() const;
    void copy();

signals:
    void parametersChanged();
    void launchChosen(int index);
    void comparedLaunchChosen(int index);
    // The launches listed changed: found again, or a compared log's come or gone.
    void launchesChanged();

private:
    void readParameters();
    void fill();

    cvtlog::LaunchParameters m_parameters;
    std::vector<std::string> m_markTexts {"30", "60", "90"};
    std::vector<std::string> m_distanceTexts;
    QString m_ownName;
    QString m_comparedName;
    std::optional<std::pair<std::size_t, std::size_t>> m_aligned;
    // The launch the user chose last: in which list, and its start.
    struct Chosen
    {
        bool compared = false;
        std::size_t start = 0;
    };
    std::optional<Chosen> m_chosen;
    bool m_restoring = false;

    QDoubleSpinBox *m_moving = nullptr;
    QDoubleSpinBox *m_launchThrottle = nullptr;
    QDoubleSpinBox *m_fullThrottle = nullptr;
    QDoubleSpinBox *m_settle = nullptr;
    QLineEdit *m_marks = nullptr;
    QLineEdit *m_distanceMarks = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_difference = nullptr;
    LaunchSummaryTable *m_summary = nullptr;
    LaunchTableModel *m_model = nullptr;
    QTableView *m_table = nullptr;
};
