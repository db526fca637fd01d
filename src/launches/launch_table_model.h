#pragma once

#include "log/launches.h"

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The launches of a page, and while it compares logs those of the compared log after
// them, as the rows of a table with the columns of the export's CSV (a first column names
// each row's log while comparing). A log of days has hundreds of thousands of launches:
// a cell's text is written when the view asks for it, and a row's times to the speed marks
// and distances and its part-throttle shift are read from its log's series only then (the last rows asked for are kept), so the
// model's memory does not grow with the number of marks.
class LaunchTableModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Where a row's launch stands: in which log's list (compared or own) and at which index.
    struct Place
    {
        bool compared = false;
        std::size_t index = 0;
    };

    // The series the launches were found in; without one the marks' cells are empty.
    void setSeries(std::shared_ptr<const cvtlog::LogSeries> own, std::shared_ptr<const cvtlog::LogSeries> compared);
    void setMarks(std::vector<double> marks, std::vector<std::string> texts);
    void setDistances(std::vector<double> distances, std::vector<std::string> texts);
    void setLaunches(const std::vector<cvtlog::Launch> &launches);
    void setLaunches(std::vector<cvtlog::Launch> &&launches);
    // Names both logs' rows; an empty comparedName stops comparing.
    void setCompared(const std::vector<cvtlog::Launch> &launches, const QString &ownName, const QString &comparedName);
    void setCompared(std::vector<cvtlog::Launch> &&launches, const QString &ownName, const QString &comparedName);

    const std::vector<cvtlog::Launch> &launches() const { return m_own; }
    const std::vector<cvtlog::Launch> &comparedLaunches() const { return m_compared; }
    const std::shared_ptr<const cvtlog::LogSeries> &series() const { return m_ownSeries; }
    const std::shared_ptr<const cvtlog::LogSeries> &comparedSeries() const { return m_comparedSeries; }
    const std::vector<double> &marks() const { return m_marks; }
    bool comparing() const { return !m_comparedName.isEmpty(); }

    std::optional<Place> placeOf(int row) const;
    // The row of the launch whose start lies nearest `start` in the list given (the
    // earlier of two as near); -1 for an empty list.
    int nearestRow(bool compared, std::size_t start) const;

    // How many times a row's times to the marks were read from its series.
    std::size_t marksRead() const { return m_marksRead; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Kept;
    const Kept &toMarks(int row, const Place &place) const;
    void forget();

    std::shared_ptr<const cvtlog::LogSeries> m_ownSeries;
    std::shared_ptr<const cvtlog::LogSeries> m_comparedSeries;
    std::vector<cvtlog::Launch> m_own;
    std::vector<cvtlog::Launch> m_compared;
    QString m_ownName;
    QString m_comparedName;
    std::vector<double> m_marks {30.0, 60.0, 90.0};
    std::vector<std::string> m_markTexts {"30", "60", "90"};
    std::vector<double> m_distances;
    std::vector<std::string> m_distanceTexts;

    // The last rows' times to the marks and distances, by row modulo their number.
    struct Kept
    {
        int row = -1;
        cvtlog::MarkSamples toMark;
        cvtlog::MarkSamples toDistance;
        cvtlog::Launch launch; // with its part-throttle shift
    };
    mutable std::vector<double> m_scratch;
    mutable std::array<Kept, 128> m_kept;
    mutable std::size_t m_marksRead = 0;
};
