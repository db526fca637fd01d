/*
 * Draws curves whose samples run from 1e-300 up to the largest doubles, with NaN and infinities
 * among them, and checks the ink, ranges and widths that result. The chart fixture gives each
 * sample its index as x, so a test can turn a sample number into image columns through the view's
 * own mapping and look for red there. Another test measures the width that nine axes leave for a
 * plot. The clipping tests need no widget: they pass bare points to the clip functions and compare
 * with intersections worked out by proportion.
 */
#include "plot/axis_item.h"
#include "plot/graphics_layout.h"
#include "plot/pixel_clip.h"
#include "plot/plot_curve.h"
#include "plot/plot_widget.h"
#include "plot/ticks.h"
#include "plot/view_box.h"
#include "test_support.h"

#include <QFontMetricsF>
#include <QGraphicsGridLayout>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using plot::Range;
using plot::ViewBox;

Q_DECLARE_METATYPE(std::vector<double>)

namespace {

constexpr double largest = std::numeric_limits<double>::max();

plot::PlotCurve::Series series(std::vector<double> values)
{
    return std::make_shared<const std::vector<double>>(std::move(values));
}

std::vector<double> ramp(std::size_t count)
{
    std::vector<double> x(count);
    for (std::size_t i = 0; i < count; ++i)
        x[i] = double(i);
    return x;
}

// Allows for antialiasing: red over white at 60% coverage has green and blue of 102 and counts as
// ink, while at 50% they are near 128 and it does not. Black, white and grey fail, since equal
// channels cannot meet both limits.
bool isCurveInk(QRgb pixel)
{
    return qRed(pixel) > 150 && qGreen(pixel) < 110 && qBlue(pixel) < 110;
}

// One view with its left axis and a red curve of y against 0, 1, 2, ..., laid out in a
// plot widget and painted the way the screen gets it.
struct AxisAndCurve
{
    plot::PlotWidget widget;
    plot::AxisItem *axis = new plot::AxisItem(Qt::LeftEdge);
    ViewBox *view = new ViewBox;

    explicit AxisAndCurve(const std::vector<double> &y, const QSize &size = QSize(640, 360))
    {
        widget.resize(size);
        auto *layout = new plot::GraphicsLayout;
        widget.setCentralItem(layout);
        axis->linkToView(view);
        axis->setLabel(QStringLiteral("rev/s^2"), Qt::black);
        layout->addItem(axis, 0, 0);
        layout->addItem(view, 0, 1);
        view->addItem(new plot::PlotCurve(series(ramp(y.size())), series(y), QPen(Qt::red, 2)));
        // x is set by hand because a curve with nothing finite in y leaves the view's ranges as
        // they were, and inkAround needs a column for each index even then.
        view->setXRange(0.0, double(y.size() - 1), 0.02);
        widget.show();
        // Lays the grid out now rather than on a later event, so that sizes can be read as soon as
        // the constructor returns.
        layout->layout()->activate();
    }

    QImage image() { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Whether the curve left ink in the view's columns around the samples first..last.
    bool inkAround(const QImage &image, std::size_t first, std::size_t last) const
    {
        const QRectF area = view->sceneBoundingRect();
        // Scene x is used directly as an image column. The extra pixel on each side covers
        // rounding and the 2 px pen: a sample at 100.4 is searched from column 99 to 102.
        const int from = int(std::floor(view->mapViewToScene(QPointF(double(first), 0.0)).x())) - 1;
        const int to = int(std::ceil(view->mapViewToScene(QPointF(double(last), 0.0)).x())) + 1;
        for (int column = std::max(from, 0); column <= std::min(to, image.width() - 1); ++column) {
            for (int row = int(area.top()); row < int(area.bottom()) && row < image.height(); ++row) {
                if (isCurveInk(image.pixel(column, row)))
                    return true;
            }
        }
        return false;
    }
};

// The widest a left axis may get: a tick label of the longest length allowed, the
// tick and the rotated axis label beside it.
double widestAxis(const QFont &font)
{
    const QFontMetricsF fm(font);
    return fm.horizontalAdvance(QString(plot::maximumLabelLength, QLatin1Char('8'))) + fm.height() + 16.0;
}

} // namespace

class TestPlotExtremes : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once and init before each test row, so the call is made afresh for
    // every row.
    void initTestCase() { failOnAnyWarning(); }
    void init() { failOnAnyWarning(); }

