#pragma once

#include "cursor/measurement_text.h"
#include "log/channels.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class CursorLines;
class CursorMeasurement;
class QAction;
class QMenu;
class QTableWidget;

namespace cvtlog {
class PageTraces;
struct Trace;
}

namespace plot {
class InfiniteLine;
}

// The measurement between two cursor lines of a page (CursorMeasurement), as a table
// under its chart.
//
// It is shown while the measurement stands (two or more lines) and LABEL shows the lines.
// Its first row holds the times of the samples read at A and at B and dt; then one row
// per data trace in its colour, named by its toggle's caption, with the readout's unit
// unless that would only repeat the name: the values at A and at B, delta, and the minimum,
// maximum and mean over the samples from A to B, both included, NaN samples left out and
// counted under "gaps" (a column shown only where there are any). Values are rounded as
// the readout rounds them; the column headers give the lines' times. A right click on a
// line offers to make it A or B. It asks for the height of all its rows, and scrolls
// where it is given less. The log's extra channels have rows after the nine's, as theirs.
//
// While the page compares its log with another (setLogNames), the time row and each
// trace's row are followed by the compared log's (its times are its own samples'), and
// each trace's by a row holding the difference of the means, compared less own; rows
// are named by the logs' names. A compared value with no sample at its time reads
// "\u2013", as do all of a row whose span lies outside the compared log.
class MeasurementTable : public QWidget
{
    Q_OBJECT
public:
    enum Column { TraceColumn, UnitColumn, AtAColumn, AtBColumn, DeltaColumn, MinColumn, MaxColumn, MeanColumn, GapsColumn };

    MeasurementTable(CursorMeasurement *measurement, CursorLines *lines, QWidget *parent = nullptr);
    ~MeasurementTable() override;

    QTableWidget *table() const { return m_table; }

    // As high as all its rows; it takes less, down to one row, and scrolls.
    QSize sizeHint() const override;

    // A hidden data trace greys its row; the label trace hides the table with the lines.
    void setTraceShown(const cvtlog::Trace &trace, bool shown);

    // The names of the page's log and of the compared one while comparing: the rows of
    // the comparison come with them; empty names take them away.
    void setLogNames(const QString &ownName, const QString &comparedName);
    // The rows of a data trace (index in dataChannels; the extra channels after them, in
    // the log's order), and of the times: the page's own,
    // the compared log's and the differences' (-1 while not comparing).
    int ownRow(std::size_t trace) const;
    int comparedRow(std::size_t trace) const;
    int differenceRow(std::size_t trace) const;
    int comparedTimeRow() const;

    // The table as tab-separated text on the clipboard ("Copy measurements" in the
    // table's context menu, or Ctrl+C on it), its traces named as the table names them;
    // nothing without two lines.
    void copyMeasurements();
    // Writes the samples from A to B in the export's CSV format; false with a message
    // where that fails or there is no span.
    bool exportSpan(const QString &path, QString *error) const;

private:
    // Pops up the menu of a line ("Make this A", "Make this B") without waiting for it.
    void showLineMenu(plot::InfiniteLine *line, const QPoint &screenPos);
    void refresh();
    void showValues(const AbMeasurement &shown);
    void setCell(int row, int column, const QString &text);
    void paintTrace(std::size_t trace);
    // The data traces of the rows: the nine, then the extra channels.
    std::size_t traceRows() const { return m_traceShown.size(); }
    const cvtlog::Trace &rowTrace(std::size_t trace) const;
    void showValues(std::size_t trace, int row, const cvtlog::TraceMeasurement &values);
    // The comparison's rows; whether any of them has gaps.
    bool showCompared();
    void buildRows();
    void sizeColumns();
    bool comparing() const { return !m_comparedName.isEmpty(); }
    void askForExport();

    CursorMeasurement *m_measurement;
    std::unique_ptr<const cvtlog::PageTraces> m_traces;
    std::vector<bool> m_traceShown; // by trace row of the table
    bool m_linesShown = true;
    int m_fullHeight = 0;
    int m_rowHeight = 0;
    int m_chrome = 0;
    QString m_ownName;
    QString m_comparedName;

    QTableWidget *m_table = nullptr;
    QMenu *m_lineMenu = nullptr;
    QAction *m_makeAAction = nullptr;
    QAction *m_makeBAction = nullptr;
    QPointer<plot::InfiniteLine> m_menuLine;
};
