#include "test_support.h"

#include "chart/trace_chart.h"
#include "launches/launch_panel.h"
#include "log/channels.h"
#include "page/log_page.h"
#include "plot/plot_widget.h"
#include "plot/view_box.h"
#include "pulls/pull_curves.h"
#include "pulls/pulls_item.h"
#include "pulls/pulls_picture.h"
#include "pulls/pulls_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

constexpr double noNumber = std::numeric_limits<double>::quiet_NaN();

// A channel of `length` samples, random, with NaN at about one sample in `gapEvery`
// (none for 0).
std::vector<double> randomChannel(std::size_t length, unsigned seed, int gapEvery)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-50.0, 150.0);
    std::vector<double> channel(length);
    for (double &v : channel)
        v = gapEvery > 0 && random() % unsigned(gapEvery) == 0 ? noNumber : value(random);
    return channel;
}

// Launches at random places of a channel of `length` samples: some within the first
// second, some running past its end; every other one at full throttle.
std::vector<pulls::PullSpan> randomSpans(std::size_t count, std::size_t length, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<pulls::PullSpan> spans;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t start = random() % length;
        const std::size_t end = start + random() % 60;
        spans.push_back({i, start, end, i % 2 == 0});
    }
    return spans;
}

struct Point
{
    double time;
    double value;
};

// A launch's points by the definition: every sample from 1 s before its start (none before
// the log's first) to its end (none past the log's last), at its time from the start.
std::vector<Point> pointsByDefinition(const std::vector<double> &channel, const pulls::PullSpan &span)
{
    std::vector<Point> points;
    for (long long k = (long long)span.start - 10; k <= (long long)span.end; ++k) {
        if (k < 0 || k >= (long long)channel.size())
            continue;
        points.push_back({double(k - (long long)span.start) / 10.0, channel[std::size_t(k)]});
    }
    return points;
}

bool same(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// The distance in pixels from a point to a curve, over every segment and lone sample of
// it, with no window: the reference for the nearest curve.
double distanceByDefinition(const pulls::PullCurve &curve, double time, double value, double sx, double sy)
{
    double best = std::numeric_limits<double>::infinity();
    const std::size_t n = curve.values.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isnan(curve.values[i]))
            continue;
        const double ax = curve.time(i) * sx;
        const double ay = curve.values[i] * sy;
        best = std::min(best, std::hypot(time * sx - ax, value * sy - ay));
        if (i + 1 < n && !std::isnan(curve.values[i + 1])) {
            // The distance along a segment is convex in the place on it: a ternary search
            // finds its least.
            const double bx = curve.time(i + 1) * sx;
            const double by = curve.values[i + 1] * sy;
            const auto at = [&](double u) {
                return std::hypot(time * sx - (ax + u * (bx - ax)), value * sy - (ay + u * (by - ay)));
            };
            double lo = 0.0;
            double hi = 1.0;
            for (int step = 0; step < 100; ++step) {
                const double m1 = lo + (hi - lo) / 3.0;
                const double m2 = hi - (hi - lo) / 3.0;
                if (at(m1) < at(m2))
                    hi = m2;
                else
                    lo = m1;
            }
            best = std::min(best, at((lo + hi) / 2.0));
        }
    }
    return best;
}

QPixmap blankWatermark()
{
    QPixmap pixmap(40, 20);
    pixmap.fill(Qt::white);
    return pixmap;
}

// Two pulls from a stop, each followed by a stop: samples 20 ... 59 at part throttle and
// 120 ... 199 at full throttle (RR falling, so it has a shift RPM); speeds scaled by
// `scale`, `lead` samples of standing first.
std::shared_ptr<const cvtlog::LogSeries> twoPulls(double scale, std::size_t lead)
{
    auto series = std::make_shared<cvtlog::LogSeries>();
    for (std::size_t j = 0; j < 260 + lead; ++j) {
        const std::size_t k = j < lead ? 0 : j - lead;
        const bool first = k >= 20 && k < 60;
        const bool second = k >= 120 && k < 200;
        const double speed = (first ? double(k - 18) : second ? double(k - 119) * 1.2 : 0.0) * scale;
        series->x.push_back(double(j) * 0.1);
        series->data_VSS.push_back(speed);
        series->data_TPS.push_back(first ? 40.0 : second ? 95.0 : 0.0);
        series->data_RR.push_back(second ? std::max(0.8, 3.0 - double(k - 120) * 0.04) : 3.0);
        series->data_RPM.push_back(second ? 6000.0 + double(k % 7) * 10.0 : 1500.0 + speed * 20.0);
    }
    for (const auto &channel : cvtlog::seriesChannels) {
        std::vector<double> &values = (*series).*channel.values;
        values.resize(series->x.size(), 0.0);
    }
    return series;
}