    void curvesAndAxesAtAnyMagnitude_data()
    {
        QTest::addColumn<std::vector<double>>("y");
        const double nan = qQNaN();
        const double inf = qInf();
        // Speeds cycle from 800 to 1400. One huge reading at index 21 squeezes the others into a
        // flat line at the bottom, which must still be painted.
        std::vector<double> rpm(40);
        for (std::size_t i = 0; i < rpm.size(); ++i)
            rpm[i] = 800.0 + 100.0 * double(i % 7);
        std::vector<double> marker = rpm;
        marker[21] = 3.4e38;
        QTest::newRow("one 3.4e38 reading among engine speeds") << marker;
        marker[21] = 1.2e29;
        QTest::newRow("one 1.2e29 reading among engine speeds") << marker;
        std::vector<double> lastBits;
        std::vector<double> plusMinus;
        std::vector<double> widest;
        std::vector<double> near1e16;
        for (int i = 0; i < 30; ++i) {
            lastBits.push_back(i % 2 ? 1.0000000000000002e300 : 1e300);
            // 1e308 minus -1e308 is 2e308, beyond the largest double of about 1.8e308, so the span
            // of this row and of the one built next cannot be held in a double.
            plusMinus.push_back(i % 2 ? 1e308 : -1e308);
            widest.push_back(i % 3 == 0 ? -largest : (i % 3 == 1 ? largest : 0.0));
            near1e16.push_back(1e16 + double(i % 5) * 2.0);
        }
        QTest::newRow("1e300 alternating with its neighbouring doubles") << lastBits;
        QTest::newRow("plus and minus 1e308") << plusMinus;
        QTest::newRow("largest doubles of both signs and zero") << widest;
        QTest::newRow("values near 1e16") << near1e16;
        std::vector<double> decades;
        for (int e = -300; e <= 308; e += 16)
            decades.push_back(std::pow(10.0, e));
        QTest::newRow("magnitudes from 1e-300 to 1e308") << decades;
        QTest::newRow("tiny values about zero")
            << std::vector<double>{1e-300, 0.0, -1e-300, 2e-300, 0.0, 1e-300, -2e-300, 0.0, 1e-300, 1e-300};
        QTest::newRow("NaN and infinities between runs")
            << std::vector<double>{1.0, 2.0, 3.0, nan, nan, nan, 2.0, 1.0, 2.0, inf, inf, inf, 3.0, 2.0,
                                   -inf, -inf, -inf, 1.0, 3.0, 1.0};
        QTest::newRow("extremes between NaN and infinities")
            << std::vector<double>{1e308, 1e307, nan, nan, nan, -1e308, -1e300, inf, inf, inf, 1e-300, 0.0,
                                   -inf, -inf, -inf, largest, 1e308};
        QTest::newRow("only NaN and infinities") << std::vector<double>{nan, inf, -inf, nan, inf};
    }
    // Guards curves lost, lines drawn across gaps, axes without labels or too wide, and Qt
    // warnings, for data of any magnitude.
    void curvesAndAxesAtAnyMagnitude()
    {
        QFETCH(std::vector<double>, y);
        AxisAndCurve chart(y);
        const QImage image = chart.image();

        QVERIFY(plot::isUsable(chart.view->yRange()));
        QVERIFY(!chart.axis->tickValues().isEmpty());
        QVERIFY(chart.axis->size().width() <= widestAxis(chart.axis->font()));
        QVERIFY(chart.view->size().width() >= 0.6 * chart.widget.width());

        // Walks y in runs of samples that are all finite or all not, with end one past the run.
        // For 1, 2, 3, NaN, NaN, NaN the first run is 0 to 3 and needs ink around samples 0 to 2;
        // one inked pixel is enough. The next is 3 to 6, and its middle sample, (3 + 6 - 1) / 2 =
        // 4, must have blank columns.
        std::size_t i = 0;
        while (i < y.size()) {
            const bool finite = std::isfinite(y[i]);
            std::size_t end = i;
            while (end < y.size() && bool(std::isfinite(y[end])) == finite)
                ++end;
            if (finite) {
                QVERIFY2(chart.inkAround(image, i, end - 1),
                         qPrintable(QStringLiteral("no ink for samples %1 to %2").arg(i).arg(end - 1)));
            } else if (end - i >= 3) {
                const std::size_t middle = (i + end - 1) / 2;
                QVERIFY2(!chart.inkAround(image, middle, middle),
                         qPrintable(QStringLiteral("ink in the gap at sample %1").arg(middle)));
            }
            i = end;
        }
    }

    // Guards a range of only NaN and infinities taken as the view's range.
    void nothingFiniteKeepsDefaultRange()
    {
        AxisAndCurve chart({qQNaN(), qInf(), -qInf()});
        QCOMPARE(chart.view->yRange(), Range{});
    }

