#include "test_support.h"
#include "chart_fixture.h"
#include "shift_curve_fixture.h"

#include "chart/trace_chart.h"
#include "cursor/cursor_measurement.h"
#include "log/log_reader.h"
#include "plot/infinite_line.h"
#include "traces/trace_table.h"
#include "window_waits.h"
#include "xy/shift_curve_view.h"
#include "xy/xy_canvas.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using namespace chart_fixture;
using namespace shift_curve_fixture;

namespace {

// The samples k of a series whose time k / 10 lies in [from, to], counted by looking at
// each one: shown (VSS, RPM and TPS finite) and left out.
std::pair<std::size_t, std::size_t> countIn(const cvtlog::LogSeries &s, double from, double to)
{
    std::size_t shown = 0, leftOut = 0;
    for (std::size_t k = 0; k < s.size(); ++k) {
        const double t = double(k) / 10.0;
        if (t < from - 1e-9 || t > to + 1e-9)
            continue;
        const bool finite = std::isfinite(s.data_VSS[k]) && std::isfinite(s.data_RPM[k]) && std::isfinite(s.data_TPS[k]);
        ++(finite ? shown : leftOut);
    }
    return {shown, leftOut};
}

void clickIn(QWidget *viewport, QPoint pos)
{
    QTest::mouseMove(viewport, pos);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, pos);
}

void wheelIn(QWidget *viewport, QPoint pos, int delta, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent event(QPointF(pos), QPointF(viewport->mapToGlobal(pos)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &event);
}

} // namespace

class TestShiftCurve : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void hiddenAtFirstShownByTheAction();
    void followsPanAndZoomOfTheChart();
    void followsTheSpanFromAToB();
    void wholeLogAndChoices();
    void wheelZoomsAroundThePointerDragPansDoubleClickFits();
    void clickMovesTheSelectedLine();
    void clickPlacesALineWhenNoneIsSelected();
    void hoverTellsTheSample();
    void markersFollowTheLinesAndLabel();
    void sampleDriveHoldsItsShiftSpeed();
    void choicesNamedAsTheTogglesName_data();
    void choicesNamedAsTheTogglesName();
    void coloursSpanTheTracesRangeOverTheWholeLog();
    void legendAndLabelsCoverNoPoint();

private:
    LogPage *openShown(int records);
    void setCursorMode(bool on);

    ChartWindow m_chart;
};

void TestShiftCurve::init()
{
    failOnAnyWarning();
    QVERIFY(m_chart.open());
}

void TestShiftCurve::cleanup()
{
    m_chart.close();
}

LogPage *TestShiftCurve::openShown(int records)
{
    LogPage *page = m_chart.openPage(records, QStringLiteral("log.json"), value);
    if (!page)
        return nullptr;
    m_chart.window->shiftCurveAction()->trigger();
    // The view takes its share of the row from the chart over a few layout requests.
    settle_layout();
    return page;
}

void TestShiftCurve::setCursorMode(bool on)
{
    if ((m_chart.window->current_cursor_flag() == 1) != on)
        m_chart.window->mouseClickAction()->trigger();
}

void TestShiftCurve::hiddenAtFirstShownByTheAction()
{
    LogPage *page = m_chart.openPage(50, QStringLiteral("log.json"), value);
    QVERIFY(page);
    QVERIFY(!page->shiftCurveShown());
    QVERIFY(!page->shiftCurveView()->isVisible());
    QVERIFY(!m_chart.window->shiftCurveAction()->isChecked());
    m_chart.window->shiftCurveAction()->trigger();
    QVERIFY(page->shiftCurveView()->isVisible());
    // To the right of the chart, and the chart no narrower than its minimum.
    QTRY_VERIFY(page->shiftCurveView()->geometry().left() > page->chart()->plotWidget()->geometry().right());
    QVERIFY(page->chart()->plotWidget()->width() >= page->chart()->plotWidget()->minimumWidth());

    // Another page opens without it; the action follows the current page.
    LogPage *second = m_chart.openPage(50, QStringLiteral("second.json"), value);
    QVERIFY(!second->shiftCurveShown());
    QVERIFY(!m_chart.window->shiftCurveAction()->isChecked());
    m_chart.window->tabs()->setCurrentWidget(page);
    QVERIFY(m_chart.window->shiftCurveAction()->isChecked());
    m_chart.window->shiftCurveAction()->trigger();
    QVERIFY(!page->shiftCurveShown());
}

