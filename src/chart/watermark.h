#pragma once

#include <QPointF>
#include <QSize>

namespace cvtlog {

// Where the watermark goes on a page: the image scaled to fit the page keeping its
// aspect ratio, centred on the page, then moved 200 px right and 20 px up.
struct WatermarkPlacement
{
    QSize size;
    QPointF position;
};

WatermarkPlacement watermark_placement(QSize page, QSize image);

} // namespace cvtlog
