#pragma once

#include "log/series.h"
#include "plot/view_range.h"
#include "xy/xy_binning.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QToolButton;

namespace xy {

class XyCanvas;

// A sample to ring in the view: a cursor line's, in its pen colour, with "A" or "B" where
// it has that role.
struct XyMarker
{
    std::size_t sample = 0;
    QColor colour;
    QString label;
};

// The shift curve of a log: one trace against another (VSS and RPM at first), each sample
// a point coloured by a third trace (TPS at first), by time or in one colour, with a
// colour bar beside it. The samples are those of the chart's time window, of the span
// between the cursor lines A and B, or of the whole log; a sample with NaN or an
// infinity in any of the three is left out and counted.
//
// The samples are binned into the canvas's device pixels whenever what is shown changes,
// so its cost follows samples plus pixels. The ranges fit the shown samples with the
// chart's margin until the wheel (Shift: X only, Ctrl: Y only) or a drag changes them; a
// double click or the "A" button fits again. A click names the drawn sample nearest the
// pointer (sampleClicked); hovering tells its time and values.
class ShiftCurveView : public QWidget
{
    Q_OBJECT
public:
    enum SampleChoice { TimeWindow, BetweenAB, WholeLog };
    // Colour choices after the nine traces.
    static constexpr int colourByTime = 9;
    static constexpr int oneColour = 10;

    ShiftCurveView(std::shared_ptr<const cvtlog::LogSeries> series, QWidget *parent = nullptr);
    ~ShiftCurveView() override;

    QComboBox *xChoice() const { return m_x; }
    QComboBox *yChoice() const { return m_y; }
    QComboBox *colourChoice() const { return m_colour; }
    QComboBox *sampleChoice() const { return m_samples; }
    QToolButton *fitButton() const { return m_fit; }
    QLabel *countsLabel() const { return m_counts; }
    // The plotting canvas, which takes the mouse.
    QWidget *viewport() const;

    void setTimeWindow(plot::Range window);
    // The samples from A to B, both included; nullopt while there are not two lines.
    void setAbSpan(std::optional<std::pair<std::size_t, std::size_t>> span);
    void setMarkers(std::vector<XyMarker> markers);
    void setMarkersVisible(bool visible);
    bool markersVisible() const { return m_markersVisible; }

    // The samples chosen, [first, second).
    std::pair<std::size_t, std::size_t> selectedSamples() const;
    // The selection as shown: counts and bounds (brought up to date first).
    const XySummary &summary();
    plot::Range xRange();
    plot::Range yRange();
    bool fitting() const { return m_fitting; }
    // Ranges fitted to the shown samples again, and kept fitted.
    void fit();
    // Where a sample is drawn, in the canvas's coordinates; nullopt when it is not drawn.
    std::optional<QPointF> canvasPosOfSample(std::size_t sample);
    // The sample drawn nearest to a point of the canvas, within radius logical pixels.
    std::optional<std::size_t> sampleNear(const QPointF &canvasPos, double radius);
    // The tooltip's text for a sample.
    QString sampleText(std::size_t sample) const;
    // Brings the bins up to date now, as the next paint would.
    void updateBins();

    // A second log laid over the page, its sample k at time k / 10 + offset: its samples
    // of the same selection (the time window and the span from A to B moved by the
    // offset; the whole log) are drawn as grey outlines under the page's own points, the
    // ranges fit both, and a legend names both logs.
    void setComparedLog(std::shared_ptr<const cvtlog::LogSeries> series, double offset, const QString &ownName,
                        const QString &comparedName);
    void setComparedOffset(double offset);
    void clearComparedLog();
    bool comparing() const { return m_compared != nullptr; }
    // The compared log's samples chosen, [first, second), and its summary.
    std::pair<std::size_t, std::size_t> comparedSamples() const;
    const XySummary &comparedSummary();
    // The colour the compared log's outlines are drawn in.
    static QRgb comparedColour();

signals:
    void sampleClicked(std::size_t sample);

private:
    friend class XyCanvas;

    XySamples samples() const;
    XySamples comparedSelection() const;
    void invalidate();
    void rebin();
    void zoom(double factor, const QPointF &canvasPos, bool x, bool y);
    void pan(const QPointF &canvasDelta);
    QString axisTitle(int choice) const;
    void paintCanvas(QPainter &painter);

    std::shared_ptr<const cvtlog::LogSeries> m_series;
    QComboBox *m_x = nullptr;
    QComboBox *m_y = nullptr;
    QComboBox *m_colour = nullptr;
    QComboBox *m_samples = nullptr;
    QToolButton *m_fit = nullptr;
    QLabel *m_counts = nullptr;
    XyCanvas *m_canvas = nullptr;

    plot::Range m_window;
    std::optional<std::pair<std::size_t, std::size_t>> m_ab;
    std::vector<XyMarker> m_markers;
    bool m_markersVisible = true;

    bool m_fitting = true;
    plot::Range m_xRange;
    plot::Range m_yRange;
    bool m_summaryDue = true;
    bool m_binsDue = true;
    bool m_updateQueued = false;
    XySummaryIndex m_index;
    XySummary m_summary;
    XyBins m_bins;
    std::shared_ptr<const cvtlog::LogSeries> m_compared;
    double m_offset = 0.0;
    QString m_ownName;
    QString m_comparedName;
    XySummaryIndex m_comparedIndex;
    XySummary m_comparedSummary;
    XyBins m_comparedBins;
    QImage m_image;
};

} // namespace xy