void TestShiftCurve::followsPanAndZoomOfTheChart()
{
    LogPage *page = openShown(200);
    QVERIFY(page);
    xy::ShiftCurveView *view = page->shiftCurveView();
    plot::ViewBox *main = page->chart()->mainView();

    const auto check = [&] {
        const plot::Range window = main->xRange();
        const auto [shown, leftOut] = countIn(page->data(), window.min, window.max);
        QCOMPARE(settled(view)->summary().shown, shown);
        QCOMPARE(settled(view)->summary().leftOut, leftOut);
        QVERIFY(view->countsLabel()->text().contains(QString::number(shown)));
        // The ranges fit the shown samples with a margin of 2 % of their span on each side.
        const plot::Range x = settled(view)->xRange();
        const plot::Range vss = *settled(view)->summary().x;
        QVERIFY(std::abs(x.min - (vss.min - 0.02 * vss.span())) < 1e-9 * (1 + vss.span()));
        QVERIFY(std::abs(x.max - (vss.max + 0.02 * vss.span())) < 1e-9 * (1 + vss.span()));
    };
    check();
    QCOMPARE(settled(view)->summary().shown + settled(view)->summary().leftOut, page->data().size());

    const QPoint centre = viewportPos(page, main, QPointF(10.0, 0.0));
    wheel(page, centre, 480);
    QVERIFY(main->xRange().span() < 15.0);
    check();
    drag(page, centre, centre + QPoint(60, 0));
    check();
    QVERIFY(settled(view)->summary().x->min > 0.0);
}

void TestShiftCurve::followsTheSpanFromAToB()
{
    LogPage *page = openShown(200);
    QVERIFY(page);
    xy::ShiftCurveView *view = page->shiftCurveView();
    view->sampleChoice()->setCurrentIndex(xy::ShiftCurveView::BetweenAB);
    QCOMPARE(settled(view)->summary().shown + settled(view)->summary().leftOut, std::size_t(0));
    QVERIFY(view->countsLabel()->text().contains(QStringLiteral("two cursor lines")));

    page->cursorLines()->place(QPointF(12.0, 0.0));
    page->cursorLines()->place(QPointF(3.0, 0.0));
    // A is the earlier line: the samples from 3.0 s to 12.0 s, both included.
    const auto [shown, leftOut] = countIn(page->data(), 3.0, 12.0);
    QCOMPARE(settled(view)->summary().shown, shown);
    QCOMPARE(settled(view)->summary().leftOut, leftOut);
    QCOMPARE(shown + leftOut, std::size_t(91));

    page->cursorLines()->move(page->cursorLines()->lines().first(), 5.0);
    const auto moved = countIn(page->data(), 3.0, 5.0);
    QCOMPARE(settled(view)->summary().shown, moved.first);
    QCOMPARE(settled(view)->summary().leftOut, moved.second);
}

void TestShiftCurve::wholeLogAndChoices()
{
    LogPage *page = openShown(200);
    QVERIFY(page);
    xy::ShiftCurveView *view = page->shiftCurveView();
    QCOMPARE(view->xChoice()->currentText(), QStringLiteral("VSS"));
    QCOMPARE(view->yChoice()->currentText(), QStringLiteral("RPM"));
    QCOMPARE(view->colourChoice()->currentText(), QStringLiteral("TPS"));
    QCOMPARE(view->sampleChoice()->currentIndex(), int(xy::ShiftCurveView::TimeWindow));

    wheel(page, viewportPos(page, page->chart()->mainView(), QPointF(5.0, 0.0)), 480);
    view->sampleChoice()->setCurrentIndex(xy::ShiftCurveView::WholeLog);
    const auto [shown, leftOut] = countIn(page->data(), 0.0, 1e9);
    QCOMPARE(settled(view)->summary().shown, shown);
    QCOMPARE(settled(view)->summary().leftOut, leftOut);
    QVERIFY(leftOut > 0);

    // RPM on X: its NaN samples still left out; on Y the speed, all finite, fits 0 ... 199.
    view->xChoice()->setCurrentIndex(cvtlog::channelIndex("RPM"));
    view->yChoice()->setCurrentIndex(cvtlog::channelIndex("VSS"));
    QCOMPARE(settled(view)->summary().leftOut, leftOut);
    QCOMPARE(settled(view)->summary().y->min, 0.0);
    QCOMPARE(settled(view)->summary().y->max, 199.0);
    // By time: the colour range is the log's time.
    view->colourChoice()->setCurrentIndex(xy::ShiftCurveView::colourByTime);
    QCOMPARE(settled(view)->summary().colour->min, 0.0);
    QCOMPARE(settled(view)->summary().colour->max, double(page->data().size() - 1) / 10.0);
    view->colourChoice()->setCurrentIndex(xy::ShiftCurveView::oneColour);
    QVERIFY(!settled(view)->summary().colour);

    // Hiding a trace on the chart changes nothing here.
    const std::size_t before = settled(view)->summary().shown;
    page->toggles()->toggle(cvtlog::trace(2))->click();
    QCOMPARE(settled(view)->summary().shown, before);
}

