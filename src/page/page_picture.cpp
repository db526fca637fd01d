#include "page/page_picture.h"

#include "chart/trace_chart.h"
#include "page/log_page.h"
#include "plot/plot_widget.h"
#include "xy/shift_curve_view.h"

#include <QAbstractScrollArea>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QPainter>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#ifdef CVTLOG_SVG
#include <QSvgGenerator>
#endif

#include <algorithm>
#include <vector>

namespace {

constexpr double inchesPerMetre = 1.0 / 0.0254;
constexpr int captionPadding = 4;

// The height of the caption line over a comparing page's picture; 0 without one.
int captionHeight(const LogPage &page)
{
    return page.comparing() ? page.fontMetrics().height() + 2 * captionPadding : 0;
}

// The picture's size: the area shown, and the caption over it.
QSize pictureSize(const LogPage &page)
{
    return page_picture_area(page).size() + QSize(0, captionHeight(page));
}

#ifdef CVTLOG_SVG
constexpr bool withSvg = true;

bool paintSvg(LogPage &page, QIODevice &file, bool withWatermark)
{
    const QSize size = pictureSize(page);
    QSvgGenerator generator;
    generator.setOutputDevice(&file);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(), size));
    generator.setTitle(QFileInfo(page.filePath()).fileName());
    QPainter painter;
    if (!painter.begin(&generator))
        return false;
    paint_page_picture(page, painter, withWatermark);
    return painter.end();
}
#else
// Built with a Qt that has no SVG module: pictures are PNG only.
constexpr bool withSvg = false;

bool paintSvg(LogPage &, QIODevice &, bool)
{
    return false;
}
#endif

// The height the widget under the chart asks for: a table given less scrolls on the page
// (the page caps it at its share of the height), and shows all its rows in a picture.
int fullHeight(const QWidget &widget)
{
    return std::max(widget.height(), widget.sizeHint().height());
}

// Draws widget at its full height, without scroll bars, and leaves it as it was.
void renderWhole(QWidget &widget, QPainter &painter, const QPoint &offset)
{
    struct Scrolled
    {
        QAbstractScrollArea *area;
        Qt::ScrollBarPolicy horizontal, vertical;
        int x, y;
    };
    std::vector<Scrolled> scrolled;
    const QList<QAbstractScrollArea *> areas = widget.findChildren<QAbstractScrollArea *>();
    for (QAbstractScrollArea *area : areas) {
        scrolled.push_back({area, area->horizontalScrollBarPolicy(), area->verticalScrollBarPolicy(),
                            area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()});
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    const QSize size = widget.size();
    const int maximum = widget.maximumHeight();
    widget.setMaximumHeight(QWIDGETSIZE_MAX);
    widget.resize(size.width(), fullHeight(widget));
    widget.render(&painter, offset, QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    widget.setMaximumHeight(maximum);
    widget.resize(size);
    for (const Scrolled &s : scrolled) {
        s.area->setHorizontalScrollBarPolicy(s.horizontal);
        s.area->setVerticalScrollBarPolicy(s.vertical);
        s.area->horizontalScrollBar()->setValue(s.x);
        s.area->verticalScrollBar()->setValue(s.y);
    }
}

} // namespace

QRect page_picture_area(const LogPage &page)
{
    QRect area = page.chart()->plotWidget()->geometry();
    const QWidget *shiftCurve = page.shiftCurveView();
    if (page.shiftCurveShown())
        area = area.united(shiftCurve->geometry());
    const QWidget *below = page.widgetBelowChart();
    if (below && below->isVisibleTo(&page))
        area = area.united(QRect(below->pos(), QSize(below->width(), fullHeight(*below))));
    return area;
}

QString page_picture_caption(const LogPage &page)
{
    if (!page.comparing())
        return QString();
    const QString own = !page.filePath().isEmpty() ? QFileInfo(page.filePath()).fileName() : page.logName();
    return own.isEmpty() ? page.compareCaption() : own + QLatin1Char(' ') + page.compareCaption();
}

void paint_page_picture(LogPage &page, QPainter &painter, bool withWatermark)
{
    QGraphicsPixmapItem *watermark = page.chart()->watermarkItem();
    const bool watermarkShown = watermark && watermark->isVisible();
    if (watermark && !withWatermark)
        watermark->setVisible(false);
    const QRect area = page_picture_area(page);
    const int caption = captionHeight(page);
    painter.fillRect(QRect(0, 0, area.width(), area.height() + caption), Qt::white);
    if (caption > 0) {
        // Says which log is whose, what the dashed curves are and how far their clock is moved.
        painter.save();
        painter.setPen(Qt::black);
        painter.setFont(page.font());
        painter.drawText(QRect(captionPadding, 0, area.width() - 2 * captionPadding, caption),
                         Qt::AlignLeft | Qt::AlignVCenter, page_picture_caption(page));
        painter.restore();
    }
    // Each part where the page shows it, in the picture's coordinates.
    const auto at = [&](const QPoint &inPage) { return inPage - area.topLeft() + QPoint(0, caption); };
    const QRect chart = page.chart()->plotWidget()->geometry();
    page.render(&painter, at(chart.topLeft()), QRegion(chart));
    if (page.shiftCurveShown()) {
        // The plot of the shift curve, not the controls around it.
        xy::ShiftCurveView *view = page.shiftCurveView();
        view->finishPicture();
        const QRect canvas(view->viewport()->mapTo(&page, QPoint(0, 0)), view->viewport()->size());
        page.render(&painter, at(canvas.topLeft()), QRegion(canvas));
    }
    QWidget *below = page.widgetBelowChart();
    if (below && below->isVisibleTo(&page))
        renderWhole(*below, painter, at(below->pos()));
    if (watermark)
        watermark->setVisible(watermarkShown);
}

QImage page_image(LogPage &page, bool withWatermark)
{
    const qreal ratio = page.devicePixelRatioF();
    const QSize size = pictureSize(page);
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    const QScreen *screen = page.screen();
    const double dpi = (screen ? screen->logicalDotsPerInch() : 96.0) * ratio;
    image.setDotsPerMeterX(qRound(dpi * inchesPerMetre));
    image.setDotsPerMeterY(qRound(dpi * inchesPerMetre));
    QPainter painter(&image);
    paint_page_picture(page, painter, withWatermark);
    painter.end();
    return image;
}

QString save_page_picture(LogPage &page, const QString &path, bool withWatermark)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    const bool svg = withSvg && suffix == QLatin1String("svg");
    if (!svg && suffix != QLatin1String("png"))
        return withSvg ? QStringLiteral("The name must end in .png or .svg.") : QStringLiteral("The name must end in .png.");

    // Written beside the target and moved over it at the end, so a failed write leaves
    // an earlier file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    bool painted = true;
    if (svg)
        painted = paintSvg(page, file, withWatermark);
    else
        painted = page_image(page, withWatermark).save(&file, "PNG");
    if (!painted) {
        const QString error = file.error() != QFileDevice::NoError ? file.errorString()
                                                                   : QStringLiteral("The picture could not be drawn.");
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}
