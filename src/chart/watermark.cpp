#include "chart/watermark.h"

namespace cvtlog {

WatermarkPlacement watermark_placement(QSize page, QSize image)
{
    // QPixmap::scaled gives an empty pixmap for an empty image or page.
    QSize scaled;
    if (!image.isEmpty() && !page.isEmpty())
        scaled = image.scaled(page, Qt::KeepAspectRatio);
    else
        scaled = QSize(0, 0);
    return {scaled,
            QPointF((page.width() - scaled.width()) / 2.0 + 200, (page.height() - scaled.height()) / 2.0 - 20)};
}

} // namespace cvtlog
