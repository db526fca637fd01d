#pragma once

#include <QImage>
#include <QRect>
#include <QString>

class LogPage;
class QPainter;

// Pictures of a page's chart for reports. A picture shows what the page shows of data,
// where the page shows it: the chart with its shown traces, axes, cursor lines and
// readouts; the shift curve's plot while it is shown (not its controls); and the widget
// under the chart while one is shown (the measurement table) at the height it asks for,
// all its rows, without scroll bars; not the side column. The watermark is left out unless
// withWatermark is set. The picture of a page comparing its log with another has a caption
// line over it naming both logs (page_picture_caption()). The page must be laid out (shown
// once).

// The part of the page a picture shows, in the page's coordinates.
QRect page_picture_area(const LogPage &page);

// "drive.json compared with other.json, offset +1.3 s"; empty while not comparing.
QString page_picture_caption(const LogPage &page);

// Draws the picture with its top left corner at the painter's origin, one unit a pixel
// of the page: the caption line, if any, and the area under it.
void paint_page_picture(LogPage &page, QPainter &painter, bool withWatermark);

// The picture in device pixels of the page's screen: its device pixel ratio is the
// page's, and its dots per metre say the screen's resolution.
QImage page_image(LogPage &page, bool withWatermark);

// Writes the picture to path as SVG when the name ends in ".svg" and as PNG when it ends
// in ".png" (in either case). Returns an empty string when the file was written, and
// otherwise a sentence saying why not. A file already at path is replaced only by a
// picture written in full.
QString save_page_picture(LogPage &page, const QString &path, bool withWatermark);
