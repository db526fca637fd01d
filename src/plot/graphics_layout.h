#pragma once

#include <QGraphicsWidget>

class QGraphicsGridLayout;

namespace plot {

// A widget holding a grid of plot elements (axes, plot items) in cells with spans.
class GraphicsLayout : public QGraphicsWidget
{
    Q_OBJECT
public:
    explicit GraphicsLayout(QGraphicsItem *parent = nullptr);

    // Places item in the cell; an item that already sits in another layout (for
    // instance a PlotItem's own axis) is taken out of that layout first.
    void addItem(QGraphicsWidget *item, int row, int column, int rowSpan = 1, int columnSpan = 1);
    QGraphicsGridLayout *gridLayout() const;
};

} // namespace plot
