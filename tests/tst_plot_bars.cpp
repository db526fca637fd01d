/*
 * Checks the pixels of dense plot curves against slow, plain references. One test cuts random bars
 * into rectangles and counts how often a pixel is covered; another compares the pixel rectangle
 * computed for a vertical line with what QPainter inks; a third renders a curve through a graphics
 * scene and compares it with lines drawn from brute-force column extremes; the last draws curves
 * with and without a shared group and requires equal images and bounds. The _data() slots supply
 * the rows the tests read with QFETCH, and the random generators have fixed seeds, so a failing
 * row can be repeated.
 */
#include "plot/bar_cover.h"
#include "plot/curve_group.h"
#include "plot/pixel_clip.h"
#include "plot/plot_curve.h"
#include "plot/view_box.h"
#include "test_support.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

using plot::PixelBar;
using plot::Range;

namespace {

// size is in logical pixels, the image holds size * dpr device pixels: 240 x 120 at scale 2 gives
// 480 x 240. A painter on it works in logical units, while pixel() and image comparisons see
// device pixels. The fill is needed because a new QImage is uninitialised, and white is what the
// tests take as not drawn.
QImage blank(const QSize &size, double dpr)
{
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    return image;
}

// Bars in ascending columns: each column has a bar with the given chance, and a bar
// reaches the previous one's middle (a dense line) with the given chance.
std::vector<PixelBar> randomBars(int columns, int rows, int presentPercent, int joinedPercent, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> row(-5, rows + 5);
    std::vector<PixelBar> bars;
    for (int c = 0; c < columns; ++c) {
        if (percent(random) >= presentPercent)
            continue;
        int a = row(random);
        int b = row(random);
        // Only a bar in the column directly before can be joined to; after a skipped column both
        // ends stay random. After a bar with top 10 and bottom 21 the joined end is row 15, so the
        // two bars share at least that row.
        if (!bars.empty() && bars.back().column == c - 1 && percent(random) < joinedPercent)
            b = (bars.back().top + bars.back().bottom) / 2;
        // bottom is exclusive: the + 1 keeps a bar one row tall when both ends fall on the same
        // row.
        bars.push_back({c, std::min(a, b), std::max(a, b) + 1});
    }
    return bars;
}

// A curve, and which of two views with their own time windows draws it.
struct Layer
{
    plot::PlotCurve::Series x;
    plot::PlotCurve::Series y;
    QColor colour;
    int window = 0;
};

// What the layers' curves draw, each in its view's window and then with both windows
// panned by a fraction of a pixel column, and the curves' data bounds. The curves are of
// group when given (which outlives them), each on its own otherwise.
struct Drawn
{
    std::vector<QImage> images;
    std::vector<std::pair<Range, Range>> bounds;
};

// Builds a fresh scene on each call, so a run with a group and one without start from the same
// state and differ in the group pointer alone. The two views lie on top of each other, so layers
// of either window end up in the same image.
Drawn drawLayers(const std::vector<Layer> &layers, const Range (&windows)[2], plot::CurveGroup *group)
{
    const QSize size(240, 120);
    QGraphicsScene scene;
    plot::ViewBox *views[2];
    for (plot::ViewBox *&view : views) {
        view = new plot::ViewBox;
        scene.addItem(view);
        view->setGeometry(QRectF(QPointF(0, 0), QSizeF(size)));
        view->setYRange(-120.0, 120.0);
    }
    Drawn drawn;
    for (const Layer &layer : layers) {
        QPen pen(layer.colour, 2.0);
        pen.setCosmetic(true);
        auto *curve = new plot::PlotCurve(layer.x, layer.y, pen, plot::MinMaxBlocks(), group);
        views[layer.window]->addItem(curve);
        Range x;
        Range y;
        if (curve->dataBounds(&x, &y))
            drawn.bounds.emplace_back(x, y);
    }
    // The second pass moves the windows by 0.37 of a pixel column: 0 to 6000 over 240 columns has
    // 25 units a column and moves by 9.25. Both passes draw the same curve objects, so anything
    // kept from the first frame must not spoil the second.
    for (const double shift : {0.0, 0.37}) {
        for (int w = 0; w < 2; ++w) {
            const double step = shift * windows[w].span() / size.width();
            views[w]->setXRange(windows[w].min + step, windows[w].max + step);
        }
        QImage image = blank(size, 1.0);
        QPainter painter(&image);
        scene.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), QRectF(QPointF(0, 0), QSizeF(size)));
        painter.end();
        drawn.images.push_back(image);
    }
    return drawn;
}

} // namespace

