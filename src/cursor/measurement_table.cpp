/*
 * Shows the measurement between A and B as a table, with a time row and one row per trace, or
 * three per trace while a second log is compared. buildRows() lays out the cells, names, units and
 * colours; refresh() only fills in numbers and runs on each change of the measurement. Row
 * positions come from a few small functions that both sides share, so the layout is decided in one
 * place. The widget hides itself while there is nothing to measure. It also offers the menu that
 * gives a line its role, copies the measurements as text and exports the span.
 */
#include "cursor/measurement_table.h"

#include "cursor/cursor_lines.h"
#include "cursor/cursor_measurement.h"
#include "cursor/span_export.h"
#include "log/measurement.h"
#include "log/number_text.h"
#include "plot/infinite_line.h"
#include "traces/page_traces.h"

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int timeRow = 0;
// Holds only while the gaps column is the last one in the enumeration.
constexpr int columnCount = MeasurementTable::GapsColumn + 1;
constexpr int timeDecimals = 2;

QString atHeader(const char *end, double time)
{
    return QStringLiteral("at %1: %2 s").arg(QLatin1String(end), number_text(time, timeDecimals));
}

// A unit written without its superscript, as "m/s2" for "m/s^2" or "m/s\u00B2".
QString plainUnit(QString text)
{
    return text.remove(QLatin1Char('^')).replace(QChar(0x00B2), QLatin1Char('2'));
}

// The unit as the readout gives it, or nothing where it would only say the trace's name
// again (RR in RR, m/s2 for m/s^2).
QString unitCell(const cvtlog::Trace &trace)
{
    const QString unit = QString::fromUtf8(trace.unit);
    // The simplified forms serve only the comparison; the cell gets the unit as it was written,
    // superscript included.
    return plainUnit(unit).compare(plainUnit(QString::fromUtf8(trace.toggleCaption)), Qt::CaseInsensitive) == 0
               ? QString()
               : unit;
}

// "logged Δt 62.0 s" where the log's own clock ran otherwise than its count of samples
// between A and B; nothing where they agree.
QString loggedDtText(const AbMeasurement &measurement)
{
    const auto logged = measurement.loggedDtWhereDifferent();
    return logged ? QStringLiteral("logged \u0394t %1 s").arg(cvtlog::loggedTenthsText(*logged)) : QString();
}

