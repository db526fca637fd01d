/*
 * Edits the launch parameters, lists the launches of one log or of two compared, and shows how an
 * aligned pair differs. Field edits go through readParameters(), which keeps only marks that parse
 * and emits parametersChanged() when something changed. The panel does no searching: launches and
 * series are handed in through setters, which update the table model and then call fill() to bring
 * the chosen row, the counts and the difference line into step. A choice, by hand or through
 * chooseLaunch(), ends in launchChosen() or comparedLaunchChosen(), while fill() puts the chosen
 * row back without either.
 */
#include "launches/launch_panel.h"

#include "launches/launch_summary_table.h"
#include "launches/launch_table_model.h"
#include "log/comparison.h"
#include "log/decimal_text.h"
#include "log/number_text.h"

#include <QAction>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// A spin box that reads what is typed as cvt-log-export reads its values, and writes its
// value with a decimal point in every locale, so that both take the same texts.
class DecimalSpinBox : public QDoubleSpinBox
{
public:
    using QDoubleSpinBox::QDoubleSpinBox;

    double valueFromText(const QString &text) const override
    {
        return cvtlog::readDecimalText(typed(text)).value;
    }
    QString textFromValue(double value) const override { return QString::number(value, 'f', decimals()); }
    QValidator::State validate(QString &text, int &) const override
    {
        const std::string number = typed(text);
        const cvtlog::DecimalValue value = cvtlog::readDecimalText(number);
        // A number outside the range is not acceptable but falls through to the test below: with a
        // maximum of 100, "150" stays Intermediate, so the user can go on editing it.
        if (value && value.value >= minimum() && value.value <= maximum())
            return QValidator::Acceptable;
        // A number on its way ("", "-", "1e") may be finished; a letter or '+' never.
        const bool numberLike = number.find_first_not_of("0123456789.-eE") == std::string::npos;
        return numberLike ? QValidator::Intermediate : QValidator::Invalid;
    }

private:
    // The box hands over its text with the suffix on it: "12.5 km/h" loses the five characters of
    // " km/h" and reads as "12.5". Text without the suffix is only trimmed.
    std::string typed(const QString &text) const
    {
        QString number = text;
        if (number.endsWith(suffix()))
            number.chop(suffix().size());
        return number.trimmed().toStdString();
    }
};

QDoubleSpinBox *spinBox(double value, double maximum, const QString &suffix, QWidget *parent)
{
    auto *box = new DecimalSpinBox(parent);
    box->setDecimals(1);
    // The range goes in before the value, which would otherwise be held to the spin box's default
    // maximum of 99.99.
    box->setRange(0.0, maximum);
    box->setValue(value);
    box->setSuffix(suffix);
    // Without keyboard tracking valueChanged() waits until typing is finished, so a half-typed
    // number never becomes a parameter.
    box->setKeyboardTracking(false);
    return box;
}

// Marks as typed, read as cvt-log-export reads --marks; nothing where the text is not that.
// Distance marks may be left out: an empty field asks for none.
bool parseMarks(const QString &text, std::vector<double> *marks, std::vector<std::string> *texts,
                bool noneAllowed = false)
{
    if (noneAllowed && text.trimmed().isEmpty()) {
        marks->clear();
        texts->clear();
        return true;
    }
    // Both outputs are overwritten even when the text does not parse, so a caller that gets false
    // has to put its own values back, as readParameters() does.
    cvtlog::SpeedMarks read = cvtlog::readSpeedMarks(text.toStdString());
    *marks = std::move(read.marks);
    *texts = std::move(read.texts);
    return bool(read);
}