void TestShiftCurve::wheelZoomsAroundThePointerDragPansDoubleClickFits()
{
    LogPage *page = openShown(200);
    QVERIFY(page);
    xy::ShiftCurveView *view = page->shiftCurveView();
    QWidget *viewport = view->viewport();
    const plot::Range x0 = settled(view)->xRange();
    const plot::Range y0 = settled(view)->yRange();
    const auto sample = settled(view)->canvasPosOfSample(100);
    QVERIFY(sample);
    const QPoint at = sample->toPoint();

    // Shift: X only, about the pointer (the value under it stays there).
    wheelIn(viewport, at, 240, Qt::ShiftModifier);
    const plot::Range x1 = settled(view)->xRange();
    QVERIFY(x1.span() < x0.span() * 0.8);
    QCOMPARE(settled(view)->yRange(), y0);
    QVERIFY(!view->fitting());
    // Sample 100 is still under the pointer, within a pixel.
    QVERIFY((*settled(view)->canvasPosOfSample(100) - QPointF(at)).manhattanLength() < 2.0);

    wheelIn(viewport, at, 240, Qt::ControlModifier);
    QCOMPARE(settled(view)->xRange(), x1);
    QVERIFY(settled(view)->yRange().span() < y0.span() * 0.8);
    wheelIn(viewport, at, -240, Qt::NoModifier);
    QVERIFY(settled(view)->xRange().span() > x1.span());

    // A drag moves the samples with the pointer.
    const QPointF before = *settled(view)->canvasPosOfSample(100);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(viewport, at + QPoint(10 * i, 5 * i));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at + QPoint(40, 20));
    QVERIFY((*settled(view)->canvasPosOfSample(100) - (before + QPointF(40, 20))).manhattanLength() < 2.0);

    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
    QVERIFY(view->fitting());
    QCOMPARE(settled(view)->xRange(), x0);
    QCOMPARE(settled(view)->yRange(), y0);
    wheelIn(viewport, at, 240, Qt::NoModifier);
    view->fitButton()->click();
    QCOMPARE(settled(view)->xRange(), x0);
}

void TestShiftCurve::clickMovesTheSelectedLine()
{
    LogPage *page = openShown(200);
    QVERIFY(page);
    setCursorMode(true);
    xy::ShiftCurveView *view = page->shiftCurveView();
    plot::InfiniteLine *line = page->cursorLines()->place(QPointF(2.0, 0.0));
    page->cursorLines()->place(QPointF(15.0, 0.0));
    page->cursorLines()->select(line);
    // A short time window: its samples lie well apart.
    page->chart()->mainView()->setXRange(10.0, 13.0);

    // A click a pixel off the sample drawn for element 120 takes that sample.
    const auto at = settled(view)->canvasPosOfSample(120);
    QVERIFY(at);
    clickIn(view->viewport(), at->toPoint() + QPoint(1, 0));
    QCOMPARE(line->value(), 12.0);
    QCOMPARE(page->cursorLines()->lines().size(), 2);
    // The measurement follows: A the earlier line, now at 12.0 s.
    QCOMPARE(page->measurement()->span()->a, std::size_t(120));
    QCOMPARE(page->measurement()->span()->b, std::size_t(150));

    // Far from every sample, a click takes none.
    clickIn(view->viewport(), QPoint(2, 2));
    QCOMPARE(line->value(), 12.0);

    // Out of cursor mode a click moves nothing.
    setCursorMode(false);
    QVERIFY(settled(view)->canvasPosOfSample(111));
    clickIn(view->viewport(), settled(view)->canvasPosOfSample(111)->toPoint());
    QCOMPARE(line->value(), 12.0);
}

