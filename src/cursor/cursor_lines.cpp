/*
 * Pairs each vertical cursor line with its text readout in one list and keeps the two in step. A
 * chart click goes through place(), while drags, direct moves and key steps pass through
 * followDrag(), which stamps the pair from a rising move counter and rewrites its text. A change
 * of the compared log or of the extra channels shown rewrites the existing readouts without
 * touching those stamps. Layout follows in placeReadouts(), where the stamps decide which readout
 * gives way, because new text or a moved neighbour changes the room available.
 */
#include "cursor/cursor_lines.h"

#include "cursor/readout.h"
#include "cursor/readout_placement.h"
#include "log/comparison.h"
#include "plot/infinite_line.h"
#include "plot/stacking.h"
#include "plot/text_label.h"
#include "plot/view_box.h"
#include "traces/trace_table.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <vector>

namespace {

const QColor cursorColour(QStringLiteral("black"));
constexpr int cursorWidth = 3;
// A pixel wider shows which line the keys move without another colour to tell apart.
constexpr int selectedCursorWidth = cursorWidth + 1;

// The hover pen is a separate copy, so both get the width; otherwise a selected line would change
// thickness under the pointer.
void setWidth(plot::InfiniteLine *line, int width)
{
    QPen pen = line->pen();
    QPen hoverPen = line->hoverPen();
    if (pen.width() == width)
        return;
    pen.setWidth(width);
    hoverPen.setWidth(width);
    line->setPen(pen);
    line->setHoverPen(hoverPen);
}

// Where the values end, from the readout's left edge: the end of the first word of the
// widest line of text.
double firstColumnWidth(const QTextDocument &document)
{
    // One block can hold several lines parted by LineSeparator. In "12.5 km/h", a separator, then
    // "900 RPM", the first word ends at 4, the scan jumps to the separator at 9, and the space
    // loop steps over it to "900". Blank lines are skipped the same way, and a document without
    // words gives 0.
    double widest = 0.0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        if (!layout)
            continue;
        const QString text = block.text();
        const QPointF origin = document.documentLayout()->blockBoundingRect(block).topLeft();
        qsizetype at = 0;
        while (at < text.size()) {
            while (at < text.size() && text.at(at).isSpace())
                ++at;
            qsizetype end = at;
            while (end < text.size() && !text.at(end).isSpace())
                ++end;
            if (end > at) {
                const QTextLine line = layout->lineForTextPosition(int(end));
                if (line.isValid())
                    widest = std::max(widest, origin.x() + line.cursorToX(int(end)));
            }
            // On to the next line of the block.
            at = end;
            while (at < text.size() && text.at(at) != QChar::LineSeparator)
                ++at;
        }
    }
    return widest;
}

} // namespace

CursorLines::CursorLines(plot::ViewBox *mainView, std::shared_ptr<const cvtlog::LogSeries> series, QObject *parent)
    : QObject(parent)
    , m_view(mainView)
    , m_series(std::move(series))
{
    // Anchors are in view coordinates but readout offsets are in pixels, so a zoom, pan or resize
    // makes the computed offsets stale.
    connect(m_view, &plot::ViewBox::viewTransformChanged, this, &CursorLines::placeReadouts);
}

QColor CursorLines::hoverColour()
{
    // Teal: far from the black line and from every trace's colour, VSS red included.
    return QColor(0x00, 0x99, 0x99);
}

void CursorLines::plotClicked(const QPointF &scenePos, bool cursorMode)
{
    if (!cursorMode)
        return;
    // A disarmed click places nothing but still arms the next one. With cursor mode off the flag
    // stays as it is.
    if (m_armed)
        place(m_view->mapSceneToView(scenePos));
    m_armed = true;
}

plot::InfiniteLine *CursorLines::place(const QPointF &viewPos)
{
    const cvtlog::LogSeries &series = *m_series;
    // Checked before anything is allocated, so a refused click leaves no line or readout behind.
    const auto index = cvtlog::sample_index_in(viewPos.x(), series.size());
    if (!index)
        return nullptr;

    QPen pen(cursorColour, cursorWidth);
    // Cosmetic keeps the width in pixels whatever the view's scale.
    pen.setCosmetic(true);
    auto *line = new plot::InfiniteLine(viewPos, pen);
    QPen hoverPen = pen;
    hoverPen.setColor(hoverColour());
    line->setHoverPen(hoverPen);
    // Dragging stops at the ends of the log, so the readout never reads past a series.
    line->setBounds(series.x.front(), series.x.back());
    auto *readout = new plot::TextLabel(readoutText(viewPos.x(), *index));
    // The pair must be listed before placeReadouts() below, which lays out just what it finds in
    // m_cursors.
    m_cursors.append({line, readout, ++m_moves});
    setSelected(line);

    connect(line, &plot::InfiniteLine::dragged, this, &CursorLines::followDrag);
    connect(line, &plot::InfiniteLine::clicked, this, &CursorLines::removeClicked);
    connect(line, &plot::InfiniteLine::contextMenuRequested, this, &CursorLines::lineContextMenuRequested);

    m_view->addItem(readout);
    m_view->addItem(line);
    readout->setAnchor(viewPos);
    placeReadouts();
    emit linePlaced(line);
    return line;
}

