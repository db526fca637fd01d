/*
 * Serves the rows of a launch table, writing a cell's text only when data() is asked for it.
 * placeOf() splits a row number into a list and an index, own launches first and compared ones
 * after them. Columns that need the log's series go through toMarks(), which fills a small cache
 * of rows; the others come straight from the launch. Each setter changes its data inside a model
 * reset and calls forget(), since a kept row depends on the series, marks, distances and launches
 * together.
 */
#include "launches/launch_table_model.h"

#include <algorithm>

namespace {

// The header a column has in the panel: with its unit.
// The column's CSV name over its unit, on two lines so that the columns stay narrow
// enough for the whole row to fit beside the chart on a laptop's screen.
QString columnTitle(const QString &name)
{
    // The prefixes are tested first, so a mark or distance column is in seconds whatever its text
    // ends with. "shift_rpm_min" does not end in "rpm" and is caught by the test for "rpm_" inside
    // the name.
    QString unit;
    if (name.startsWith(QLatin1String("t_")) || name.startsWith(QLatin1String("d_")))
        unit = QStringLiteral("s");
    else if (name.endsWith(QLatin1String("tps")))
        unit = QStringLiteral("%");
    else if (name == QLatin1String("start") || name == QLatin1String("end") || name == QLatin1String("shift_time"))
        unit = QStringLiteral("s");
    else if (name.endsWith(QLatin1String("rpm")) || name.contains(QLatin1String("rpm_")))
        unit = QStringLiteral("RPM");
    else if (name == QLatin1String("peak_vss"))
        unit = QStringLiteral("km/h");
    return unit.isEmpty() ? name : QStringLiteral("%1\n(%2)").arg(name, unit);
}

// The names of a launch's columns, in the table's order.
QString columnName(std::size_t column, const std::vector<std::string> &markTexts,
                   const std::vector<std::string> &distanceTexts)
{
    // The order here has to agree with the column numbers appendLaunchField() writes, or headers
    // and cells drift apart. With marks 30, 60 and 90, columns 8 to 10 are the marks, 11 to 14 the
    // names in the second list, and the distances start at 15.
    static const char *const before[] = {"launch", "start", "end", "engagement_rpm", "shift_rpm", "shift_rpm_min",
                                         "shift_rpm_max", "shift_time"};
    constexpr std::size_t beforeMarks = std::size(before);
    if (column < beforeMarks)
        return QString::fromLatin1(before[column]);
    if (column < beforeMarks + markTexts.size())
        return QStringLiteral("t_") + QString::fromStdString(markTexts[column - beforeMarks]);
    static const char *const after[] = {"peak_vss", "peak_rpm", "part_shift_rpm", "part_shift_tps"};
    static_assert(std::size(after) == cvtlog::launchColumnsAfterMarks);
    const std::size_t afterMarks = column - beforeMarks - markTexts.size();
    if (afterMarks < std::size(after))
        return QString::fromLatin1(after[afterMarks]);
    const std::size_t distance = afterMarks - std::size(after);
    // A column past the last distance gets an empty name rather than a read beyond the list.
    return distance < distanceTexts.size() ? QStringLiteral("d_") + QString::fromStdString(distanceTexts[distance])
                                           : QString();
}

} // namespace

void LaunchTableModel::setSeries(std::shared_ptr<const cvtlog::LogSeries> own,
                                 std::shared_ptr<const cvtlog::LogSeries> compared)
{
    beginResetModel();
    m_ownSeries = std::move(own);
    m_comparedSeries = std::move(compared);
    forget();
    endResetModel();
}

// The texts decide how many mark columns there are and their titles, the values what is read from
// the series, so the two lists must match entry by entry.
void LaunchTableModel::setMarks(std::vector<double> marks, std::vector<std::string> texts)
{
    beginResetModel();
    m_marks = std::move(marks);
    m_markTexts = std::move(texts);
    forget();
    endResetModel();
}

void LaunchTableModel::setDistances(std::vector<double> distances, std::vector<std::string> texts)
{
    beginResetModel();
    m_distances = std::move(distances);
    m_distanceTexts = std::move(texts);
    forget();
    endResetModel();
}

void LaunchTableModel::setLaunches(const std::vector<cvtlog::Launch> &launches)
{
    beginResetModel();
    m_own = launches;
    forget();
    endResetModel();
}

void LaunchTableModel::setLaunches(std::vector<cvtlog::Launch> &&launches)
{
    beginResetModel();
    m_own = std::move(launches);
    forget();
    endResetModel();
}

void LaunchTableModel::setCompared(const std::vector<cvtlog::Launch> &launches, const QString &ownName,
                                   const QString &comparedName)
{
    // Copied into the room of the last ones; the list may be the model's own.
    if (&launches != &m_compared)
        m_compared = launches;
    // std::move only casts here: the other overload receives m_compared itself, sees the same
    // address and leaves the list in place.
    setCompared(std::move(m_compared), ownName, comparedName);
}

void LaunchTableModel::setCompared(std::vector<cvtlog::Launch> &&launches, const QString &ownName,
                                   const QString &comparedName)
{
    beginResetModel();
    // Moving a vector onto itself would leave its contents unspecified, hence the address test.
    if (&launches != &m_compared)
        m_compared = std::move(launches);
    m_ownName = ownName;
    m_comparedName = comparedName;
    // comparing() looks at the name alone, so an empty name also drops the launches, which no row
    // would show.
    if (comparedName.isEmpty())
        m_compared.clear();
    forget();
    endResetModel();
}

