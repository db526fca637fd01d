#pragma once

#include <QGraphicsTextItem>

namespace plot {

// A rich-text label in a ViewBox. Its top-left corner sits at its anchor point, given
// in view coordinates, moved by an offset in pixels; it keeps its size in pixels when
// the view zooms.
class TextLabel : public QGraphicsTextItem
{
    Q_OBJECT
public:
    explicit TextLabel(const QString &html = QString(), QGraphicsItem *parent = nullptr);

    void setAnchor(const QPointF &viewPos);
    QPointF anchor() const;
    void setOffset(const QPointF &pixels);
    QPointF offset() const;
};

} // namespace plot