// Marks as the field shows them: their texts, or their values where the texts do not fit.
QString marksText(const std::vector<double> &marks, const std::vector<std::string> &texts)
{
    QStringList parts;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        std::string text;
        // It is all or nothing: two marks with only one text are both written from their values,
        // since there is no telling which mark the text belongs to.
        if (texts.size() == marks.size())
            text = texts[i];
        else
            cvtlog::appendShortestText(text, marks[i]);
        parts += QString::fromStdString(text);
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

LaunchPanel::LaunchPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("launchPanel"));
    m_moving = spinBox(m_parameters.moving, 500.0, QStringLiteral(" km/h"), this);
    m_moving->setObjectName(QStringLiteral("movingSpeed"));
    m_launchThrottle = spinBox(m_parameters.launchThrottle, 100.0, QStringLiteral(" %"), this);
    m_launchThrottle->setObjectName(QStringLiteral("launchThrottle"));
    m_fullThrottle = spinBox(m_parameters.fullThrottle, 100.0, QStringLiteral(" %"), this);
    m_fullThrottle->setObjectName(QStringLiteral("fullThrottle"));
    // This text should agree with the marks m_parameters and m_markTexts start with: the first
    // edit of any field reads it too, and would take over a difference along with that edit.
    m_marks = new QLineEdit(QStringLiteral("30, 60, 90"), this);
    m_marks->setObjectName(QStringLiteral("speedMarks"));
    m_marks->setToolTip(QStringLiteral("Speeds to time, km/h: positive, increasing, separated by commas"));
    m_settle = spinBox(m_parameters.settle, 60.0, QStringLiteral(" s"), this);
    m_settle->setObjectName(QStringLiteral("settle"));
    m_settle->setToolTip(QStringLiteral("A pull ends at its peak once its speed gains less than the moving speed "
                                        "within this time; 0 runs it to the throttle's lift"));
    m_distanceMarks = new QLineEdit(this);
    m_distanceMarks->setObjectName(QStringLiteral("distanceMarks"));
    m_distanceMarks->setPlaceholderText(QStringLiteral("none"));
    m_distanceMarks->setToolTip(QStringLiteral("Distances to time, m: positive, increasing, separated by commas"));
    m_count = new QLabel(this);
    m_difference = new QLabel(this);
    m_difference->setObjectName(QStringLiteral("launchDifference"));
    m_difference->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // One line, there while nothing is compared too: the panel's size, and so the chart's,
    // stays the same whether a comparison is shown or not. A line longer than the panel is
    // cut; its tooltip holds it whole.
    m_difference->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_difference->setFixedHeight(m_difference->fontMetrics().height());
    m_summary = new LaunchSummaryTable(this);
    // The summary needs the starting parameters here, as parametersChanged() is not emitted during
    // construction.
    m_summary->setParameters(m_parameters, m_markTexts, m_distanceTexts);

    // Two rows of three: the panel stays as narrow as it was with four.
    auto *parameters = new QGridLayout;
    parameters->setVerticalSpacing(2);
    // Each parameter takes two grid columns, label then field: column 1 here means grid columns 2
    // and 3.
    const auto add = [&](int row, int column, const QString &label, QWidget *field) {
        parameters->addWidget(new QLabel(label, this), row, 2 * column);
        parameters->addWidget(field, row, 2 * column + 1);
    };
    add(0, 0, QStringLiteral("Moving above"), m_moving);
    add(0, 1, QStringLiteral("Launch throttle"), m_launchThrottle);
    add(0, 2, QStringLiteral("Full throttle"), m_fullThrottle);
    add(1, 0, QStringLiteral("Settle"), m_settle);
    add(1, 1, QStringLiteral("Speed marks"), m_marks);
    add(1, 2, QStringLiteral("Distance marks"), m_distanceMarks);
    // Three pairs fill grid columns 0 to 5. The empty column 6 takes up the spare width and pushes
    // the count, which spans both rows, to the right edge.
    parameters->setColumnStretch(6, 1);
    parameters->addWidget(m_count, 0, 7, 2, 1);

    m_model = new LaunchTableModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("launchTable"));
    m_table->setModel(m_model);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setWordWrap(false);
    // Sized to the header and the first rows: measuring every cell of thousands of
    // launches would hold up the page.
    m_table->horizontalHeader()->setResizeContentsPrecision(20);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(parameters);
    // Above the list, where it stays in view however far the list is scrolled.
    layout->addWidget(m_difference);
    layout->addWidget(m_summary);
    layout->addWidget(m_table, 1);

    auto *copyAction = new QAction(QStringLiteral("Copy"), this);
    copyAction->setShortcut(QKeySequence::Copy);
    // The shortcut acts while the table has the focus, so the copy key in a marks field still
    // copies that field's own text.
    copyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copyAction, &QAction::triggered, this, &LaunchPanel::copy);
    m_table->addAction(copyAction);
    auto *menu = new QMenu(this);
    menu->addAction(copyAction);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    // The table reports the position in its viewport's coordinates, not its own; mapping from the
    // table would be off by the header's height.
    connect(m_table, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &pos) { menu->popup(m_table->viewport()->mapToGlobal(pos)); });

    const auto choose = [this](const QModelIndex &index) {
        // fill() sets m_restoring while it puts the current row back, so that its own change of
        // row is not taken for a choice by the user.
        if (m_restoring || !index.isValid())
            return;
        const std::optional<LaunchTableModel::Place> place = m_model->placeOf(index.row());
        if (!place)
            return;
        const std::vector<cvtlog::Launch> &list = place->compared ? m_model->comparedLaunches() : m_model->launches();
        // The launch is remembered by its start sample and its log, not by its row: a new search
        // may give a list in which the same row is another launch.
        m_chosen = Chosen {place->compared, list[place->index].start};
        if (place->compared)
            emit comparedLaunchChosen(int(place->index));
        else
            emit launchChosen(int(place->index));
    };
    // The selection model was made by setModel() above. Setting another model later would replace
    // it, and this connection would have to be made again.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, choose);
    // A click on the row already current chooses it again: the user may have moved away.
    connect(m_table, &QTableView::clicked, this, choose);
    for (QDoubleSpinBox *box : {m_moving, m_launchThrottle, m_fullThrottle, m_settle})
        connect(box, &QDoubleSpinBox::valueChanged, this, &LaunchPanel::readParameters);
    // editingFinished() comes on Enter or on leaving the field, so a list of marks is not read, or
    // shown red, while it is being typed.
    for (QLineEdit *marks : {m_marks, m_distanceMarks})
        connect(marks, &QLineEdit::editingFinished, this, &LaunchPanel::readParameters);
    // The times to the marks are read for the rows shown: new marks need no search.
    connect(this, &LaunchPanel::parametersChanged, this, [this] {
        // Being connected in the constructor, this runs before receivers connected from outside,
        // which therefore find the table already on the new marks. fill() comes last, as it
        // measures the columns and writes the difference for those marks.
        m_model->setMarks(m_parameters.marks, m_markTexts);
        m_model->setDistances(m_parameters.distanceMarks, m_distanceTexts);
        m_summary->setParameters(m_parameters, m_markTexts, m_distanceTexts);
        fill();
    });
    fill();
}

