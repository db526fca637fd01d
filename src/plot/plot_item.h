#pragma once

#include "plot/view_range.h"

#include <QGraphicsWidget>

#include <memory>

namespace plot {

class AxisItem;
class ViewBox;

// A plot element: one ViewBox with the standard axes around it. The left and bottom
// axes are shown; an axis can be hidden or moved into another GraphicsLayout.
// A small auto-range button in the lower left corner of the view brings the whole
// data back into view after zooming or panning: it switches automatic fitting of x back
// on, which through x links reaches every linked view. It stays while the view is hidden.
class PlotItem : public QGraphicsWidget
{
    Q_OBJECT
public:
    explicit PlotItem(QGraphicsItem *parent = nullptr);
    ~PlotItem() override;

    ViewBox *viewBox() const;
    AxisItem *axis(Qt::Edge edge) const; // Qt::LeftEdge or Qt::BottomEdge

    void setMouseEnabled(bool x, bool y);
    void setYRange(double min, double max, double padding = 0.0);

signals:
    // The view's range changed: its x and y range.
    void rangeChanged(plot::ViewBox *view, plot::Range x, plot::Range y);
    // The auto-range button was clicked; automatic fitting of x is already back on.
    void autoRangeClicked();

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace plot