// followDrag() reads the time back from the line, so the readout describes where the line ended
// up, not what was asked for.
void CursorLines::move(plot::InfiniteLine *line, double time)
{
    line->setValue(time);
    followDrag(line);
}

void CursorLines::followDrag(plot::InfiniteLine *line)
{
    plot::TextLabel *label = readout(line);
    if (!label)
        return;
    setSelected(line);
    // With stamps 1 and 2, dragging the older line gives it 3, and its readout is then the last to
    // be placed.
    m_cursors[indexOf(line)].moved = ++m_moves;
    const double time = line->value();
    const auto index = cvtlog::sample_index_in(time, m_series->size());
    if (!index)
        return;
    label->setAnchor(QPointF(time, line->position().y()));
    label->setHtml(readoutText(time, *index));
    placeReadouts();
    emit lineMoved(line);
}

// Without a second log, compared keeps its defaults. Its series pointer is borrowed from
// m_compared and needs to last just for this call.
QString CursorLines::readoutText(double time, std::size_t index) const
{
    cvtlog::ComparedReadout compared;
    if (m_compared) {
        compared.series = m_compared.get();
        compared.index = cvtlog::compared_sample(time, m_offset, m_compared->size());
        compared.ownName = m_ownName;
        compared.comparedName = m_comparedName;
    }
    return cvtlog::readout_text(time, index, *m_series, compared, m_extrasShown);
}

void CursorLines::setTraceShown(const cvtlog::Trace &trace, bool shown)
{
    if (!trace.isExtra())
        return;
    // Traces are matched by address, so hiding one takes the same Trace object that was shown.
    const auto at = std::find(m_extrasShown.begin(), m_extrasShown.end(), &trace);
    if (shown == (at != m_extrasShown.end()))
        return;
    // Inserting before the first larger `extra` keeps the list sorted: with 1 and 4 shown, 2 goes
    // between them and 5 at the end.
    if (shown)
        m_extrasShown.insert(std::find_if(m_extrasShown.begin(), m_extrasShown.end(),
                                          [&trace](const cvtlog::Trace *other) { return other->extra > trace.extra; }),
                             &trace);
    else
        m_extrasShown.erase(at);
    rewriteReadouts();
}

void CursorLines::setComparedLog(std::shared_ptr<const cvtlog::LogSeries> series, double offset,
                                 const QString &ownName, const QString &comparedName)
{
    m_compared = std::move(series);
    m_offset = offset;
    m_ownName = ownName;
    m_comparedName = comparedName;
    rewriteReadouts();
}

void CursorLines::setComparedOffset(double offset)
{
    if (offset == m_offset)
        return;
    // Stored even without a second log, where no text depends on it; setComparedLog() overwrites
    // it.
    m_offset = offset;
    if (m_compared)
        rewriteReadouts();
}

void CursorLines::clearComparedLog()
{
    if (!m_compared)
        return;
    // The names may stay behind, as readoutText() reads them only while m_compared is set.
    m_compared.reset();
    m_offset = 0.0;
    rewriteReadouts();
}

void CursorLines::rewriteReadouts()
{
    for (const Cursor &cursor : std::as_const(m_cursors)) {
        const double time = cursor.line->value();
        if (const auto index = cvtlog::sample_index_in(time, m_series->size()))
            cursor.readout->setHtml(readoutText(time, *index));
    }
    // New text can change a readout's size, so all are placed afresh.
    placeReadouts();
}

void CursorLines::select(plot::InfiniteLine *line)
{
    // Lines not in the list are ignored, nullptr included, so this cannot clear the selection.
    if (indexOf(line) >= 0)
        setSelected(line);
}

void CursorLines::setSelected(plot::InfiniteLine *line)
{
    if (m_selected == line)
        return;
    // The old line still exists here because remove() clears m_selected before it schedules the
    // deletion.
    if (m_selected)
        setWidth(m_selected, cursorWidth);
    m_selected = line;
    if (m_selected)
        setWidth(m_selected, selectedCursorWidth);
}

void CursorLines::markRoles(const plot::InfiniteLine *a, const plot::InfiniteLine *b)
{
    for (const Cursor &cursor : std::as_const(m_cursors)) {
        plot::InfiniteLine *line = cursor.line;
        // If a and b are the same line, "A" wins.
        line->setLabel(line == a ? QStringLiteral("A") : line == b ? QStringLiteral("B") : QString());
    }
}