// Lines of two logs over a few seconds: `curves` zigzags, a lone point and a median each.
std::vector<pulls::PullLines> sampleLines(int curves)
{
    std::vector<pulls::PullLines> lines(2);
    for (std::size_t log = 0; log < lines.size(); ++log) {
        for (int curve = 0; curve < curves; ++curve) {
            QPolygonF line;
            for (int i = -10; i < 40; ++i)
                line << QPointF(i / 10.0, 20.0 * double(log) + 3.0 * (curve % 7) + ((i + curve) % 3) * 7.0 + i + curve / 7 * 0.13);
            lines[log].curves.push_back(line);
        }
        lines[log].curves.push_back(QPolygonF({QPointF(4.5, 30.0 + double(log))}));
        lines[log].median.push_back(QPolygonF({QPointF(-1.0, 10.0), QPointF(1.5, 30.0 + 10.0 * double(log)), QPointF(3.9, 55.0)}));
        lines[log].pen = pulls::pullPen(log, false);
        lines[log].medianPen = pulls::pullPen(log, true);
    }
    return lines;
}

// The lines drawn as they always were: straight onto the device with its transform, the
// curves, then the medians antialiased, clipped to the view's rectangle.
void drawLinesDirectly(QPainter &painter, const std::vector<pulls::PullLines> &lines, const QTransform &toDevice,
                       const QRectF &clip)
{
    painter.save();
    painter.setClipRect(clip);
    painter.setTransform(toDevice);
    for (const pulls::PullLines &log : lines) {
        painter.setPen(log.pen);
        for (const QPolygonF &curve : log.curves)
            painter.drawPolyline(curve);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    for (const pulls::PullLines &log : lines) {
        painter.setPen(log.medianPen);
        for (const QPolygonF &line : log.median)
            painter.drawPolyline(line);
    }
    painter.restore();
}

// How two images of one size differ: the pixels of `drawn` other than `blank`'s, and those
// farther than rounding from `reference`'s.
struct Difference
{
    int changed = 0;
    int mismatched = 0;
};

// Blending a line onto a transparent picture and that onto the background rounds apart
// from blending it onto the background by a step or two of a channel; where a line's edge
// falls exactly between two pixels, the picture's coordinates (the same up to a whole
// pixel, rounded apart) may tip it to the other one.
constexpr int blendRounding = 3;

bool closeColours(QRgb p, QRgb q)
{
    return std::abs(qRed(p) - qRed(q)) <= blendRounding && std::abs(qGreen(p) - qGreen(q)) <= blendRounding
        && std::abs(qBlue(p) - qBlue(q)) <= blendRounding;
}

Difference compareImages(const QImage &drawn, const QImage &reference, const QImage &blank)
{
    Difference difference;
    const QImage x = drawn.convertToFormat(QImage::Format_RGB32);
    const QImage y = reference.convertToFormat(QImage::Format_RGB32);
    const QImage z = blank.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row);
            if (p != z.pixel(column, row))
                ++difference.changed;
            if (closeColours(p, y.pixel(column, row)))
                continue;
            ++difference.mismatched;
        }
    }
    return difference;
}

// A picture drawn like the reference: a line tipped a pixel here and there, not the many
// pixels apart of a picture a pixel off, of another range or without a log's lines.
#define VERIFY_DRAWN_LIKE(difference)                                                                                  \
    QVERIFY2((difference).changed > 0 && (difference).mismatched * 50 <= (difference).changed,                         \
             qPrintable(QStringLiteral("%1 changed, %2 apart").arg((difference).changed).arg((difference).mismatched)))
} // namespace

class TestPulls : public QObject
{
    Q_OBJECT
private slots:
    void init() { failOnAnyWarning(); }

