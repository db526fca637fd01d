/*
 * Drives views, curves, axes, lines and layouts in small scenes and checks them by coordinates,
 * sizes, signals or painted pixels. A typical test places the items, links an axis to a view or
 * adds a curve to it, sets a range and then compares what the mapping, the size hint or the
 * rendered image gives. Where a grid layout is used, it is activated by hand before sizes are
 * read, since Qt otherwise puts layout off to the event loop. Expected results come from the
 * geometry or, for the visible range, from a plain scan over the same samples.
 */
#include "plot/axis_item.h"
#include "plot/graphics_layout.h"
#include "plot/infinite_line.h"
#include "plot/plot_curve.h"
#include "plot/plot_item.h"
#include "plot/plot_widget.h"
#include "plot/view_box.h"
#include "test_support.h"

#include <QFontMetricsF>
#include <QGraphicsGridLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include <cmath>
#include <memory>
#include <optional>
#include <random>

using plot::Range;
using plot::ViewBox;

Q_DECLARE_METATYPE(std::vector<double>)

namespace {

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

// A view alone in a scene, rendered to an image with a white background.
QImage render(QGraphicsScene &scene, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and columnHasInk takes any dark one for ink.
    image.fill(Qt::white);
    QPainter painter(&image);
    // Source and target are the same rectangle, so one scene unit is one pixel and mapViewToScene
    // results serve as image coordinates.
    scene.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

// Both row ends are inclusive and clamped to the image; column is not, so the caller must keep it
// inside. The limit of 200 lets a black pen on white count from about 22% coverage.
bool columnHasInk(const QImage &image, int column, int fromRow, int toRow)
{
    for (int row = std::max(fromRow, 0); row <= std::min(toRow, image.height() - 1); ++row) {
        if (qGray(image.pixel(column, row)) < 200)
            return true;
    }
    return false;
}

} // namespace

class TestPlotItems : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { failOnAnyWarning(); }
    void init() { failOnAnyWarning(); }

    void viewFitsCurveData_data()
    {
        QTest::addColumn<std::vector<double>>("y");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<Range>("yRange");
        const double nan = qQNaN();
        const double inf = qInf();
        QTest::newRow("NaN and infinities ignored") << std::vector<double>{1.0, nan, 3.0, inf, -inf, 2.0} << true
                                                    << plot::fittedRange(Range{1.0, 3.0}, 0.02);
        // A zero span cannot be mapped to pixels, so it is widened by 0.5 on each side.
        QTest::newRow("one value repeated") << std::vector<double>{5.0, 5.0, 5.0} << true << Range{4.5, 5.5};
        QTest::newRow("nothing finite") << std::vector<double>{nan, inf, nan} << false << Range{};
        QTest::newRow("empty") << std::vector<double>{} << false << Range{};
    }
    // Guards a view taking NaN, infinite or zero-span ranges from its curves' data.
    void viewFitsCurveData()
    {
        QFETCH(std::vector<double>, y);
        QFETCH(bool, fits);
        QFETCH(Range, yRange);
        ViewBox view;
        view.resize(200, 100);
        // Read before addItem, and the spy is connected before it too, because adding the curve is
        // what triggers the fit.
        const Range before = view.yRange();
        QSignalSpy changed(&view, &ViewBox::rangeChanged);
        view.addItem(new plot::PlotCurve(series(ramp(y.size())), series(y), QPen(Qt::red, 2)));
        if (!fits) {
            QCOMPARE(view.yRange(), before);
            QCOMPARE(changed.count(), 0);
            return;
        }
        QCOMPARE(view.yRange().min, yRange.min);
        QCOMPARE(view.yRange().max, yRange.max);
        QVERIFY(plot::isUsable(view.xRange()));
        // Both x and y change, yet one signal must cover the two.
        QCOMPARE(changed.count(), 1);
    }

    // Guards y pointing down, or scene and view mappings that do not invert each other.
    void mappingRoundTrip()
    {
        plot::PlotWidget widget;
        auto *view = new ViewBox;
        widget.scene()->addItem(view);
        view->setGeometry(QRectF(30, 20, 200, 100));
        view->setXRange(0.0, 10.0);
        view->setYRange(-1.0, 1.0);
        // The view covers scene x 30 to 230 and y 20 to 120, so y = 1, the top of the range, lands
        // on 20 and y = -1 on 120.
        QCOMPARE(view->mapViewToScene(QPointF(0.0, 1.0)), QPointF(30.0, 20.0));
        QCOMPARE(view->mapViewToScene(QPointF(10.0, -1.0)), QPointF(230.0, 120.0));
        QCOMPARE(view->mapSceneToView(QPointF(130.0, 70.0)), QPointF(5.0, 0.0));
    }

