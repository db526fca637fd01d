#include "launches/launch_panel.h"

#include "log/comparison.h"
#include "log/decimal_text.h"

#include <QAction>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QAbstractTableModel>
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
        if (value && value.value >= minimum() && value.value <= maximum())
            return QValidator::Acceptable;
        // A number on its way ("", "-", "1e") may be finished; a letter or '+' never.
        const bool numberLike = number.find_first_not_of("0123456789.-eE") == std::string::npos;
        return numberLike ? QValidator::Intermediate : QValidator::Invalid;
    }

private:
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
    box->setRange(0.0, maximum);
    box->setValue(value);
    box->setSuffix(suffix);
    box->setKeyboardTracking(false);
    return box;
}

// Marks as typed, read as cvt-log-export reads --marks; nothing where the text is not that.
bool parseMarks(const QString &text, std::vector<double> *marks, std::vector<std::string> *texts)
{
    cvtlog::SpeedMarks read = cvtlog::readSpeedMarks(text.toStdString());
    *marks = std::move(read.marks);
    *texts = std::move(read.texts);
    return bool(read);
}

// The header a CSV column has in the panel: with its unit.
QString columnTitle(const QString &name)
{
    if (name.startsWith(QLatin1String("t_")))
        return name + QStringLiteral(" (s)");
    if (name == QLatin1String("start") || name == QLatin1String("end") || name == QLatin1String("shift_time"))
        return name + QStringLiteral(" (s)");
    if (name.endsWith(QLatin1String("rpm")) || name.contains(QLatin1String("rpm_")))
        return name + QStringLiteral(" (RPM)");
    if (name == QLatin1String("peak_vss"))
        return name + QStringLiteral(" (km/h)");
    return name;
}

} // namespace

// The launches' table as the model of a view: a log of days has thousands of launches, and
// a cell's text is cut from its row's line only when the view asks for it.
class LaunchTableModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // table: launchesTable's tab-separated text, its header first; named: its first
    // column names each row's log.
    void setTable(const std::string &table, bool named = false)
    {
        beginResetModel();
        m_named = named;
        m_header.clear();
        m_rows.clear();
        std::size_t start = 0;
        while (start < table.size()) {
            std::size_t end = table.find('\n', start);
            if (end == std::string::npos)
                end = table.size();
            if (m_header.isEmpty())
                m_header = QString::fromStdString(table.substr(start, end - start)).split(QLatin1Char('\t'));
            else
                m_rows.push_back(table.substr(start, end - start));
            start = end + 1;
        }
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_header.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::TextAlignmentRole)
            return int((m_named && index.column() == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        const std::string &row = m_rows[std::size_t(index.row())];
        std::size_t start = 0;
        for (int column = 0; column < index.column() && start != std::string::npos; ++column) {
            start = row.find('\t', start);
            start = start == std::string::npos ? start : start + 1;
        }
        if (start == std::string::npos)
            return QString();
        const std::size_t end = row.find('\t', start);
        return QString::fromStdString(row.substr(start, end == std::string::npos ? std::string::npos : end - start));
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_header.size())
            return QAbstractTableModel::headerData(section, orientation, role);
        return columnTitle(m_header.at(section));
    }

