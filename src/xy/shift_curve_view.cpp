/*
 * Turns the choices in the combo boxes, the time window, the span from A to B and an optional
 * second log into picture requests, and shows what comes back. A change that alters the picture
 * ends in invalidate(), which asks the queue at once while the view is visible and otherwise
 * leaves m_due set for later. request() gathers the state, and showPicture() stores the result in
 * m_picture, writes the counts and repaints. m_xRange and m_yRange are what is shown now and can
 * run ahead of m_picture's ranges, so a pointer position is mapped through both.
 */
#include "xy/shift_curve_view.h"

#include "log/channels.h"
#include "log/comparison.h"
#include "log/number_text.h"
#include "traces/page_traces.h"
#include "xy/picture_queue.h"
#include "xy/xy_canvas.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace xy {

namespace {

// Each row of a choice's combo box holds what it chooses: the kind, and a channel's name.
constexpr int kindRole = Qt::UserRole;
constexpr int channelRole = Qt::UserRole + 1;

// choiceIn() reads these two roles back, so a row's text can change without changing what it
// chooses. Time and one colour are stored with an empty channel name and told apart by their kind.
void addChoice(QComboBox *box, const XyChoice &choice)
{
    box->addItem(ShiftCurveView::traceCaption(choice));
    box->setItemData(box->count() - 1, int(choice.kind), kindRole);
    box->setItemData(box->count() - 1, QString::fromStdString(choice.channel), channelRole);
}

// Searches by the stored channel name, not by the caption shown, and gives -1 where no row has it.
int rowOf(const QComboBox *box, const char *channel)
{
    return box->findData(QString::fromLatin1(channel), channelRole);
}

// A unit written without its superscript, as "m/s2" for "m/s^2".
QString plainUnit(QString text)
{
    return text.remove(QLatin1Char('^'));
}

} // namespace

QString ShiftCurveView::traceCaption(const XyChoice &choice)
{
    switch (choice.kind) {
    case XyChoice::Time:
        return QStringLiteral("time");
    case XyChoice::OneColour:
        return QStringLiteral("one colour");
    default:
        return cvtlog::traceStyle(choice.channel).toggleCaption;
    }
}

XyChoice ShiftCurveView::choiceIn(const QComboBox *box)
{
    const int row = box->currentIndex();
    return XyChoice {XyChoice::Kind(box->itemData(row, kindRole).toInt()),
                     box->itemData(row, channelRole).toString().toStdString()};
}

// The nine channels are looked up before the log's extras, so an extra of the same name would get
// the channel's rounding. Anything that is not a channel has 1 decimal, and a name found in
// neither place has 2.
int ShiftCurveView::decimalsOf(const XyChoice &choice) const
{
    if (choice.kind != XyChoice::Channel)
        return 1;
    if (const int channel = cvtlog::channelIndex(choice.channel); channel >= 0)
        return cvtlog::channels[std::size_t(channel)].decimals;
    const cvtlog::SeriesColumn *column = cvtlog::extraColumn(*m_series, choice.channel);
    return column ? column->decimals : 2;
}

QString ShiftCurveView::unitOf(const XyChoice &choice) const
{
    if (choice.kind != XyChoice::Channel)
        return QString();
    if (const int channel = cvtlog::channelIndex(choice.channel); channel >= 0) {
        const std::string_view unit = cvtlog::channels[std::size_t(channel)].unit;
        return QString::fromUtf8(unit.data(), qsizetype(unit.size()));
    }
    const cvtlog::SeriesColumn *column = cvtlog::extraColumn(*m_series, choice.channel);
    return column ? QString::fromStdString(column->unit) : QString();
}