    // Guards a view that loses its overlays' geometry because it moved without resizing.
    void resizedFollowsMoves()
    {
        plot::PlotWidget widget;
        auto *holder = new QGraphicsWidget;
        widget.scene()->addItem(holder);
        auto *view = new ViewBox(holder);
        view->setGeometry(QRectF(0, 0, 100, 50));
        QSignalSpy resized(view, &ViewBox::resized);
        // Moving the holder leaves the view's own geometry as it was and changes only its place in
        // the scene, so a signal tied to size alone would not fire.
        holder->setPos(40, 10);
        QVERIFY(resized.count() >= 1);
        QCOMPARE(view->sceneBoundingRect(), QRectF(40, 10, 100, 50));
    }

    // Guards a hidden item still taking room in the layout, and an item in two layouts.
    void hiddenAxisTakesNoRoom()
    {
        plot::PlotWidget widget;
        widget.resize(400, 300);
        auto *layout = new plot::GraphicsLayout;
        widget.setCentralItem(layout);
        auto *plotItem = new plot::PlotItem;
        // Spans rows 1 and 2, so it shares a row with each hidden axis: moved in row 1 and spare
        // in row 2.
        layout->addItem(plotItem, 1, 11, 2, 1);
        plot::AxisItem *moved = plotItem->axis(Qt::LeftEdge);
        auto *spare = new plot::AxisItem(Qt::BottomEdge);
        spare->hide();
        layout->addItem(spare, 2, 0);
        moved->hide();
        layout->addItem(moved, 1, 10);
        // The outer grid goes first: it gives plotItem the size that the inner layout then shares
        // out.
        layout->layout()->activate();
        plotItem->layout()->activate();

        auto *ownGrid = static_cast<QGraphicsGridLayout *>(plotItem->layout());
        for (int i = 0; i < ownGrid->count(); ++i)
            QVERIFY(ownGrid->itemAt(i) != moved);
        QCOMPARE(moved->parentItem(), layout);
        // Columns 0 to 10 are empty or hold hidden items, so the plot in column 11 must start at
        // the very left, with no spacing left over from them.
        const QRectF cells = layout->gridLayout()->contentsRect();
        QCOMPARE(plotItem->geometry().left(), cells.left());
        QCOMPARE(plotItem->viewBox()->geometry().left(), 0.0);
        QCOMPARE(plotItem->geometry().bottom(), cells.bottom());

        moved->show();
        layout->layout()->activate();
        QVERIFY(moved->size().width() > 0.0);
        QCOMPARE(plotItem->geometry().left(), moved->geometry().right());
    }

    // Guards tick labels clipped by an axis that does not widen for long labels.
    void leftAxisWidensForLabels()
    {
        plot::PlotWidget widget;
        widget.resize(400, 300);
        auto *layout = new plot::GraphicsLayout;
        widget.setCentralItem(layout);
        auto *view = new ViewBox;
        auto *axis = new plot::AxisItem(Qt::LeftEdge);
        axis->linkToView(view);
        axis->setLabel(QStringLiteral("speed"), Qt::red);
        layout->addItem(axis, 0, 0);
        layout->addItem(view, 0, 1);
        view->setYRange(0.0, 1.0);
        layout->layout()->activate();
        const double narrow = axis->size().width();

        view->setYRange(-123456.0, 987654.0);
        // Lets work that the axis may have put off to the event loop run before its width is read.
        QCoreApplication::processEvents();
        layout->layout()->activate();
        const double wide = axis->size().width();
        QVERIFY(wide > narrow);
        const QFontMetricsF fm(axis->font());
        double widest = 0.0;
        const QList<double> ticks = axis->tickValues();
        QVERIFY(ticks.size() >= 2);
        for (double tick : ticks)
            widest = std::max(widest, fm.horizontalAdvance(QString::number(tick, 'f', 0)));
        // A lower bound: the longest label written out in full, plus one line height for the
        // rotated axis label.
        QVERIFY(wide >= widest + fm.height());
        QCOMPARE(view->geometry().left(), axis->geometry().right());
    }

