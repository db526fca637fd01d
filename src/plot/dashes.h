#pragma once

#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <vector>

namespace plot {

// A dash pattern in pixels: on, off, on, off, ... lengths, all positive, an even count.
// Where a curve is drawn as several 1 px lines side by side rather than one wide line,
// Qt's own dashes cannot be used: each of those lines would start its pattern anew.
class DashPattern
{
public:
    DashPattern() = default;
    // pattern as QPen::dashPattern() gives it, in pen widths; width the pen's in pixels.
    // An unusable pattern (empty, odd, a length not positive) gives a solid line.
    DashPattern(const QList<qreal> &pattern, double width);

    bool isSolid() const { return m_lengths.empty(); }
    double period() const { return m_period; }
    // Whether the pattern is on at distance d from its start (d taken modulo the period).
    bool isOn(double d) const;

    // The dashes of a polyline, its pattern starting at *phase along it: the parts of its
    // segments that lie in the pattern's "on" stretches, appended to out. *phase comes
    // back as where the pattern stands at the polyline's end, so a line broken into
    // several runs keeps its rhythm. Only dashes within clip are made: the pattern walks
    // over the rest of a segment by arithmetic, so a segment thousands of periods long
    // costs no more than its visible part.
    void dashPolyline(const QPointF *points, qsizetype count, double *phase, const QRectF &clip,
                      QList<QLineF> &out) const;

private:
    std::vector<double> m_lengths;
    double m_period = 0.0;
};

} // namespace plot
