#pragma once

#include "plot/decimation.h"
#include "plot/view_box.h"

#include <QGraphicsObject>
#include <QPen>

#include <memory>
#include <optional>
#include <vector>

namespace plot {

class CurveGroup;

// A curve of y against x, drawn with a cosmetic pen.
//
// The series are shared, never copied: the curve keeps them alive. x must be sorted
// ascending (a time axis). Drawing costs follow the pixels, not the samples: only the
// visible x span is drawn, and where several samples fall on one pixel column that
// column's minimum and maximum are drawn, so no spike is lost. A non-finite y (or x)
// breaks the line; it is never drawn and never counts towards the data bounds. Every
// finite value is drawn, up to the largest doubles.
//
// The item's own coordinates are half the data values (its transform doubles them), so
// that its bounding rectangle stays finite for data spanning the whole double range.
class PlotCurve : public QGraphicsObject, public FittableItem
{
    Q_OBJECT
public:
    using Series = std::shared_ptr<const std::vector<double>>;

    PlotCurve(Series x, Series y, const QPen &pen, QGraphicsItem *parent = nullptr);
    // The same with y's min/max cache made beforehand (on another thread, say), built from
    // y's first min(x->size(), y->size()) values: the curve takes it instead of making
    // its own. A cache of another length is dropped.
    PlotCurve(Series x, Series y, const QPen &pen, MinMaxBlocks blocks, QGraphicsItem *parent = nullptr);
    // The same, one of the curves drawn against x that share what they work out of it
    // through group (not taken over: it must outlive the curve). Without a group the
    // curve works it out for itself.
    PlotCurve(Series x, Series y, const QPen &pen, MinMaxBlocks blocks, CurveGroup *group,
              QGraphicsItem *parent = nullptr);
    ~PlotCurve() override;

    const Series &xData() const;
    const Series &yData() const;
    QPen pen() const;

    // Draws sample i at x[i] + offset (0 at first): the curve of a log laid over another
    // with its clock moved. The data bounds and visibleYRange() take the x range as
    // drawn, offset included. A dashed pen is drawn dashed at any width; its pattern
    // (in pen widths) stays put as the curve pans, and is three times as long where
    // samples crowd the pixel columns.
    void setXOffset(double offset);
    double xOffset() const;

    bool dataBounds(Range *x, Range *y) const override;
    // The least and greatest finite y of the samples whose x lies in [x.min, x.max]: what
    // a vertical range fitted to the visible data must show. NaN and the infinities are
    // left out; nullopt when no such sample has a finite y. Costs the logarithm of the
    // samples in the window (the first call builds the cache that drawing uses too).
    std::optional<Range> visibleYRange(const Range &x) const;

    // The data bounds (halved), widened by the pen's half width in pixels at the current
    // zoom, and cut down to a thousand spans of its view's ranges around them, so that
    // Qt's integer pixel rectangles hold it.
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void trackView();
    void updatePenMargin();
    void buildPoints(const QTransform &t, double dpr, double visibleLeft, double visibleRight);

    class Private;
    std::unique_ptr<Private> d;
};

} // namespace plot