ShiftCurveView::ShiftCurveView(std::shared_ptr<const cvtlog::LogSeries> series, QWidget *parent, QThreadPool *pool)
    : QWidget(parent)
    , m_series(std::move(series))
{
    setObjectName(QStringLiteral("shiftCurve"));
    // The order of the rows is fixed by colourByTime and oneColour: the nine channels take rows 0
    // to 8, time 9 and one colour 10, and the extras start at 11. In the X and Y boxes, which lack
    // those two, the extras start at 9.
    const auto combo = [this](const QString &name, bool colour) {
        auto *box = new QComboBox(this);
        box->setObjectName(name);
        for (const cvtlog::Channel &channel : cvtlog::channels)
            addChoice(box, XyChoice {XyChoice::Channel, std::string(channel.name)});
        if (colour) {
            addChoice(box, XyChoice {XyChoice::Time, {}});
            addChoice(box, XyChoice {XyChoice::OneColour, {}});
        }
        for (const cvtlog::SeriesColumn &column : m_series->extra)
            addChoice(box, XyChoice {XyChoice::Channel, column.name});
        return box;
    };
    m_x = combo(QStringLiteral("xyX"), false);
    m_x->setCurrentIndex(rowOf(m_x, "VSS"));
    m_y = combo(QStringLiteral("xyY"), false);
    m_y->setCurrentIndex(rowOf(m_y, "RPM"));
    m_colour = combo(QStringLiteral("xyColour"), true);
    m_colour->setCurrentIndex(rowOf(m_colour, "TPS"));
    m_samples = new QComboBox(this);
    m_samples->setObjectName(QStringLiteral("xySamples"));
    // The rows must stay in the order of SampleChoice, because the current index is compared with
    // its values directly.
    m_samples->addItems({QStringLiteral("Time window"), QStringLiteral("Between A and B"), QStringLiteral("Whole log")});
    m_fit = new QToolButton(this);
    m_fit->setText(QStringLiteral("A"));
    m_fit->setToolTip(QStringLiteral("Fit the view to the shown samples (or double-click the plot)"));
    m_counts = new QLabel(this);
    m_counts->setObjectName(QStringLiteral("xyCounts"));
    // The counts never widen the panel: its minimum width stays what its controls need,
    // whatever they say.
    m_counts->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Opaque: where a page lays it over something else, that does not show through.
    setAutoFillBackground(true);
    m_canvas = new XyCanvas(this);
    m_queue = new PictureQueue([this](XyPicture picture) { showPicture(std::move(picture)); }, pool, this);

    for (QComboBox *box : {m_x, m_y, m_colour, m_samples}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // The width follows this number of characters and not the longest item, so a long extra
        // channel name does not widen the panel.
        box->setMinimumContentsLength(box == m_samples ? 14 : 6);
    }
    auto *title = new QLabel(QStringLiteral("<b>Shift curve</b>"), this);
    auto *top = new QHBoxLayout;
    top->addWidget(title);
    top->addStretch(1);
    top->addWidget(m_fit);
    auto *choices = new QHBoxLayout;
    const auto labelled = [this, choices](const QString &text, QWidget *widget) {
        auto *label = new QLabel(text, this);
        label->setBuddy(widget);
        choices->addWidget(label);
        choices->addWidget(widget, 1);
    };
    labelled(QStringLiteral("X"), m_x);
    labelled(QStringLiteral("Y"), m_y);
    labelled(QStringLiteral("Colour"), m_colour);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Samples"), this));
    bottom->addWidget(m_samples);
    bottom->addWidget(m_counts, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addLayout(choices);
    layout->addWidget(m_canvas, 1);
    layout->addLayout(bottom);

    // Connected after the first choices are set, so those do not count as changes. A new choice
    // goes back to fitting, since ranges zoomed for one channel mean little for another.
    for (QComboBox *box : {m_x, m_y, m_colour, m_samples}) {
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            m_fitting = true;
            invalidate();
        });
    }
    connect(m_fit, &QToolButton::clicked, this, &ShiftCurveView::fit);
    // An empty log has no last time, so the window is 0 to 1 s and keeps a span above zero.
    m_window = plot::Range {0.0, m_series->size() ? m_series->x.back() : 1.0};
    m_picture.request.series = m_series;
}

ShiftCurveView::~ShiftCurveView() = default;

QWidget *ShiftCurveView::viewport() const
{
    return m_canvas;
}

