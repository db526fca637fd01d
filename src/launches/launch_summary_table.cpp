/*
 * Shows one row of summarised figures per log, with the first row as the baseline that later rows
 * are compared against. The view's setters write names, figures, parameters and mark texts
 * straight into a private model and then reset it, and the model works out cell text, tooltips and
 * highlighting on demand. Figures are kept as they arrive but count only while their parameters
 * and number match those now set, so stale or pending rows show an ellipsis. Copying passes the
 * same test and gives nothing until every row is ready. The widget fixes its own height to its
 * rows, so it never scrolls vertically.
 */
#include "launches/launch_summary_table.h"

#include "log/number_text.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QClipboard>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>

#include <cmath>

namespace {

// A figure's index is its column less firstFigureColumn: column 2 is figure 0, column 5 is figure
// 3, the first speed mark.
constexpr int nameColumn = 0;
constexpr int pullsColumn = 1;
constexpr int firstFigureColumn = 2;
// Before the marks' figures: engagement RPM, shift RPM, shift time.
constexpr std::size_t rpmFigures = 2;

// A value rounded to `decimals` places, written with exactly that many.
QString fixed(double value, int decimals)
{
    // Rounding comes first, so the digits follow roundToDecimals rather than QString's own
    // rounding of the binary value.
    return QString::number(cvtlog::roundToDecimals(value, decimals), 'f', decimals);
}

// The sign depends on the rounded magnitude, so a difference that prints as zero carries none:
// with 2 decimals, -0.004 gives "0.00" while -0.32 gives "−0.32".
QString signedFixed(double value, int decimals)
{
    const QString text = fixed(std::fabs(value), decimals);
    if (cvtlog::roundToDecimals(std::fabs(value), decimals) == 0.0)
        return text;
    return (value < 0.0 ? QStringLiteral("\u2212") : QStringLiteral("+")) + text;
}

// The cell of a judgement, as the tuner reads it at a glance.
QString judgementWord(cvtlog::Judgement judgement)
{
    // There is no default label, so compilers can warn when a Judgement is added without a word
    // here.
    switch (judgement) {
    case cvtlog::Judgement::beyondSpread:
        return QStringLiteral("clear");
    case cvtlog::Judgement::withinSpread:
        return QStringLiteral("noise");
    case cvtlog::Judgement::tooFew:
        return QStringLiteral("too few");
    case cvtlog::Judgement::none:
        break;
    }
    return {};
}

} // namespace

// The fields are public because LaunchSummaryTable writes them directly; it must call changed()
// after each write, and keep names and figures the same length.
class LaunchSummaryModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    QStringList names;
    // One slot per log in row order, empty until that log's figures first arrive.
    std::vector<std::optional<LaunchFigures>> figures;
    cvtlog::LaunchParameters parameters;
    std::vector<std::string> markTexts {"30", "60", "90"};
    std::vector<std::string> distanceTexts;

    // The three marks set by default and no distances give 2 + 1 + 3 + 0 = 6 figures, hence 8
    // columns.
    std::size_t figureCount() const { return rpmFigures + 1 + markTexts.size() + distanceTexts.size(); }

    // The log's figures where they were found with the parameters shown; null otherwise.
    const LaunchFigures *current(std::size_t log) const
    {
        // The parameter test rejects results of an earlier search; the size test makes it safe for
        // callers to index figures with any figure below figureCount(). Rejected figures stay
        // stored, and count again if their parameters come back.
        if (log >= figures.size() || !figures[log] || figures[log]->parameters != parameters
            || figures[log]->figures.size() != figureCount())
            return nullptr;
        return &*figures[log];
    }

    // A full reset, because new mark texts can change the number of columns as well as the cells.
    void changed()
    {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(names.size()); }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : firstFigureColumn + int(figureCount());
    }

    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    QString name(std::size_t log) const
    {
        // An empty name, such as the one the constructor sets, reads as "this log".
        return log < std::size_t(names.size()) && !names[qsizetype(log)].isEmpty() ? names[qsizetype(log)]
                                                                                   : QStringLiteral("this log");
    }

private:
    bool isTime(std::size_t figure) const { return figure >= rpmFigures; }
    QString unit(std::size_t figure) const { return isTime(figure) ? QStringLiteral("s") : QStringLiteral("RPM"); }
    int decimals(std::size_t figure) const { return isTime(figure) ? 2 : 0; }
    QString figureText(std::size_t log, std::size_t figure) const;
    QString figureToolTip(std::size_t log, std::size_t figure) const;
    std::optional<cvtlog::FigureComparison> comparison(std::size_t log, std::size_t figure) const;
};

