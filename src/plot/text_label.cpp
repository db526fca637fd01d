#include "plot/text_label.h"

namespace plot {

TextLabel::TextLabel(const QString &html, QGraphicsItem *parent)
    : QGraphicsTextItem(parent)
{
    // Unscaled and unflipped by the view: the text reads the same at any zoom.
    setFlag(ItemIgnoresTransformations);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setHtml(html);
}

void TextLabel::setAnchor(const QPointF &viewPos)
{
    setPos(viewPos);
}

QPointF TextLabel::anchor() const
{
    return pos();
}

void TextLabel::setOffset(const QPointF &pixels)
{
    // The item ignores its view's transformations, not its own: this one is in pixels.
    if (pixels != offset())
        setTransform(QTransform::fromTranslate(pixels.x(), pixels.y()));
}

QPointF TextLabel::offset() const
{
    return QPointF(transform().dx(), transform().dy());
}

} // namespace plot
