/*
 * Lets the user type one computed channel, judges it while it is typed and shows its value at one
 * sample of a log. Edits reach recheck, which sets the fault label and the OK button, and
 * evaluate, which has the formula worked out on the global thread pool. The result comes back
 * through a QFutureWatcher, whose finished signal writes the value label on the GUI thread. The
 * tasks share just the series and the counter m_latest with the dialog, both by shared_ptr.
 */
#include "app/channel_dialog.h"

#include "log/formula/formula_eval.h"
#include "log/formula/formula_parser.h"
#include "log/formula/formula_set.h"
#include "log/number_text.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <limits>
#include <string>

namespace {

// The formula's value at sample k of series, reading the log's channels by name (its
// computed ones too); NaN where the formula cannot be read on this log.
double value_at(const cvtlog::LogSeries &series, const std::string &formula, std::size_t k)
{
    namespace fm = cvtlog::formula;
    // A channel's position in inputs is the number a formula knows it by, so the lookup below must
    // count in the order used here: extra column i stands at nine + i.
    std::vector<std::span<const double>> inputs = fm::logChannelInputs(series);
    const std::size_t nine = inputs.size();
    for (const cvtlog::SeriesColumn &column : series.extra)
        inputs.emplace_back(column.values);
    const fm::ParseResult parsed = fm::parseFormula(formula, [&](std::string_view name) -> std::optional<int> {
        if (const std::optional<int> index = fm::logChannelLookup(name))
            return index;
        for (std::size_t i = 0; i < series.extra.size(); ++i) {
            if (series.extra[i].name == name)
                return int(nine + i);
        }
        return std::nullopt;
    });
    // Tested before the evaluation, as *parsed.formula needs a parsed formula and the index k a
    // sample that exists.
    if (!parsed || k >= series.size())
        return std::numeric_limits<double>::quiet_NaN();
    // The whole log is worked out for one sample because a formula may look at other samples, as
    // integral(x) and x[-1] do.
    return fm::evaluateFormula(fm::compileFormula(*parsed.formula), inputs, series.size())[k];
}

} // namespace

// m_at is clamped against m_others, as others has been moved from by then; this needs m_others
// declared before m_at. An at of 5 with 3 others becomes 3, which appends.
ChannelDialog::ChannelDialog(computed::Definitions others, std::size_t at, computed::LogChannelName isLogChannel,
                             std::shared_ptr<const cvtlog::LogSeries> series, std::optional<std::size_t> sample,
                             QWidget *parent)
    : QDialog(parent)
    , m_others(std::move(others))
    , m_at(std::min(at, m_others.size()))
    , m_isLogChannel(std::move(isLogChannel))
    , m_series(std::move(series))
    , m_sample(sample)
{
    setWindowTitle(QStringLiteral("New channel"));
    m_preset = new QComboBox;
    m_preset->setObjectName(QStringLiteral("channelPreset"));
    m_preset->addItem(QStringLiteral("Start from a preset\u2026"));
    for (const computed::Preset &preset : computed::presets())
        m_preset->addItem(QString::fromUtf8(preset.label));
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("channelName"));
    m_name->setPlaceholderText(QStringLiteral("slip"));
    m_unit = new QLineEdit;
    m_unit->setObjectName(QStringLiteral("channelUnit"));
    m_unit->setPlaceholderText(QStringLiteral("%"));
    m_decimals = new QSpinBox;
    m_decimals->setObjectName(QStringLiteral("channelDecimals"));
    m_decimals->setRange(0, computed::maxDecimals);
    m_decimals->setValue(2);
    m_formula = new QLineEdit;
    m_formula->setObjectName(QStringLiteral("channelFormula"));
    m_formula->setPlaceholderText(QStringLiteral("100*(1-9.5*VSS*RR/RPM)"));
    m_formula->setMinimumWidth(360);
    m_fault = new QLabel;
    m_fault->setObjectName(QStringLiteral("channelFault"));
    m_fault->setStyleSheet(QStringLiteral("color: #c00000"));
    m_fault->setWordWrap(true);
    m_value = new QLabel;
    m_value->setObjectName(QStringLiteral("channelValue"));
    m_value->setMinimumWidth(160);
    auto *help = new QLabel(QStringLiteral(
        "Channels by name (VSS, RPM, RR, TPS, ALPHA, VBAT, ms2, revs2, irr, the log's own, other computed ones, "
        "\"any name\" in quotes), time in seconds; + - * / ^, comparisons, && || !, if(c, a, b), abs sqrt exp ln "
        "log10 sin cos floor ceil round min max clamp, x[-1], shift(x, s), diff(x), integral(x), smooth(x, n). "
        "The README has the whole language."));
    help->setWordWrap(true);
    help->setStyleSheet(QStringLiteral("color: #606060"));

    auto *formulaRow = new QHBoxLayout;
    formulaRow->addWidget(m_formula, 1);
    formulaRow->addWidget(m_value);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Preset"), m_preset);
    form->addRow(QStringLiteral("Name"), m_name);
    form->addRow(QStringLiteral("Unit"), m_unit);
    form->addRow(QStringLiteral("Readout decimals"), m_decimals);
    form->addRow(QStringLiteral("Formula"), formulaRow);
    form->addRow(QString(), m_fault);
    form->addRow(QString(), help);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_buttons->setObjectName(QStringLiteral("channelButtons"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_buttons);

    // activated comes from the user's choice alone, so a preset picked again fills the fields
    // again. Index 1 gives presets[0]; index 0, the prompt, changes nothing.
    connect(m_preset, &QComboBox::activated, this, [this](int index) {
        const std::vector<computed::Preset> presets = computed::presets();
        if (index >= 1 && std::size_t(index) <= presets.size())
            setDefinition(presets[std::size_t(index - 1)].definition);
    });
    for (QLineEdit *edit : {m_name, m_unit, m_formula})
        connect(edit, &QLineEdit::textChanged, this, &ChannelDialog::recheck);
    connect(m_decimals, &QSpinBox::valueChanged, this, &ChannelDialog::recheck);
    connect(m_formula, &QLineEdit::textChanged, this, &ChannelDialog::evaluate);
    connect(m_decimals, &QSpinBox::valueChanged, this, &ChannelDialog::evaluate);
    connect(m_unit, &QLineEdit::textChanged, this, &ChannelDialog::evaluate);
    m_name->setFocus();
    recheck();
    evaluate();
}