// Row 0 has nothing to be compared with, and both logs must be current. A result without a
// difference is turned into nullopt, so callers may dereference difference unchecked.
std::optional<cvtlog::FigureComparison> LaunchSummaryModel::comparison(std::size_t log, std::size_t figure) const
{
    const LaunchFigures *first = current(0);
    const LaunchFigures *own = current(log);
    if (log == 0 || !first || !own)
        return std::nullopt;
    const cvtlog::FigureComparison compared = cvtlog::compareFigure(first->figures[figure], own->figures[figure]);
    if (!compared.difference)
        return std::nullopt;
    return compared;
}

// An ellipsis means the figures are still to come, a dash that they came without a median. A full
// cell reads, for example, "4.20 ±0.15, best 3.9, n=7   Δ −0.32 clear".
QString LaunchSummaryModel::figureText(std::size_t log, std::size_t figure) const
{
    const LaunchFigures *own = current(log);
    if (!own)
        return QStringLiteral("\u2026");
    const cvtlog::FigureSummary &f = own->figures[figure];
    if (!f.median)
        return QStringLiteral("\u2014");
    QString text = fixed(*f.median, decimals(figure));
    if (f.sd)
        text += QStringLiteral(" \u00b1") + fixed(*f.sd, decimals(figure));
    if (f.best)
        text += QStringLiteral(", best ") + fixed(*f.best, 1);
    // The count appears only where it differs from the row's pulls: with 10 pulls of which 7 have
    // this figure, "n=7" is added.
    if (f.count != own->pulls)
        text += QStringLiteral(", n=%1").arg(f.count);
    if (const std::optional<cvtlog::FigureComparison> compared = comparison(log, figure))
        text += QStringLiteral("   \u0394 %1 %2").arg(signedFixed(*compared->difference, decimals(figure)),
                                                     judgementWord(compared->judgement));
    return text;
}

