#pragma once

#include "log/series.h"
#include "plot/view_range.h"

#include <QHash>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <memory>

class QButtonGroup;
class QGraphicsPixmapItem;
class QGridLayout;
class QLabel;
class QRadioButton;

namespace plot {
class AxisItem;
class GraphicsLayout;
class InfiniteLine;
class PlotItem;
class PlotWidget;
class TextLabel;
class ViewBox;
} // namespace plot

// The page of one opened log: its series, its chart, its toggles and cursor lines.
// Pages share nothing; every handler here works on its own page only.
class LogTab : public QWidget
{
    Q_OBJECT
public:
    explicit LogTab(std::shared_ptr<const cvtlog::LogSeries> series, QWidget *parent = nullptr);
    ~LogTab() override;

    const cvtlog::LogSeries &data() const { return *series; }

    // Whether the next chart click in cursor mode may place a cursor line.
    bool current_item = true;
    QPixmap original_pixmap;                      // the watermark as loaded
    QGraphicsPixmapItem *pixmap_item = nullptr;   // the watermark in the chart's scene
    std::shared_ptr<const cvtlog::LogSeries> series;

    // The chart. v[1] is the main view (also Lay), v[2] ... v[10] the overlays;
    // a[2] ... a[10] the axes of the overlays (a[n] shows v[n]); indices 0 (and 1) unused.
    plot::PlotWidget *lineplot = nullptr;
    plot::GraphicsLayout *l = nullptr;
    plot::PlotItem *pI = nullptr;
    plot::ViewBox *v1 = nullptr;
    plot::ViewBox *Lay = nullptr;
    std::array<plot::ViewBox *, 11> v {};
    std::array<plot::AxisItem *, 11> a {};
    plot::AxisItem *ax = nullptr;

    // The toggles, by trace table row (1 ... 10; index 0 unused).
    std::array<QRadioButton *, 11> r {};
    std::array<QButtonGroup *, 11> g {};
    QLabel *lengthLabel = nullptr;

    // The cursor line last placed or dragged, and every line with its readout.
    plot::InfiniteLine *iniline = nullptr;
    QHash<plot::InfiniteLine *, plot::TextLabel *> readouts;

    // Chart (chart.cpp).
    void build_chart();
    void on_range_changed(plot::ViewBox *view, plot::Range x, plot::Range y);
    void updateViews();

    // Watermark (watermark.cpp).
    void refresh_watermark();

    // Length label and toggles (trace_toggles.cpp). trace_RB(row) is the handler of a
    // trace's toggle (VSS_RB for row 1, ... LABEL_RB for row 10).
    void build_toggles();
    void trace_RB(int row);

    // Cursor lines (cursor/cursor_lines.cpp).
    void place_cursor_line(const QPointF &viewPos);
    void update_text_position(plot::InfiniteLine *line);
    void delete_iniline(plot::InfiniteLine *item);

    // Lays out the plot widget, the length label and the toggles in the page's grid.
    void build_layout();

private:
    QGridLayout *m_grid = nullptr;
};

// The tab title for a path: the part after its last "/", cut at its first ".", cut to
// its first 22 characters.
QString tab_title(const QString &path);