// A task still in the pool may outlive the dialog: it holds its own shares of the series and the
// counter, and no pointer to the dialog.
ChannelDialog::~ChannelDialog() = default;

// Each field that changes sends its signal at once, so half-filled states are checked too; the
// last change leaves the fault of the whole definition.
void ChannelDialog::setDefinition(const computed::Definition &definition)
{
    m_name->setText(definition.name);
    m_unit->setText(definition.unit);
    m_decimals->setValue(definition.decimals);
    m_formula->setText(definition.formula);
}

computed::Definition ChannelDialog::definition() const
{
    return {m_name->text().trimmed(), m_unit->text().trimmed(), m_decimals->value(), m_formula->text()};
}

QString ChannelDialog::fault() const
{
    return m_fault->text();
}

void ChannelDialog::recheck()
{
    computed::Definitions all = m_others;
    all.insert(all.begin() + qsizetype(m_at), definition());
    QString shown;
    // A fault of this channel shows the bare reason; one of another channel shows problem, which
    // names it. Typing "slip" at index 0 with a "slip" already at 1 makes index 1 the culprit, so
    // the text begins with that channel's name.
    if (m_name->text().trimmed().isEmpty())
        shown = QStringLiteral("A channel needs a name.");
    else if (m_formula->text().trimmed().isEmpty())
        shown = QStringLiteral("A channel needs a formula.");
    else if (const computed::Fault fault = computed::check(all, m_isLogChannel))
        shown = fault.culprit == m_at ? fault.reason : fault.problem;
    m_fault->setText(shown);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(shown.isEmpty());
}

void ChannelDialog::evaluate()
{
    // Deleting the watcher cuts off its finished signal, so an older result cannot overwrite a
    // newer one; the task itself is not stopped. The pointer is cleared because the returns below
    // make no new watcher.
    delete m_watcher;
    m_watcher = nullptr;
    // Counted up before the early returns, so that an emptied formula outdates a waiting task too.
    const quint64 id = ++*m_latest;
    if (!m_series || !m_sample) {
        m_value->setText(QStringLiteral("(place a cursor line to see a value)"));
        return;
    }
    if (m_formula->text().trimmed().isEmpty()) {
        m_value->clear();
        return;
    }
    m_value->setText(QStringLiteral("\u2026"));
    m_watcher = new QFutureWatcher<double>(this);
    auto *watcher = m_watcher;
    const std::size_t k = *m_sample;
    const int decimals = m_decimals->value();
    const QString unit = m_unit->text().trimmed();
    // Connected before setFuture, or a quick task could finish unheard. k, decimals and unit are
    // copies from the start of the task, so the text fits the value.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, k, decimals, unit] {
        const double value = watcher->future().result();
        // The three parts go in by one call of arg, so a '%' in the unit is not read as a place
        // marker. NaN shows as a dash without a unit.
        const QString text = QStringLiteral("at %1 s: %2%3")
                                 .arg(cvtlog::sample_time_text(k),
                                      std::isnan(value) ? QStringLiteral("\u2013") : number_text(value, decimals),
                                      unit.isEmpty() || std::isnan(value) ? QString() : QLatin1Char(' ') + unit);
        m_value->setText(text);
        emit valueShown(text);
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(),
                                         [series = m_series, formula = m_formula->text().toStdString(), k,
                                          latest = m_latest, id] {
                                             // Looked at once, at the start: a task already
                                             // evaluating runs to its end. The NaN of an outdated
                                             // task is shown nowhere, as its watcher is gone.
                                             if (*latest != id)
                                                 return std::numeric_limits<double>::quiet_NaN();
                                             return value_at(*series, formula, k);
                                         }));
}