// No valid row is -1, so every slot misses at its next use. The slots' vectors stay allocated and
// are filled again in place.
void LaunchTableModel::forget()
{
    for (Kept &kept : m_kept)
        kept.row = -1;
}

// With 5 own and 3 compared launches, row 6 is compared launch 1 and row 8 gives nullopt.
std::optional<LaunchTableModel::Place> LaunchTableModel::placeOf(int row) const
{
    if (row < 0)
        return std::nullopt;
    const std::size_t r = std::size_t(row);
    if (r < m_own.size())
        return Place {false, r};
    // The subtraction cannot wrap, because a row below m_own.size() has already returned.
    if (comparing() && r - m_own.size() < m_compared.size())
        return Place {true, r - m_own.size()};
    return std::nullopt;
}

int LaunchTableModel::nearestRow(bool compared, std::size_t start) const
{
    const std::vector<cvtlog::Launch> &list = compared ? m_compared : m_own;
    if (list.empty())
        return -1;
    // The binary search needs the list in ascending order of start; it finds the first launch
    // starting at or after the one asked for.
    const auto after = std::lower_bound(list.begin(), list.end(), start,
                                        [](const cvtlog::Launch &launch, std::size_t s) { return launch.start < s; });
    std::size_t index = std::size_t(after - list.begin());
    // Past the end, the first test settles it before list[index] is read. For starts 100 and 200,
    // asking for 150 finds index 1, and 50 <= 50 steps back to index 0.
    if (index == list.size() || (index > 0 && start - list[index - 1].start <= list[index].start - start))
        index = index == 0 ? 0 : index - 1;
    return int(index + (compared ? m_own.size() : 0));
}

// The reference points into a slot that rows 128 apart share, so row 130 overwrites row 2; use it
// before asking for another row. Although const, the method writes the mutable cache and scratch
// buffer, so calls must not run at the same time.
const LaunchTableModel::Kept &LaunchTableModel::toMarks(int row, const Place &place) const
{
    Kept &kept = m_kept[std::size_t(row) % m_kept.size()];
    if (kept.row != row) {
        static const cvtlog::LogSeries none;
        const std::shared_ptr<const cvtlog::LogSeries> &series = place.compared ? m_comparedSeries : m_ownSeries;
        const cvtlog::Launch &launch = (place.compared ? m_compared : m_own)[place.index];
        cvtlog::samplesToMarks(series ? *series : none, launch, m_marks, kept.toMark);
        cvtlog::samplesToDistances(series ? *series : none, launch, m_distances, kept.toDistance);
        // fillPartShift() writes into the launch it is given, so it works on a copy and the
        // model's list stays as it was set.
        kept.launch = launch;
        cvtlog::fillPartShift(series ? *series : none, kept.launch, m_scratch);
        kept.row = row;
        ++m_marksRead;
    }
    return kept;
}

int LaunchTableModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent gives 0, as in columnCount().
    return parent.isValid() ? 0 : int(m_own.size() + (comparing() ? m_compared.size() : 0));
}

int LaunchTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(cvtlog::launchColumnCount(m_markTexts.size(), m_distanceTexts.size())) + (comparing() ? 1 : 0);
}

QVariant LaunchTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const bool named = comparing();
    if (role == Qt::TextAlignmentRole)
        return int((named && index.column() == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const std::optional<Place> place = placeOf(index.row());
    if (!place)
        return {};
    if (named && index.column() == 0)
        return place->compared ? m_comparedName : m_ownName;
    // While comparing, the log's name takes column 0 and the launch columns move right by one;
    // taking that off gives the numbering columnName() uses.
    const std::size_t column = std::size_t(index.column() - (named ? 1 : 0));
    const std::size_t markCount = m_markTexts.size();
    // The columns read from the series: the marks, the part-throttle shift, the distances.
    const std::size_t firstPart = cvtlog::launchDistanceColumn(markCount) - 2;
    // The part-throttle pair are the last two columns before the distances, which is why firstPart
    // is two less than the first distance column. The peaks lie between the marks and that pair
    // and need no series.
    const bool read = (column >= cvtlog::launchColumnsBeforeMarks
                       && column < cvtlog::launchColumnsBeforeMarks + markCount)
                      || column >= firstPart;
    const cvtlog::Launch &launch = (place->compared ? m_compared : m_own)[place->index];
    std::string text;
    if (read) {
        const Kept &kept = toMarks(index.row(), *place);
        // Launches are numbered from 1 within their own log, so the first compared row is launch 1
        // again.
        cvtlog::appendLaunchField(text, column, place->index + 1, kept.launch, kept.toMark, markCount, kept.toDistance,
                                  m_distanceTexts.size());
    } else {
        // Empty marks are enough here, as this branch writes no mark column; scrolling through
        // plain columns costs no read of the series.
        cvtlog::appendLaunchField(text, column, place->index + 1, launch, {}, markCount);
    }
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QVariant LaunchTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers, other roles and sections out of range are left to Qt's default.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (comparing() && section == 0)
        return QStringLiteral("log");
    return columnTitle(columnName(std::size_t(section - (comparing() ? 1 : 0)), m_markTexts, m_distanceTexts));
}
