/*
 * Turns the page's cursor lines into a measurement between A and B. Each signal of a line placed,
 * moved or removed updates the pair of lines and ends in refresh(), which marks the roles on the
 * lines, finds the span of samples, measures it and emits changed(). The results are kept as
 * optionals, so readers see what the last refresh() computed. When a second log is laid over the
 * page, the same two times are measured in it too, shifted by its offset. Indexes that were not
 * handed in are built at the first measurement that needs them and then kept.
 */
#include "cursor/cursor_measurement.h"

#include "cursor/cursor_lines.h"
#include "log/comparison.h"
#include "plot/infinite_line.h"

namespace {

// LinePair stores lines as const void pointers, so the way back takes two casts: one to the type,
// one to drop the const. This holds only because each id put into m_pair here comes from an
// InfiniteLine pointer.
plot::InfiniteLine *lineOf(LinePair::Line line)
{
    return const_cast<plot::InfiniteLine *>(static_cast<const plot::InfiniteLine *>(line));
}

double timeOf(LinePair::Line line)
{
    return lineOf(line)->value();
}

} // namespace

CursorMeasurement::CursorMeasurement(CursorLines *lines, std::shared_ptr<const cvtlog::LogSeries> series,
                                     std::shared_ptr<const cvtlog::MeasurementIndex> index, QObject *parent,
                                     std::shared_ptr<const ExtraMeasurementIndex> extraIndex)
    : QObject(parent)
    , m_lines(lines)
    , m_series(std::move(series))
    , m_index(std::move(index))
    , m_extraIndex(std::move(extraIndex))
{
    // An index made for another log measures nothing of this one.
    if (m_index && &m_index->series() != m_series.get())
        m_index.reset();
    if (m_extraIndex && &m_extraIndex->series() != m_series.get())
        m_extraIndex.reset();
    connect(m_lines, &CursorLines::linePlaced, this, &CursorMeasurement::lineTouched);
    connect(m_lines, &CursorLines::lineMoved, this, &CursorMeasurement::lineTouched);
    connect(m_lines, &CursorLines::lineRemoved, this, &CursorMeasurement::lineRemoved);
    // Lines that already stand gave their signal before the connections above were made, so they
    // are touched here by hand. The last in the list counts as touched last.
    for (plot::InfiniteLine *line : m_lines->lines())
        m_pair.touch(line);
    refresh();
}

LinePair::Roles CursorMeasurement::roles() const
{
    return m_pair.roles(timeOf);
}

plot::InfiniteLine *CursorMeasurement::lineA() const
{
    const LinePair::Roles roles = this->roles();
    return roles ? lineOf(roles.a) : nullptr;
}

plot::InfiniteLine *CursorMeasurement::lineB() const
{
    const LinePair::Roles roles = this->roles();
    return roles ? lineOf(roles.b) : nullptr;
}

bool CursorMeasurement::rolesGiven() const
{
    return bool(m_pair.given());
}

void CursorMeasurement::makeA(plot::InfiniteLine *line)
{
    m_pair.makeA(line, timeOf);
    m_lines->select(line);
    refresh();
}

void CursorMeasurement::makeB(plot::InfiniteLine *line)
{
    m_pair.makeB(line, timeOf);
    m_lines->select(line);
    refresh();
}

void CursorMeasurement::setRoles(plot::InfiniteLine *a, plot::InfiniteLine *b, bool given)
{
    // After makeA the given A is a; makeB then either sets b beside it or, were b the present A,
    // swaps the two. In the other branch b is touched second and so becomes the latest line.
    if (given) {
        m_pair.makeA(a, timeOf);
        m_pair.makeB(b, timeOf);
    } else {
        m_pair.touch(a);
        m_pair.touch(b);
    }
    refresh();
}

void CursorMeasurement::lineTouched(plot::InfiniteLine *line)
{
    m_pair.touch(line);
    refresh();
}

void CursorMeasurement::lineRemoved(plot::InfiniteLine *line)
{
    m_pair.remove(line);
    refresh();
}

