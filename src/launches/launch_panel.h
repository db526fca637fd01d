#pragma once

#include "log/launches.h"

#include <QWidget>

#include <optional>
#include <string>
#include <utility>
#include <vector>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QTableView;

class LaunchTableModel;

// The launches of a page as a panel: the parameters that find them above a table of them,
// one row per launch with the columns of the export's CSV (units in the headers).
//
// Changing a parameter asks for the launches again at once (parametersChanged); the page
// answers with setLaunches. A click on a row, or Up and Down on the table, chooses that
// launch (launchChosen). "Copy" (Ctrl+C on the table, or its context menu) puts the table
// on the clipboard as tab-separated text with its header, the numbers as in the CSV.
//
// While the page compares its log with another, the table lists both logs' launches, each
// row named by its log in a first column (cvtlog::compared_launches_table()), and the
// aligned pair's differences in a last row; a compared launch's row chooses it
// (comparedLaunchChosen).
class LaunchPanel : public QWidget
{
    Q_OBJECT
public:
    explicit LaunchPanel(QWidget *parent = nullptr);

    const cvtlog::LaunchParameters &parameters() const { return m_parameters; }
    const std::vector<std::string> &markTexts() const { return m_markTexts; }

    // The launches found with parameters() (rows numbered from 1).
    void setLaunches(std::vector<cvtlog::Launch> launches);
    const std::vector<cvtlog::Launch> &launches() const { return m_launches; }

    // The compared log's launches, found with parameters() too, the logs' names and the
    // launches aligned (own, compared), if any.
    void setComparedLaunches(std::vector<cvtlog::Launch> launches, const QString &ownName, const QString &comparedName,
                             std::optional<std::pair<std::size_t, std::size_t>> aligned);
    void clearComparedLaunches();
    bool comparing() const { return !m_comparedName.isEmpty(); }
    const std::vector<cvtlog::Launch> &comparedLaunches() const { return m_compared; }

    QTableView *table() const { return m_table; }
    // The table as tab-separated text.
    QString tableText() const;
    void copy();

signals:
    void parametersChanged();
    void launchChosen(int index);
    void comparedLaunchChosen(int index);

private:
    void readParameters();
    void fill();

    cvtlog::LaunchParameters m_parameters;
    std::vector<std::string> m_markTexts {"30", "60", "90"};
    std::vector<cvtlog::Launch> m_launches;
    std::vector<cvtlog::Launch> m_compared;
    QString m_ownName;
    QString m_comparedName;
    std::optional<std::pair<std::size_t, std::size_t>> m_aligned;

    QDoubleSpinBox *m_moving = nullptr;
    QDoubleSpinBox *m_launchThrottle = nullptr;
    QDoubleSpinBox *m_fullThrottle = nullptr;
    QLineEdit *m_marks = nullptr;
    QLabel *m_count = nullptr;
    LaunchTableModel *m_model = nullptr;
    QTableView *m_table = nullptr;
};
