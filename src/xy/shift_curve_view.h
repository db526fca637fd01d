#pragma once

#include "log/series.h"
#include "plot/view_range.h"
#include "xy/xy_binning.h"
#include "xy/xy_picture.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QThreadPool;
class QToolButton;

namespace xy {

class PictureQueue;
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
// on a thread pool (PictureQueue): meanwhile the view shows the last picture made, moved
// and scaled to the ranges shown. The ranges fit the shown samples with the chart's margin
// until the wheel (Shift: X only, Ctrl: Y only) or a drag changes them; a double click or
// the "A" button fits again. A click names the drawn sample nearest the pointer
// (sampleClicked); hovering tells its time and values. Traces are named as their toggles
// name them; the log's extra channels are offered after the nine (for the colour, after
// time and one colour), each by its name. The colours of a trace span its range over the whole log, so that a value
// has one colour whatever part of the log is shown; by time they span the shown samples.
class ShiftCurveView : public QWidget
{
    Q_OBJECT
public:
    enum SampleChoice { TimeWindow, BetweenAB, WholeLog };
    // The colour choice's rows of time and of one colour: after the nine traces, before
    // the log's extra channels.
    static constexpr int colourByTime = 9;
    static constexpr int oneColour = 10;

    // pool: where the pictures are made; nullptr for QThreadPool::globalInstance().
    ShiftCurveView(std::shared_ptr<const cvtlog::LogSeries> series, QWidget *parent = nullptr,
                   QThreadPool *pool = nullptr);
    ~ShiftCurveView() override;

    QComboBox *xChoice() const { return m_x; }
    QComboBox *yChoice() const { return m_y; }
    QComboBox *colourChoice() const { return m_colour; }
    QComboBox *sampleChoice() const { return m_samples; }
    // What the choices hold now.
    XyChoice xSelection() const { return choiceIn(m_x); }
    XyChoice ySelection() const { return choiceIn(m_y); }
    XyChoice colourSelection() const { return choiceIn(m_colour); }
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
    // What the picture shown was made of: counts and bounds of its samples.
    const XySummary &summary() const { return m_picture.summary; }
    // The range the colours span; nullopt in one colour or without samples.
    const std::optional<plot::Range> &colourRange() const { return m_picture.colourRange; }
    // The ranges shown (those of the picture shown while fitting).
    plot::Range xRange() const { return m_xRange; }
    plot::Range yRange() const { return m_yRange; }
    bool fitting() const { return m_fitting; }
    // Ranges fitted to the shown samples again, and kept fitted.
    void fit();
    // Whether the picture shown is that of everything asked for so far.
    bool pictureCurrent() const;
    // Makes the picture of everything asked for so far on the calling thread and shows it,
    // where the one shown is not that picture (for a picture of the page).
    void finishPicture();
    const PictureQueue *pictureQueue() const { return m_queue; }
    // Where a sample is drawn in the ranges shown, in the canvas's coordinates; nullopt
    // when it is not drawn.
    std::optional<QPointF> canvasPosOfSample(std::size_t sample) const;
    // The sample of the picture shown drawn nearest to a point of the canvas, within radius
    // logical pixels.
    std::optional<std::size_t> sampleNear(const QPointF &canvasPos, double radius) const;
    // The tooltip's text for a sample.
    QString sampleText(std::size_t sample) const;
    // Where the label of a marker ("A", "B") is drawn, in the canvas's coordinates;
    // nullopt where the marker is not drawn. Inside the plotting rectangle, on the side
    // of its ring that covers the fewest drawn samples.
    std::optional<QRectF> markerLabelRect(std::size_t marker) const;
    // The caption of a choice: a channel's as its toggle has it, or "time".
    static QString traceCaption(const XyChoice &choice);

    // A second log laid over the page, its sample k at time k / 10 + offset: its samples
    // of the same selection (the time window and the span from A to B moved by the
    // offset; the whole log) are drawn as grey outlines under the page's own points, the
    // ranges fit both, and a legend names both logs.
    void setComparedLog(std::shared_ptr<const cvtlog::LogSeries> series, double offset, const QString &ownName,
                        const QString &comparedName);
    void setComparedOffset(double offset);
    void clearComparedLog();
    bool comparing() const { return m_compared != nullptr; }
    // The compared log's samples chosen, [first, second), and its summary in the picture shown.
    std::pair<std::size_t, std::size_t> comparedSamples() const;
    const XySummary &comparedSummary() const { return m_picture.comparedSummary; }
    // The colour the compared log's outlines are drawn in.
    static QRgb comparedColour();

protected:
    void showEvent(QShowEvent *event) override;

signals:
    void sampleClicked(std::size_t sample);

private:
    friend class XyCanvas;

    XyRequest request() const;
    void invalidate();
    void requestPicture();
    void showPicture(XyPicture picture);
    void zoom(double factor, const QPointF &canvasPos, bool x, bool y);
    void pan(const QPointF &canvasDelta);
    QString axisTitle(const XyChoice &choice) const;
    static XyChoice choiceIn(const QComboBox *box);
    // A channel's rounding and unit in the page's log.
    int decimalsOf(const XyChoice &choice) const;
    QString unitOf(const XyChoice &choice) const;

    std::shared_ptr<const cvtlog::LogSeries> m_series;
    QComboBox *m_x = nullptr;
    QComboBox *m_y = nullptr;
    QComboBox *m_colour = nullptr;
    QComboBox *m_samples = nullptr;
    QToolButton *m_fit = nullptr;
    QLabel *m_counts = nullptr;
    XyCanvas *m_canvas = nullptr;
    PictureQueue *m_queue = nullptr;

    plot::Range m_window;
    std::optional<std::pair<std::size_t, std::size_t>> m_ab;
    std::vector<XyMarker> m_markers;
    bool m_markersVisible = true;

    bool m_fitting = true;
    plot::Range m_xRange;
    plot::Range m_yRange;
    // Asked for while hidden: asked again when shown.
    bool m_due = true;
    XyPicture m_picture;
    std::shared_ptr<const cvtlog::LogSeries> m_compared;
    double m_offset = 0.0;
    QString m_ownName;
    QString m_comparedName;
};

} // namespace xy