// Reads every field afresh, whichever one was edited. A marks field that does not parse turns red
// and leaves the marks last accepted in force, so an edit to another field still takes effect
// meanwhile.
void LaunchPanel::readParameters()
{
    cvtlog::LaunchParameters parameters;
    std::vector<std::string> texts;
    parameters.moving = m_moving->value();
    parameters.launchThrottle = m_launchThrottle->value();
    parameters.fullThrottle = m_fullThrottle->value();
    parameters.settle = m_settle->value();
    const bool marksGood = parseMarks(m_marks->text(), &parameters.marks, &texts);
    m_marks->setStyleSheet(marksGood ? QString() : QStringLiteral("color: red"));
    if (!marksGood) {
        parameters.marks = m_parameters.marks;
        texts = m_markTexts;
    }
    std::vector<std::string> distanceTexts;
    const bool distancesGood = parseMarks(m_distanceMarks->text(), &parameters.distanceMarks, &distanceTexts, true);
    m_distanceMarks->setStyleSheet(distancesGood ? QString() : QStringLiteral("color: red"));
    if (!distancesGood) {
        parameters.distanceMarks = m_parameters.distanceMarks;
        distanceTexts = m_distanceTexts;
    }
    // Leaving a marks field without changing it also ends here, and must not announce a change.
    // The texts are compared beside the values because a mark written another way can have the
    // same value and still need a new label.
    if (parameters == m_parameters && texts == m_markTexts && distanceTexts == m_distanceTexts)
        return;
    m_parameters = std::move(parameters);
    m_markTexts = std::move(texts);
    m_distanceTexts = std::move(distanceTexts);
    emit parametersChanged();
}