    void curvesFollowTheirLaunches_data();
    void curvesFollowTheirLaunches();
    void medianOverTheCurvesThere_data();
    void medianOverTheCurvesThere();
    void medianWorkedByHand();
    void nearestCurveWithinTolerance_data();
    void nearestCurveWithinTolerance();
    void clickOnACurveChoosesItsLaunch_data();
    void clickOnACurveChoosesItsLaunch();
    void pictureDrawsLikeTheLines_data();
    void pictureDrawsLikeTheLines();
    void viewPaintsTheLinesWhereTheyLie_data();
    void viewPaintsTheLinesWhereTheyLie();
};

void TestPulls::curvesFollowTheirLaunches_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("launches");
    QTest::addColumn<bool>("fullOnly");
    QTest::newRow("many launches, every one") << 500 << 40 << false;
    QTest::newRow("many launches, full throttle only") << 500 << 40 << true;
    QTest::newRow("a short log: launches in its first second and past its end") << 30 << 12 << false;
}

// Guards a curve that starts anywhere but 1 s before its launch, that reads samples
// before the log or past it, that is timed from anything but its own start, or a
// part-throttle launch drawn when only full-throttle pulls are asked for.
void TestPulls::curvesFollowTheirLaunches()
{
    QFETCH(int, length);
    QFETCH(int, launches);
    QFETCH(bool, fullOnly);
    const std::vector<double> channel = randomChannel(std::size_t(length), 7, 9);
    const std::vector<pulls::PullSpan> spans = randomSpans(std::size_t(launches), std::size_t(length), 11);
    const std::vector<pulls::PullCurve> curves = pulls::pullCurves(channel, spans, fullOnly);
    std::size_t c = 0;
    for (const pulls::PullSpan &span : spans) {
        if (fullOnly && !span.fullThrottle)
            continue;
        QVERIFY(c < curves.size());
        const pulls::PullCurve &curve = curves[c++];
        QCOMPARE(curve.launch, span.launch);
        const std::vector<Point> points = pointsByDefinition(channel, span);
        QCOMPARE(curve.values.size(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            QVERIFY(std::fabs(curve.time(i) - points[i].time) < 1e-12);
            QVERIFY(same(curve.values[i], points[i].value));
        }
    }
    QCOMPARE(c, curves.size());
}

void TestPulls::medianOverTheCurvesThere_data()
{
    QTest::addColumn<int>("curves");
    QTest::addColumn<int>("gapEvery");
    QTest::newRow("one curve") << 1 << 0;
    QTest::newRow("an odd count") << 7 << 0;
    QTest::newRow("an even count") << 8 << 0;
    QTest::newRow("an odd count with gaps") << 9 << 4;
    QTest::newRow("many with gaps") << 60 << 6;
}

// Guards the median curve against one worked out tenth by tenth by sorting what is there:
// a median of an even count taken as one middle value, NaN counted as a value, a tenth
// drawn where fewer than half of the curves reach it, or one left out where half do.
void TestPulls::medianOverTheCurvesThere()
{
    QFETCH(int, curves);
    QFETCH(int, gapEvery);
    const std::vector<double> channel = randomChannel(2000, unsigned(curves), gapEvery);
    const std::vector<pulls::PullSpan> spans = randomSpans(std::size_t(curves), 2000, unsigned(curves) + 1);
    const std::vector<pulls::PullCurve> all = pulls::pullCurves(channel, spans, false);
    const pulls::MedianCurve median = pulls::medianCurve(all);

    long long first = 0;
    long long last = 0;
    for (const pulls::PullSpan &span : spans) {
        first = std::min(first, -(long long)std::min<std::size_t>(span.start, 10));
        last = std::max(last, (long long)(span.end - span.start));
    }
    QCOMPARE(median.firstTenth, first);
    QCOMPARE((long long)median.values.size(), last - first + 1);
    for (long long t = first; t <= last; ++t) {
        std::vector<double> here;
        for (const pulls::PullSpan &span : spans) {
            const long long k = (long long)span.start + t;
            if (k >= 0 && k <= (long long)span.end && k >= (long long)span.start - 10 && !std::isnan(channel[std::size_t(k)]))
                here.push_back(channel[std::size_t(k)]);
        }
        double expected = noNumber;
        if (!here.empty() && 2 * here.size() >= std::size_t(curves)) {
            std::sort(here.begin(), here.end());
            const std::size_t n = here.size();
            expected = n % 2 ? here[n / 2] : (here[n / 2 - 1] + here[n / 2]) / 2.0;
        }
        QVERIFY2(same(median.values[std::size_t(t - first)], expected), qPrintable(QString::number(t)));
    }
}

// Guards the rule of half on a case small enough to read: four curves, values by hand.
void TestPulls::medianWorkedByHand()
{
    std::vector<pulls::PullCurve> curves(4);
    curves[0] = {0, -1, {1, 2, 3, 4}};
    curves[1] = {1, -1, {5, noNumber, 7}};
    curves[2] = {2, 0, {10, 20}};
    curves[3] = {3, -1, {0}};
    const pulls::MedianCurve median = pulls::medianCurve(curves);
    QCOMPARE(median.firstTenth, -1LL);
    // t -1: 1, 5, 0 -> 1; t 0: 2, 10 (two of four, half) -> 6; t 1: 3, 7, 20 -> 7;
    // t 2: 4 alone, fewer than half -> none.
    const std::vector<double> expected {1, 6, 7, noNumber};
    QCOMPARE(median.values.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        QVERIFY2(same(median.values[i], expected[i]), qPrintable(QString::number(median.values[i])));
    QVERIFY(pulls::medianCurve({}).values.empty());
}

void TestPulls::nearestCurveWithinTolerance_data()
{
    QTest::addColumn<double>("pixelsPerSecond");
    QTest::addColumn<double>("pixelsPerUnit");
    QTest::addColumn<double>("tolerance");
    QTest::newRow("a wide view, 5 px") << 40.0 << 2.0 << 5.0;
    QTest::newRow("zoomed in on time, 8 px") << 400.0 << 0.5 << 8.0;
    QTest::newRow("zoomed out, 3 px") << 4.0 << 4.0 << 3.0;
}

// Guards the curve a click or the pointer names: the nearest within the tolerance,
// measured in pixels along its segments (not only at its samples), none beyond it, and
// no segment across a gap, against the distance to every curve worked out over all its
// segments.
void TestPulls::nearestCurveWithinTolerance()
{
    QFETCH(double, pixelsPerSecond);
    QFETCH(double, pixelsPerUnit);
    QFETCH(double, tolerance);
    const std::vector<double> channel = randomChannel(600, 3, 8);
    const std::vector<pulls::PullCurve> curves = pulls::pullCurves(channel, randomSpans(12, 600, 5), false);
    std::mt19937 random(17);
    std::uniform_real_distribution<double> time(-1.5, 6.5);
    std::uniform_real_distribution<double> value(-60.0, 160.0);
    int found = 0;
    for (int i = 0; i < 400; ++i) {
        // Half of the points a little off a sample of a curve, so that hits are common.
        double t = time(random);
        double v = value(random);
        if (i % 2 == 0) {
            const pulls::PullCurve &curve = curves[std::size_t(i / 2) % curves.size()];
            const std::size_t s = std::size_t(i) % curve.values.size();
            t = curve.time(s) + 0.3 * tolerance / pixelsPerSecond;
            v = (std::isnan(curve.values[s]) ? 0.0 : curve.values[s]) + 0.3 * tolerance / pixelsPerUnit;
        }
        std::optional<std::size_t> expected;
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t c = 0; c < curves.size(); ++c) {
            const double d = distanceByDefinition(curves[c], t, v, pixelsPerSecond, pixelsPerUnit);
            if (d < best) {
                best = d;
                expected = c;
            }
        }
        const std::optional<pulls::CurveHit> hit =
            pulls::nearestCurve(curves, t, v, pixelsPerSecond, pixelsPerUnit, tolerance);
        // Points within rounding of the tolerance decide nothing.
        if (std::fabs(best - tolerance) < 1e-6)
            continue;
        if (best > tolerance) {
            QVERIFY2(!hit, qPrintable(QStringLiteral("%1, %2").arg(t).arg(v)));
            continue;
        }
        QVERIFY2(hit, qPrintable(QStringLiteral("%1, %2").arg(t).arg(v)));
        ++found;
        QVERIFY(std::fabs(hit->distance - best) < 1e-6);
        QVERIFY(hit->curve == *expected
                || std::fabs(distanceByDefinition(curves[hit->curve], t, v, pixelsPerSecond, pixelsPerUnit) - best) < 1e-6);
    }
    QVERIFY(found > 50);
}

void TestPulls::clickOnACurveChoosesItsLaunch_data()
{
    QTest::addColumn<bool>("comparedLog");
    QTest::addColumn<int>("tableRow");
    QTest::addColumn<double>("windowStart");
    QTest::addColumn<double>("windowEnd");
    // The full-throttle pull of the page's log runs from 12.0 s to 19.9 s; the compared
    // log's, 5 s later in its own clock at half the speed, starts a sample later (its first
    // sample's speed is not above the moving speed).
    QTest::newRow("the page's own pull") << false << 1 << 10.0 << 21.9;
    QTest::newRow("the compared log's pull") << true << 3 << 15.1 << 26.9;
}

// Guards a click on a curve that does not choose its launch in the panel (and show it on
// the chart between A and B), chooses the other log's, or names it wrongly when hovered.
void TestPulls::clickOnACurveChoosesItsLaunch()
{
    QFETCH(bool, comparedLog);
    QFETCH(int, tableRow);
    QFETCH(double, windowStart);
    QFETCH(double, windowEnd);
    LogPage page(twoPulls(1.0, 0), blankWatermark());
    page.setLogName(QStringLiteral("before"));
    page.resize(1400, 900);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.setLaunchesShown(true);
    LaunchPanel *panel = page.launchPanel();
    QTRY_COMPARE(panel->launches().size(), std::size_t(2));
    ComparedLog compared;
    compared.data = PageData(twoPulls(0.5, 50));
    compared.name = QStringLiteral("after");
    page.compareWith(std::move(compared), 0.0);
    QTRY_COMPARE(panel->comparedLaunches().size(), std::size_t(2));

    page.setPullsShown(true);
    pulls::PullsView *view = page.pullsView();
    QTRY_VERIFY(!view->isBusy());
    // One full-throttle pull per log.
    QCOMPARE(view->shown().size(), std::size_t(2));
    QCOMPARE(view->shown()[0].curves.size(), std::size_t(1));
    QCOMPARE(view->shown()[1].curves.size(), std::size_t(1));

    // 3 s into the pull: 37.2 km/h in the page's log, 19.2 in the compared one.
    const double speed = comparedLog ? 19.2 : 37.2;
    const QPointF scene = view->viewBox()->mapViewToScene(QPointF(3.0, speed));
    const QPoint at = view->plotWidget()->mapFromScene(scene);
    QCOMPARE(view->toolTipAt(at), comparedLog ? QStringLiteral("after: launch 2") : QStringLiteral("before: launch 2"));
    QTest::mouseClick(view->plotWidget()->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(panel->table()->currentIndex().row(), tableRow);
    const plot::Range window = page.chart()->mainView()->xRange();
    QVERIFY2(std::fabs(window.min - windowStart) < 1e-9 && std::fabs(window.max - windowEnd) < 1e-9,
             qPrintable(QStringLiteral("%1 ... %2").arg(window.min).arg(window.max)));

    // Every launch, then the compared log gone: the view follows.
    view->fullThrottleOnly()->setChecked(false);
    QTRY_VERIFY(!view->isBusy());
    QCOMPARE(view->shown()[0].curves.size(), std::size_t(2));
    page.stopComparing();
    QTRY_VERIFY(!view->isBusy() && view->shown().size() == 1);
}

void TestPulls::pictureDrawsLikeTheLines_data()
{
    QTest::addColumn<QPointF>("viewAt");
    QTest::addColumn<QSize>("viewSize");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("curves");
    QTest::newRow("a view at whole pixels") << QPointF(30.0, 12.0) << QSize(300, 200) << 1.0 << 6;
    QTest::newRow("a view at a fraction of a pixel") << QPointF(30.37, 12.81) << QSize(301, 199) << 1.0 << 6;
    QTest::newRow("two device pixels a pixel") << QPointF(30.25, 12.5) << QSize(250, 180) << 2.0 << 6;
    QTest::newRow("a pixel ratio of a fraction") << QPointF(7.0, 3.0) << QSize(240, 150) << 1.5 << 6;
    // Enough curves to be drawn in parts side by side and laid over one another.
    QTest::newRow("many curves overlapping") << QPointF(30.37, 12.81) << QSize(301, 199) << 1.0 << 700;
}

// Guards the picture drawn off the GUI thread against the lines drawn straight onto the
// device: a picture upside down, a pixel off (its origin rounded the wrong way, a fraction
// of the view's place lost), drawn at the wrong pixel ratio, lacking the medians, a log or
// a part of the curves, or its parts laid in the wrong order.
void TestPulls::pictureDrawsLikeTheLines()
{
    QFETCH(QPointF, viewAt);
    QFETCH(QSize, viewSize);
    QFETCH(double, ratio);
    QFETCH(int, curves);
    const std::vector<pulls::PullLines> lines = sampleLines(curves);
    const plot::Range x {-1.2, 4.8};
    const plot::Range y {-15.0, 90.0};
    const QTransform toDevice = plot::viewToPixelTransform(x, y, QSizeF(viewSize)) * QTransform::fromTranslate(viewAt.x(), viewAt.y());
    const pulls::PullsFrame frame = pulls::pullsFrame(toDevice, x, y, ratio);
    const QImage picture = pulls::drawPulls(lines, frame);
    QVERIFY(!picture.isNull());

    const QSize device((viewAt.x() + viewSize.width()) * ratio + 10, (viewAt.y() + viewSize.height()) * ratio + 10);
    QImage blank(device, QImage::Format_ARGB32_Premultiplied);
    blank.setDevicePixelRatio(ratio);
    blank.fill(Qt::white);
    QImage direct = blank;
    QImage shown = blank;
    {
        QPainter painter(&direct);
        drawLinesDirectly(painter, lines, toDevice, QRectF(viewAt, QSizeF(viewSize)));
    }
    {
        QPainter painter(&shown);
        painter.drawImage(QPointF(frame.origin) / ratio, picture);
    }
    const Difference difference = compareImages(shown, direct, blank);
    VERIFY_DRAWN_LIKE(difference);
    // A later request gives the picture up.
    QVERIFY(pulls::drawPulls(lines, frame, [] { return true; }).isNull());
}

void TestPulls::viewPaintsTheLinesWhereTheyLie_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("fitted to the curves") << QString();
    QTest::newRow("zoomed in on time") << QStringLiteral("zoom");
    QTest::newRow("panned") << QStringLiteral("pan");
    QTest::newRow("made narrower") << QStringLiteral("resize");
    QTest::newRow("every launch") << QStringLiteral("every");
}

// Guards what the view shows once its picture is current against the lines drawn straight
// onto it: a picture of an earlier range, size or choice of curves left on screen, or one
// painted where the view is not.
void TestPulls::viewPaintsTheLinesWhereTheyLie()
{
    QFETCH(QString, change);
    pulls::PullsView view;
    view.resize(640, 420);
    std::vector<pulls::PullsLog> logs;
    logs.push_back({QStringLiteral("before"), twoPulls(1.0, 0), {{0, 20, 59, false}, {1, 120, 199, true}}});
    logs.push_back({QStringLiteral("after"), twoPulls(0.5, 50), {{0, 71, 109, false}, {1, 171, 249, true}}});
    view.setLogs(std::move(logs));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY(!view.isBusy());
    plot::ViewBox *box = view.viewBox();
    if (change == QLatin1String("zoom"))
        box->setXRange(1.0, 3.5);
    else if (change == QLatin1String("pan"))
        box->panByPixels(QPointF(-37.0, 21.0));
    else if (change == QLatin1String("resize"))
        view.resize(470, 380);
    else if (change == QLatin1String("every"))
        view.fullThrottleOnly()->setChecked(false);
    QTRY_VERIFY(!view.isBusy() && view.item()->isPictureCurrent());

    plot::PlotWidget *plot = view.plotWidget();
    const QImage shown = plot->viewport()->grab().toImage();
    view.item()->setVisible(false);
    const QImage blank = plot->viewport()->grab().toImage();
    view.item()->setVisible(true);
    QImage direct = blank;
    {
        QPainter painter(&direct);
        drawLinesDirectly(painter, view.item()->lines(), view.item()->deviceTransform(plot->viewportTransform()),
                          plot->viewportTransform().mapRect(box->sceneBoundingRect()));
    }
    const Difference difference = compareImages(shown, direct, blank);
    VERIFY_DRAWN_LIKE(difference);
}

QTEST_MAIN(TestPulls)
#include "tst_pulls.moc"