void TestShiftCurve::clickPlacesALineWhenNoneIsSelected()
{
    LogPage *page = openShown(200);
    QVERIFY(page);
    setCursorMode(true);
    xy::ShiftCurveView *view = page->shiftCurveView();
    const auto at = settled(view)->canvasPosOfSample(77);
    QVERIFY(at);
    clickIn(view->viewport(), at->toPoint());
    QCOMPARE(page->cursorLines()->lines().size(), 1);
    QCOMPARE(page->cursorLines()->lines().first()->value(), 7.7);
}

void TestShiftCurve::hoverTellsTheSample()
{
    LogPage *page = openShown(200);
    QVERIFY(page);
    xy::ShiftCurveView *view = page->shiftCurveView();
    page->chart()->mainView()->setXRange(10.0, 13.0);
    // Element 120 is record 119: VSS 119, RPM 1000 + 7 x 119, TPS 19, in the readout's text.
    const QString expected = QStringLiteral("t = 12.0 s\nVSS: 119.0 km/h\nRPM: 1833.0 RPM\nTPS: 19.0 %");
    QCOMPARE(view->sampleText(120), expected);
    const auto at = settled(view)->canvasPosOfSample(120);
    QVERIFY(at);
    QCOMPARE(settled(view)->sampleNear(*at + QPointF(0.0, 1.0), 12.0), std::optional<std::size_t>(120));
    QCOMPARE(settled(view)->sampleNear(QPointF(1.0, 1.0), 12.0), std::nullopt);
    view->colourChoice()->setCurrentIndex(xy::ShiftCurveView::colourByTime);
    QCOMPARE(view->sampleText(120), QStringLiteral("t = 12.0 s\nVSS: 119.0 km/h\nRPM: 1833.0 RPM"));
}

void TestShiftCurve::markersFollowTheLinesAndLabel()
{
    LogPage *page = openShown(200);
    QVERIFY(page);
    xy::ShiftCurveView *view = page->shiftCurveView();
    plot::InfiniteLine *a = page->cursorLines()->place(QPointF(4.1, 0.0));
    page->cursorLines()->place(QPointF(9.0, 0.0));
    QVERIFY(view->markersVisible());

    // The markers are drawn where the samples are: the picture has the lines' black there.
    const auto ringAt = [view](std::size_t sample) {
        settled(view);
        const QImage image = view->viewport()->grab().toImage();
        const QPointF centre = *settled(view)->canvasPosOfSample(sample) * image.devicePixelRatio();
        const double ratio = image.devicePixelRatio();
        int dark = 0;
        for (int dx = -8; dx <= 8; ++dx) {
            for (int dy = -8; dy <= 8; ++dy) {
                const QPoint p = (centre + QPointF(dx, dy) * ratio).toPoint();
                if (image.rect().contains(p) && qGray(image.pixel(p)) < 40)
                    ++dark;
            }
        }
        return dark;
    };
    QVERIFY(settled(view)->canvasPosOfSample(41) && settled(view)->canvasPosOfSample(61));
    QVERIFY(ringAt(41) > 10);
    page->cursorLines()->move(a, 6.1);
    QVERIFY(ringAt(61) > 10);

    // LABEL hides them with the lines.
    page->toggles()->toggle(cvtlog::traceTable.back())->click();
    QVERIFY(!view->markersVisible());
    QCOMPARE(ringAt(61), 0);
    page->toggles()->toggle(cvtlog::traceTable.back())->click();
    QVERIFY(view->markersVisible());
}