    // Guards nine axes with long labels squeezing the plot beside them to a sliver.
    void nineAxesLeaveThePlotItsWidth()
    {
        plot::PlotWidget widget;
        widget.resize(1280, 640);
        auto *layout = new plot::GraphicsLayout;
        widget.setCentralItem(layout);
        auto *main = new ViewBox;
        layout->addItem(main, 0, 9);
        std::vector<plot::AxisItem *> axes;
        std::vector<ViewBox *> overlays;
        for (int k = 0; k < 9; ++k) {
            std::vector<double> y;
            // The factor k + 1 applies to the even axes only: for k = 2, sample 10 is 30 and
            // sample 25 is 1.02e39. The odd axes need many digits to tell ticks near 1e16 apart.
            for (int i = 0; i < 50; ++i)
                y.push_back(k % 2 ? 1e16 + double(i % 7) : (i == 25 ? 3.4e38 : double(i)) * (k + 1));
            auto *view = new ViewBox;
            widget.scene()->addItem(view);
            view->addItem(new plot::PlotCurve(series(ramp(y.size())), series(y), QPen(Qt::red, 2)));
            auto *axis = new plot::AxisItem(Qt::LeftEdge);
            axis->setLabel(QStringLiteral("axis %1").arg(k), Qt::black);
            axis->linkToView(view);
            layout->addItem(axis, 0, k);
            axes.push_back(axis);
            overlays.push_back(view);
        }
        widget.show();
        layout->layout()->activate();
        // main has its place only after the first activation. The overlays then take its
        // rectangle, and as that can change the labels their axes need, the grid is activated
        // again before widths are read.
        for (ViewBox *view : overlays)
            view->setGeometry(main->sceneBoundingRect());
        layout->layout()->activate();

        QVERIFY(main->size().width() >= 0.4 * widget.width());
        for (const plot::AxisItem *axis : axes) {
            QVERIFY(!axis->tickValues().isEmpty());
            QVERIFY(axis->size().width() <= widestAxis(axis->font()));
        }
    }

    void clipSegment_data()
    {
        QTest::addColumn<QPointF>("a");
        QTest::addColumn<QPointF>("b");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QPointF>("clippedA");
        QTest::addColumn<QPointF>("clippedB");
        const double limit = plot::pixelLimit;
        QTest::newRow("inside untouched") << QPointF(10, 20) << QPointF(300, -40) << true << QPointF(10, 20)
                                          << QPointF(300, -40);
        QTest::newRow("far end cut at the limit")
            << QPointF(0, 0) << QPointF(10, 4 * limit) << true << QPointF(0, 0) << QPointF(2.5, limit);
        // x meets -limit a third of the way along and limit at two thirds, which puts y at limit /
        // 6 and limit / 3.
        QTest::newRow("both ends cut") << QPointF(-3 * limit, 0) << QPointF(3 * limit, limit / 2) << true
                                       << QPointF(-limit, limit / 6) << QPointF(limit, limit / 3);
        QTest::newRow("vertical towards 1e15") << QPointF(7, 100) << QPointF(7, -1e15) << true << QPointF(7, 100)
                                               << QPointF(7, -limit);
        // At x = -limit this line is already at y = 2 * limit, so it misses the square's corner
        // although its x and y spans both overlap the square.
        QTest::newRow("passing outside") << QPointF(-3 * limit, 0) << QPointF(0, 3 * limit) << false << QPointF()
                                         << QPointF();
    }
    // Guards coordinates beyond what Qt rasterises, and cut lines that change direction.
    void clipSegment()
    {
        QFETCH(QPointF, a);
        QFETCH(QPointF, b);
        QFETCH(bool, kept);
        QFETCH(QPointF, clippedA);
        QFETCH(QPointF, clippedB);
        QCOMPARE(plot::clipSegment(a, b), kept);
        if (kept) {
            QCOMPARE(a, clippedA);
            QCOMPARE(b, clippedB);
        }
    }

    // Guards a polyline that leaves the drawable square and comes back joined by a chord
    // across the screen.
    void polylineLeavingAndComingBackSplits()
    {
        const double limit = plot::pixelLimit;
        QList<QPointF> points{{0, 0}, {10, 0}, {20, 1e15}, {30, 0}, {40, 0}, {50, -1e15}};
        // Each entry is one past a polyline's last index in points, so {6} is a single line of six
        // points.
        std::vector<qsizetype> ends{6};
        plot::clipPolylines(points, ends);
        // The line climbs 1e15 over 10 units of x, so it meets the limit 10 * limit / 1e15 after x
        // = 10. The point at 1e15 gives way to two border points that end one line and begin the
        // next: indexes 0 to 2, then 3 to 6.
        const QList<QPointF> expected{{0, 0}, {10, 0}, {10 + 10 * limit / 1e15, limit}, {30 - 10 * limit / 1e15, limit},
                                      {30, 0}, {40, 0}, {40 + 10 * limit / 1e15, -limit}};
        QCOMPARE(points, expected);
        QCOMPARE(ends, (std::vector<qsizetype>{3, 7}));
    }
};

QTEST_MAIN(TestPlotExtremes)
#include "tst_plot_extremes.moc"