bool CursorLines::stepSelected(long long samples)
{
    if (!m_selected)
        return false;
    // A selected line implies a log with at least one sample, since place() refuses otherwise, so
    // last is not negative. With 101 samples, a step of 10 from sample 95 reaches 105 and is cut
    // to 100.
    const long long last = static_cast<long long>(m_series->size()) - 1;
    const long long from = std::clamp(cvtlog::sample_index(m_selected->value()).value_or(0), 0LL, last);
    // Clamped before adding, so no step overflows.
    const long long to = from + std::clamp(samples, -last, last);
    return moveSelectedToSample(static_cast<std::size_t>(std::clamp(to, 0LL, last)));
}

bool CursorLines::moveSelectedToFirst()
{
    return m_selected && moveSelectedToSample(0);
}

bool CursorLines::moveSelectedToLast()
{
    return m_selected && moveSelectedToSample(m_series->size() - 1);
}

bool CursorLines::moveSelectedToSample(std::size_t index)
{
    if (!m_selected)
        return false;
    // The index is not checked here: callers pass 0, size - 1 or a clamped value. Taking the time
    // from x puts the line exactly on the sample.
    move(m_selected, m_series->x[index]);
    return true;
}

void CursorLines::placeReadouts()
{
    const QSizeF area = m_view->size();
    const plot::Range x = m_view->xRange();
    const plot::Range y = m_view->yRange();
    // The one moved last is placed last: the others keep their places and it gives way.
    std::vector<Cursor> byMove(m_cursors.cbegin(), m_cursors.cend());
    // Sorts a copy, so lines() keeps the order of placement. Stamps are unique, which leaves no
    // ties.
    std::sort(byMove.begin(), byMove.end(), [](const Cursor &a, const Cursor &b) { return a.moved < b.moved; });
    std::vector<cvtlog::ReadoutRequest> requests;
    requests.reserve(byMove.size());
    for (const Cursor &cursor : byMove) {
        const QPointF anchor = cursor.readout->anchor();
        // Pixels count down from the top while y values rise, hence 1.0 - fraction. An anchor a
        // quarter along an 800 px wide area and three quarters up a 400 px high one becomes (200,
        // 100).
        requests.push_back({x.fraction(anchor.x()) * area.width(), (1.0 - y.fraction(anchor.y())) * area.height(),
                            cursor.readout->boundingRect().size(), firstColumnWidth(*cursor.readout->document())});
    }
    const std::vector<std::optional<QRectF>> places = cvtlog::place_readouts(area, requests);
    for (std::size_t i = 0; i < byMove.size(); ++i) {
        const Cursor &cursor = byMove[i];
        const std::optional<QRectF> &place = places[i];
        if (place) {
            const cvtlog::ReadoutRequest &request = requests[i];
            // The offset is relative to the anchor's pixel: a place at (210, 80) for an anchor at
            // (200, 100) gives (10, -20).
            cursor.readout->setOffset(place->topLeft() - QPointF(request.lineX, request.pointY));
        }
        cursor.readout->setVisible(place.has_value());
        // Each line just above its own readout, the pair moved last above the others.
        cursor.readout->setZValue(plot::stacking::cursorReadout(i));
        cursor.line->setZValue(plot::stacking::cursorLine(i));
    }
}

void CursorLines::remove(plot::InfiniteLine *line)
{
    const qsizetype at = indexOf(line);
    if (at < 0)
        return;
    // Unlisted first, so slots connected to lineRemoved find the line gone from lines() and from
    // the selection. The pointer they receive is still valid because the line's deletion is
    // deferred, whereas the readout is already deleted.
    plot::TextLabel *label = m_cursors.takeAt(at).readout;
    if (m_selected == line)
        m_selected = nullptr;
    m_view->removeItem(line);
    m_view->removeItem(label);
    line->deleteLater();
    delete label;
    emit lineRemoved(line);
    placeReadouts();
}

void CursorLines::removeAll()
{
    while (!m_cursors.isEmpty())
        remove(m_cursors.constLast().line);
}

void CursorLines::removeClicked(plot::InfiniteLine *line)
{
    // A line no longer listed must not disarm the chart.
    if (indexOf(line) < 0)
        return;
    remove(line);
    m_armed = false;
}

QList<plot::InfiniteLine *> CursorLines::lines() const
{
    QList<plot::InfiniteLine *> result;
    result.reserve(m_cursors.size());
    for (const Cursor &cursor : m_cursors)
        result.append(cursor.line);
    return result;
}

plot::TextLabel *CursorLines::readout(const plot::InfiniteLine *line) const
{
    const qsizetype at = indexOf(line);
    return at < 0 ? nullptr : m_cursors.at(at).readout;
}

qsizetype CursorLines::indexOf(const plot::InfiniteLine *line) const
{
    for (qsizetype i = 0; i < m_cursors.size(); ++i) {
        if (m_cursors.at(i).line == line)
            return i;
    }
    // Callers treat -1 as "not one of ours". Only addresses are compared, so the argument is never
    // dereferenced.
    return -1;
}
