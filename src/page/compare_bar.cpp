/*
 * Builds a row of controls for the offset and the launch pair of a comparison, and turns clicks
 * and edits into signals. The step and align buttons change nothing shown here: the page works out
 * the new state and hands it back through setOffset and setChosenLaunches. These setters block the
 * controls' signals, so an answer from the page is not taken for another request. The combo boxes
 * read their items from a model that holds just the start samples, and an item's row is the launch
 * index passed to the page.
 */
#include "page/compare_bar.h"

#include "log/comparison.h"
#include "log/launches.h"
#include "log/number_text.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

#include <cmath>

namespace {

// The launches of a log as a combo box's items, by their number and start as the launches
// panel numbers them. A log of days has thousands of launches: an item's text is made
// only when the box asks for it, and the box never measures them all.
class LaunchListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    // The reset makes the box and its list drop the indexes they hold into the old launches, so
    // fillLaunches chooses the current item afterwards.
    void setStarts(std::vector<std::size_t> starts)
    {
        beginResetModel();
        m_starts = std::move(starts);
        endResetModel();
    }

    // A flat list: an item, as a valid parent, has no children.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_starts.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        // Rows count from 0 and launches from 1, so row 0 reads "1 at ... s".
        return QStringLiteral("%1 at %2 s").arg(index.row() + 1).arg(cvtlog::sample_time_text(m_starts[std::size_t(index.row())]));
    }

private:
    std::vector<std::size_t> m_starts;
};

// Styles that lay the opened list over the box (Fusion among them) add up every item's
// height before it opens, which for half a million launches took seconds; a drop-down
// list asks for the items it shows.
class DropDownStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // 0 asks for a plain drop-down list; every other hint goes on to the underlying style.
        if (hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QComboBox *launchBox(const QString &name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setModel(new LaunchListModel(box));
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The width comes from this count of characters, not from the items, which would all have to
    // be measured.
    box->setMinimumContentsLength(14);
    // The list opened measures one item for all: laid out item by item, half a million
    // launches held the window up for seconds each time it opened.
    if (auto *list = qobject_cast<QListView *>(box->view()))
        list->setUniformItemSizes(true);
    // QWidget::setStyle does not take ownership, so the box is made the style's parent and deletes
    // it.
    auto *style = new DropDownStyle;
    style->setParent(box);
    box->setStyle(style);
    return box;
}

void fillLaunches(QComboBox *box, const std::vector<cvtlog::Launch> &launches)
{
    // Only the box's signals are blocked: the model's reset still reaches the box.
    const QSignalBlocker blocker(box);
    std::vector<std::size_t> starts;
    starts.reserve(launches.size());
    for (const cvtlog::Launch &launch : launches)
        starts.push_back(launch.start);
    // The cast holds because launchBox gave the box this very model; a box from elsewhere must not
    // be passed in.
    static_cast<LaunchListModel *>(box->model())->setStarts(std::move(starts));
    // -1 stands for no launch, which the align button's handler checks for.
    box->setCurrentIndex(launches.empty() ? -1 : 0);
    box->setEnabled(!launches.empty());
}

} // namespace

