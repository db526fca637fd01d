#pragma once

#include <QMargins>

class QStyle;
#include <QSize>
#include <QSizeF>

// The window's size against the screen it opens on. Sizes are the window's own (without
// its frame); frame is what the window system adds around it, where known.

// The frame a window system adds, before the window is shown and it is known: a title
// bar and borders of the style's size.
QMargins estimated_frame(const QStyle &style);

// The first size: wanted, cut down to what fits in the screen's available area.
QSize first_window_size(QSize wanted, QSize available, QMargins frame = {});

// The largest minimum size the window may keep: with its frame, 90 % of the screen's
// available area, so that a maximised window's frame and the toggles stay on screen.
QSize minimum_size_limit(QSize available, QMargins frame = {});

// The smallest plotting rectangle that takes `over` pixels off a chart that needs
// `current`, never below floor.
QSizeF reduced_plot_minimum(QSizeF current, QSize over, QSizeF floor);
