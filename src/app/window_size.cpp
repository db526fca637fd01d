/*
 * Works out window and chart sizes by plain arithmetic, width and height apart from each other.
 */
#include "app/window_size.h"

#include <QStyle>

#include <algorithm>

namespace {

QSize frameSize(QMargins frame)
{
    return QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
}

} // namespace

QMargins estimated_frame(const QStyle &style)
{
    const int border = style.pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    return QMargins(border, style.pixelMetric(QStyle::PM_TitleBarHeight) + border, border, border);
}

QSize first_window_size(QSize wanted, QSize available, QMargins frame)
{
    return wanted.boundedTo((available - frameSize(frame)).expandedTo(QSize(0, 0)));
}

QSize minimum_size_limit(QSize available, QMargins frame)
{
    // Rounded down: the limit stays within the share.
    const QSize share(available.width() * 9 / 10, available.height() * 9 / 10);
    // 1000 pixels of width give a share of 900, and a frame of 4 each side leaves 892.
    return (share - frameSize(frame)).expandedTo(QSize(0, 0));
}

QSizeF reduced_plot_minimum(QSizeF current, QSize over, QSizeF floor)
{
    // With current 300, over 50 and floor 280 the result is 280; a negative over takes nothing
    // off.
    return QSizeF(std::max(floor.width(), current.width() - std::max(over.width(), 0)),
                  std::max(floor.height(), current.height() - std::max(over.height(), 0)));
}
