#pragma once

#include <QGraphicsObject>
#include <QPen>

#include <memory>

namespace plot {

// A movable infinite vertical line in a ViewBox. Its position is a point in view
// coordinates: x is where the line stands, y is the line's own anchor height (kept
// while the line is dragged). The line is a few pixels wide to the mouse whatever
// the zoom; hovering or dragging draws it with the hover pen (red unless set).
class InfiniteLine : public QGraphicsObject
{
    Q_OBJECT
public:
    InfiniteLine(const QPointF &position, const QPen &pen, QGraphicsItem *parent = nullptr);
    ~InfiniteLine() override;

    double value() const;          // x
    QPointF position() const;      // x and the anchor height
    void setValue(double x);
    void setPen(const QPen &pen);
    QPen pen() const;
    // Drawn while the pointer is over the line or drags it.
    void setHoverPen(const QPen &pen);
    QPen hoverPen() const;
    // Drags stop at these x bounds.
    void setBounds(double min, double max);
    // A short text drawn at the top of the line, just right of it, in the colour of the
    // pen drawn; empty (the default) for none. It takes no mouse.
    void setLabel(const QString &text);
    QString label() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void dragged(plot::InfiniteLine *line);   // every step of a left drag, after the move
    void clicked(plot::InfiniteLine *line);   // left press and release without a drag
    // The context menu was asked for on the line (a right click), at a screen position.
    void contextMenuRequested(plot::InfiniteLine *line, const QPoint &screenPos);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void trackView();
    void updateExtent();
    void placeLabel();

    class Private;
    std::unique_ptr<Private> d;
};

} // namespace plot
