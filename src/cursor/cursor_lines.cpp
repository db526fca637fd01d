#include "chart/log_tab.h"

#include "cursor/readout.h"
#include "log/series.h"
#include "plot/infinite_line.h"
#include "plot/text_label.h"
#include "plot/view_box.h"

namespace {

const QColor cursorColour(QStringLiteral("black"));
constexpr int cursorWidth = 3;

} // namespace

void LogTab::place_cursor_line(const QPointF &viewPos)
{
    const auto index = cvtlog::sample_index_in(viewPos.x(), series->size());
    if (!index)
        return;

    QPen pen(cursorColour, cursorWidth);
    pen.setCosmetic(true);
    auto *line = new plot::InfiniteLine(viewPos, pen);
    // Dragging stops at the ends of the log, so the readout never reads past a series.
    line->setBounds(series->x.front(), series->x.back());
    auto *readout = new plot::TextLabel(cvtlog::readout_text(viewPos.x(), *index, *series));
    iniline = line;
    readouts.insert(line, readout);

    connect(line, &plot::InfiniteLine::dragged, this, &LogTab::update_text_position);
    connect(line, &plot::InfiniteLine::clicked, this, &LogTab::delete_iniline);

    Lay->addItem(readout);
    Lay->addItem(line);
    readout->setAnchor(viewPos);
}

void LogTab::update_text_position(plot::InfiniteLine *line)
{
    plot::TextLabel *readout = readouts.value(line);
    if (!readout)
        return;
    iniline = line;
    const double time = line->value();
    const auto index = cvtlog::sample_index_in(time, series->size());
    if (!index)
        return;
    readout->setAnchor(QPointF(time, line->position().y()));
    readout->setHtml(cvtlog::readout_text(time, *index, *series));
}

void LogTab::delete_iniline(plot::InfiniteLine *item)
{
    plot::TextLabel *readout = readouts.take(item);
    if (!readout)
        return;
    if (iniline == item)
        iniline = nullptr;
    Lay->removeItem(item);
    Lay->removeItem(readout);
    // The line is inside its own click notification: it goes once that has returned.
    item->deleteLater();
    delete readout;
    current_item = false;
}
