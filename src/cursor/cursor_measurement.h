#pragma once

#include "cursor/line_pair.h"
#include "cursor/measurement_text.h"
#include "log/measurement.h"

#include <QObject>

#include <memory>
#include <optional>

class CursorLines;

namespace plot {
class InfiniteLine;
}

// The measurement between two cursor lines of a page, without any widget: which two
// lines are A and B (as LinePair says: the two touched last, A the earlier, or the roles
// the user gave; the lines carry the tags) and what lies between them. It follows every placement, drag step, key
// move and removal of the page's lines, and says so through changed().
//
// The index it measures with is the one it was given, made with the page's data off the
// GUI thread; without one it builds its own when two lines first stand. So do the extra
// channels' (ExtraMeasurementIndex), which it measures after the nine.
class CursorMeasurement : public QObject
{
    Q_OBJECT
public:
    CursorMeasurement(CursorLines *lines, std::shared_ptr<const cvtlog::LogSeries> series,
                      std::shared_ptr<const cvtlog::MeasurementIndex> index, QObject *parent = nullptr,
                      std::shared_ptr<const ExtraMeasurementIndex> extraIndex = nullptr);

    const cvtlog::LogSeries &series() const { return *m_series; }
    const std::shared_ptr<const cvtlog::LogSeries> &sharedSeries() const { return m_series; }

    plot::InfiniteLine *lineA() const;
    plot::InfiniteLine *lineB() const;
    // Whether A and B are the roles the user gave, not the default pair.
    bool rolesGiven() const;

    // The measurement between A and B, and the span of samples it covers; nullopt while
    // the page has fewer than two lines.
    const std::optional<AbMeasurement> &measurement() const { return m_shown; }
    const std::optional<cvtlog::SampleSpan> &span() const { return m_span; }

    // Gives line the role and makes it the selected line, the one the keys move.
    void makeA(plot::InfiniteLine *line);
    void makeB(plot::InfiniteLine *line);
    // Sets both roles at once, as given by the user or as the default pair would have them
    // were a and b the two lines touched last (a first).
    void setRoles(plot::InfiniteLine *a, plot::InfiniteLine *b, bool given);

    // A second log laid over the page, its sample k at time k / 10 + offset: while it is
    // there, each measurement comes with the compared log's between the same two times.
    // index: the compared log's own, made beforehand; built here when not given.
    void setComparedLog(std::shared_ptr<const cvtlog::LogSeries> series,
                        std::shared_ptr<const cvtlog::MeasurementIndex> index, double offset,
                        std::shared_ptr<const ExtraMeasurementIndex> extraIndex = nullptr);
    void setComparedOffset(double offset);
    void clearComparedLog();
    bool comparing() const { return m_compared != nullptr; }
    // The compared log's measurement; nullopt while not comparing or without A and B.
    const std::optional<ComparedAbMeasurement> &comparedMeasurement() const { return m_comparedShown; }

signals:
    // What measurement() and the roles say may have changed.
    void changed();

private:
    void lineTouched(plot::InfiniteLine *line);
    void lineRemoved(plot::InfiniteLine *line);
    void refresh();
    ComparedAbMeasurement measureCompared(double tA, double tB);
    LinePair::Roles roles() const;

    CursorLines *m_lines;
    std::shared_ptr<const cvtlog::LogSeries> m_series;
    std::shared_ptr<const cvtlog::MeasurementIndex> m_index;
    std::shared_ptr<const ExtraMeasurementIndex> m_extraIndex;
    std::shared_ptr<const ExtraMeasurementIndex> m_comparedExtraIndex;
    LinePair m_pair;
    std::optional<AbMeasurement> m_shown;
    std::optional<cvtlog::SampleSpan> m_span;
    std::shared_ptr<const cvtlog::LogSeries> m_compared;
    std::shared_ptr<const cvtlog::MeasurementIndex> m_comparedIndex;
    double m_offset = 0.0;
    std::optional<ComparedAbMeasurement> m_comparedShown;
};