void TestShiftCurve::sampleDriveHoldsItsShiftSpeed()
{
    const cvtlog::LogReadResult result = cvtlog::read_log_file(QStringLiteral(CVTLOG_SOURCE_DIR "/examples/drive.json"));
    QVERIFY2(result, qPrintable(result.error));
    const cvtlog::LogSeries &s = *result.series;
    const double low = *std::max_element(s.data_RR.begin(), s.data_RR.end());
    const double overdrive = *std::min_element(s.data_RR.begin(), s.data_RR.end());
    QVERIFY(low > 2.3 && low < 2.6);
    QVERIFY(overdrive > 0.45 && overdrive < 0.65);
    const auto shifting = [&](std::size_t k) { return s.data_RR[k] < low - 0.03 && s.data_RR[k] > overdrive + 0.03; };

    // Full throttle while the ratio runs: the engine holds one speed.
    std::vector<double> plateau;
    for (std::size_t k = 0; k < s.size(); ++k) {
        if (s.data_TPS[k] >= 80.0 && shifting(k))
            plateau.push_back(s.data_RPM[k]);
    }
    QVERIFY(plateau.size() >= 100);
    std::vector<double> sorted = plateau;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    QVERIFY2(median > 6300.0 && median < 6700.0, qPrintable(QString::number(median)));
    for (double rpm : plateau)
        QVERIFY2(std::abs(rpm - median) <= 150.0, qPrintable(QStringLiteral("%1 against %2").arg(rpm).arg(median)));

    // At least two full-throttle pulls from a stop, and a part-throttle pull that shifts lower.
    int pulls = 0;
    for (std::size_t k = 1; k < s.size(); ++k) {
        if (s.data_TPS[k] >= 80.0 && s.data_TPS[k - 1] < 80.0 && s.data_VSS[k] == 0.0)
            ++pulls;
    }
    QVERIFY(pulls >= 2);
    double partThrottle = 0.0;
    for (std::size_t k = 0; k < s.size(); ++k) {
        if (s.data_TPS[k] > 25.0 && s.data_TPS[k] < 75.0 && shifting(k))
            partThrottle = std::max(partThrottle, s.data_RPM[k]);
    }
    QVERIFY(partThrottle > 3500.0 && partThrottle < median - 500.0);

    // Below the clutch's engagement the vehicle stands: no speed under 2,800 RPM with the
    // throttle open from a stop.
    for (std::size_t k = 1; k < s.size(); ++k) {
        if (s.data_VSS[k - 1] == 0.0 && s.data_VSS[k] > 0.0)
            QVERIFY2(s.data_RPM[k] > 2800.0, qPrintable(QString::number(s.data_RPM[k])));
    }

    // Off the low ratio the belt drives the engine: RPM / (RR x VSS) is one constant.
    std::vector<double> constants;
    for (std::size_t k = 0; k < s.size(); ++k) {
        if (s.data_VSS[k] > 5.0 && s.data_RR[k] < low - 0.03)
            constants.push_back(s.data_RPM[k] / (s.data_RR[k] * s.data_VSS[k]));
    }
    QVERIFY(constants.size() > 500);
    std::sort(constants.begin(), constants.end());
    const double constant = constants[constants.size() / 2];
    for (std::size_t k = 0; k < s.size(); ++k) {
        if (s.data_VSS[k] > 5.0 && s.data_RR[k] < low - 0.03)
            QVERIFY(std::abs(s.data_RPM[k] - constant * s.data_RR[k] * s.data_VSS[k]) <= 200.0);
    }
    // At full throttle on overdrive RPM rises with speed beyond the shift speed.
    double top = 0.0;
    for (std::size_t k = 0; k < s.size(); ++k) {
        if (s.data_TPS[k] >= 80.0 && s.data_RR[k] <= overdrive + 0.03)
            top = std::max(top, s.data_RPM[k]);
    }
    QVERIFY(top > median + 300.0);
}

void TestShiftCurve::choicesNamedAsTheTogglesName_data()
{
    QTest::addColumn<int>("channel");
    for (std::size_t i = 0; i < cvtlog::channels.size(); ++i)
        QTest::newRow(cvtlog::channels[i].name.data()) << int(i);
}

// Guards a choice of X, Y or colour named by its series ("ms2") where its toggle says
// "m/s^2", in the boxes and in the tooltip.
void TestShiftCurve::choicesNamedAsTheTogglesName()
{
    QFETCH(int, channel);
    LogPage *page = openShown(50);
    QVERIFY(page);
    const cvtlog::Trace &trace = cvtlog::traceOfChannel(std::size_t(channel));
    const QString caption = page->toggles()->toggle(trace)->text();
    QCOMPARE(caption, QString::fromUtf8(trace.toggleCaption));
    xy::ShiftCurveView *view = page->shiftCurveView();
    for (QComboBox *box : {view->xChoice(), view->yChoice(), view->colourChoice()})
        QCOMPARE(box->itemText(channel), caption);
    view->colourChoice()->setCurrentIndex(channel);
    QVERIFY(view->sampleText(20).split(QLatin1Char('\n')).last().startsWith(caption + QStringLiteral(": ")));
}

