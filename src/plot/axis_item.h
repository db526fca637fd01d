#pragma once

#include "plot/ticks.h"

#include <QGraphicsWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace plot {

class ViewBox;

// An axis beside a view: an axis line, tick marks on nice steps (1, 2, 5 x 10^k, or the
// clock's for an axis of seconds, see TickFormat) with labels that never overlap or get
// clipped, and an optional coloured label. A left axis
// takes the view's y range, a bottom axis its x range, following every change. A left
// axis is as wide as its widest tick label needs, and tick labels are short (see
// tickLabels()), so an axis never takes the room of the view beside it.
class AxisItem : public QGraphicsWidget
{
    Q_OBJECT
public:
    explicit AxisItem(Qt::Edge edge, QGraphicsItem *parent = nullptr); // Qt::LeftEdge or Qt::BottomEdge
    ~AxisItem() override;

    void linkToView(ViewBox *view);
    ViewBox *linkedView() const;

    void setLabel(const QString &text, const QColor &color);
    QString label() const;
    void setPen(const QPen &pen);

    // Whether the mouse may change the linked view's range along this axis: the wheel
    // zooms it about the pointer, a drag pans it, a double click fits it to the data
    // again. Off at first; independent of the view's own ViewBox::setMouseEnabled(),
    // which is about its plotting rectangle. A click on an axis that takes the mouse is
    // the axis's own: the PlotWidget sends no sceneClicked for it.
    void setMouseEnabled(bool enabled);
    bool mouseEnabled() const;

    // Mouse actions on the linked view's range along this axis, in scene coordinates:
    // used by the PlotWidget, and by tests. factor scales the span about the anchor
    // (below 1 zooms in); fitToData() switches the view's automatic fitting back on in
    // this direction. They work whether or not the mouse is enabled.
    void zoomAt(double factor, const QPointF &sceneAnchor);
    void panByPixels(const QPointF &sceneDelta);
    void fitToData();

    // How the ticks count: Decimal at first; Clock for an axis of seconds.
    void setTickFormat(TickFormat format);
    TickFormat tickFormat() const;

    // Marks on the axis line at data values (ascending), each a small triangle in colour:
    // places the data's own notes point at. Marks closer than a few pixels are drawn as
    // one. Hovering one shows toolTip(first, count), the text for the marks first ...
    // first + count - 1 that it stands for. No marks at first; an empty list clears them.
    using MarkToolTip = std::function<QString(std::size_t first, std::size_t count)>;
    void setMarks(std::vector<double> values, const QColor &colour, MarkToolTip toolTip);
    // The marks that the mark nearest to a point along the axis (local pixels) stands
    // for, as {first, count}; count 0 where no mark is within reach.
    std::pair<std::size_t, std::size_t> marksAt(double along) const;

    // The tick values drawn for the current range and their labels (for tests and tools).
    QList<double> tickValues() const;
    QStringList tickLabels() const;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    // Across the axis: room for the widest tick label and the label; along it: none needed.
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF &constraint = QSizeF()) const override;
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    void refresh();

    class Private;
    std::unique_ptr<Private> d;
};

} // namespace plot