// Replaces the parameters from outside and shows them in the fields. parametersChanged() is
// emitted once, at the end, even where the new parameters equal the old.
void LaunchPanel::setParameters(const cvtlog::LaunchParameters &parameters, const std::vector<std::string> &markTexts,
                                const std::vector<std::string> &distanceTexts)
{
    m_parameters = parameters;
    m_markTexts.clear();
    m_distanceTexts.clear();
    const QString marks = marksText(parameters.marks, markTexts);
    const QString distances = marksText(parameters.distanceMarks, distanceTexts);
    // The texts as the fields read them back, so that a later edit compares like with like.
    std::vector<double> read;
    parseMarks(marks, &read, &m_markTexts);
    parseMarks(distances, &read, &m_distanceTexts, true);
    // Unblocked, the first setValue() that changes a box would call readParameters(), which would
    // read the old values still in the other fields and write them over m_parameters. The marks
    // fields need no blocker, as setText() does not emit editingFinished().
    const QSignalBlocker blockers[] = {QSignalBlocker(m_moving), QSignalBlocker(m_launchThrottle),
                                       QSignalBlocker(m_fullThrottle), QSignalBlocker(m_settle)};
    m_moving->setValue(parameters.moving);
    m_launchThrottle->setValue(parameters.launchThrottle);
    m_fullThrottle->setValue(parameters.fullThrottle);
    m_settle->setValue(parameters.settle);
    m_marks->setText(marks);
    m_distanceMarks->setText(distances);
    // Takes off the red that a rejected text may have left, now that the text is replaced.
    m_marks->setStyleSheet(QString());
    m_distanceMarks->setStyleSheet(QString());
    emit parametersChanged();
}

void LaunchPanel::setSeries(std::shared_ptr<const cvtlog::LogSeries> series)
{
    // The model takes both series in one call, so the one that stays is handed back to it;
    // setComparedSeries() does the same the other way round.
    m_model->setSeries(std::move(series), m_model->comparedSeries());
    fill();
}

void LaunchPanel::setComparedSeries(std::shared_ptr<const cvtlog::LogSeries> series)
{
    m_model->setSeries(m_model->series(), std::move(series));
    fill();
}

void LaunchPanel::setLaunches(const std::vector<cvtlog::Launch> &launches)
{
    m_model->setLaunches(launches);
    fill();
    // Emitted after fill(), so that receivers find the rows, counts and difference line of the new
    // list.
    emit launchesChanged();
}

void LaunchPanel::setLaunches(std::vector<cvtlog::Launch> &&launches)
{
    // Moves the list into the model, which spares a second copy of what may be a very long one.
    m_model->setLaunches(std::move(launches));
    fill();
    emit launchesChanged();
}

const std::vector<cvtlog::Launch> &LaunchPanel::launches() const
{
    return m_model->launches();
}

const std::vector<cvtlog::Launch> &LaunchPanel::comparedLaunches() const
{
    return m_model->comparedLaunches();
}

bool LaunchPanel::comparing() const
{
    return m_model->comparing();
}

void LaunchPanel::setComparedLaunches(const std::vector<cvtlog::Launch> &launches, const QString &ownName,
                                      const QString &comparedName,
                                      std::optional<std::pair<std::size_t, std::size_t>> aligned)
{
    m_ownName = ownName;
    m_comparedName = comparedName;
    // The own log's index comes first in the pair, the compared log's second. Neither is checked
    // here but in differenceText() at each use, because a later setLaunches() can make a list
    // shorter.
    m_aligned = aligned;
    m_model->setCompared(launches, ownName, comparedName);
    m_summary->setLogs({ownName, comparedName});
    fill();
    emit launchesChanged();
}