// Guards colours that follow the selection: with the samples between A and B on a short
// stretch, TPS 91 ... 99 there, the colours still span TPS over the whole log, so a value
// keeps its colour; by time they span the times shown.
void TestShiftCurve::coloursSpanTheTracesRangeOverTheWholeLog()
{
    LogPage *page = openShown(400);
    QVERIFY(page);
    xy::ShiftCurveView *view = page->shiftCurveView();
    page->cursorLines()->place(QPointF(9.2, 0.0));
    page->cursorLines()->place(QPointF(10.0, 0.0));
    view->sampleChoice()->setCurrentIndex(xy::ShiftCurveView::BetweenAB);
    const cvtlog::LogSeries &s = page->data();
    double low = INFINITY, high = -INFINITY;
    for (std::size_t k = 0; k < s.size(); ++k) {
        if (std::isfinite(s.data_VSS[k]) && std::isfinite(s.data_RPM[k]) && std::isfinite(s.data_TPS[k])) {
            low = std::min(low, s.data_TPS[k]);
            high = std::max(high, s.data_TPS[k]);
        }
    }
    QCOMPARE(settled(view)->summary().colour->min, 91.0);
    QCOMPARE(view->colourRange()->min, low);
    QCOMPARE(view->colourRange()->max, high);
    // Sample 95 (TPS 94) in the colour of 94 on the scale from 0 to 99.
    const QImage image = view->viewport()->grab().toImage();
    const QPointF at = *view->canvasPosOfSample(95) * image.devicePixelRatio();
    QCOMPARE(image.pixel(at.toPoint()) & 0xffffff, xy::scaleColour((94.0 - low) / (high - low)) & 0xffffff);

    view->colourChoice()->setCurrentIndex(xy::ShiftCurveView::colourByTime);
    QCOMPARE(settled(view)->colourRange()->min, 9.2);
    QCOMPARE(view->colourRange()->max, 10.0);
}

// Guards the legend of a comparison drawn over the points, and the labels A and B over
// points or the colour bar: the legend lies above the plot, where no sample is drawn, and
// each label inside the plot over no sample, on the side of its ring away from the line
// of samples.
void TestShiftCurve::legendAndLabelsCoverNoPoint()
{
    LogPage *page = openShown(300);
    QVERIFY(page);
    QVERIFY(compare_and_wait(*m_chart.window, page, writeLog(m_chart.dir, QStringLiteral("other.json"), 300, value)));
    xy::ShiftCurveView *view = page->shiftCurveView();
    view->sampleChoice()->setCurrentIndex(xy::ShiftCurveView::WholeLog);
    page->cursorLines()->place(QPointF(10.0, 0.0));
    page->cursorLines()->place(QPointF(20.0, 0.0));
    QTRY_VERIFY(settled(view)->comparing());
    const QRectF plot = xy::plotRect(view->viewport()->size());

    // Inside the plot only samples and the grid: the upper left, away from the line of
    // samples, is white but for the grid's light lines.
    const QImage image = view->viewport()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QRect corner = QRectF(plot.left() + 2, plot.top() + 2, plot.width() / 3, plot.height() / 3).toRect();
    for (int y = corner.top(); y <= corner.bottom(); ++y) {
        for (int x = corner.left(); x <= corner.right(); ++x)
            QVERIFY2(qGray(image.pixel((QPointF(x, y) * ratio).toPoint())) > 200, qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
    }
    // The legend's swatch of the page's own points lies above the plot.
    int swatch = 0;
    for (int y = 0; y < int(plot.top() * ratio); ++y) {
        for (int x = 0; x < image.width(); ++x)
            swatch += (image.pixel(x, y) & 0xffffff) == (xy::scaleColour(0.75) & 0xffffff);
    }
    QVERIFY(swatch > 0);

    // Every drawn sample, by its position in the ranges shown.
    std::vector<QPointF> samples;
    for (std::size_t k = 0; k < page->data().size(); ++k) {
        if (const auto at = view->canvasPosOfSample(k))
            samples.push_back(*at);
    }
    QVERIFY(samples.size() > 250);
    for (std::size_t marker = 0; marker < 2; ++marker) {
        const std::optional<QRectF> label = view->markerLabelRect(marker);
        QVERIFY(label);
        QVERIFY(plot.contains(*label));
        const QRectF near = label->adjusted(-1, -1, 1, 1);
        for (const QPointF &at : samples)
            QVERIFY2(!near.contains(at), qPrintable(QStringLiteral("marker %1").arg(marker)));
    }
}

QTEST_MAIN(TestShiftCurve)
#include "tst_shift_curve.moc"