class TestPlotBars : public QObject
{
    Q_OBJECT

private slots:
    // initTestCase() runs once before the first test, init() again before each data row, so the
    // helper is called anew for every row.
    void initTestCase() { failOnAnyWarning(); }
    void init() { failOnAnyWarning(); }

    void coverIsExact_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("presentPercent");
        QTest::addColumn<int>("joinedPercent");
        QTest::addColumn<int>("rows");
        for (const int width : {1, 2, 3, 4}) {
            QTest::addRow("dense joined line, %d px", width) << width << 100 << 100 << 60;
            QTest::addRow("dense unjoined bars with holes between, %d px", width) << width << 100 << 0 << 60;
            QTest::addRow("sparse bars with empty columns, %d px", width) << width << 40 << 50 << 60;
            QTest::addRow("bars one row tall, %d px", width) << width << 90 << 30 << 0;
        }
    }
    // Guards pixels of a bar left out, drawn twice or set outside the bars when they are cut into rectangles.
    void coverIsExact()
    {
        QFETCH(int, width);
        QFETCH(int, presentPercent);
        QFETCH(int, joinedPercent);
        QFETCH(int, rows);
        const int columns = 300;
        const std::vector<PixelBar> bars
            = randomBars(columns, rows, presentPercent, joinedPercent, unsigned(width * 1000 + presentPercent + rows));
        QVERIFY(!bars.empty());
        std::vector<QRect> cover;
        plot::coverBars(bars, width, cover);

        // Pixel counts from the bars and from the rectangles, over a grid holding both.
        const int top = -10;
        // Bars lie within rows -5 to rows + 5, so a grid from row -10 to rows + 9 leaves a margin
        // in which stray pixels are still counted. A bar is width pixels wide from its column on:
        // the last possible one, at column 299, ends at 298 + width, one short of the last grid
        // column.
        const int height = rows + 20;
        const int gridWidth = columns + width;
        std::vector<int> expected(std::size_t(gridWidth * height), 0);
        std::vector<int> covered(expected.size(), 0);
        for (const PixelBar &bar : bars) {
            for (int x = bar.column; x < bar.column + width; ++x)
                for (int y = bar.top; y < bar.bottom; ++y)
                    expected[std::size_t((y - top) * gridWidth + x)] = 1;
        }
        for (const QRect &r : cover) {
            QVERIFY(r.width() > 0 && r.height() > 0);
            // Has to pass before the counting below, which would otherwise write outside the
            // vector. right() and bottom() of a QRect are the last pixel inside, hence < here and
            // <= in the loops.
            QVERIFY(r.left() >= 0 && r.right() < gridWidth && r.top() >= top && r.bottom() < top + height);
            // Counts where the bars only mark: a pixel in two rectangles gives 2 against 1, one
            // left out gives 0 against 1, and one outside the bars gives 1 against 0.
            for (int x = r.left(); x <= r.right(); ++x)
                for (int y = r.top(); y <= r.bottom(); ++y)
                    ++covered[std::size_t((y - top) * gridWidth + x)];
        }
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (covered[i] != expected[i])
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) covered %3 times, expected %4")
                                     .arg(int(i) % gridWidth)
                                     .arg(int(i) / gridWidth + top)
                                     .arg(covered[i])
                                     .arg(expected[i])));
        }
        // The point of it: fewer rows to fill than the bars have, where they overlap.
        if (joinedPercent == 100) {
            // Bar rows count once for each pixel of the width, as if every pixel column were
            // filled alone, while a rectangle counts its rows once however wide it is. A bar of 20
            // rows at width 3 adds 60, a rectangle of 20 rows adds 20.
            long barRows = 0;
            long coverRows = 0;
            for (const PixelBar &bar : bars)
                barRows += long(bar.bottom - bar.top) * width;
            for (const QRect &r : cover)
                coverRows += r.height();
            QVERIFY2(coverRows < barRows, qPrintable(QStringLiteral("%1 rows for %2").arg(coverRows).arg(barRows)));
        }
    }

    void linePixelsAsQtDrawsThem_data()
    {
        QTest::addColumn<double>("dpr");
        QTest::addColumn<double>("offset");
        QTest::addColumn<bool>("capped");
        for (const bool capped : {true, false}) {
            const char *cap = capped ? "square cap" : "flat cap";
            QTest::addRow("%s, scale 1", cap) << 1.0 << 0.0 << capped;
            QTest::addRow("%s, scale 2, shifted by whole pixels", cap) << 2.0 << 3.0 << capped;
            QTest::addRow("%s, scale 1.5, shifted by half a pixel", cap) << 1.5 << 0.5 << capped;
        }
    }
    // Guards a bar filled a row longer or shorter than Qt draws the same line, at any end position.
    void linePixelsAsQtDrawsThem()
    {
        QFETCH(double, dpr);
        QFETCH(double, offset);
        QFETCH(bool, capped);
        std::mt19937 random(7);
        std::uniform_real_distribution<double> position(-3.0, 33.0);
        for (int trial = 0; trial < 400; ++trial) {
            // Ends on whole and quarter pixels too, where rounding rules show.
            double a = position(random);
            double b = position(random);
            if (trial % 3 == 0)
                a = std::round(a * 4.0) / 4.0;
            if (trial % 5 == 0)
                b = std::round(b);
            if (std::abs(a - b) < 0.5)
                b = a + 0.5;
            // Qt gets logical units, hence the division; multiplied back and shifted, the same
            // line goes to verticalLinePixels() in device pixels. At scale 1.5 with offset 0.5, a
            // top of 9 is drawn at 6 under a translation of 1/3 and expected from 9.5.
            const double top = std::min(a, b) / dpr;
            const double bottom = std::max(a, b) / dpr;
            const double x = 4.5 / dpr;

            QImage image(QSize(10, 40), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            image.setDevicePixelRatio(dpr);
            {
                QPainter painter(&image);
                painter.translate(0.0, offset / dpr);
                QPen pen(Qt::black, 1.0);
                pen.setCosmetic(true);
                pen.setCapStyle(capped ? Qt::SquareCap : Qt::FlatCap);
                painter.setPen(pen);
                painter.drawLine(QLineF(x, top, x, bottom));
            }
            const QRect pixels
                = plot::verticalLinePixels(x * dpr, top * dpr + offset, bottom * dpr + offset, capped);
            for (int row = 0; row < image.height(); ++row) {
                for (int column = 0; column < image.width(); ++column) {
                    // Without antialiasing a pixel is either inked or left white, so any colour
                    // but white counts as drawn. The whole image is checked, so ink in a
                    // neighbouring column fails too.
                    const bool ink = image.pixel(column, row) != qRgb(255, 255, 255);
                    if (ink != pixels.contains(column, row))
                        QFAIL(qPrintable(QStringLiteral("line %1 .. %2: pixel (%3, %4) drawn %5")
                                             .arg(top * dpr + offset)
                                             .arg(bottom * dpr + offset)
                                             .arg(column)
                                             .arg(row)
                                             .arg(ink)));
                }
            }
        }
    }

    void denseCurveAsLinesDrawIt_data()
    {
        QTest::addColumn<double>("penWidth");
        QTest::addColumn<bool>("flatCap");
        QTest::addColumn<double>("dpr");
        QTest::addColumn<double>("alpha");
        QTest::newRow("cosmetic hairline") << 0.0 << false << 1.0 << 1.0;
        QTest::newRow("1 px") << 1.0 << false << 1.0 << 1.0;
        QTest::newRow("2 px") << 2.0 << false << 1.0 << 1.0;
        QTest::newRow("3 px, flat cap") << 3.0 << true << 1.0 << 1.0;
        QTest::newRow("4 px") << 4.0 << false << 1.0 << 1.0;
        QTest::newRow("2 px on a screen of scale 2") << 2.0 << false << 2.0 << 1.0;
        QTest::newRow("1 px on a screen of scale 2, translucent") << 1.0 << false << 2.0 << 0.5;
    }
    // Guards a dense curve drawn with other pixels than bars of Qt lines from each pixel column's extremes.
    void denseCurveAsLinesDrawIt()
    {
        QFETCH(double, penWidth);
        QFETCH(bool, flatCap);
        QFETCH(double, dpr);
        QFETCH(double, alpha);
        const QSize size(240, 120);
        // Samples off the column edges, each device column holding several, with runs of
        // NaN: a noisy walk with spikes.
        const int perColumn = 5;
        // Gives 1200 samples at scale 1 and 2400 at scale 2. With x = i + 0.37 and a view from 0
        // to count, a device column spans 5 units: sample 7, at 7.37, falls in column 1, clear of
        // its edges at 5 and 10.
        const int count = int(size.width() * dpr) * perColumn;
        auto x = std::make_shared<std::vector<double>>();
        auto y = std::make_shared<std::vector<double>>();
        std::mt19937 random(11);
        std::normal_distribution<double> noise(0.0, 1.0);
        double level = 0.0;
        for (int i = 0; i < count; ++i) {
            x->push_back(double(i) + 0.37);
            // The walk goes on through spikes and gaps, since those change value alone. Samples
            // 380 to 399 of every 400 are NaN, exactly four columns (76 to 79 the first time), so
            // a column here holds either five numbers or none.
            level += noise(random);
            double value = level + (i % 97 == 0 ? 25.0 : 0.0);
            if (i % 400 >= 380)
                value = qQNaN();
            y->push_back(value);
        }

        QColor colour(200, 30, 60);
        colour.setAlphaF(float(alpha));
        QPen pen(colour, penWidth);
        pen.setCosmetic(true);
        if (flatCap)
            pen.setCapStyle(Qt::FlatCap);

        QGraphicsScene scene;
        auto *view = new plot::ViewBox;
        scene.addItem(view);
        view->setGeometry(QRectF(QPointF(0, 0), QSizeF(size)));
        view->addItem(new plot::PlotCurve(x, y, pen));
        view->setYRange(-40.0, 60.0);
        // The view spans count samples over size.width() * dpr device columns.
        view->setXRange(0.0, double(count));

        QImage drawn = blank(size, dpr);
        {
            QPainter painter(&drawn);
            scene.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), QRectF(QPointF(0, 0), QSizeF(size)));
        }

        // Each device column's extremes by brute force, drawn as the bars a 1 px pen
        // draws: from the first to the last extreme, lengthened to reach the previous
        // column's last one where the line goes on, by half the pen's width at each end,
        // repeated a device pixel further right for each further pixel of the pen.
        const double width = std::max(penWidth, 1.0);
        // A wide pen is built from 1 px lines: 3 px gives three passes, for column 10 at scale 1
        // at x = 10.5, 11.5 and 12.5, with 1.5 more length at each end. A pen of width 0 stays a
        // hairline but counts as 1 px in the lengthening.
        const int passes = penWidth > 1.0 ? int(penWidth) : 1;
        QPen linePen = pen;
        linePen.setWidthF(penWidth > 1.0 ? 1.0 : penWidth);
        QImage expected = blank(size, dpr);
        {
            QPainter painter(&expected);
            painter.setPen(linePen);
            const auto pixelY = [&](double value) { return view->mapViewToScene(QPointF(0.0, value)).y(); };
            const int columns = int(size.width() * dpr);
            bool previousFinite = false;
            double previousLast = 0.0;
            for (int c = 0; c < columns; ++c) {
                double low = qInf();
                double high = -qInf();
                int lowAt = -1;
                int highAt = -1;
                const int begin = c * perColumn;
                for (int i = begin; i < begin + perColumn; ++i) {
                    const double v = (*y)[std::size_t(i)];
                    if (std::isnan(v))
                        continue;
                    if (v < low) {
                        low = v;
                        lowAt = i;
                    }
                    if (v > high) {
                        high = v;
                        highAt = i;
                    }
                }
                const bool connected = begin > 0 && !std::isnan((*y)[std::size_t(begin)])
                    && !std::isnan((*y)[std::size_t(begin - 1)]);
                if (lowAt < 0) {
                    previousFinite = false;
                    continue;
                }
                // The extreme with the lower index is met first; the other is where the line
                // leaves the column, and what the next column is joined to. Equal indexes mean
                // that one sample is both.
                const double first = pixelY(lowAt <= highAt ? low : high);
                const double last = pixelY(lowAt <= highAt ? high : low);
                double top = std::min(first, last);
                double bottom = std::max(first, last);
                // A bar from 40 to 50 after a column that ended at 62 is drawn from 40 to 62, so
                // no gap shows between the two columns.
                if (connected && previousFinite) {
                    top = std::min(top, previousLast);
                    bottom = std::max(bottom, previousLast);
                }
                for (int pass = 0; pass < passes; ++pass) {
                    const double px = (c + 0.5 + pass) / dpr;
                    painter.drawLine(QLineF(px, top - width / 2, px, bottom + width / 2));
                }
                previousFinite = true;
                previousLast = last;
            }
        }
        if (alpha == 1.0) {
            QCOMPARE(drawn, expected);
        } else {
            // A translucent pen shows where its pixels are: they must be the same.
            for (int row = 0; row < drawn.height(); ++row)
                for (int column = 0; column < drawn.width(); ++column)
                    QCOMPARE(drawn.pixel(column, row) == qRgb(255, 255, 255),
                             expected.pixel(column, row) == qRgb(255, 255, 255));
        }
    }

    void groupedCurvesDrawAsAlone_data()
    {
        QTest::addColumn<bool>("axisEach");
        QTest::addColumn<bool>("unequalLengths");
        QTest::addColumn<bool>("twoWindows");
        QTest::addColumn<bool>("nanTime");
        QTest::newRow("one time axis, one window") << false << false << false << false;
        QTest::newRow("a time axis each") << true << false << false << false;
        QTest::newRow("one time axis, series of different lengths") << false << true << false << false;
        QTest::newRow("one time axis, two windows") << false << false << true << false;
        QTest::newRow("a time axis each, the last starting with NaN") << true << false << false << true;
    }
    // Guards curves sharing what they work out of their time axis through a group taking
    // another curve's columns or bounds: of another axis, length or window.
    void groupedCurvesDrawAsAlone()
    {
        QFETCH(bool, axisEach);
        QFETCH(bool, unequalLengths);
        QFETCH(bool, twoWindows);
        QFETCH(bool, nanTime);
        const std::size_t count = 6000;
        const QColor colours[] = {QColor(200, 30, 60), QColor(30, 120, 200), QColor(40, 160, 40)};
        std::vector<Layer> layers;
        plot::PlotCurve::Series sharedX;
        for (int k = 0; k < 3; ++k) {
            const double spacing = axisEach ? 1.0 + 0.1 * k : 1.0;
            auto x = std::make_shared<std::vector<double>>();
            auto y = std::make_shared<std::vector<double>>();
            std::mt19937 random(unsigned(21 + k));
            std::normal_distribution<double> noise(0.0, 1.0);
            double level = 0.0;
            // Lengths are 6000, 4500 and 3000 for unequal series. x keeps its 6000 entries, so
            // columns worked out for one curve's length reach past the end of a shorter one.
            const std::size_t length = unequalLengths ? count - std::size_t(k) * 1500 : count;
            for (std::size_t i = 0; i < count; ++i) {
                x->push_back(double(i) * spacing + 0.37);
                level += noise(random);
                if (i < length)
                    y->push_back(level + (i % 89 == 0 ? 40.0 : 0.0));
            }
            // Has to come before x is moved into sharedX. The row that asks for a NaN also asks
            // for an axis each, so it reaches the third curve alone.
            if (nanTime && k == 2)
                (*x)[0] = qQNaN();
            // Without an axis each, the first x is kept and the later ones are dropped, so the
            // layers share one vector and not merely equal values.
            if (!sharedX || axisEach)
                sharedX = std::move(x);
            layers.push_back({sharedX, std::move(y), colours[k], twoWindows ? k % 2 : 0});
        }
        // With two windows the curves go to views 0, 1 and 0. The second window, 1500 to 3600,
        // lies inside the first but has 8.75 units a pixel column against 25, so columns of one
        // are wrong in the other.
        const Range windows[2] = {{0.0, double(count)}, {0.25 * count, 0.6 * count}};

        // Declared outside drawLayers(), so it still exists when the scene there is destroyed.
        plot::CurveGroup group;
        const Drawn grouped = drawLayers(layers, windows, &group);
        const Drawn alone = drawLayers(layers, windows, nullptr);
        QCOMPARE(grouped.bounds, alone.bounds);
        QCOMPARE(grouped.images.size(), alone.images.size());
        for (std::size_t i = 0; i < grouped.images.size(); ++i)
            QCOMPARE(grouped.images[i], alone.images[i]);
    }
};

// Sets up a GUI application, which the graphics scene needs. The .moc include stays below the
// class because Q_OBJECT is used in a .cpp file.
QTEST_MAIN(TestPlotBars)
#include "tst_plot_bars.moc"
