#include "pulls/pulls_picture.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pulls {

namespace {

bool near(double a, double b)
{
    // Coordinates of a picture stay well within maxSide pixels: a millionth of a pixel is
    // below anything the rasteriser can tell apart.
    return std::fabs(a - b) <= 1e-6 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

} // namespace

bool PullsFrame::drawsLike(const PullsFrame &other) const
{
    return size == other.size && devicePixelRatio == other.devicePixelRatio && near(toPicture.m11(), other.toPicture.m11())
        && near(toPicture.m12(), other.toPicture.m12()) && near(toPicture.m21(), other.toPicture.m21())
        && near(toPicture.m22(), other.toPicture.m22()) && near(toPicture.dx(), other.toPicture.dx())
        && near(toPicture.dy(), other.toPicture.dy());
}

PullsFrame pullsFrame(const QTransform &toDevice, const plot::Range &x, const plot::Range &y, double devicePixelRatio)
{
    PullsFrame frame;
    if (!plot::isUsable(x) || !plot::isUsable(y) || !toDevice.isInvertible() || !(devicePixelRatio > 0.0))
        return frame;
    const QRectF area = toDevice.mapRect(QRectF(QPointF(x.min, y.min), QPointF(x.max, y.max)));
    const double left = std::floor(area.left() * devicePixelRatio);
    const double top = std::floor(area.top() * devicePixelRatio);
    const double right = std::ceil(area.right() * devicePixelRatio);
    const double bottom = std::ceil(area.bottom() * devicePixelRatio);
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom)
        || std::fabs(left) > 1e9 || std::fabs(top) > 1e9)
        return frame;
    frame.origin = QPoint(int(left), int(top));
    frame.size = QSize(int(std::clamp(right - left, 0.0, double(maxSide))), int(std::clamp(bottom - top, 0.0, double(maxSide))));
    frame.devicePixelRatio = devicePixelRatio;
    frame.toPicture = toDevice * QTransform::fromTranslate(-left / devicePixelRatio, -top / devicePixelRatio);
    return frame;
}

QImage drawPulls(const std::vector<PullLines> &lines, const PullsFrame &frame, const std::function<bool()> &superseded)
{
    if (frame.isEmpty())
        return {};
    QImage image(frame.size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(frame.devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setTransform(frame.toPicture);
    for (const PullLines &log : lines) {
        painter.setPen(log.pen);
        for (const QPolygonF &curve : log.curves) {
            if (superseded && superseded())
                return {};
            painter.drawPolyline(curve);
        }
    }
    // The medians over every log's curves.
    painter.setRenderHint(QPainter::Antialiasing);
    for (const PullLines &log : lines) {
        painter.setPen(log.medianPen);
        for (const QPolygonF &line : log.median)
            painter.drawPolyline(line);
    }
    painter.end();
    return image;
}

} // namespace pulls