    // Guards a view made shorter (a panel shown under the chart) moving every view beside
    // its axis sideways: with the range unchanged, the axis only widens.
    void leftAxisKeepsItsWidthWhenOnlyItsLengthChanges()
    {
        plot::PlotWidget widget;
        auto *view = new ViewBox;
        auto *axis = new plot::AxisItem(Qt::LeftEdge);
        widget.scene()->addItem(view);
        widget.scene()->addItem(axis);
        axis->linkToView(view);
        view->setYRange(11.7, 14.3, 0.0);
        // Lengths whose ticks need labels of different widths ("12.5" against "13").
        double widest = 0.0;
        // Going from 600 to 90 may leave only ticks with shorter labels, yet the width must not
        // fall; widest carries the last width into the next round.
        for (double height : {600.0, 90.0, 600.0, 60.0, 400.0}) {
            view->setGeometry(QRectF(80, 0, 400, height));
            axis->setGeometry(QRectF(0, 0, 80, height));
            const double width = axis->effectiveSizeHint(Qt::PreferredSize).width();
            QVERIFY2(width >= widest, qPrintable(QStringLiteral("%1 px at %2 px high, was %3").arg(width).arg(height).arg(widest)));
            widest = width;
        }
        // A new range measures the labels afresh.
        view->setYRange(0.0, 2.0, 0.0);
        // The kept width belongs to one range: labels for 0 to 2 are shorter than "12.5", so it
        // has to shrink here.
        QVERIFY(axis->effectiveSizeHint(Qt::PreferredSize).width() < widest);
    }

    // first and count describe the band expected under the pointer: the index of its first mark
    // and how many marks it joins.
    void crowdedMarksReadAsOneBand_data()
    {
        QTest::addColumn<std::vector<double>>("marks");
        QTest::addColumn<double>("pointer"); // a value on the axis
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");

        // The axis shows 0 ... 100 over 500 px: a unit is 5 px, a mark 9 px across.
        QTest::newRow("a lone mark") << std::vector<double>{50.0} << 50.5 << 0 << 1;
        // 40 and 44 lie at 200 and 220 px, further apart than the 9 px of a mark, so the pointer
        // finds the second one alone.
        QTest::newRow("two marks 20 px apart stay apart") << std::vector<double>{40.0, 44.0} << 44.0 << 1 << 1;
        std::vector<double> crowd;
        // Marks from 100 to 200 px, each overlapping the next by 4 px, form one chain. The pointer
        // at 151 px touches only a few of them and must still get all 21.
        for (int i = 0; i <= 20; ++i)
            crowd.push_back(20.0 + i);
        QTest::newRow("21 marks 5 px apart: one band, pointed at in its middle") << crowd << 30.2 << 0 << 21;
        crowd.push_back(80.0);
        QTest::newRow("a mark beyond the band stays its own") << crowd << 80.0 << 21 << 1;
        // 200,000 steps of 0.0004 cover 80 units, or 400 px, which puts 500 marks on each pixel.
        std::vector<double> many(200000);
        for (std::size_t i = 0; i < many.size(); ++i)
            many[i] = 10.0 + double(i) * 0.0004;
        QTest::newRow("200,000 marks over 400 px") << many << 30.0 << 0 << 200000;
        QTest::newRow("nothing near the pointer") << std::vector<double>{10.0, 90.0} << 50.0 << 0 << 0;
    }

    void crowdedMarksReadAsOneBand()
    {
        QFETCH(std::vector<double>, marks);
        QFETCH(double, pointer);
        QFETCH(int, first);
        QFETCH(int, count);
        plot::PlotWidget widget;
        auto *view = new ViewBox;
        auto *axis = new plot::AxisItem(Qt::BottomEdge);
        widget.scene()->addItem(view);
        widget.scene()->addItem(axis);
        view->setGeometry(QRectF(0, 0, 500, 200));
        axis->setGeometry(QRectF(0, 200, 500, 30));
        axis->linkToView(view);
        view->setXRange(0.0, 100.0, 0.0);
        axis->setMarks(marks, Qt::red, [](std::size_t, std::size_t) { return QString(); });
        // With 500 px for 100 units and no margin, a value times 5 is its pixel.
        const auto [at, many] = axis->marksAt(pointer * 5.0);
        QCOMPARE(int(many), count);
        if (count)
            QCOMPARE(int(at), first);
    }

