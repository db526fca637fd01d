/*
 * Qt Test cases that send wheel and mouse events to a plot widget's viewport and compare view
 * ranges, signals and item positions before and after. StackedViews builds the scene each case
 * starts from, and wheel() and drag() turn viewport pixels into events. A case builds a stack,
 * waits in settle() until the overlays lie on the main view, finds its target through
 * viewportPos() or mainCentre(), acts, and then checks. Rows for the data-driven cases come from
 * the slot of the same name ending in _data.
 */
#include "plot/graphics_layout.h"
#include "plot/infinite_line.h"
#include "plot/plot_curve.h"
#include "plot/plot_item.h"
#include "plot/plot_widget.h"
#include "plot/text_label.h"
#include "plot/view_box.h"
#include "test_support.h"

#include <QGraphicsScene>
#include <QSignalSpy>
#include <QWheelEvent>

#include <memory>
#include <vector>

using plot::Range;
using plot::ViewBox;

namespace {

// The chart's arrangement in small: a main view inside a plot item, and overlay views
// added straight to the scene on top of it, kept on the main view's rectangle.
class StackedViews
{
public:
    // Links run from neighbour to neighbour: overlay 0 follows the main view, overlay 1 follows
    // overlay 0, and so on. With linked false the x ranges stay separate, so a changed range tells
    // which view took the action.
    explicit StackedViews(int overlayCount, bool linked = true)
    {
        widget.resize(480, 320);
        layout = new plot::GraphicsLayout;
        widget.setCentralItem(layout);
        plotItem = new plot::PlotItem;
        plotItem->setMouseEnabled(true, false);
        layout->addItem(plotItem, 1, 1);
        // The line and label cases place items at y 1.0 and 2.0, which must stay inside this range
        // to be on screen.
        plotItem->setYRange(-4.0, 4.0);
        main = plotItem->viewBox();

        // One time vector serves the curves of all overlays: 1001 samples from 0 to 100 in steps
        // of 0.1.
        auto time = std::make_shared<std::vector<double>>();
        for (int i = 0; i <= 1000; ++i)
            time->push_back(i * 0.1);
        for (int k = 0; k < overlayCount; ++k) {
            auto *view = new ViewBox;
            widget.scene()->addItem(view);
            view->setMouseEnabled(true, false);
            // overlays.back() is still the previous view here, because this one is appended at the
            // end of the pass. Appending it earlier would link the view to itself.
            if (linked)
                view->setXLink(overlays.empty() ? main : overlays.back());
            auto values = std::make_shared<std::vector<double>>();
            for (int i = 0; i <= 1000; ++i)
                values->push_back((k + 1) * std::sin(i * 0.01));
            view->addItem(new plot::PlotCurve(time, values, QPen(Qt::blue, 2)));
            overlays.push_back(view);
        }
        // The layout does not place the overlays, so they copy the main view's rectangle whenever
        // it changes. The connection is made before show() so that a resize caused by showing the
        // window reaches them too.
        QObject::connect(main, &ViewBox::resized, main, [this] {
            for (ViewBox *view : overlays)
                view->setGeometry(main->sceneBoundingRect());
        });
        widget.show();
    }

    // Must succeed before a test computes positions, since the rectangles are not final until the
    // window has been laid out. A stack without overlays yields false. Checking the last overlay
    // is enough, as the resize handler places them in order.
    bool settle()
    {
        if (!QTest::qWaitForWindowExposed(&widget))
            return false;
        // Layout requests are posted events in Qt, so the main view may get its final rectangle
        // only while these are processed.
        QCoreApplication::processEvents();
        return !overlays.empty() && overlays.back()->geometry() == main->sceneBoundingRect();
    }

    // The main view comes first, so overlay k is found at index k + 1.
    std::vector<ViewBox *> allViews() const
    {
        std::vector<ViewBox *> views{main};
        views.insert(views.end(), overlays.begin(), overlays.end());
        return views;
    }

    // The result is in whole pixels, so a position taken through here can be off by a fraction of
    // a pixel.
    QPoint viewportPos(const QPointF &scenePos) const { return widget.mapFromScene(scenePos); }
    QPoint mainCentre() const { return viewportPos(main->sceneBoundingRect().center()); }