CompareBar::CompareBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("compareBar"));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("compareLabel"));
    m_offset = new QDoubleSpinBox(this);
    m_offset->setObjectName(QStringLiteral("compareOffset"));
    m_offset->setDecimals(1);
    m_offset->setSingleStep(0.1);
    m_offset->setRange(-1.0e9, 1.0e9);
    m_offset->setSuffix(QStringLiteral(" s"));
    // The value is reported once typing is finished: entering 12.5 does not ask for 1 and 12 on
    // the way.
    m_offset->setKeyboardTracking(false);
    m_offset->setToolTip(QStringLiteral("Where the compared log starts on this log's clock"));
    connect(m_offset, &QDoubleSpinBox::valueChanged, this,
            [this](double value) { emit offsetChosen(cvtlog::compare_offset(value)); });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
    layout->addSpacing(12);
    layout->addWidget(new QLabel(QStringLiteral("Offset"), this));
    // Each step's second number is in tenths of a second: -10 is one second back.
    const std::pair<const char *, int> steps[] = {{"\u22121 s", -10}, {"\u22120.1 s", -1}, {"+0.1 s", 1}, {"+1 s", 10}};
    for (const auto &[text, tenths] : steps) {
        auto *button = new QToolButton(this);
        button->setText(QString::fromUtf8(text));
        button->setAutoRaise(false);
        // In tenths, so that steps never gather the errors of adding 0.1 again and again.
        connect(button, &QToolButton::clicked, this, [this, tenths = tenths] {
            // From 1.3 s, the +0.1 s button rounds 13.0 to 13 tenths, adds 1 and asks for the
            // offset of 14 tenths. The box moves when the page calls setOffset.
            emit offsetChosen(cvtlog::offset_of_tenths(std::llround(m_offset->value() * 10.0) + tenths));
        });
        m_steps.push_back(button);
    }
    // Relies on the order of steps above: the two negative steps stand left of the box, the two
    // positive ones right of it.
    layout->addWidget(m_steps[0]);
    layout->addWidget(m_steps[1]);
    layout->addWidget(m_offset);
    layout->addWidget(m_steps[2]);
    layout->addWidget(m_steps[3]);
    layout->addSpacing(12);

    m_ownLaunches = launchBox(QStringLiteral("ownLaunch"), this);
    m_comparedLaunches = launchBox(QStringLiteral("comparedLaunch"), this);
    m_align = new QPushButton(QStringLiteral("Align launches"), this);
    m_align->setObjectName(QStringLiteral("alignLaunches"));
    m_align->setToolTip(QStringLiteral("Sets the offset so that the two launches chosen start together"));
    connect(m_align, &QPushButton::clicked, this, [this] {
        // An empty box has index -1, which the casts to std::size_t would turn into a huge launch
        // index.
        if (m_ownLaunches->currentIndex() >= 0 && m_comparedLaunches->currentIndex() >= 0)
            emit alignRequested(std::size_t(m_ownLaunches->currentIndex()), std::size_t(m_comparedLaunches->currentIndex()));
    });
    layout->addWidget(m_align);
    layout->addWidget(m_ownLaunches);
    layout->addWidget(new QLabel(QStringLiteral("with"), this));
    layout->addWidget(m_comparedLaunches);
    layout->addStretch(1);

    m_stop = new QToolButton(this);
    m_stop->setObjectName(QStringLiteral("stopComparing"));
    m_stop->setText(QStringLiteral("Stop comparing"));
    connect(m_stop, &QToolButton::clicked, this, &CompareBar::stopRequested);
    layout->addWidget(m_stop);
}

void CompareBar::setLogs(const QString &ownName, const QString &comparedName, const QString &comparedPath)
{
    // The label shows rich text, so names are escaped lest a "<" in one be read as a tag. Both go
    // into a single arg call, so a "%2" within the first name is not replaced by the second.
    m_label->setText(QStringLiteral("<b>%1</b> (solid) compared with <b>%2</b> (dashed)")
                         .arg(ownName.toHtmlEscaped(), comparedName.toHtmlEscaped()));
    m_label->setToolTip(QFileInfo(comparedPath).absoluteFilePath());
    m_ownLaunches->setToolTip(QStringLiteral("A launch of %1").arg(ownName));
    m_comparedLaunches->setToolTip(QStringLiteral("A launch of %1").arg(comparedName));
}

void CompareBar::setOffset(double offset)
{
    // Without the blocker, valueChanged would send the page's own offset back to it as
    // offsetChosen.
    const QSignalBlocker blocker(m_offset);
    m_offset->setValue(offset);
}

double CompareBar::offset() const
{
    // Passed through compare_offset like the values emitted, so that both agree.
    return cvtlog::compare_offset(m_offset->value());
}

void CompareBar::setLaunches(const std::vector<cvtlog::Launch> &own, const std::vector<cvtlog::Launch> &compared)
{
    fillLaunches(m_ownLaunches, own);
    fillLaunches(m_comparedLaunches, compared);
    // Aligning takes a launch from each log.
    m_align->setEnabled(!own.empty() && !compared.empty());
}

void CompareBar::setChosenLaunches(std::optional<std::pair<std::size_t, std::size_t>> chosen)
{
    // Without a pair the boxes keep what they show, which after setLaunches is the first launch of
    // each.
    if (!chosen)
        return;
    const QSignalBlocker own(m_ownLaunches);
    const QSignalBlocker compared(m_comparedLaunches);
    // The pair may date from an earlier search that found more launches. An index past the end is
    // passed over: 5 in a box of 3 leaves its choice as it was.
    if (int(chosen->first) < m_ownLaunches->count())
        m_ownLaunches->setCurrentIndex(int(chosen->first));
    if (int(chosen->second) < m_comparedLaunches->count())
        m_comparedLaunches->setCurrentIndex(int(chosen->second));
}
