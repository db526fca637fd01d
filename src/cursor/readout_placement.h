#pragma once

#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace cvtlog {

// A readout to place: its line's x and its point's y in pixels of the plotting
// rectangle (origin at the top left, y down), and the readout's size in pixels.
struct ReadoutRequest
{
    double lineX = 0.0;
    double pointY = 0.0;
    QSizeF size;
};

// Where readouts go in a plotting rectangle of size area, in the order given (the order
// the lines were placed); nullopt for a readout whose line is not in view, which is
// hidden rather than shown in part.
//
// A readout sits right of its line and below its point; it flips to the left of the line
// where it would cross the right edge and above the point where it would cross the
// bottom edge, and it is moved inside when it fits neither way. A readout that would
// cover one placed before it moves down or up, the least distance that clears every
// earlier one while staying inside; where none does, it takes the position inside that
// covers the least of them. A readout larger than the area keeps the top left corner.
std::vector<std::optional<QRectF>> place_readouts(const QSizeF &area, const std::vector<ReadoutRequest> &readouts);

} // namespace cvtlog