    // Guards ticks computed against the axis's own height instead of its view's.
    void axisTicksFollowLinkedView()
    {
        plot::PlotWidget widget;
        auto *view = new ViewBox;
        auto *axis = new plot::AxisItem(Qt::BottomEdge);
        widget.scene()->addItem(view);
        widget.scene()->addItem(axis);
        view->setGeometry(QRectF(0, 0, 600, 200));
        axis->setGeometry(QRectF(0, 200, 600, 30));
        axis->linkToView(view);
        view->setXRange(0.0, 10.0);
        QCOMPARE(axis->tickValues().first(), 0.0);
        QCOMPARE(axis->tickValues().last(), 10.0);
        view->setXRange(100.0, 102.0);
        QVERIFY(axis->tickValues().first() >= 100.0);
        QVERIFY(axis->tickValues().last() <= 102.0);
        QVERIFY(axis->tickValues().size() >= 3);
    }

    void decimatedPaintKeepsSpikes_data()
    {
        QTest::addColumn<int>("count");
        // 200001 samples over 300 px put about 667 in each column, where 301 put about one.
        QTest::newRow("many samples per pixel") << 200001;
        QTest::newRow("few samples per pixel") << 301;
    }
    // Guards spikes dropped by decimation and lines drawn across a NaN gap.
    void decimatedPaintKeepsSpikes()
    {
        QFETCH(int, count);
        std::vector<double> y(std::size_t(count), 0.0);
        // The spike is one sample wide, at index 50007 of 200001 or 82 of 301, so thinning that
        // skips that sample loses the peak.
        const std::size_t spike = std::size_t(count) / 4 + 7;
        y[spike] = 1.0;
        // A gap in the right half: a line across it would show at y = 0 there.
        const std::size_t gapBegin = std::size_t(count) * 3 / 5;
        const std::size_t gapEnd = std::size_t(count) * 4 / 5;
        for (std::size_t i = gapBegin; i < gapEnd; ++i)
            y[i] = qQNaN();

        QGraphicsScene scene;
        auto *view = new ViewBox;
        scene.addItem(view);
        view->setGeometry(QRectF(0, 0, 300, 100));
        view->addItem(new plot::PlotCurve(series(ramp(y.size())), series(y), QPen(Qt::black, 2)));
        // Set after addItem, since adding the curve fits the view to its data. With y from -0.1 to
        // 1.1 the spike's top lies near row 8 and the zero line near row 91, so neither can be
        // taken for the other.
        view->setXRange(0.0, double(count - 1));
        view->setYRange(-0.1, 1.1);
        const QImage image = render(scene, QSize(300, 100));

        const QPointF top = view->mapViewToScene(QPointF(double(spike), 1.0));
        const int spikeColumn = int(top.x());
        bool spikeSeen = false;
        for (int c = spikeColumn - 1; c <= spikeColumn + 1; ++c)
            spikeSeen = spikeSeen || columnHasInk(image, c, int(top.y()) - 2, int(top.y()) + 2);
        QVERIFY(spikeSeen);

        const int zeroRow = int(view->mapViewToScene(QPointF(0.0, 0.0)).y());
        const int gapMiddle = int(view->mapViewToScene(QPointF(double(gapBegin + gapEnd) / 2.0, 0.0)).x());
        QVERIFY(!columnHasInk(image, gapMiddle, zeroRow - 3, zeroRow + 3));
        // Shows that the zero line is painted at these rows at all; on a blank image the gap check
        // would pass too.
        const int beforeGap = int(view->mapViewToScene(QPointF(double(gapBegin) * 0.9, 0.0)).x());
        QVERIFY(columnHasInk(image, beforeGap, zeroRow - 3, zeroRow + 3));
    }

