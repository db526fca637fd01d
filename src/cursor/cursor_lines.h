#pragma once

#include "log/series.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QPointF>

#include <cstddef>
#include <memory>

namespace cvtlog {
struct Trace;
}

namespace plot {
class InfiniteLine;
class TextLabel;
class ViewBox;
} // namespace plot

// The cursor lines of one chart: vertical lines in its main view, each with a readout of
// the time and every data trace there. In cursor mode a click on the chart places a line
// at the clicked time, its readout at the clicked point. A line can be dragged along the
// log, its readout following it; a click on a line removes the line and its readout.
//
// The lines are armed at first. A click on a line disarms them, and since the line's
// click notification comes before the chart's, the chart click of that same click places
// nothing; any chart click in cursor mode arms them again.
//
// The line last placed, dragged or stepped is the selected one (or the one select() was
// given); keys move it from sample to sample, and it is drawn a pixel wider than the
// others. Lines A and B of the measurement carry a tag "A" / "B" at their top.
// A readout is always whole inside the plotting rectangle while its line is in view, and
// hidden while it is not (see place_readouts()); readouts of lines close together do
// not cover each other while the plot's height leaves room, and where it does not, the
// readout moved last gives way and is drawn on top. They are placed again whenever the
// view's range or size changes.
//
// Lines and readouts are items of the main view and go with it.
class CursorLines : public QObject
{
    Q_OBJECT
public:
    CursorLines(plot::ViewBox *mainView, std::shared_ptr<const cvtlog::LogSeries> series, QObject *parent = nullptr);

    // A click on the chart, in scene coordinates, with cursor mode on or off.
    void plotClicked(const QPointF &scenePos, bool cursorMode);

    // Places a line at the time viewPos.x() with its readout at viewPos, in the main
    // view's coordinates, and selects it. Nothing is placed (nullptr) where that time
    // reads no sample of the log.
    plot::InfiniteLine *place(const QPointF &viewPos);
    // Moves a line to a time, its readout along, as a step of a drag does.
    void move(plot::InfiniteLine *line, double time);
    // Moves the selected line by `samples` from the sample it reads, stopping at the ends
    // of the log, onto exactly that sample's time; false without a selected line.
    bool stepSelected(long long samples);
    // Moves the selected line onto the first or the last sample.
    bool moveSelectedToFirst();
    bool moveSelectedToLast();
    // Takes a line and its readout off the chart; the line is deleted once control
    // returns to the event loop, so this may be called from the line's own notification.
    void remove(plot::InfiniteLine *line);
    // Takes every line off the chart, as remove() does.
    void removeAll();

    // The lines on the chart, in the order they were placed.
    QList<plot::InfiniteLine *> lines() const;
    plot::TextLabel *readout(const plot::InfiniteLine *line) const;
    // The line last placed or dragged; nullptr once that line is removed.
    plot::InfiniteLine *selectedLine() const { return m_selected; }
    // Makes line, one of lines(), the one the keys move.
    void select(plot::InfiniteLine *line);
    // Tags line a "A" and line b "B" (either may be nullptr), and no other line.
    void markRoles(const plot::InfiniteLine *a, const plot::InfiniteLine *b);
    // Whether the next chart click in cursor mode may place a line.
    bool isArmed() const { return m_armed; }

    // The colour of a line under the pointer or being dragged: one no trace uses.
    static QColor hoverColour();

    // A second log laid over the chart, its sample k at time k / 10 + offset: every
    // readout shows its values beside the page's own (cvtlog::readout_text() with a
    // ComparedReadout), the two logs named as given. The lines stay on the page's own log.
    void setComparedLog(std::shared_ptr<const cvtlog::LogSeries> series, double offset, const QString &ownName,
                        const QString &comparedName);
    void setComparedOffset(double offset);
    // The readouts as they were before the comparison.
    void clearComparedLog();

    // Whether the readouts show an extra channel (a trace of cvtlog::PageTraces); they
    // show none at first. The nine are always shown; other traces are ignored. The trace
    // must outlive the lines (the page's toggles hold the ones they name).
    void setTraceShown(const cvtlog::Trace &trace, bool shown);

signals:
    void linePlaced(plot::InfiniteLine *line);
    // Every step of a drag, move() and the key moves.
    void lineMoved(plot::InfiniteLine *line);
    // The line is off the chart and about to be deleted.
    void lineRemoved(plot::InfiniteLine *line);
    // A right click on a line, at a screen position.
    void lineContextMenuRequested(plot::InfiniteLine *line, const QPoint &screenPos);

private:
    struct Cursor
    {
        plot::InfiniteLine *line;
        plot::TextLabel *readout;
        quint64 moved; // when it was last placed or moved, counted in moves
    };

    void followDrag(plot::InfiniteLine *line);
    void setSelected(plot::InfiniteLine *line);
    bool moveSelectedToSample(std::size_t index);
    void placeReadouts();
    void removeClicked(plot::InfiniteLine *line);
    QString readoutText(double time, std::size_t index) const;
    void rewriteReadouts();
    qsizetype indexOf(const plot::InfiniteLine *line) const;

    plot::ViewBox *m_view;
    std::shared_ptr<const cvtlog::LogSeries> m_series;
    // The extra channels shown, in the log's order.
    std::vector<const cvtlog::Trace *> m_extrasShown;
    QList<Cursor> m_cursors;
    plot::InfiniteLine *m_selected = nullptr;
    bool m_armed = true;
    quint64 m_moves = 0;
    std::shared_ptr<const cvtlog::LogSeries> m_compared;
    double m_offset = 0.0;
    QString m_ownName;
    QString m_comparedName;
};