    plot::PlotWidget widget;
    plot::GraphicsLayout *layout = nullptr;
    plot::PlotItem *plotItem = nullptr;
    ViewBox *main = nullptr;
    // Kept in the order they were added to the scene; the tests count on the last one lying on
    // top. The scene owns the views, these pointers do not.
    std::vector<ViewBox *> overlays;
};

// The angle is in eighths of a degree, so 120 is one notch of a common wheel. sendEvent() delivers
// at once, so the effect can be checked as soon as this returns.
void wheel(QWidget *viewport, const QPoint &pos, int angle)
{
    QWheelEvent event(QPointF(pos), QPointF(viewport->mapToGlobal(pos)), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &event);
}

// Moves in two steps, so the receiver sees a move on the way as well as one at the end point. The
// release happens where the last move ended and adds no distance of its own.
void drag(QWidget *viewport, const QPoint &from, const QPoint &to)
{
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    const QPoint half = from + (to - from) / 2;
    QTest::mouseMove(viewport, half);
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
}

enum class Action { Wheel, Drag };

} // namespace

// Lets QTest carry an Action in a data column. The macro has to stand at global scope, hence after
// the unnamed namespace is closed.
Q_DECLARE_METATYPE(Action)

class TestPlotMouse : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { failOnAnyWarning(); }
    // Runs again before each data row, while initTestCase() runs once ahead of the first test.
    void init() { failOnAnyWarning(); }

    void linkedViewsMoveTogether_data()
    {
        QTest::addColumn<Action>("action");
        QTest::newRow("wheel over the top view") << Action::Wheel;
        QTest::newRow("left drag over the top view") << Action::Drag;
    }
    // Guards a mouse action reaching only the view under the pointer, or moving y with y mouse off.
    void linkedViewsMoveTogether()
    {
        QFETCH(Action, action);
        StackedViews stack(3);
        QVERIFY(stack.settle());
        const std::vector<ViewBox *> views = stack.allViews();
        const Range before = stack.main->xRange();
        std::vector<Range> yBefore;
        for (ViewBox *view : views)
            yBefore.push_back(view->yRange());

        QWidget *viewport = stack.widget.viewport();
        const QPoint centre = stack.mainCentre();
        // The drag also goes 25 pixels down, so a view that wrongly follows the pointer in y shows
        // up in the y comparison below.
        if (action == Action::Wheel)
            wheel(viewport, centre, 120);
        else
            drag(viewport, centre, centre + QPoint(60, 25));

        const Range after = stack.main->xRange();
        // Without this check the comparisons below would also pass if the event had reached no
        // view at all.
        QVERIFY(after != before);
        // A positive wheel angle must zoom in, giving a smaller span. Dragging right must pull the
        // data along with the pointer, which brings smaller x values into view.
        if (action == Action::Wheel)
            QVERIFY(after.span() < before.span());
        else
            QVERIFY(after.min < before.min);
        for (std::size_t k = 0; k < views.size(); ++k) {
            QCOMPARE(views[k]->xRange(), after);
            QCOMPARE(views[k]->yRange(), yBefore[k]);
        }
    }

    void topmostVisibleViewTakesAction_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<bool>("hideTop");
        QTest::newRow("wheel, top view shown") << Action::Wheel << false;
        QTest::newRow("wheel, top view hidden") << Action::Wheel << true;
        QTest::newRow("drag, top view shown") << Action::Drag << false;
        QTest::newRow("drag, top view hidden") << Action::Drag << true;
    }
    // Guards the mouse acting on a view beneath the top one, or on a hidden view.
    void topmostVisibleViewTakesAction()
    {
        QFETCH(Action, action);
        QFETCH(bool, hideTop);
        // Unlinked views are needed here: in a linked stack a change would spread to the others
        // and hide which view received the event.
        StackedViews stack(2, false);
        QVERIFY(stack.settle());
        ViewBox *top = stack.overlays[1];
        ViewBox *below = stack.overlays[0];
        if (hideTop)
            top->hide();
        ViewBox *expected = hideTop ? below : top;
        ViewBox *untouched = hideTop ? top : below;
        const Range expectedBefore = expected->xRange();
        const Range untouchedBefore = untouched->xRange();
        const Range mainBefore = stack.main->xRange();

        QWidget *viewport = stack.widget.viewport();
        const QPoint centre = stack.mainCentre();
        if (action == Action::Wheel)
            wheel(viewport, centre, -240);
        else
            drag(viewport, centre, centre - QPoint(50, 0));

        QVERIFY(expected->xRange() != expectedBefore);
        QCOMPARE(untouched->xRange(), untouchedBefore);
        QCOMPARE(stack.main->xRange(), mainBefore);
    }

    void clickVersusDrag_data()
    {
        QTest::addColumn<QPoint>("movement");
        QTest::addColumn<bool>("clicked");
        // Qt's default start drag distance is 10 pixels. The jitter has a Manhattan length of 1 +
        // 1 = 2 and stays below it, while 40 is well beyond.
        QTest::newRow("still") << QPoint(0, 0) << true;
        QTest::newRow("jitter below the drag distance") << QPoint(1, 1) << true;
        QTest::newRow("drag") << QPoint(40, 0) << false;
    }
    // Guards a pan being taken for a click (a stray cursor line), or a click being lost.
    void clickVersusDrag()
    {
        QFETCH(QPoint, movement);
        QFETCH(bool, clicked);
        StackedViews stack(2);
        QVERIFY(stack.settle());
        QSignalSpy spy(&stack.widget, &plot::PlotWidget::sceneClicked);
        QWidget *viewport = stack.widget.viewport();
        const QPoint from = stack.mainCentre();
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, from + movement);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + movement);
        QCOMPARE(spy.count(), clicked ? 1 : 0);
        // The reported position must be that of the release, not of the press; the jitter row
        // tells them apart by one pixel each way.
        if (clicked)
            QCOMPARE(spy.at(0).at(0).toPointF(), stack.widget.mapToScene(from + movement));
    }

    // Guards the line's click being lost under the overlays, or coming after the scene's click.
    void lineClickComesBeforeSceneClick()
    {
        StackedViews stack(3);
        QVERIFY(stack.settle());
        const double x = stack.main->xRange().min + stack.main->xRange().span() * 0.3;
        auto *line = new plot::InfiniteLine(QPointF(x, 0.0), QPen(Qt::black, 3));
        stack.main->addItem(line);
        // Both lambdas append as the signals arrive, so the list records their order. Comparing
        // the whole list also catches a signal that comes twice or not at all.
        QStringList order;
        connect(line, &plot::InfiniteLine::clicked, this, [&order] { order << QStringLiteral("line"); });
        connect(&stack.widget, &plot::PlotWidget::sceneClicked, this, [&order] { order << QStringLiteral("scene"); });

        const QPoint at = stack.viewportPos(stack.main->mapViewToScene(QPointF(x, 1.0)));
        // Two pixels beside the line, so a near hit has to count as a click on it as well.
        QTest::mouseClick(stack.widget.viewport(), Qt::LeftButton, {}, at + QPoint(2, 0));
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(order, (QStringList{QStringLiteral("line"), QStringLiteral("scene")}));
    }

    void lineDrag_data()
    {
        QTest::addColumn<int>("pixels");
        // A negative value, as in the first row, is a marker: the test then works out the target
        // from the pixels. It cannot clash with a real target, since the bounds are positive.
        QTest::addColumn<double>("expected");
        // Views show 0..100 over their width; the line starts at 50, bounds are 20..70.
        QTest::newRow("free drag") << 40 << -1.0;
        // In a view 480 pixels wide a pixel is about 0.21 units, so 400 pixels would carry the
        // line some 83 units, far beyond the 20 units left to the bound. The free drag of 40
        // pixels covers about 8 and stays inside.
        QTest::newRow("stops at the upper bound") << 400 << 70.0;
        QTest::newRow("stops at the lower bound") << -400 << 20.0;
    }
    // Guards a line drag that does not move, passes the bounds, pans the views or counts as a click.
    void lineDrag()
    {
        QFETCH(int, pixels);
        QFETCH(double, expected);
        StackedViews stack(2);
        QVERIFY(stack.settle());
        stack.main->setXRange(0.0, 100.0);
        auto *line = new plot::InfiniteLine(QPointF(50.0, 1.0), QPen(Qt::black, 3));
        line->setBounds(20.0, 70.0);
        stack.main->addItem(line);
        QSignalSpy dragged(line, &plot::InfiniteLine::dragged);
        QSignalSpy clicked(line, &plot::InfiniteLine::clicked);
        QSignalSpy sceneClicked(&stack.widget, &plot::PlotWidget::sceneClicked);
        // Records the line's value at the moment of each signal, to show that the value is already
        // updated when listeners run.
        QList<double> valuesSeen;
        connect(line, &plot::InfiniteLine::dragged, this, [&valuesSeen, line] { valuesSeen << line->value(); });

        const QPoint from = stack.viewportPos(stack.main->mapViewToScene(QPointF(50.0, 1.0)));
        drag(stack.widget.viewport(), from, from + QPoint(pixels, 30));

        const double pixel = 100.0 / stack.main->size().width();
        if (expected < 0.0)
            expected = 50.0 + pixels * pixel;
        // Mouse positions are whole pixels, so the line may end up to one pixel from the computed
        // value; the extra hundredth leaves room for floating-point error.
        QVERIFY2(qAbs(line->value() - expected) <= 1.01 * pixel,
                 qPrintable(QStringLiteral("%1 instead of %2").arg(line->value()).arg(expected)));
        // The pointer also went 30 pixels down, which must not shift the line's own y.
        QCOMPARE(line->position().y(), 1.0);
        QVERIFY(dragged.count() >= 1);
        QCOMPARE(valuesSeen.last(), line->value());
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(sceneClicked.count(), 0);
        QCOMPARE(stack.main->xRange(), (Range{0.0, 100.0}));
    }

    // Guards the auto-range button leaving views zoomed, or its click also reaching the scene.
    void autoRangeButtonRestoresWholeData()
    {
        StackedViews stack(3);
        QVERIFY(stack.settle());
        // Taken before any zoom, this is the range the button has to bring back.
        const Range whole = stack.overlays.back()->xRange();
        stack.overlays.back()->zoomX(0.25, stack.main->sceneBoundingRect().center());
        // Proves that the zoom took effect and travelled from the last overlay to the main view.
        // Otherwise the final comparison would hold without the button doing anything.
        QVERIFY(stack.main->xRange() != whole);
        QSignalSpy sceneClicked(&stack.widget, &plot::PlotWidget::sceneClicked);

        const QRectF area = stack.main->sceneBoundingRect();
        // Aims 10 pixels in from the left and 10 up from the bottom edge, where the button is
        // expected; moving or shrinking it can make this click miss.
        QTest::mouseClick(stack.widget.viewport(), Qt::LeftButton, {},
                          stack.viewportPos(area.bottomLeft() + QPointF(10.0, -10.0)));
        for (ViewBox *view : stack.allViews())
            QCOMPARE(view->xRange(), whole);
        QCOMPARE(sceneClicked.count(), 0);
    }

    // Guards a readout that grows or shrinks with the zoom, or leaves its anchor.
    void textLabelKeepsPixelSize()
    {
        StackedViews stack(1);
        QVERIFY(stack.settle());
        stack.main->setXRange(0.0, 100.0);
        auto *label = new plot::TextLabel(QStringLiteral("<b>12.5</b> km/h"));
        stack.main->addItem(label);
        label->setAnchor(QPointF(40.0, 2.0));
        // deviceTransform() takes the viewport's transform into account for items that ignore the
        // view's scaling, so the mapped rectangle is the label's true size in pixels.
        const QTransform toViewport = stack.widget.viewportTransform();
        const QRectF before = label->deviceTransform(toViewport).mapRect(label->boundingRect());

        // Shrinks the visible span from 100 to 20 units, a fivefold change of scale, about the
        // label's own x position.
        stack.main->zoomX(0.2, stack.main->mapViewToScene(QPointF(40.0, 0.0)));
        const QRectF after = label->deviceTransform(stack.widget.viewportTransform()).mapRect(label->boundingRect());
        QCOMPARE(after.size(), before.size());
        // The left side is in viewport pixels and the right in scene coordinates, so this relies
        // on the widget showing its scene unscaled and unscrolled.
        QCOMPARE(after.topLeft(), stack.main->mapViewToScene(label->anchor()));
        QCOMPARE(label->anchor(), QPointF(40.0, 2.0));
    }
};

// Creates a full QApplication, which the widgets need. The include after it supplies the
// meta-object code for a Q_OBJECT class defined in a .cpp file.
QTEST_MAIN(TestPlotMouse)
#include "tst_plot_mouse.moc"