void LaunchPanel::setComparedLaunches(std::vector<cvtlog::Launch> &&launches, const QString &ownName,
                                      const QString &comparedName,
                                      std::optional<std::pair<std::size_t, std::size_t>> aligned)
{
    m_ownName = ownName;
    m_comparedName = comparedName;
    m_aligned = aligned;
    m_model->setCompared(std::move(launches), ownName, comparedName);
    m_summary->setLogs({ownName, comparedName});
    fill();
    emit launchesChanged();
}

void LaunchPanel::clearComparedLaunches()
{
    // Has to come before m_ownName is cleared below: the summary keeps a row under that name.
    m_summary->setLogs({m_ownName});
    m_ownName.clear();
    m_comparedName.clear();
    m_aligned.reset();
    m_model->setCompared({}, {}, {});
    // Passing null gives up the model's hold on the compared log's samples, while the panel's own
    // series stays.
    m_model->setSeries(m_model->series(), nullptr);
    fill();
    emit launchesChanged();
}

void LaunchPanel::fill()
{
    // The launch chosen last stays chosen, or the one nearest it, without being shown
    // again: the user may have moved the chart since.
    if (m_chosen) {
        // The search goes by start sample within the log the launch was chosen from; a negative
        // row means there is nothing to go back to, and the selection is left alone.
        const int row = m_model->nearestRow(m_chosen->compared, m_chosen->start);
        if (row >= 0) {
            // setCurrentIndex() emits currentRowChanged() before it returns, so the flag has to be
            // up around the call.
            m_restoring = true;
            const QModelIndex index = m_model->index(row, 0);
            m_table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            m_table->scrollTo(index);
            m_restoring = false;
        }
    }
    // Column widths follow the rows now in the model; the precision set in the constructor limits
    // how many of them are measured.
    m_table->resizeColumnsToContents();
    const auto count = [](std::size_t n) {
        return n == 1 ? QStringLiteral("1 launch") : QStringLiteral("%1 launches").arg(n);
    };
    // Two logs read like "a: 12 launches, b: 1 launch". All four texts go into one arg() call, so
    // a log name that contains "%2" is not itself filled in.
    m_count->setText(comparing() ? QStringLiteral("%1: %2, %3: %4")
                                       .arg(m_ownName, count(launches().size()), m_comparedName, count(comparedLaunches().size()))
                                 : count(launches().size()));
    const QString difference = differenceText();
    m_difference->setText(difference);
    m_difference->setToolTip(difference);
}

// Describes the aligned pair in one line, or gives an empty text when nothing is compared, no pair
// is set, or either index lies past the end of its list.
QString LaunchPanel::differenceText() const
{
    if (!comparing() || !m_aligned || m_aligned->first >= launches().size() || m_aligned->second >= comparedLaunches().size())
        return {};
    // An empty series stands in for one not set, so that the references below always have
    // something to refer to. It is static because they must not outlive it.
    static const cvtlog::LogSeries none;
    const cvtlog::LogSeries &ownSeries = m_model->series() ? *m_model->series() : none;
    const cvtlog::LogSeries &comparedSeries = m_model->comparedSeries() ? *m_model->comparedSeries() : none;
    const cvtlog::Launch &own = launches()[m_aligned->first];
    const cvtlog::Launch &compared = comparedLaunches()[m_aligned->second];
    // The samples to each mark are worked out from the series on each call, using the marks now in
    // force, so new marks show up here without a new search.
    const cvtlog::LaunchDifference d =
        cvtlog::launch_difference(own, cvtlog::samplesToMarks(ownSeries, own, m_parameters.marks), compared,
                                  cvtlog::samplesToMarks(comparedSeries, compared, m_parameters.marks));
    QStringList fields;
    const auto add = [&fields](const QString &name, const std::string &value, const QString &unit) {
        fields += value.empty() ? name + QStringLiteral(" \u2014") : name + QLatin1Char(' ') + QString::fromStdString(value) + unit;
    };
    const auto value = [](const std::optional<double> &v) {
        std::string text;
        if (v)
            cvtlog::appendShortestText(text, *v);
        return text;
    };
    const auto tenths = [](const std::optional<long long> &t) {
        std::string text;
        if (t)
            cvtlog::appendTenthsText(text, *t);
        return text;
    };
    add(QStringLiteral("engagement"), value(d.engagementRpm), QStringLiteral(" RPM"));
    add(QStringLiteral("shift"), value(d.shiftRpm), QStringLiteral(" RPM"));
    add(QStringLiteral("shift time"), tenths(d.shiftTenths), QStringLiteral(" s"));
    // Goes by the mark texts, so each mark gets a field; one beyond the end of toMarkTenths is
    // shown with a dash instead of being read out of bounds.
    for (std::size_t i = 0; i < m_markTexts.size(); ++i)
        add(QStringLiteral("to %1 km/h").arg(QString::fromStdString(m_markTexts[i])),
            tenths(i < d.toMarkTenths.size() ? d.toMarkTenths[i] : std::nullopt), QStringLiteral(" s"));
    const std::string name = cvtlog::launch_difference_name(m_ownName.toStdString(), m_comparedName.toStdString(), *m_aligned);
    return QString::fromStdString(name) + QStringLiteral(": ") + fields.join(QStringLiteral(", "));
}

