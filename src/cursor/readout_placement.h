#pragma once

#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace cvtlog {

// A readout to place: its line's x and its point's y in pixels of the plotting
// rectangle (origin at the top left, y down), the readout's size in pixels, and the width
// of its first column (the values) from its left edge.
struct ReadoutRequest
{
    double lineX = 0.0;
    double pointY = 0.0;
    QSizeF size;
    double firstColumn = 0.0;
};

// Free pixels kept between readouts stacked one over the other, so their frames stay apart.
inline constexpr double readoutStackGap = 2.0;

// Where readouts go in a plotting rectangle of size area, given in the order their lines
// were last placed, dragged or stepped (the one moved last, last; it is drawn on top);
// nullopt for a readout whose line is not in view, which is hidden rather than shown in
// part.
//
// A readout sits right of its line and below its point; it flips to the left of the line
// where it would cross the right edge and above the point where it would cross the
// bottom edge, and it is moved inside when it fits neither way. A readout that would
// cover one before it moves down or up, the least distance that clears them all while
// staying inside.
//
// While the area's height leaves room, no readout covers another: where readouts side by
// side are never more than the height holds stacked (readoutStackGap apart), and moving
// up or down one by one does not clear them, they are laid out in rows from the top.
// Without that room the readouts before the last are placed so, and the last goes where
// it covers the least of them beside its line, never over another's first column where
// some place inside avoids every first column: off its line if need be, near it where
// that will do, its line crossing its frame but not its text. A readout larger than the
// area keeps the top left corner.
std::vector<std::optional<QRectF>> place_readouts(const QSizeF &area, const std::vector<ReadoutRequest> &readouts);

} // namespace cvtlog