void CursorMeasurement::setComparedLog(std::shared_ptr<const cvtlog::LogSeries> series,
                                       std::shared_ptr<const cvtlog::MeasurementIndex> index, double offset,
                                       std::shared_ptr<const ExtraMeasurementIndex> extraIndex)
{
    m_compared = std::move(series);
    m_comparedIndex = std::move(index);
    m_comparedExtraIndex = std::move(extraIndex);
    // With a null series this test drops any index as well, so no index outlives the log it
    // belongs to.
    if (m_comparedExtraIndex && &m_comparedExtraIndex->series() != m_compared.get())
        m_comparedExtraIndex.reset();
    if (m_comparedIndex && &m_comparedIndex->series() != m_compared.get())
        m_comparedIndex.reset();
    m_offset = offset;
    refresh();
}

void CursorMeasurement::setComparedOffset(double offset)
{
    if (offset == m_offset)
        return;
    // The offset is stored even with no compared log, but then nothing shown depends on it and no
    // refresh is needed.
    m_offset = offset;
    if (m_compared)
        refresh();
}

void CursorMeasurement::clearComparedLog()
{
    if (!m_compared)
        return;
    m_compared.reset();
    m_comparedIndex.reset();
    m_comparedExtraIndex.reset();
    m_offset = 0.0;
    refresh();
}

ComparedAbMeasurement CursorMeasurement::measureCompared(double tA, double tB)
{
    const std::size_t size = m_compared->size();
    ComparedAbMeasurement result;
    result.aInside = cvtlog::compared_sample(tA, m_offset, size).has_value();
    result.bInside = cvtlog::compared_sample(tB, m_offset, size).has_value();
    const std::optional<cvtlog::SampleSpan> span = cvtlog::compared_span(tA, tB, m_offset, size);
    // The two inside flags are already set here, so the caller learns which end lies in the
    // compared log even when there are no values.
    if (!span)
        return result;
    if (!m_comparedIndex)
        m_comparedIndex = std::make_shared<const cvtlog::MeasurementIndex>(m_compared);
    // A and B keep their order on the chart: the samples they read in the compared log
    // are in the same order, as the offset moves both alike.
    const bool aAfterB = tA > tB;
    std::vector<ExtraMeasurement> extra;
    if (!m_series->extra.empty()) {
        if (!m_comparedExtraIndex)
            m_comparedExtraIndex = std::make_shared<const ExtraMeasurementIndex>(m_compared);
        // The page's channels, by name: the compared log's others are not shown.
        extra = m_comparedExtraIndex->measure(*span, extraNames(*m_series));
    }
    result.values = abMeasurement(m_comparedIndex->measure(*span), aAfterB && span->a != span->b, std::move(extra));
    return result;
}

void CursorMeasurement::refresh()
{
    const LinePair::Roles roles = this->roles();
    // Done before the span is looked at, so the lines carry their tags even where nothing can be
    // measured.
    m_lines->markRoles(roles ? lineOf(roles.a) : nullptr, roles ? lineOf(roles.b) : nullptr);
    const std::size_t size = m_series->size();
    const double tA = roles ? timeOf(roles.a) : 0.0;
    const double tB = roles ? timeOf(roles.b) : 0.0;
    const std::optional<cvtlog::SampleSpan> span = cvtlog::sampleSpan(tA, tB, size);
    // Cleared before the early return, so no path leaves a compared measurement from older line
    // positions.
    m_comparedShown.reset();
    if (!roles || !span) {
        m_shown.reset();
        m_span.reset();
        emit changed();
        return;
    }
    if (!m_index)
        m_index = std::make_shared<const cvtlog::MeasurementIndex>(m_series);
    // The order is judged by sample, not by time. Where both lines fall on sample 50, 50 > 50 is
    // false and the measurement is not reversed, though tA may be slightly later than tB.
    const bool aAfterB = cvtlog::sampleSpan(tA, tA, size)->a > cvtlog::sampleSpan(tB, tB, size)->a;
    std::vector<ExtraMeasurement> extra;
    if (!m_series->extra.empty()) {
        if (!m_extraIndex)
            m_extraIndex = std::make_shared<const ExtraMeasurementIndex>(m_series);
        extra = m_extraIndex->measure(*span);
    }
    m_shown = abMeasurement(m_index->measure(*span), aAfterB, std::move(extra));
    m_span = span;
    if (m_compared)
        m_comparedShown = measureCompared(tA, tB);
    // Emitted last, when the span and both measurements agree, as slots read them straight back.
    emit changed();
}