// The window is stored whatever the sample choice is, so that switching back to it later uses the
// current one.
void ShiftCurveView::setTimeWindow(plot::Range window)
{
    m_window = window;
    if (m_samples->currentIndex() == TimeWindow)
        invalidate();
}

void ShiftCurveView::setAbSpan(std::optional<std::pair<std::size_t, std::size_t>> span)
{
    if (span == m_ab)
        return;
    m_ab = span;
    if (m_samples->currentIndex() == BetweenAB)
        invalidate();
}

// Markers are no part of the XyRequest, so a repaint is enough and no new picture is made.
void ShiftCurveView::setMarkers(std::vector<XyMarker> markers)
{
    m_markers = std::move(markers);
    m_canvas->update();
}

void ShiftCurveView::setMarkersVisible(bool visible)
{
    m_markersVisible = visible;
    m_canvas->update();
}

std::pair<std::size_t, std::size_t> ShiftCurveView::selectedSamples() const
{
    const std::size_t n = m_series->size();
    switch (m_samples->currentIndex()) {
    case WholeLog:
        return {0, n};
    case BetweenAB:
        if (!m_ab)
            return {0, 0};
        // B is included, hence the + 1: A = 80 and B = 120 give [80, 121), or [80, 100) in a log
        // of 100 samples. Taking the larger of the two for the end keeps it from falling before
        // the start.
        return {std::min(m_ab->first, n), std::min(std::max(m_ab->first, m_ab->second) + 1, n)};
    default:
        return samplesInWindow(m_window, n);
    }
}

std::pair<std::size_t, std::size_t> ShiftCurveView::comparedSamples() const
{
    if (!m_compared)
        return {0, 0};
    const std::size_t n = m_compared->size();
    switch (m_samples->currentIndex()) {
    case WholeLog:
        return {0, n};
    case BetweenAB: {
        if (!m_ab)
            return {0, 0};
        // The cursor samples become times at 0.1 s each, which compared_span() matches to the
        // other log's samples. Its result includes both ends, so one is added to b for the
        // half-open pair.
        const std::optional<cvtlog::SampleSpan> span =
            cvtlog::compared_span(double(m_ab->first) * 0.1, double(m_ab->second) * 0.1, m_offset, n);
        return span ? std::pair(span->a, span->b + 1) : std::pair<std::size_t, std::size_t>(0, 0);
    }
    default:
        // The window moves against the offset to get into the compared log's own time: with an
        // offset of 3 s, 10 to 20 s on the page is 7 to 17 s there.
        return samplesInWindow(plot::shiftedRange(m_window, -m_offset), n);
    }
}

QRgb ShiftCurveView::comparedColour()
{
    return comparedOutlineRgb();
}

// m_fitting is left alone: a fitted view is fitted again with both logs, while a zoomed or dragged
// one keeps its ranges.
void ShiftCurveView::setComparedLog(std::shared_ptr<const cvtlog::LogSeries> series, double offset,
                                    const QString &ownName, const QString &comparedName)
{
    m_compared = std::move(series);
    m_offset = offset;
    m_ownName = ownName;
    m_comparedName = comparedName;
    invalidate();
}

void ShiftCurveView::setComparedOffset(double offset)
{
    if (offset == m_offset)
        return;
    m_offset = offset;
    // The whole log is the same samples at any offset, so that choice needs no new picture.
    if (m_compared && m_samples->currentIndex() != WholeLog)
        invalidate();
}

void ShiftCurveView::clearComparedLog()
{
    if (!m_compared)
        return;
    m_compared.reset();
    m_offset = 0.0;
    // Its count and legend go at once; its outlines with the next picture.
    m_picture.comparedSummary = XySummary();
    m_picture.request.compared.reset();
    m_queue->keepOnly(m_series, nullptr);
    invalidate();
}