    void visibleYRangeMatchesBruteForce_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        // Samples at x = i / 10 for i below 200000: a noisy walk, NaN for x in
        // [500, 530), +inf at x = 700 and -inf at x = 700.1.
        QTest::newRow("inside one block") << 10.01 << 10.2;
        // x[2500] is exactly 250, so both inclusive bounds fall on that sample.
        QTest::newRow("one sample, bounds on it") << 250.0 << 250.0;
        QTest::newRow("across every cache level") << 3.33 << 19876.5;
        QTest::newRow("past both ends of the data") << -100.0 << 1e9;
        QTest::newRow("partly NaN") << 495.0 << 505.0;
        QTest::newRow("all NaN") << 500.05 << 529.95;
        QTest::newRow("with the infinities") << 699.0 << 701.0;
        // Falls between x = 40.0 and 40.1, so no range is expected, as in the two rows after it.
        QTest::newRow("between two samples") << 40.01 << 40.09;
        QTest::newRow("beyond the data") << 30000.0 << 30001.0;
        QTest::newRow("reversed") << 20.0 << 10.0;
    }
    // Guards a fitted range that misses a visible sample, counts one outside the window, or takes a NaN or an infinity.
    void visibleYRangeMatchesBruteForce()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        // The seed is fixed, so each row sees the same walk. Standard libraries may draw normal
        // values differently, which does no harm because the expected range comes from the same
        // samples.
        std::mt19937 random(3);
        std::normal_distribution<double> noise(0.0, 1.0);
        std::vector<double> x(200000);
        std::vector<double> y(x.size());
        double level = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            x[i] = double(i) / 10.0;
            level += noise(random);
            y[i] = x[i] >= 500.0 && x[i] < 530.0 ? qQNaN() : level;
        }
        y[7000] = qInf();
        y[7001] = -qInf();
        // Stays empty until the first finite sample in the window, both bounds included; when none
        // is found, the curve must return no range either.
        std::optional<Range> expected;
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (x[i] < from || x[i] > to || !std::isfinite(y[i]))
                continue;
            expected = expected ? Range{std::min(expected->min, y[i]), std::max(expected->max, y[i])} : Range{y[i], y[i]};
        }
        const plot::PlotCurve curve(series(x), series(y), QPen(Qt::black, 2));
        const std::optional<Range> fitted = curve.visibleYRange(Range{from, to});
        QCOMPARE(fitted.has_value(), expected.has_value());
        if (expected) {
            QCOMPARE(fitted->min, expected->min);
            QCOMPARE(fitted->max, expected->max);
        }
    }

    // Guards a bounding rectangle that cuts off the pen at the data's extremes at some zoom (stale pixels).
    void curveBoundsIncludePen()
    {
        QGraphicsScene scene;
        auto *view = new ViewBox;
        scene.addItem(view);
        view->setGeometry(QRectF(0, 0, 200, 100));
        auto *curve = new plot::PlotCurve(series({0.0, 1.0, 2.0}), series({0.0, 3.0, 1.0}), QPen(Qt::black, 4));
        view->addItem(curve);
        // The two ranges give about 22 and 3 px per unit, while the 4 px pen must reach 2 px above
        // the peak in both. A margin in data units worth 2 px at the first zoom would be only 0.3
        // px at the second.
        for (double top : {3.5, 30.0}) {
            view->setYRange(-1.0, top);
            const QRectF bounds = curve->sceneBoundingRect();
            const double dataTop = view->mapViewToScene(QPointF(0.0, 3.0)).y();
            QVERIFY(bounds.top() <= dataTop - 2.0);
            // Caps the margin at 4 px, so a needlessly large rectangle fails too.
            QVERIFY(bounds.top() >= dataTop - 4.0);
        }
    }

    // Guards a line stopping short of the view after y changes, or a mouse area that scales with the zoom.
    void lineSpansViewAtAnyRange()
    {
        QGraphicsScene scene;
        auto *view = new ViewBox;
        scene.addItem(view);
        view->setGeometry(QRectF(0, 0, 200, 100));
        view->setXRange(0.0, 10.0);
        auto *line = new plot::InfiniteLine(QPointF(5.0, 0.5), QPen(Qt::black, 1));
        view->addItem(line);
        for (const Range &y : {Range{0.0, 1.0}, Range{-500.0, 500.0}}) {
            view->setYRange(y.min, y.max);
            // With the view 200 px wide these spans give 20 and 20,000 px per unit; the mouse area
            // must stay 4 to 12 px wide at both.
            for (double span : {10.0, 0.01}) {
                view->setXRange(5.0 - span / 2, 5.0 + span / 2);
                const QRectF hit = line->mapToScene(line->shape()).boundingRect();
                QVERIFY(hit.top() <= 0.0 && hit.bottom() >= 100.0);
                QVERIFY(hit.width() >= 4.0 && hit.width() <= 12.0);
                // Qt looks items up by their bounding rectangle before it tests the shape, so any
                // part of the mouse area outside it could miss clicks.
                QVERIFY(line->sceneBoundingRect().contains(hit));
            }
        }
    }
};

QTEST_MAIN(TestPlotItems)
#include "tst_plot_items.moc"
