/*
 * Builds a chart from a view, a left axis and a bottom axis in a gapless grid, with a button over
 * the view's lower left corner. The constructor does all the wiring: both axes are linked to the
 * view, the button moves when the view is resized, and the view's range changes are sent on as the
 * plot's own signal. The other methods forward to the view or hand out these parts.
 */
#include "plot/plot_item.h"

#include "plot/auto_range_button.h"
#include "plot/axis_item.h"
#include "plot/stacking.h"
#include "plot/view_box.h"

#include <QGraphicsGridLayout>

namespace plot {

namespace {

constexpr double buttonInset = 4.0;

} // namespace

class PlotItem::Private
{
public:
    ViewBox *view = nullptr;
    AxisItem *left = nullptr;
    AxisItem *bottom = nullptr;
    AutoRangeButton *button = nullptr;
};

PlotItem::PlotItem(QGraphicsItem *parent)
    : QGraphicsWidget(parent)
    , d(std::make_unique<Private>())
{
    setAcceptedMouseButtons(Qt::NoButton);
    d->view = new ViewBox;
    d->left = new AxisItem(Qt::LeftEdge);
    d->bottom = new AxisItem(Qt::BottomEdge);
    d->left->linkToView(d->view);
    d->bottom->linkToView(d->view);

    auto *grid = new QGraphicsGridLayout;
    grid->setContentsMargins(0.0, 0.0, 0.0, 0.0);
    grid->setSpacing(0.0);
    grid->addItem(d->left, 0, 0);
    grid->addItem(d->view, 0, 1);
    // Cell (1, 0) stays empty, so the bottom axis is exactly as wide as the view.
    grid->addItem(d->bottom, 1, 1);
    setLayout(grid);

    // A child of the plot, not of the view: it keeps its size at any zoom and stays
    // usable while the view is hidden.
    d->button = new AutoRangeButton(this);
    d->button->setZValue(stacking::autoRangeButton);
    auto placeButton = [this] {
        const QRectF view = d->view->geometry();
        // With the view's bottom at 300, the button's lower edge lies at 296, whatever its side.
        d->button->setPos(view.left() + buttonInset, view.bottom() - buttonInset - AutoRangeButton::side);
    };
    placeButton();
    connect(d->view, &ViewBox::resized, this, placeButton);
    connect(d->button, &AutoRangeButton::clicked, this, [this] {
        d->view->enableAutoRange(ViewBox::XAxis, true);
        emit autoRangeClicked();
    });
    connect(d->view, &ViewBox::rangeChanged, this, [this](Range x, Range y) { emit rangeChanged(d->view, x, y); });
}

PlotItem::~PlotItem() = default;

ViewBox *PlotItem::viewBox() const
{
    return d->view;
}

AxisItem *PlotItem::axis(Qt::Edge edge) const
{
    if (edge == Qt::LeftEdge)
        return d->left;
    if (edge == Qt::BottomEdge)
        return d->bottom;
    // The top and right edges have no axis, so callers must expect null.
    return nullptr;
}

void PlotItem::setMouseEnabled(bool x, bool y)
{
    d->view->setMouseEnabled(x, y);
}

void PlotItem::setYRange(double min, double max, double padding)
{
    d->view->setYRange(min, max, padding);
}

} // namespace plot