// Everything the picture needs is copied or shared into the request, so the pool never has to ask
// a widget.
XyRequest ShiftCurveView::request() const
{
    XyRequest r;
    r.series = m_series;
    r.compared = m_compared;
    r.x = xSelection();
    r.y = ySelection();
    r.colour = colourSelection();
    r.samples = selectedSamples();
    r.comparedSamples = comparedSamples();
    r.fitting = m_fitting;
    r.xRange = m_xRange;
    r.yRange = m_yRange;
    const QRectF plot = plotRect(m_canvas->size());
    r.ratio = m_canvas->devicePixelRatioF();
    // The grid is in device pixels: a plot 300 logical pixels wide at a ratio of 1.5 gives 450
    // columns. The floor of 1 keeps the grid from being empty when the panel is squeezed to
    // nothing.
    r.pixels = QSize(std::max(1, int(std::lround(plot.width() * r.ratio))), std::max(1, int(std::lround(plot.height() * r.ratio))));
    return r;
}

void ShiftCurveView::invalidate()
{
    m_due = true;
    // Hidden, nothing is made; shown again, the view asks for what it shows then.
    if (isVisible())
        requestPicture();
}

void ShiftCurveView::requestPicture()
{
    m_due = false;
    m_queue->request(request());
}

// m_due starts out true, so the first showing also asks for the first picture.
void ShiftCurveView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_due)
        requestPicture();
}

bool ShiftCurveView::pictureCurrent() const
{
    return !m_due && m_queue->idle();
}

// Works for a hidden view too, as it asks the queue without going through invalidate(). The
// request has to come before finishNow(), which makes the latest one the queue knows.
void ShiftCurveView::finishPicture()
{
    if (m_due)
        m_queue->request(request());
    m_due = false;
    if (std::optional<XyPicture> picture = m_queue->finishNow())
        showPicture(std::move(*picture));
}

void ShiftCurveView::showPicture(XyPicture picture)
{
    // The old bins must be handed back before m_picture is overwritten, or their memory could not
    // be used again.
    m_queue->recycle(std::move(m_picture.bins));
    m_picture = std::move(picture);
    // Fitted ranges are taken over only if the view is still fitting and the picture was asked to
    // fit. A zoom or drag made since then clears m_fitting, and the user's ranges stay.
    if (m_fitting && m_picture.request.fitting) {
        m_xRange = m_picture.xRange;
        m_yRange = m_picture.yRange;
    }
    const XySummary &summary = m_picture.summary;
    const QLocale english(QLocale::English);
    QString text = QStringLiteral("%1 samples shown").arg(english.toString(qulonglong(summary.shown)));
    if (summary.leftOut)
        text += QStringLiteral(", %1 left out (NaN or \u00b1inf)").arg(english.toString(qulonglong(summary.leftOut)));
    // Without both cursor lines the selection is empty, so a hint on what to do replaces the count
    // of 0.
    if (m_samples->currentIndex() == BetweenAB && !m_ab)
        text = QStringLiteral("Place two cursor lines to choose A and B");
    m_counts->setText(text);
    m_canvas->update();
}

void ShiftCurveView::fit()
{
    m_fitting = true;
    invalidate();
}

// The value under the pointer is the anchor of the zoom. Canvas y grows downwards while values
// grow upwards, so the Y fraction is measured from the bottom: with the bottom at 210 and a height
// of 200, y = 60 is 0.75. The repaint shows the old picture in the new ranges until the new one
// arrives.
void ShiftCurveView::zoom(double factor, const QPointF &canvasPos, bool x, bool y)
{
    const QRectF r = plotRect(m_canvas->size());
    if (x)
        m_xRange = plot::zoomedRange(m_xRange, factor, m_xRange.valueAt((canvasPos.x() - r.left()) / r.width()));
    if (y)
        m_yRange = plot::zoomedRange(m_yRange, factor, m_yRange.valueAt((r.bottom() - canvasPos.y()) / r.height()));
    m_fitting = false;
    m_canvas->update();
    invalidate();
}

// The ranges move so that the points follow the pointer: 0 to 100 across 500 pixels, dragged 50 to
// the right, becomes -10 to 90. Y has the opposite sign because canvas y grows downwards.
void ShiftCurveView::pan(const QPointF &canvasDelta)
{
    const QRectF r = plotRect(m_canvas->size());
    m_xRange = plot::shiftedRange(m_xRange, -canvasDelta.x() / m_xRange.scale(r.width()));
    m_yRange = plot::shiftedRange(m_yRange, canvasDelta.y() / m_yRange.scale(r.height()));
    m_fitting = false;
    m_canvas->update();
    invalidate();
}