// Writes every launch listed, not just the chosen one. The aligned pair goes only into the table
// of two logs, the distance marks only into that of one, whose fields are separated by tabs.
QString LaunchPanel::tableText() const
{
    static const cvtlog::LogSeries none;
    const cvtlog::LogSeries &ownSeries = m_model->series() ? *m_model->series() : none;
    if (comparing()) {
        const cvtlog::LogSeries &comparedSeries = m_model->comparedSeries() ? *m_model->comparedSeries() : none;
        return QString::fromStdString(cvtlog::compared_launches_table(
            ownSeries, launches(), comparedSeries, comparedLaunches(), m_parameters.marks, m_markTexts,
            m_ownName.toStdString(), m_comparedName.toStdString(), m_aligned));
    }
    return QString::fromStdString(cvtlog::launchesTable(ownSeries, launches(), m_parameters.marks, m_markTexts, '\t',
                                                        m_parameters.distanceMarks, m_distanceTexts));
}

// Chooses a launch as a click on its row would, scrolling to it. An index past the end of its
// list, or a compared launch while nothing is compared, is ignored.
void LaunchPanel::chooseLaunch(bool compared, std::size_t index)
{
    const std::size_t listed = compared ? comparedLaunches().size() : launches().size();
    if (index >= listed || (compared && !comparing()))
        return;
    // The compared log's rows follow all of the panel's own: with 5 own launches, compared launch
    // 2 is in row 7.
    const int row = int(compared ? launches().size() + index : index);
    // Taken before the selection moves; afterwards the current row would be the wanted one in
    // every case, and the test below could not tell a change from none.
    const QModelIndex current = m_table->selectionModel()->currentIndex();
    m_table->selectionModel()->setCurrentIndex(m_model->index(row, 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_table->scrollTo(m_model->index(row, 0));
    // The row already current sends no change: it is chosen again all the same.
    if (current.isValid() && current.row() == row) {
        // Does by hand what the constructor's choose handler does on a change of row, so both have
        // to remember the launch and emit in the same way.
        m_chosen = Chosen {compared, (compared ? comparedLaunches() : launches())[index].start};
        if (compared)
            emit comparedLaunchChosen(int(index));
        else
            emit launchChosen(int(index));
    }
}

void LaunchPanel::setLogFigures(std::size_t log, LaunchFigures figures)
{
    // No fill() is needed, since the figures appear only in the summary table and leave the launch
    // rows as they are.
    m_summary->setFigures(log, std::move(figures));
}

LaunchTableModel *LaunchPanel::model() const
{
    return m_model;
}

void LaunchPanel::copy()
{
    QGuiApplication::clipboard()->setText(tableText());
}
