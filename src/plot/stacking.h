#pragma once

#include <QtGlobal>

#include <cstddef>

// The stacking order of a chart's graphics items, bottom to top, as z values. Every item
// that is given a z value takes it from here, so that the whole order is read in one place.
//
// Qt stacks an item among its siblings only: the scene's top-level items among
// themselves, an item's children among themselves inside it. The levels below are in
// order within each of those groups, and the groups in the order they are drawn.
namespace plot::stacking {

// The scene's top-level items.

// The watermark's picture: the clip's only child, drawn behind it (ItemStacksBehindParent;
// the clip paints nothing of its own), so at the very bottom of the scene.
inline constexpr qreal watermark = -10000.0;
// The rectangle that clips the watermark to the plotting rectangle: the lowest top-level
// item, so that every view, band and curve is drawn over the picture.
inline constexpr qreal watermarkClip = -9999.0;
// The launches' bands: over the watermark, under every view, so that they shade the plot
// behind the curves without hiding any of them.
inline constexpr qreal launchBands = -5.0;
// The overlay views of the rates: they swing across the whole height, so they lie under
// the recorded traces rather than hide them.
inline constexpr qreal rateViews = -2.0;
// The overlay views of the recorded traces.
inline constexpr qreal recordedViews = -1.0;
// Qt's default, given to no item: the plot widget's grid (the axes and the main plot,
// whose view is transparent but for the cursor lines and readouts, which so stay readable
// over every trace) and the compared log's legend, over all the levels above.
inline constexpr qreal plotGrid = 0.0;

// Inside a plot: the auto-range button over its view and axes (at Qt's default), so that
// no curve covers it.
inline constexpr qreal autoRangeButton = 1.0;

// Inside the main view, from Qt's default up, over the label trace's curve (at the default
// and added before them): each cursor line just above its own readout, and the pairs in the
// order the lines were last moved, the latest on top.
// `order` counts from 0 for the line moved longest ago.
constexpr qreal cursorReadout(std::size_t order)
{
    return 2.0 * double(order);
}
constexpr qreal cursorLine(std::size_t order)
{
    return cursorReadout(order) + 1.0;
}

static_assert(watermark < watermarkClip && watermarkClip < launchBands && launchBands < rateViews
              && rateViews < recordedViews && recordedViews < plotGrid);
static_assert(cursorReadout(0) < cursorLine(0) && cursorLine(0) < cursorReadout(1));

} // namespace plot::stacking
