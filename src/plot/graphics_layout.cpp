/*
 * A widget that holds one grid layout, made in the constructor, and moves other widgets into its
 * cells. gridLayout() casts without a check, so a grid must stay the installed layout.
 */
#include "plot/graphics_layout.h"

#include <QGraphicsGridLayout>

namespace plot {

GraphicsLayout::GraphicsLayout(QGraphicsItem *parent)
    : QGraphicsWidget(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    auto *grid = new QGraphicsGridLayout;
    grid->setContentsMargins(2.0, 2.0, 2.0, 2.0);
    grid->setSpacing(0.0);
    setLayout(grid);
}

void GraphicsLayout::addItem(QGraphicsWidget *item, int row, int column, int rowSpan, int columnSpan)
{
    if (!item)
        return;
    QGraphicsLayoutItem *owner = item->parentLayoutItem();
    if (owner && owner->isLayout()) {
        auto *layout = static_cast<QGraphicsLayout *>(owner);
        // Counting down, since a removal shifts later indices and would make an upward loop skip
        // an entry.
        for (int i = layout->count() - 1; i >= 0; --i) {
            if (layout->itemAt(i) == item)
                layout->removeAt(i);
        }
    }
    gridLayout()->addItem(item, row, column, rowSpan, columnSpan);
}

QGraphicsGridLayout *GraphicsLayout::gridLayout() const
{
    return static_cast<QGraphicsGridLayout *>(layout());
}

} // namespace plot
