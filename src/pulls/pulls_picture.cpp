#include "pulls/pulls_picture.h"

#include <QFuture>
#include <QPainter>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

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

namespace {

QImage transparentPicture(const PullsFrame &frame)
{
    QImage image(frame.size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(frame.devicePixelRatio);
    image.fill(Qt::transparent);
    return image;
}

// The curves [from, to) of all the logs' in order, each in its log's pen; false when given
// up.
bool drawCurves(QImage &image, const std::vector<PullLines> &lines, const PullsFrame &frame, std::size_t from,
                std::size_t to, const std::function<bool()> &superseded)
{
    QPainter painter(&image);
    painter.setTransform(frame.toPicture);
    std::size_t index = 0;
    for (const PullLines &log : lines) {
        if (index + log.curves.size() <= from || index >= to) {
            index += log.curves.size();
            continue;
        }
        painter.setPen(log.pen);
        for (const QPolygonF &curve : log.curves) {
            if (index >= from && index < to) {
                if (superseded && superseded())
                    return false;
                painter.drawPolyline(curve);
            }
            ++index;
        }
    }
    return true;
}

// Curves fewer than this to a part are drawn in one.
constexpr std::size_t curvesPerPart = 256;

} // namespace

QImage drawPulls(const std::vector<PullLines> &lines, const PullsFrame &frame, const std::function<bool()> &superseded)
{
    if (frame.isEmpty())
        return {};
    std::size_t count = 0;
    for (const PullLines &log : lines)
        count += log.curves.size();
    // Parts of the curves drawn side by side on the pool, each on a picture of its own,
    // laid over one another in order: blending over is associative, so the result is
    // the same as one picture's, to a step of rounding.
    const std::size_t parts =
        std::clamp<std::size_t>(count / curvesPerPart, 1, std::size_t(std::max(1, QThreadPool::globalInstance()->maxThreadCount())));
    const auto bound = [&](std::size_t part) { return count * part / parts; };
    std::vector<QFuture<QImage>> others;
    for (std::size_t part = 1; part < parts; ++part) {
        others.push_back(QtConcurrent::run(QThreadPool::globalInstance(), [&, part] {
            QImage image = transparentPicture(frame);
            return drawCurves(image, lines, frame, bound(part), bound(part + 1), superseded) ? image : QImage();
        }));
    }
    QImage image = transparentPicture(frame);
    bool whole = drawCurves(image, lines, frame, 0, bound(1), superseded);
    QPainter painter(&image);
    for (QFuture<QImage> &other : others) {
        // Not started yet, it is run here.
        const QImage part = other.result();
        whole = whole && !part.isNull();
        if (whole)
            painter.drawImage(QPointF(0.0, 0.0), part);
    }
    if (!whole)
        return {};
    // The medians over every log's curves.
    painter.setTransform(frame.toPicture);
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