private:
    bool m_named = false;
    QStringList m_header;
    std::vector<std::string> m_rows;
};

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
    m_marks = new QLineEdit(QStringLiteral("30, 60, 90"), this);
    m_marks->setObjectName(QStringLiteral("speedMarks"));
    m_marks->setToolTip(QStringLiteral("Speeds to time, km/h: positive, increasing, separated by commas"));
    m_count = new QLabel(this);

    auto *parameters = new QHBoxLayout;
    const auto add = [&](const QString &label, QWidget *field) {
        parameters->addWidget(new QLabel(label, this));
        parameters->addWidget(field);
    };
    add(QStringLiteral("Moving above"), m_moving);
    add(QStringLiteral("Launch throttle"), m_launchThrottle);
    add(QStringLiteral("Full throttle"), m_fullThrottle);
    add(QStringLiteral("Speed marks"), m_marks);
    parameters->addStretch(1);
    parameters->addWidget(m_count);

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
    layout->addWidget(m_table, 1);

    auto *copyAction = new QAction(QStringLiteral("Copy"), this);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copyAction, &QAction::triggered, this, &LaunchPanel::copy);
    m_table->addAction(copyAction);
    auto *menu = new QMenu(this);
    menu->addAction(copyAction);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &pos) { menu->popup(m_table->viewport()->mapToGlobal(pos)); });

    const auto choose = [this](const QModelIndex &index) {
        if (!index.isValid())
            return;
        const std::size_t row = std::size_t(index.row());
        if (row < m_launches.size())
            emit launchChosen(index.row());
        else if (comparing() && row - m_launches.size() < m_compared.size())
            emit comparedLaunchChosen(int(row - m_launches.size()));
    };
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, choose);
    // A click on the row already current chooses it again: the user may have moved away.
    connect(m_table, &QTableView::clicked, this, choose);
    for (QDoubleSpinBox *box : {m_moving, m_launchThrottle, m_fullThrottle})
        connect(box, &QDoubleSpinBox::valueChanged, this, &LaunchPanel::readParameters);
    connect(m_marks, &QLineEdit::editingFinished, this, &LaunchPanel::readParameters);
    fill();
}

void LaunchPanel::readParameters()
{
    cvtlog::LaunchParameters parameters;
    std::vector<std::string> texts;
    parameters.moving = m_moving->value();
    parameters.launchThrottle = m_launchThrottle->value();
    parameters.fullThrottle = m_fullThrottle->value();
    const bool marksGood = parseMarks(m_marks->text(), &parameters.marks, &texts);
    m_marks->setStyleSheet(marksGood ? QString() : QStringLiteral("color: red"));
    if (!marksGood) {
        parameters.marks = m_parameters.marks;
        texts = m_markTexts;
    }
    if (parameters.moving == m_parameters.moving && parameters.launchThrottle == m_parameters.launchThrottle
        && parameters.fullThrottle == m_parameters.fullThrottle && texts == m_markTexts)
        return;
    m_parameters = std::move(parameters);
    m_markTexts = std::move(texts);
    emit parametersChanged();
}

void LaunchPanel::setLaunches(std::vector<cvtlog::Launch> launches)
{
    m_launches = std::move(launches);
    fill();
}

void LaunchPanel::setComparedLaunches(std::vector<cvtlog::Launch> launches, const QString &ownName,
                                      const QString &comparedName,
                                      std::optional<std::pair<std::size_t, std::size_t>> aligned)
{
    m_compared = std::move(launches);
    m_ownName = ownName;
    m_comparedName = comparedName;
    m_aligned = aligned;
    fill();
}

void LaunchPanel::clearComparedLaunches()
{
    m_compared.clear();
    m_ownName.clear();
    m_comparedName.clear();
    m_aligned.reset();
    fill();
}

void LaunchPanel::fill()
{
    m_model->setTable(tableText().toStdString(), comparing());
    m_table->resizeColumnsToContents();
    const auto count = [](std::size_t n) {
        return n == 1 ? QStringLiteral("1 launch") : QStringLiteral("%1 launches").arg(n);
    };
    m_count->setText(comparing() ? QStringLiteral("%1: %2, %3: %4")
                                       .arg(m_ownName, count(m_launches.size()), m_comparedName, count(m_compared.size()))
                                 : count(m_launches.size()));
}

QString LaunchPanel::tableText() const
{
    if (comparing())
        return QString::fromStdString(cvtlog::compared_launches_table(m_launches, m_compared, m_markTexts,
                                                                      m_ownName.toStdString(),
                                                                      m_comparedName.toStdString(), m_aligned));
    return QString::fromStdString(cvtlog::launchesTable(m_launches, m_markTexts, '\t'));
}

void LaunchPanel::copy()
{
    QGuiApplication::clipboard()->setText(tableText());
}