QString LaunchSummaryModel::figureToolTip(std::size_t log, std::size_t figure) const
{
    const LaunchFigures *own = current(log);
    if (!own)
        return QStringLiteral("Being worked out");
    const cvtlog::FigureSummary &f = own->figures[figure];
    if (!f.median)
        return QStringLiteral("No full-throttle pull of %1 has this figure").arg(name(log));
    const QString u = unit(figure);
    const int d = decimals(figure);
    QStringList lines;
    lines += QStringLiteral("%1: median of %2 pulls %3 %4").arg(name(log)).arg(f.count).arg(fixed(*f.median, d), u);
    if (f.sd)
        lines += QStringLiteral("standard deviation (n \u2212 1) %1 %2").arg(fixed(*f.sd, d), u);
    if (f.best)
        lines += QStringLiteral("best %1 s").arg(fixed(*f.best, 1));
    // The wording follows the sign of the difference, this log's median less the first's: medians
    // of 4.20 and then 3.88 read "0.32 s shorter".
    if (const std::optional<cvtlog::FigureComparison> compared = comparison(log, figure)) {
        const double difference = *compared->difference;
        const QString way = isTime(figure) ? (difference < 0.0 ? QStringLiteral("shorter") : QStringLiteral("longer"))
                                           : (difference < 0.0 ? QStringLiteral("lower") : QStringLiteral("higher"));
        const QString change = difference == 0.0
            ? QStringLiteral("Median the same as %1's").arg(name(0))
            : QStringLiteral("Median %1 %2 %3 than %4's").arg(fixed(std::fabs(difference), d), u, way, name(0));
        // The spread is quoted as the threshold the difference was held against: exceeded for
        // "clear", not exceeded for "noise".
        switch (compared->judgement) {
        case cvtlog::Judgement::beyondSpread:
            lines += QStringLiteral("%1: clear, more than the pulls' own spread explains (%2 %3): the change shows.")
                         .arg(change, fixed(compared->spread.value_or(0.0), d), u);
            break;
        case cvtlog::Judgement::withinSpread:
            lines += QStringLiteral("%1: noise, no more than the pulls' own spread explains (up to %2 %3): "
                                    "no clear change.")
                         .arg(change, fixed(compared->spread.value_or(0.0), d), u);
            break;
        default:
            lines += QStringLiteral("%1: too few pulls to judge (fewer than 3 with this figure in one of the logs).")
                         .arg(change);
            break;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

QVariant LaunchSummaryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const std::size_t log = std::size_t(index.row());
    const int column = index.column();
    if (column == nameColumn) {
        return role == Qt::DisplayRole || role == Qt::ToolTipRole ? QVariant(name(log)) : QVariant();
    }
    if (column == pullsColumn) {
        const LaunchFigures *own = current(log);
        if (role == Qt::DisplayRole)
            return own ? QString::number(own->pulls) : QStringLiteral("\u2026");
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role == Qt::ToolTipRole)
            return QStringLiteral("Full-throttle pulls: the launches with a shift RPM");
        return {};
    }
    // The name and pulls columns have returned by now, so the subtraction cannot go below zero.
    const std::size_t figure = std::size_t(column - firstFigureColumn);
    switch (role) {
    case Qt::DisplayRole:
        return figureText(log, figure);
    case Qt::ToolTipRole:
        return figureToolTip(log, figure);
    case Qt::FontRole: {
        const std::optional<cvtlog::FigureComparison> compared = comparison(log, figure);
        // Noise keeps the view's own font, so only clear differences (bold) and undecided ones
        // (italic) stand out.
        if (!compared || compared->judgement == cvtlog::Judgement::withinSpread)
            return {};
        QFont font;
        font.setBold(compared->judgement == cvtlog::Judgement::beyondSpread);
        font.setItalic(compared->judgement == cvtlog::Judgement::tooFew);
        return font;
    }
    case Qt::BackgroundRole: {
        const std::optional<cvtlog::FigureComparison> compared = comparison(log, figure);
        if (compared && compared->judgement == cvtlog::Judgement::beyondSpread)
            return QColor(255, 214, 110);
        return {};
    }
    // The clear cell's light background is fixed, so its text is fixed to black too; a dark
    // palette's light text would be hard to read on it.
    case Qt::ForegroundRole: {
        const std::optional<cvtlog::FigureComparison> compared = comparison(log, figure);
        if (compared && compared->judgement == cvtlog::Judgement::beyondSpread)
            return QColor(Qt::black);
        if (compared && compared->judgement == cvtlog::Judgement::tooFew)
            return QColor(110, 110, 110);
        return {};
    }
    default:
        return {};
    }
}

QVariant LaunchSummaryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The range check also guards the lookups in markTexts and distanceTexts further down.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::ToolTipRole) {
        if (section < firstFigureColumn)
            return {};
        // By the formula given here, sd 0.15 over 9 pulls and sd 0.20 over 16 give 2√(0.0025 +
        // 0.0025), about 0.14, so a difference of 0.32 s is clear and one of 0.10 s is noise.
        return QStringLiteral("Over the full-throttle pulls (the launches with a shift RPM): median \u00b1 standard "
                              "deviation%1.\nEach further log's \u0394 is its median less the first log's: "
                              "clear where it is larger than the pulls' own spread, 2\u221a(sd\u2081\u00b2/n\u2081 + "
                              "sd\u00b2/n); noise where it is not; too few with fewer than 3 pulls in either log.")
            .arg(isTime(std::size_t(section - firstFigureColumn)) ? QStringLiteral(", best the shortest") : QString());
    }
    if (role != Qt::DisplayRole)
        return {};
    if (section == nameColumn)
        return QStringLiteral("log");
    if (section == pullsColumn)
        return QStringLiteral("pulls");
    // The titles must keep the order in which the figures are stored: three fixed ones, the speed
    // marks, then the distances. With 3 marks, figure 6 gives mark 3, which is past the marks and
    // so the first distance.
    const std::size_t figure = std::size_t(section - firstFigureColumn);
    QString title;
    if (figure == 0)
        title = QStringLiteral("engagement");
    else if (figure == 1)
        title = QStringLiteral("shift");
    else if (figure == 2)
        title = QStringLiteral("shift time");
    else if (const std::size_t mark = figure - 3; mark < markTexts.size())
        title = QStringLiteral("to %1 km/h").arg(QString::fromStdString(markTexts[mark]));
    else
        title = QStringLiteral("to %1 m").arg(QString::fromStdString(distanceTexts[mark - markTexts.size()]));
    return title + QLatin1Char('\n') + unit(figure);
}