std::optional<QPointF> ShiftCurveView::canvasPosOfSample(std::size_t sample) const
{
    const auto [begin, end] = selectedSamples();
    // This test comes before any value is read, since it also keeps the index inside the log.
    if (sample < begin || sample >= end)
        return std::nullopt;
    const std::vector<double> *colour = choiceValues(*m_series, colourSelection());
    if (colour && !std::isfinite((*colour)[sample]))
        return std::nullopt;
    // X and Y are dereferenced without a test because their boxes offer only channels, not time or
    // one colour.
    const double x = (*choiceValues(*m_series, xSelection()))[sample];
    const double y = (*choiceValues(*m_series, ySelection()))[sample];
    if (!std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;
    const QRectF r = plotRect(m_canvas->size());
    return QPointF(r.left() + m_xRange.fraction(x) * r.width(), r.bottom() - m_yRange.fraction(y) * r.height());
}

std::optional<std::size_t> ShiftCurveView::sampleNear(const QPointF &canvasPos, double radius) const
{
    const XyBins &bins = m_picture.bins;
    if (bins.pixels.empty())
        return std::nullopt;
    // The point in the ranges shown, then in the picture's grid, which lags them while a
    // picture is being made.
    const QRectF r = plotRect(m_canvas->size());
    const double x = m_xRange.valueAt((canvasPos.x() - r.left()) / r.width());
    const double y = m_yRange.valueAt((r.bottom() - canvasPos.y()) / r.height());
    const double column = m_picture.xRange.fraction(x) * bins.grid.width;
    const double row = (1.0 - m_picture.yRange.fraction(y)) * bins.grid.height;
    // Turns logical pixels of the canvas into grid pixels of the picture. For 800 columns on a
    // plot 400 wide, with a span of 50 shown from a picture spanning 100, it is 800 / 400 * 50 /
    // 100 = 1, so a radius of 6 stays 6.
    const double scale = bins.grid.width / std::max(1.0, r.width()) * m_xRange.span() / m_picture.xRange.span();
    const long long pixel = bins.nearestOccupied(column, row, radius * scale);
    if (pixel < 0)
        return std::nullopt;
    return bins.sample(std::size_t(pixel));
}

// The sample must lie inside the log, as the values are indexed unchecked. Trimming removes the
// space left where a channel has no unit. Colour by time or one colour adds no line: the time is
// already in the first, and one colour has no value.
QString ShiftCurveView::sampleText(std::size_t sample) const
{
    const auto line = [this, sample](const XyChoice &choice) {
        return QStringLiteral("%1: %2 %3")
            .arg(traceCaption(choice), number_text((*choiceValues(*m_series, choice))[sample], decimalsOf(choice)),
                 unitOf(choice))
            .trimmed();
    };
    QString text = QStringLiteral("t = %1 s").arg(number_text(double(sample) * 0.1, 2));
    text += QLatin1Char('\n') + line(xSelection());
    text += QLatin1Char('\n') + line(ySelection());
    if (colourSelection().kind == XyChoice::Channel)
        text += QLatin1Char('\n') + line(colourSelection());
    return text;
}

// The unit is added only where the caption does not already say it: a caption "VBAT" with the unit
// "V" becomes "VBAT (V)", while "m/s^2" with the unit "m/s2" stays as it is.
QString ShiftCurveView::axisTitle(const XyChoice &choice) const
{
    if (choice.kind == XyChoice::Time)
        return QStringLiteral("time (s)");
    const QString caption = traceCaption(choice);
    const QString unit = unitOf(choice);
    // "m/s^2" says its unit; "RR" has none of its own, nor has an extra channel as a rule.
    return unit.isEmpty() || plainUnit(caption) == unit || caption == unit ? caption
                                                                           : QStringLiteral("%1 (%2)").arg(caption, unit);
}

} // namespace xy
