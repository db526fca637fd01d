#include "launches/launch_panel.h"

#include <QAction>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QVBoxLayout>

#include <charconv>

namespace {

QDoubleSpinBox *spinBox(double value, double maximum, const QString &suffix, QWidget *parent)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setDecimals(1);
    box->setRange(0.0, maximum);
    box->setValue(value);
    box->setSuffix(suffix);
    box->setKeyboardTracking(false);
    return box;
}

// Marks as typed: positive numbers, increasing, separated by commas; nothing where the
// text is not that.
bool parseMarks(const QString &text, std::vector<double> *marks, std::vector<std::string> *texts)
{
    marks->clear();
    texts->clear();
    for (const QString &part : text.split(QLatin1Char(','))) {
        const std::string mark = part.trimmed().toStdString();
        double value = 0.0;
        const auto [end, error] = std::from_chars(mark.data(), mark.data() + mark.size(), value);
        if (mark.empty() || error != std::errc() || end != mark.data() + mark.size() || !(value > 0.0)
            || (!marks->empty() && value <= marks->back()))
            return false;
        marks->push_back(value);
        texts->push_back(mark);
    }
    return true;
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

    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("launchTable"));
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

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

    connect(m_table, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0 && std::size_t(row) < m_launches.size())
            emit launchChosen(row);
    });
    // A click on the row already current chooses it again: the user may have moved away.
    connect(m_table, &QTableWidget::cellClicked, this, [this](int row) {
        if (row >= 0 && std::size_t(row) < m_launches.size())
            emit launchChosen(row);
    });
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

void LaunchPanel::fill()
{
    const QStringList lines = QString::fromStdString(cvtlog::launchesTable(m_launches, m_markTexts, '\t'))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList header = lines.value(0).split(QLatin1Char('\t'));
    QSignalBlocker blocker(m_table);
    m_table->clear();
    m_table->setColumnCount(int(header.size()));
    m_table->setRowCount(int(lines.size()) - 1);
    QStringList titles;
    for (const QString &name : header)
        titles.append(columnTitle(name));
    m_table->setHorizontalHeaderLabels(titles);
    for (int row = 1; row < lines.size(); ++row) {
        const QStringList fields = lines.at(row).split(QLatin1Char('\t'));
        for (int column = 0; column < fields.size(); ++column) {
            auto *item = new QTableWidgetItem(fields.at(column));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(row - 1, column, item);
        }
    }
    m_count->setText(m_launches.size() == 1 ? QStringLiteral("1 launch")
                                            : QStringLiteral("%1 launches").arg(m_launches.size()));
}

QString LaunchPanel::tableText() const
{
    return QString::fromStdString(cvtlog::launchesTable(m_launches, m_markTexts, '\t'));
}

void LaunchPanel::copy()
{
    QGuiApplication::clipboard()->setText(tableText());
}
