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

} // namespace plot