// The text with each trace's row named as its toggle and the table name it ("m/s^2",
// "m/s^2 after" for "ms2", "ms2 after"): a row's first field is the trace's series name,
// alone or followed by a space and the log's name.
QString namedByCaptions(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        for (std::size_t i = 0; i < cvtlog::dataChannels.size(); ++i) {
            const cvtlog::Trace &trace = cvtlog::traceOfChannel(i);
            const QString stem = QString::fromLatin1(trace.stem);
            // The tab or space after the stem is required, so a stem that merely begins a longer
            // name does not match. Only the start of the line is replaced, and a line that starts
            // with no stem passes through unchanged.
            if (line.startsWith(stem + QLatin1Char('\t')) || line.startsWith(stem + QLatin1Char(' '))) {
                line.replace(0, stem.size(), QString::fromUtf8(trace.toggleCaption));
                // Stops at the first match, so a caption just put in cannot be taken for another
                // channel's stem.
                break;
            }
        }
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

MeasurementTable::MeasurementTable(CursorMeasurement *measurement, CursorLines *lines, QWidget *parent)
    : QWidget(parent)
    , m_measurement(measurement)
    , m_traces(std::make_unique<const cvtlog::PageTraces>(measurement->sharedSeries()))
{
    // The nine shown at first, the extra channels hidden, as their toggles are.
    m_traceShown.assign(cvtlog::dataChannels.size() + m_traces->extraCount(), false);
    std::fill_n(m_traceShown.begin(), cvtlog::dataChannels.size(), true);
    setObjectName(QStringLiteral("measurementTable"));

    m_table = new QTableWidget(0, columnCount, this);
    m_table->setHorizontalHeaderLabels({QStringLiteral("trace"), QStringLiteral("unit"), QStringLiteral("at A"),
                                        QStringLiteral("at B"), QStringLiteral("\u0394"), QStringLiteral("min"),
                                        QStringLiteral("max"), QStringLiteral("mean"), QStringLiteral("gaps")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setWordWrap(false);
    // Stretch is the default for the columns; sizeColumns() later takes the trace and unit columns
    // out of it. With the horizontal scroll bar off, the columns have to fit the width.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The table asks for the height of all its rows; where the page has no room for that
    // beside the chart's minimum it goes down to its header and one row, and scrolls.
    m_rowHeight = m_table->fontMetrics().height() + 4;
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setMinimumSectionSize(m_rowHeight);
    m_table->verticalHeader()->setDefaultSectionSize(m_rowHeight);
    // The height that is not rows: header plus the frame above and below. With rows of 20 pixels
    // and 26 of these, the table's minimum height is 46.
    m_chrome = m_table->horizontalHeader()->sizeHint().height() + 2 * m_table->frameWidth();
    m_table->setMinimumHeight(m_rowHeight + m_chrome);
    // Must come after the row height, m_chrome and m_traceShown are set, as it computes the full
    // height from the first two and paints each trace by the last.
    buildRows();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);

    auto *copyAction = new QAction(QStringLiteral("Copy measurements"), this);
    copyAction->setShortcut(QKeySequence::Copy);
    // The copy shortcut works only while the focus is in this widget or a child of it, so the same
    // keys stay free for the rest of the window. The action has to be added to the widget below,
    // since a shortcut is live only through a widget that holds its action.
    copyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copyAction, &QAction::triggered, this, &MeasurementTable::copyMeasurements);
    addAction(copyAction);
    auto *exportAction = new QAction(QStringLiteral("Export span as CSV\u2026"), this);
    connect(exportAction, &QAction::triggered, this, &MeasurementTable::askForExport);
    auto *contextMenu = new QMenu(this);
    contextMenu->addAction(copyAction);
    contextMenu->addAction(exportAction);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this position in its viewport's coordinates, so the viewport does the
    // mapping; the table's own mapping would be off by the header.
    connect(m_table, &QWidget::customContextMenuRequested, this,
            [this, contextMenu](const QPoint &pos) { contextMenu->popup(m_table->viewport()->mapToGlobal(pos)); });

    m_lineMenu = new QMenu(this);
    m_makeAAction = m_lineMenu->addAction(QStringLiteral("Make this A"));
    m_makeBAction = m_lineMenu->addAction(QStringLiteral("Make this B"));
    m_makeAAction->setCheckable(true);
    m_makeBAction->setCheckable(true);
    // Connected to triggered, which setChecked() does not emit: ticking the entries in
    // showLineMenu() therefore changes no roles.
    connect(m_makeAAction, &QAction::triggered, this, [this] {
        if (m_menuLine)
            m_measurement->makeA(m_menuLine);
    });
    connect(m_makeBAction, &QAction::triggered, this, [this] {
        if (m_menuLine)
            m_measurement->makeB(m_menuLine);
    });

    connect(lines, &CursorLines::lineContextMenuRequested, this, &MeasurementTable::showLineMenu);
    connect(m_measurement, &CursorMeasurement::changed, this, &MeasurementTable::refresh);
    // The connection reports later changes only, so the state the measurement already has is read
    // once here.
    refresh();
}

MeasurementTable::~MeasurementTable() = default;

// Alone, row 0 is the time and trace i stands at row 1 + i. In a comparison rows 0 and 1 are the
// two logs' times, and each trace takes three rows: own, compared, difference. Trace 2 then has
// rows 8, 9 and 10.
int MeasurementTable::ownRow(std::size_t trace) const
{
    return comparing() ? 2 + 3 * int(trace) : 1 + int(trace);
}

// A result of -1 means the row does not exist without a comparison; callers test for it or ask
// only while comparing.
int MeasurementTable::comparedRow(std::size_t trace) const
{
    return comparing() ? 3 + 3 * int(trace) : -1;
}

int MeasurementTable::differenceRow(std::size_t trace) const
{
    return comparing() ? 4 + 3 * int(trace) : -1;
}

int MeasurementTable::comparedTimeRow() const
{
    return comparing() ? 1 : -1;
}

// Traces are numbered with the data channels first and the extra ones after them. With nine data
// channels, index 10 is extra channel 1.
const cvtlog::Trace &MeasurementTable::rowTrace(std::size_t trace) const
{
    return trace < cvtlog::dataChannels.size() ? cvtlog::traceOfChannel(trace)
                                               : m_traces->extra(trace - cvtlog::dataChannels.size());
}

void MeasurementTable::buildRows()
{
    // Ten traces give 11 rows alone and 32 in a comparison.
    const int rows = comparing() ? 2 + 3 * int(traceRows()) : 1 + int(traceRows());
    m_table->clearContents();
    // clearContents() leaves merged cells as they are. Without this, the merged cells of the
    // compared time row would stay on row 1 when the comparison ends, where a trace then stands.
    m_table->clearSpans();
    m_table->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columnCount; ++column) {
            // Each cell gets an item here, which the rest of the class relies on: items are used
            // without a null check. The number cells start blank, so a refresh() has to follow.
            auto *item = new QTableWidgetItem;
            item->setTextAlignment((column <= UnitColumn ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
            m_table->setItem(row, column, item);
        }
    }
    // Each row of a comparison says whose it is: the logs go by their names.
    const auto named = [this](const QString &what, const QString &log) {
        return comparing() ? QStringLiteral("%1 \u00b7 %2").arg(what, log) : what;
    };
    m_table->item(timeRow, TraceColumn)->setText(named(QStringLiteral("time"), m_ownName));
    m_table->item(timeRow, UnitColumn)->setText(QStringLiteral("s"));
    // The cells right of a time row's delta are free: the log's own clock goes there where
    // it disagrees with the count of samples (a dropout, a repeated TIME).
    for (const int row : {timeRow, comparing() ? comparedTimeRow() : -1}) {
        if (row < 0)
            continue;
        // Merges min, max and mean, and stops before the gaps column, which is hidden and shown on
        // its own.
        m_table->setSpan(row, MinColumn, 1, GapsColumn - MinColumn);
        m_table->item(row, MinColumn)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (comparing()) {
        m_table->item(comparedTimeRow(), TraceColumn)->setText(named(QStringLiteral("time"), m_comparedName));
        m_table->item(comparedTimeRow(), UnitColumn)->setText(QStringLiteral("s"));
    }
    for (std::size_t i = 0; i < traceRows(); ++i) {
        const cvtlog::Trace &trace = rowTrace(i);
        // Named as its toggle names it, which is also its axis's caption.
        const QString caption = QString::fromUtf8(trace.toggleCaption);
        m_table->item(ownRow(i), TraceColumn)->setText(named(caption, m_ownName));
        m_table->item(ownRow(i), UnitColumn)->setText(unitCell(trace));
        if (comparing()) {
            m_table->item(comparedRow(i), TraceColumn)->setText(named(caption, m_comparedName));
            m_table->item(comparedRow(i), UnitColumn)->setText(unitCell(trace));
            m_table->item(differenceRow(i), TraceColumn)
                ->setText(named(caption, QStringLiteral("%1 \u2212 %2").arg(m_comparedName, m_ownName)));
            m_table->item(differenceRow(i), UnitColumn)->setText(unitCell(trace));
        }
        paintTrace(i);
    }
    sizeColumns();
    // The height at which no row needs scrolling, offered through sizeHint(): 11 rows of 20 pixels
    // and 26 for header and frame make 246. updateGeometry() tells the layout that it changed.
    m_fullHeight = m_rowHeight * rows + m_chrome;
    updateGeometry();
}

void MeasurementTable::sizeColumns()
{
    // Names and units change only with the comparison: their columns are sized to them,
    // the numbers share the rest.
    for (const int column : {TraceColumn, UnitColumn}) {
        m_table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
        m_table->resizeColumnToContents(column);
        // Two average characters are added to the fitted width, so the text does not touch the
        // next column.
        m_table->setColumnWidth(column, m_table->columnWidth(column) + 2 * m_table->fontMetrics().averageCharWidth());
    }
}

void MeasurementTable::setLogNames(const QString &ownName, const QString &comparedName)
{
    // Without a compared log the own name is dropped too, as the rows then need no telling apart.
    // Both names are set before the rebuild, which writes them into the cells.
    m_ownName = comparedName.isEmpty() ? QString() : ownName;
    m_comparedName = comparedName;
    buildRows();
    refresh();
}

QSize MeasurementTable::sizeHint() const
{
    // The width is the layout's; only the height is replaced, to ask for all rows.
    return QSize(QWidget::sizeHint().width(), m_fullHeight);
}

void MeasurementTable::showLineMenu(plot::InfiniteLine *line, const QPoint &screenPos)
{
    const bool measured = m_measurement->measurement().has_value();
    // Kept for the two actions, since popup() returns at once and the choice comes later.
    m_menuLine = line;
    m_makeAAction->setChecked(measured && m_measurement->lineA() == line);
    m_makeBAction->setChecked(measured && m_measurement->lineB() == line);
    // The role a line already has is ticked and disabled, so choosing it again cannot clear the
    // tick. Without a measurement both entries are disabled.
    m_makeAAction->setEnabled(measured && !m_makeAAction->isChecked());
    m_makeBAction->setEnabled(measured && !m_makeBAction->isChecked());
    m_lineMenu->popup(screenPos);
}

void MeasurementTable::setTraceShown(const cvtlog::Trace &trace, bool shown)
{
    // The label trace has no row of its own: its toggle hides or shows the whole table. Showing
    // still needs a measurement, so switching it on with fewer than two lines leaves the table
    // hidden.
    if (trace.isLabel()) {
        m_linesShown = shown;
        setVisible(m_linesShown && m_measurement->measurement().has_value());
        return;
    }
    // The same numbering as rowTrace() reads: an extra channel's own number is moved past the data
    // channels.
    const std::size_t i = trace.isExtra() ? cvtlog::dataChannels.size() + std::size_t(trace.extra)
                                          : std::size_t(trace.channel);
    if (i >= traceRows())
        return;
    m_traceShown[i] = shown;
    paintTrace(i);
}

void MeasurementTable::refresh()
{
    const std::optional<AbMeasurement> &shown = m_measurement->measurement();
    if (!shown) {
        // The cells keep their old text while hidden; they are filled again below before the table
        // reappears.
        setVisible(false);
        return;
    }
    showValues(*shown);
    // The time of the sample the values are read at, as the time row says it; the line's
    // own time stays in its readout.
    m_table->horizontalHeaderItem(AtAColumn)->setText(atHeader("A", shown->tA));
    m_table->horizontalHeaderItem(AtBColumn)->setText(atHeader("B", shown->tB));
    // Made visible only after the cells and headers are set, and only if the toggle for the lines
    // is on.
    setVisible(m_linesShown);
}

void MeasurementTable::showValues(const AbMeasurement &shown)
{
    setCell(timeRow, AtAColumn, number_text(shown.tA, timeDecimals));
    setCell(timeRow, AtBColumn, number_text(shown.tB, timeDecimals));
    setCell(timeRow, DeltaColumn, number_text(shown.dt(), timeDecimals));
    setCell(timeRow, MinColumn, loggedDtText(shown));
    bool gaps = false;
    for (std::size_t i = 0; i < shown.traces.size(); ++i) {
        showValues(i, ownRow(i), shown.traces[i]);
        gaps = gaps || shown.traces[i].gaps;
    }
    // The second bound keeps the writes within the rows buildRows() made.
    for (std::size_t j = 0; j < shown.extra.size() && cvtlog::dataChannels.size() + j < traceRows(); ++j) {
        const std::size_t i = cvtlog::dataChannels.size() + j;
        showValues(i, ownRow(i), shown.extra[j].values);
        gaps = gaps || shown.extra[j].values.gaps;
    }
    // showCompared() stands first on purpose: with gaps already true, the other order would skip
    // the call and leave the compared rows unfilled.
    if (comparing())
        gaps = showCompared() || gaps;
    // The column is hidden exactly when no row has a gap. Hidden and needed, or shown and not
    // needed, are the two states where this comparison is true, so the column is touched only when
    // it has to change.
    if (m_table->isColumnHidden(GapsColumn) == gaps)
        m_table->setColumnHidden(GapsColumn, !gaps);
}

bool MeasurementTable::showCompared()
{
    const std::optional<AbMeasurement> &own = m_measurement->measurement();
    const std::optional<ComparedAbMeasurement> &compared = m_measurement->comparedMeasurement();
    const QString none = QStringLiteral("\u2013");
    const bool measured = compared && compared->values;
    // The value is worked out before has is looked at, so each call passes 0.0 where there is no
    // measurement instead of reading through an empty one.
    const auto text = [&](bool has, double value, int decimals) { return has ? number_text(value, decimals) : none; };
    const bool atA = measured && compared->aInside;
    const bool atB = measured && compared->bInside;
    setCell(comparedTimeRow(), AtAColumn, text(atA, measured ? compared->values->tA : 0.0, timeDecimals));
    setCell(comparedTimeRow(), AtBColumn, text(atB, measured ? compared->values->tB : 0.0, timeDecimals));
    // A delta needs both ends inside the compared log; one end alone still shows its own time.
    setCell(comparedTimeRow(), DeltaColumn,
            text(atA && atB, measured ? compared->values->dt() : 0.0, timeDecimals));
    setCell(comparedTimeRow(), MinColumn, atA && atB ? loggedDtText(*compared->values) : QString());
    bool gaps = false;
    for (std::size_t i = 0; i < traceRows(); ++i) {
        const int decimals = rowTrace(i).decimals;
        const int row = comparedRow(i);
        const cvtlog::TraceMeasurement *trace = nullptr;
        const cvtlog::TraceMeasurement *ownTrace = nullptr;
        if (i < cvtlog::dataChannels.size()) {
            trace = measured ? &compared->values->traces[i] : nullptr;
            ownTrace = own ? &own->traces[i] : nullptr;
        } else {
            // An extra channel the compared log has not reads as a span outside it.
            const std::size_t j = i - cvtlog::dataChannels.size();
            // Place j means the same channel in both logs, because the compared log was measured
            // with this page's channel names in their order.
            if (measured && j < compared->values->extra.size() && compared->values->extra[j].present)
                trace = &compared->values->extra[j].values;
            ownTrace = own && j < own->extra.size() ? &own->extra[j].values : nullptr;
        }
        setCell(row, AtAColumn, text(atA, trace ? trace->atA : 0.0, decimals));
        setCell(row, AtBColumn, text(atB, trace ? trace->atB : 0.0, decimals));
        setCell(row, DeltaColumn, text(atA && atB, trace ? trace->delta : 0.0, decimals));
        // These three ask only for a measured trace, not for both ends, so they can hold numbers
        // in a row where an end shows a dash.
        setCell(row, MinColumn, text(trace, trace ? trace->min : 0.0, decimals));
        setCell(row, MaxColumn, text(trace, trace ? trace->max : 0.0, decimals));
        setCell(row, MeanColumn, text(trace, trace ? trace->mean : 0.0, decimals));
        setCell(row, GapsColumn, trace && trace->gaps ? QString::number(trace->gaps) : QString());
        gaps = gaps || (trace && trace->gaps);
        // The difference row fills only the mean, compared minus own: 12.5 against 12.0 gives 0.5.
        // It needs a mean from both logs.
        setCell(differenceRow(i), MeanColumn,
                text(trace && ownTrace, trace && ownTrace ? trace->mean - ownTrace->mean : 0.0, decimals));
    }
    return gaps;
}

void MeasurementTable::showValues(std::size_t trace, int row, const cvtlog::TraceMeasurement &values)
{
    const int decimals = rowTrace(trace).decimals;
    setCell(row, AtAColumn, number_text(values.atA, decimals));
    setCell(row, AtBColumn, number_text(values.atB, decimals));
    setCell(row, DeltaColumn, number_text(values.delta, decimals));
    setCell(row, MinColumn, number_text(values.min, decimals));
    setCell(row, MaxColumn, number_text(values.max, decimals));
    setCell(row, MeanColumn, number_text(values.mean, decimals));
    // A count of zero is left blank, so the rows that do have gaps stand out.
    setCell(row, GapsColumn, values.gaps ? QString::number(values.gaps) : QString());
}

void MeasurementTable::setCell(int row, int column, const QString &text)
{
    // The row must exist: item() returns nullptr for row -1, and the result is used unchecked.
    // Hence the compared rows are written only while comparing.
    QTableWidgetItem *item = m_table->item(row, column);
    if (item->text() != text)
        item->setText(text);
}

void MeasurementTable::paintTrace(std::size_t i)
{
    const cvtlog::Trace &trace = rowTrace(i);
    const QColor colour = m_traceShown[i] ? QColor::fromRgb(trace.colour)
                                                                  : palette().color(QPalette::Disabled, QPalette::Text);
    // The three rows of a trace are coloured together; without a comparison the last two are -1
    // and are skipped.
    for (const int row : {ownRow(i), comparedRow(i), differenceRow(i)}) {
        if (row < 0)
            continue;
        for (int column = 0; column < columnCount; ++column)
            m_table->item(row, column)->setForeground(colour);
        // The compared log's rows in italics, as its curves are dashed: told apart at a glance.
        if (row != ownRow(i)) {
            // The italics are never taken back here: buildRows() replaces the items, and new ones
            // start upright.
            QFont font = m_table->font();
            font.setItalic(true);
            for (int column = 0; column < columnCount; ++column)
                m_table->item(row, column)->setFont(font);
        }
    }
}

void MeasurementTable::copyMeasurements()
{
    const std::optional<AbMeasurement> &shown = m_measurement->measurement();
    if (!shown)
        return;
    // The compared log's part is appended first and the captions are put in once over the whole
    // text, so both parts name their traces alike.
    QString text = measurementTsv(*shown);
    if (comparing() && m_measurement->comparedMeasurement())
        text += comparedMeasurementTsv(*shown, *m_measurement->comparedMeasurement(), m_ownName, m_comparedName);
    QGuiApplication::clipboard()->setText(namedByCaptions(text));
}

bool MeasurementTable::exportSpan(const QString &path, QString *error) const
{
    // error must point to a string, as it is written without a check. The span is the one the
    // table's values were measured over, so the file covers the same samples.
    if (!m_measurement->span()) {
        *error = QStringLiteral("There are not two cursor lines to export the span between.");
        return false;
    }
    return export_span(m_measurement->series(), *m_measurement->span(), path, error);
}

void MeasurementTable::askForExport()
{
    if (!m_measurement->span())
        return;
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export span as CSV"), QStringLiteral("span.csv"),
                                                      QStringLiteral("CSV (*.csv)"));
    // An empty path means the dialog was cancelled, which is no error and shows no message.
    if (path.isEmpty())
        return;
    QString error;
    // exportSpan() reads the span anew after the dialog closes, so the file follows the lines as
    // they stand then.
    if (!exportSpan(path, &error))
        QMessageBox::warning(this, QStringLiteral("Export span as CSV"), error);
}