LaunchSummaryTable::LaunchSummaryTable(QWidget *parent)
    : QTableView(parent)
    , m_model(new LaunchSummaryModel(this))
{
    setObjectName(QStringLiteral("launchSummary"));
    setModel(m_model);
    verticalHeader()->hide();
    // fitHeight() multiplies the row count by the default row height, which holds only while rows
    // cannot be resized.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::ClickFocus);
    setWordWrap(false);
    // The height always fits all rows, so a vertical bar would only take up width.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *copyAction = new QAction(QStringLiteral("Copy summary"), this);
    copyAction->setShortcut(QKeySequence::Copy);
    // The shortcut works only while this table has the focus, which leaves Ctrl+C to other widgets
    // in the same window. Click focus is what lets the user give it that focus.
    copyAction->setShortcutContext(Qt::WidgetShortcut);
    connect(copyAction, &QAction::triggered, this, &LaunchSummaryTable::copy);
    // The shortcut is active only once the action belongs to the widget; being in the menu alone
    // would not do.
    addAction(copyAction);
    auto *menu = new QMenu(this);
    menu->addAction(copyAction);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this, menu, copyAction](const QPoint &pos) {
        copyAction->setEnabled(!text().isEmpty());
        // A scroll area reports the position in viewport coordinates, so it is the viewport that
        // maps it to the screen.
        menu->popup(viewport()->mapToGlobal(pos));
    });
    // Starts with one unnamed log, so a row of ellipses shows before any figures arrive.
    setLogs({QString()});
}

LaunchSummaryTable::~LaunchSummaryTable() = default;

void LaunchSummaryTable::setLogs(const QStringList &names)
{
    m_model->names = names;
    // Slots go by position: growing from one log to two keeps row 0's figures and adds an empty
    // slot, shrinking drops the last.
    m_model->figures.resize(std::size_t(names.size()));
    m_model->changed();
    fitHeight();
}

int LaunchSummaryTable::logCount() const
{
    return int(m_model->names.size());
}

void LaunchSummaryTable::setFigures(std::size_t log, LaunchFigures figures)
{
    // Figures can arrive for a compared log that is no longer listed; they are dropped.
    if (log >= m_model->figures.size())
        return;
    m_model->figures[log] = std::move(figures);
    m_model->changed();
}

// Stored figures are not cleared: those found with other parameters simply stop being current
// until setFigures() replaces them.
void LaunchSummaryTable::setParameters(const cvtlog::LaunchParameters &parameters,
                                       const std::vector<std::string> &markTexts,
                                       const std::vector<std::string> &distanceTexts)
{
    m_model->parameters = parameters;
    m_model->markTexts = markTexts;
    m_model->distanceTexts = distanceTexts;
    m_model->changed();
}

// All or nothing: one log still pending makes the text empty, so a partial comparison is never
// copied.
QString LaunchSummaryTable::text() const
{
    std::vector<std::string> names;
    std::vector<std::vector<cvtlog::FigureSummary>> summaries;
    for (std::size_t log = 0; log < m_model->figures.size(); ++log) {
        const LaunchFigures *figures = m_model->current(log);
        if (!figures)
            return {};
        names.push_back(m_model->name(log).toStdString());
        summaries.push_back(figures->figures);
    }
    return QString::fromStdString(cvtlog::launchSummaryTable(
        names, summaries, cvtlog::summaryFigureNames(m_model->markTexts, m_model->distanceTexts), '\t'));
}

void LaunchSummaryTable::copy()
{
    const QString summary = text();
    // With nothing ready, the clipboard keeps what it had.
    if (!summary.isEmpty())
        QGuiApplication::clipboard()->setText(summary);
}

// Qt calls this when the layout changes, which is when the horizontal bar may come or go. The base
// class runs first so that fitHeight() sees the bar's new state.
void LaunchSummaryTable::updateGeometries()
{
    QTableView::updateGeometries();
    fitHeight();
}

void LaunchSummaryTable::fitHeight()
{
    // As tall as the header and the rows, and the scroll bar where the panel is too narrow.
    const int rows = m_model->rowCount() * verticalHeader()->defaultSectionSize();
    // isVisibleTo() answers for the bar itself even while the table or its window is still hidden.
    const int bar = horizontalScrollBar()->isVisibleTo(this) ? horizontalScrollBar()->sizeHint().height() : 0;
    // For example, a header of 40, two rows of 24, no bar and a frame of 1 give 40 + 48 + 0 + 2 =
    // 90 pixels.
    const int height = horizontalHeader()->sizeHint().height() + rows + bar + 2 * frameWidth();
    // Setting the height can lead back here through updateGeometries(), and this test ends that
    // loop. The minimum is tested too, since a layout may have given the right height by chance
    // without it being fixed.
    if (height != this->height() || minimumHeight() != height)
        setFixedHeight(height);
}
