#include "chart/watermark.h"

#include "chart/log_tab.h"
#include "plot/plot_widget.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>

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

void LogTab::refresh_watermark()
{
    const cvtlog::WatermarkPlacement placement = cvtlog::watermark_placement(size(), original_pixmap.size());
    // Scaled in device pixels, so the image stays sharp on high-density screens; its
    // size in the scene is the placement's.
    QPixmap scaled;
    if (!placement.size.isEmpty()) {
        const qreal ratio = lineplot->devicePixelRatioF();
        scaled = original_pixmap.scaled(placement.size * ratio, Qt::IgnoreAspectRatio);
        scaled.setDevicePixelRatio(ratio);
    }
    if (!pixmap_item) {
        pixmap_item = new QGraphicsPixmapItem(scaled);
        pixmap_item->setZValue(-10000);
        lineplot->scene()->addItem(pixmap_item);
    } else {
        pixmap_item->setPixmap(scaled);
    }
    pixmap_item->setPos(placement.position);
}
