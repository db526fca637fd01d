/*
 * Opens generated logs in a real chart window and checks how traces, axes and time windows fit
 * together on screen. The trace table drives the loops: a test takes a row, asks the chart for
 * that row's view or axis, and compares ranges, scene rectangles or stacking order. Where
 * behaviour depends on input, mouse events go to the plot widget's viewport and the ranges are
 * read back afterwards. Qt Test calls init() and cleanup() around each data row, so each row works
 * on a window opened for it. Layout must have settled before scene positions are turned into
 * pixels.
 */
#include "test_support.h"
#include "chart_fixture.h"

#include "plot/axis_item.h"
#include "plot/plot_curve.h"
#include "plot/plot_item.h"
#include "traces/trace_table.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>

using namespace chart_fixture;

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name without the suffix, so the two must be renamed together.
class TestChart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void traceTableUsesEachPlaceOnce();
    void traceTableOrder_data();
    void traceTableOrder();
    void chartWiring();
    void axesStandInTableOrder();
    void overlaysCoverMainViewAfterResize_data();
    void overlaysCoverMainViewAfterResize();
    void mainViewStaysPinned();
    void recordedTracesDrawnAboveRates();
    void timeAxisReadsAsClock();
    void timeJumpsMarkedOnTimeAxis_data();
    void timeJumpsMarkedOnTimeAxis();
    void mouseMovesAllTimeWindowsTogether_data();
    void mouseMovesAllTimeWindowsTogether();
    void oneRecordDrawsFromZeroToOneTenth();
    void autoRangeButtonShowsWholeLog();
    void widgetBelowChartTakesChartWidth();

private:

    // Opened in init() and closed in cleanup(), so a page pointer got from it belongs to the
    // current row and must not be kept for another.
    ChartWindow m_chart;
};

void TestChart::initTestCase()
{
    // Qt Test runs this slot before the first init(), so the setting is made here as well as
    // there.
    failOnAnyWarning();
}

void TestChart::init()
{
    failOnAnyWarning();
    // A failure here makes Qt Test pass over the test function for this row, so the tests use the
    // window without checking it again.
    QVERIFY(m_chart.open());
}

void TestChart::cleanup()
{
    m_chart.close();
}

void TestChart::timeJumpsMarkedOnTimeAxis_data()
{
    QTest::addColumn<int>("jumpRecord"); // the first record after the jump, counted from 0; -1 none
    QTest::addColumn<double>("step");    // TIME(jumpRecord) - TIME(jumpRecord - 1)
    QTest::addColumn<QString>("toolTip");

    // TIME counts tenths of a second. Of the 551 counted here, 1 is the normal step between
    // records and 550 are missing, which gives the 55.0 s of the tooltip. The tooltip counts
    // records from 1, so index 50 is the first one after record 50.
    QTest::newRow("a 55 s dropout after record 50") << 50 << 551.0 << "TIME jumps ahead by 55.0 s after record 50";
    QTest::newRow("a repeated TIME after record 20") << 20 << 0.0 << "TIME repeats after record 20";
    // A backward step is given whole, without taking off the normal step: -10 tenths read as 1.0
    // s.
    QTest::newRow("a step back after record 70") << 70 << -10.0 << "TIME steps back by 1.0 s after record 70";
    // With -1 the generator leaves TIME alone, and both the tooltip and the mark's colour must be
    // absent.
    QTest::newRow("a clock that runs true") << -1 << 1.0 << "";
}

// Guards the log's own clock against being lost on the chart: a jump of TIME is marked on
// the time axis between the samples of the records around it, in the mark's colour, and
// the pointer over it (a real mouse move) names the jump.
void TestChart::timeJumpsMarkedOnTimeAxis()
{
    QFETCH(int, jumpRecord);
    QFETCH(double, step);
    QFETCH(QString, toolTip);
    LogPage *page = m_chart.openPage(100, QStringLiteral("clock.json"), [=](const char *member, int i) {
        // Only TIME carries the jump; the other channels cycle through 10 to 16, so they stay
        // finite and unremarkable.
        if (QByteArray(member) != "TIME")
            return 10.0 + i % 7;
        // For record 50 and a step of 551 this gives 49 + 551 = 600 after the 49 of the record
        // before. Later records go on by one from there, 601 and so on, so the log has a single
        // jump.
        return jumpRecord >= 0 && i >= jumpRecord ? i - 1 + step : double(i);
    });
    QVERIFY(page);
    // A hundred records reach from 0.0 to 10.0 s, so the window holds the whole log and each jump
    // in the table is on screen.
    page->chart()->mainView()->setXRange(0.0, 10.0, 0.0);
    // Lets pending layout work run first, since the pixel positions below are computed once and
    // used to the end.
    QCoreApplication::processEvents();

    plot::AxisItem *axis = page->chart()->mainPlot()->axis(Qt::BottomEdge);
    QGraphicsView *view = page->chart()->plotWidget();
    // Record r is sample r + 1's; the jump lies between samples jumpRecord and jumpRecord + 1.
    const double markTime = (jumpRecord + 0.5) * 0.1;
    // For record 50 the mark is at 5.05 s, halfway between the samples at 5.0 and 5.1 s. The main
    // view supplies only the horizontal position.
    const double sceneX = page->chart()->mainView()->mapViewToScene(QPointF(markTime, 0.0)).x();
    // The height comes from the axis, 4 units below its own top edge, because the mark is looked
    // for on the axis and not in the plotting area.
    const QPoint onMark = view->mapFromScene(QPointF(sceneX, axis->mapToScene(QPointF(0.0, 4.0)).y()));
    QTest::mouseMove(view->viewport(), onMark);
    QCOMPARE(axis->toolTip(), toolTip);
    // Moving 40 pixels aside must clear the tooltip, otherwise the text of one jump would stay up
    // over times where the clock is fine.
    QTest::mouseMove(view->viewport(), onMark + QPoint(40, 0));
    QCOMPARE(axis->toolTip(), QString());

    const QImage picture = view->viewport()->grab().toImage();
    // The pointer position is in logical pixels but the grabbed image is in device pixels. At a
    // ratio of 2, x = 300 is read at 600.
    const qreal scale = picture.devicePixelRatio();
    bool drawn = false;
    // The position was rounded to a whole pixel and the mark is narrow, so three pixels on either
    // side are tried as well.
    for (int dx = -3; dx <= 3 && !drawn; ++dx) {
        const QColor colour = picture.pixelColor(QPoint(qRound((onMark.x() + dx) * scale), qRound(onMark.y() * scale)));
        // Bounds instead of one exact colour leave room for blending at the mark's edges: strong
        // red, middling green, little blue.
        drawn = colour.red() > 200 && colour.green() > 80 && colour.green() < 140 && colour.blue() < 60;
    }
    QCOMPARE(drawn, jumpRecord >= 0);
}

// Guards two traces sharing a view, an axis column or a toggle row.
void TestChart::traceTableUsesEachPlaceOnce()
{
    // A set drops duplicates, so a set as large as the number of traces put into it proves that no
    // two share a value.
    QSet<int> views, axes, columns, rows;
    for (const cvtlog::Trace &trace : cvtlog::traceTable) {
        views.insert(trace.view);
        rows.insert(trace.toggleRow());
        // The label has no axis of its own: axis and column are 0 and its colour is fully
        // transparent. It is left out of the axis and column sets but still takes a view and a
        // toggle row.
        if (trace.isLabel()) {
            QCOMPARE(trace.axis(), 0);
            QCOMPARE(trace.axisColumn(), 0);
            QCOMPARE(qAlpha(trace.colour), 0);
            continue;
        }
        QCOMPARE(trace.axis(), trace.view);
        axes.insert(trace.axis());
        columns.insert(trace.axisColumn());
        // Rows 1 to 6 are shown with two decimals and the rates after them with three.
        QCOMPARE(trace.decimals, trace.row <= 6 ? 2 : 3);
    }
    QCOMPARE(views.size(), cvtlog::traceCount);
    QCOMPARE(axes.size(), cvtlog::dataTraceCount);
    QCOMPARE(columns.size(), cvtlog::dataTraceCount);
    QCOMPARE(rows.size(), cvtlog::traceCount);
    // Rows are counted from 1, so traceCount itself is a valid row, and it must be the label's.
    QVERIFY(cvtlog::trace(cvtlog::traceCount).isLabel());
}

void TestChart::traceTableOrder_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("stem");
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("axisLabel");
    QTest::addColumn<QString>("toggle");
    QTest::addColumn<QString>("group");
    // The rows chosen are the ends of each stretch of the table. Rows 1 and 6 sit in views 7 and
    // 2, so view numbers fall there as rows rise, while rows 7 and 9 sit in views 8 and 10.
    QTest::newRow("VSS outermost, in v7") << 1 << "VSS" << 7 << "#FF0000" << "VSS" << "rVSS" << "gVSS";
    QTest::newRow("VBAT in v2") << 6 << "VBAT" << 2 << "#FF7F50" << "VBAT(V)" << "rVBAT" << "gVBAT";
    QTest::newRow("rates after the channels") << 7 << "ms2" << 8 << "#FFD700" << "m/s^2" << "rms2" << "gms2";
    QTest::newRow("irr last, in v10") << 9 << "irr" << 10 << "#F3A7BD" << "irr/s^2" << "rirr" << "girr";
    QTest::newRow("label in the main view, group spelt gLabel")
        << 10 << "LABEL" << 1 << "#FFFFFF" << "" << "rLABEL" << "gLabel";
}

// Guards the axes' left-to-right order against the views' reversed numbering.
void TestChart::traceTableOrder()
{
    QFETCH(int, row);
    const cvtlog::Trace &trace = cvtlog::trace(row);
    // QTEST compares with the named column of the current data row, so the names here must match
    // those added in traceTableOrder_data().
    QTEST(QString::fromLatin1(trace.stem), "stem");
    QTEST(trace.view, "view");
    QTEST(trace.colourName(), "colour");
    QTEST(QString::fromLatin1(trace.axisLabel), "axisLabel");
    QTEST(trace.toggleName(), "toggle");
    QTEST(trace.groupName(), "group");
    // For data traces the axis column equals the row, whatever the view's number; column 0 means
    // no axis.
    QCOMPARE(trace.axisColumn(), trace.isLabel() ? 0 : row);
    QCOMPARE(trace.toggleRow(), row);
}

// Guards the chart's wiring: each overlay carries its trace, its axis and the time link chain.
void TestChart::chartWiring()
{
    LogPage *page = m_chart.openPage(50);
    QVERIFY(page);
    // View 1 is the main plot's own view box and not an overlay.
    QCOMPARE(page->chart()->mainView(), page->chart()->mainPlot()->viewBox());
    QCOMPARE(page->chart()->mainView()->objectName(), QStringLiteral("v1"));
    QVERIFY(!page->chart()->hiddenBottomAxis()->isVisible());
    QVERIFY(!page->chart()->mainPlot()->axis(Qt::LeftEdge)->isVisible());
    QVERIFY(page->chart()->mainPlot()->axis(Qt::BottomEdge)->isVisible());
    for (const cvtlog::Trace &trace : cvtlog::traceTable) {
        plot::ViewBox *view = page->chart()->view(trace);
        QVERIFY(view);
        QCOMPARE(view, page->chart()->view(trace.view));
        QCOMPARE(view->objectName(), QStringLiteral("v%1").arg(trace.view));
        if (!trace.isLabel()) {
            QCOMPARE(view->scene(), page->chart()->plotWidget()->scene());
            // Overlays lie in the scene without a parent, so no parent item moves or sizes them.
            // overlaysCoverMainViewAfterResize() checks that they still follow the main view.
            QCOMPARE(view->parentItem(), nullptr);
            // Each view takes its time range from the one numbered just below it, 10 from 9 and so
            // on down to 1. One missing link would cut off all the views above it.
            QCOMPARE(view->xLink(), page->chart()->view(trace.view - 1));
            plot::AxisItem *axis = page->chart()->axis(trace);
            QCOMPARE(axis->objectName(), QStringLiteral("a%1").arg(trace.view));
            QCOMPARE(axis->linkedView(), view);
            QCOMPARE(axis->label(), QString::fromLatin1(trace.axisLabel));
        } else {
            QCOMPARE(page->chart()->axis(trace), nullptr);
        }
        const QList<plot::PlotCurve *> curves = [&] {
            QList<plot::PlotCurve *> found;
            for (QGraphicsItem *item : page->chart()->plotWidget()->scene()->items()) {
                auto *curve = dynamic_cast<plot::PlotCurve *>(item);
                // Addresses are compared, not values: the curve must draw from the page's own
                // series, and a copy with equal numbers would not count.
                if (curve && curve->yData().get() == &(page->data().*(trace.series)))
                    found.append(curve);
            }
            return found;
        }();
        QCOMPARE(curves.size(), 1);
        QCOMPARE(curves.first()->xData().get(), &page->data().x);
        // The comparison includes alpha, so the label's curve must be as transparent as its table
        // entry.
        QCOMPARE(curves.first()->pen().color().rgba(), trace.colour);
        QCOMPARE(curves.first()->pen().widthF(), 2.0);
    }
}

// Guards the axes' grid columns: left to right in the table's rows, all left of the main view.
void TestChart::axesStandInTableOrder()
{
    LogPage *page = m_chart.openPage(50);
    QVERIFY(page);
    // Starting below zero lets the first axis begin at the scene's left edge. After that each axis
    // must start at or beyond the right edge of the one before, so none overlap.
    double right = -1.0;
    for (const cvtlog::Trace &trace : cvtlog::traceTable) {
        if (trace.isLabel())
            continue;
        const QRectF rect = page->chart()->axis(trace)->sceneBoundingRect();
        QVERIFY2(rect.width() > 0 && rect.left() >= right, trace.stem);
        right = rect.right();
    }
    QVERIFY(right <= page->chart()->mainView()->sceneBoundingRect().left());
}

void TestChart::overlaysCoverMainViewAfterResize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("smaller") << QSize(900, 500);
    QTest::newRow("larger") << QSize(1500, 820);
    QTest::newRow("narrow and tall") << QSize(700, 900);
}

// Guards overlays drifting off the main view's rectangle when the window changes size.
void TestChart::overlaysCoverMainViewAfterResize()
{
    QFETCH(QSize, size);
    LogPage *page = m_chart.openPage(100);
    QVERIFY(page);
    m_chart.window->resize(size);
    QTRY_VERIFY(page->chart()->mainView()->sceneBoundingRect() != QRectF());
    QCoreApplication::processEvents();
    const QRectF main = page->chart()->mainView()->sceneBoundingRect();
    // Without this, empty rectangles would be equal to each other and the loop below would pass on
    // a chart that was never laid out.
    QVERIFY(main.width() > 50 && main.height() > 50);
    for (int n = 2; n <= cvtlog::traceCount; ++n)
        QCOMPARE(page->chart()->view(n)->sceneBoundingRect(), main);
}

// Guards the rates, which swing across the whole height, drawn over the recorded traces
// (the irr/s² trace hiding the engine speed), and the cursor layer sinking below any trace.
void TestChart::recordedTracesDrawnAboveRates()
{
    LogPage *page = m_chart.openPage(100);
    QVERIFY(page);
    const QRectF main = page->chart()->mainView()->sceneBoundingRect();
    // Topmost first: the order in which the scene paints them, reversed.
    const QList<QGraphicsItem *> stack =
        page->chart()->plotWidget()->scene()->items(main.center(), Qt::IntersectsItemBoundingRect, Qt::DescendingOrder);
    // Depth is the index from the top, so a smaller number is nearer the viewer. A view missing
    // from the stack gives -1, and for an overlay that fails the comparison with the main view
    // below.
    const auto depth = [&](int view) { return stack.indexOf(page->chart()->view(view)); };
    const QStringList recorded{"VSS", "RPM", "RR", "TPS", "ALPHA", "VBAT"};
    const QStringList rates{"ms2", "revs2", "irr"};
    QStringList seen;
    for (const cvtlog::Trace &trace : cvtlog::traceTable) {
        if (trace.isLabel())
            continue;
        QVERIFY2(depth(trace.view) > depth(1), trace.stem);
        seen.append(QLatin1String(trace.stem));
        if (!recorded.contains(QLatin1String(trace.stem)))
            continue;
        for (const cvtlog::Trace &other : cvtlog::traceTable) {
            if (rates.contains(QLatin1String(other.stem)))
                QVERIFY2(depth(trace.view) < depth(other.view), qPrintable(QStringLiteral("%1 under %2").arg(trace.stem, other.stem)));
        }
    }
    // Keeps the two name lists in step with the table: a trace added there but not here fails
    // instead of going untested.
    QCOMPARE(seen, recorded + rates);
}

// Guards the chart's time axis left counting in bare seconds on a long log, and the
// traces' own axes taking clock labels too.
void TestChart::timeAxisReadsAsClock()
{
    LogPage *page = m_chart.openPage(7000);
    QVERIFY(page);
    QCoreApplication::processEvents();
    const QStringList whole = page->chart()->mainPlot()->axis(Qt::BottomEdge)->tickLabels();
    // An empty list of labels would get through the loop below without a single check.
    QVERIFY(!whole.isEmpty());
    static const QRegularExpression hours(QStringLiteral("^\\d+:\\d\\d:\\d\\d$"));
    for (const QString &label : whole)
        QVERIFY2(hours.match(label).hasMatch(), qPrintable(whole.join(QLatin1Char(' '))));
    // This window runs from 1:40 to 6:40, so minutes and seconds are enough.
    page->chart()->mainView()->setXRange(100.0, 400.0, 0.0);
    static const QRegularExpression minutes(QStringLiteral("^\\d+:\\d\\d$"));
    for (const QString &label : page->chart()->mainPlot()->axis(Qt::BottomEdge)->tickLabels())
        QVERIFY2(minutes.match(label).hasMatch(), qPrintable(label));
    for (const cvtlog::Trace &trace : cvtlog::traceTable) {
        if (!trace.isLabel())
            QCOMPARE(page->chart()->axis(trace)->tickFormat(), plot::TickFormat::Decimal);
    }
}

// Guards the main view's vertical range leaving -4 ... 4, where readouts are placed.
void TestChart::mainViewStaysPinned()
{
    LogPage *page = m_chart.openPage(100);
    QVERIFY(page);
    // Exact equality is meant: the range is tried by code, by auto range and by mouse, and must
    // not move at all.
    const auto pinned = [page] { return page->chart()->mainView()->yRange() == plot::Range{-4.0, 4.0}; };
    QVERIFY(pinned());
    page->chart()->mainView()->setYRange(-10, 10);
    QVERIFY(pinned());
    page->chart()->mainView()->enableAutoRange(plot::ViewBox::YAxis, true);
    QVERIFY(pinned());
    const QPoint centre = viewportPos(page, page->chart()->mainView(), QPointF(5.0, 0.0));
    wheel(page, centre, 120);
    // The drag has a vertical part of 60 pixels, which would shift the range if it were free.
    drag(page, centre, centre + QPoint(40, 60));
    QVERIFY(pinned());
}

void TestChart::mouseMovesAllTimeWindowsTogether_data()
{
    QTest::addColumn<bool>("useWheel");
    QTest::newRow("wheel zoom") << true;
    QTest::newRow("left drag pan") << false;
}

// Guards the overlays catching the mouse: whichever view is on top, all ten time windows move together and no vertical range.
void TestChart::mouseMovesAllTimeWindowsTogether()
{
    QFETCH(bool, useWheel);
    LogPage *page = m_chart.openPage(200);
    QVERIFY(page);
    QVector<plot::Range> yBefore;
    for (int n = 1; n <= cvtlog::traceCount; ++n)
        yBefore.append(page->chart()->view(n)->yRange());
    const plot::Range xBefore = page->chart()->mainView()->xRange();

    // Aims at 10.0 s, the middle of a 20 s log, and at half the height of view 10, so the event
    // lands well inside the plotting area.
    const QPoint pos = viewportPos(page, page->chart()->view(10), QPointF(10.0, page->chart()->view(10)->yRange().min + page->chart()->view(10)->yRange().span() / 2));
    QVERIFY(page->chart()->plotWidget()->viewport()->rect().contains(pos));
    if (useWheel)
        wheel(page, pos, 240);
    else
        drag(page, pos, pos + QPoint(120, 30));

    const plot::Range xAfter = page->chart()->mainView()->xRange();
    QVERIFY(!(xAfter == xBefore));
    // Two notches forward must narrow the window. Dragging to the right pulls earlier times into
    // sight, so the lower end falls.
    if (useWheel)
        QVERIFY(xAfter.span() < xBefore.span());
    else
        QVERIFY(xAfter.min < xBefore.min);
    for (int n = 1; n <= cvtlog::traceCount; ++n) {
        QCOMPARE(page->chart()->view(n)->xRange(), xAfter);
        QCOMPARE(page->chart()->view(n)->yRange(), yBefore.at(n - 1));
    }
}

// Guards the time axis: one record gives two samples, drawn from 0.0 to 0.1 seconds.
void TestChart::oneRecordDrawsFromZeroToOneTenth()
{
    LogPage *page = m_chart.openPage(1);
    QVERIFY(page);
    for (QGraphicsItem *item : page->chart()->plotWidget()->scene()->items()) {
        if (auto *curve = dynamic_cast<plot::PlotCurve *>(item)) {
            plot::Range x, y;
            // Takes in the label's curve too; dataBounds() must report success before x is worth
            // reading.
            QVERIFY(curve->dataBounds(&x, &y));
            QCOMPARE(x.min, 0.0);
            QCOMPARE(x.max, 0.1);
        }
    }
    const plot::Range window = page->chart()->mainView()->xRange();
    QVERIFY(window.min <= 0.0 && window.max >= 0.1);
    // The samples take up 0.1 s, so less than 0.1 s is left for margins at both ends together.
    QVERIFY(window.span() < 0.2);
}

// Guards the way back to the whole log after zooming in.
void TestChart::autoRangeButtonShowsWholeLog()
{
    LogPage *page = m_chart.openPage(300);
    QVERIFY(page);
    const plot::Range whole = page->chart()->mainView()->xRange();
    page->chart()->mainView()->zoomX(0.2, page->chart()->mainView()->mapViewToScene(QPointF(10.0, 0.0)));
    QVERIFY(page->chart()->mainView()->xRange().span() < whole.span());
    // Zooming by hand has to switch auto range off. Switching it on again must bring back exactly
    // the range the log opened with, in the overlays too.
    QVERIFY(!page->chart()->mainView()->autoRangeEnabled(plot::ViewBox::XAxis));
    page->chart()->mainView()->enableAutoRange(plot::ViewBox::XAxis, true);
    QCOMPARE(page->chart()->mainView()->xRange(), whole);
    for (int n = 2; n <= cvtlog::traceCount; ++n)
        QCOMPARE(page->chart()->view(n)->xRange(), whole);
}

// Guards a widget hosted under the chart landing over it, beside it or in the side column.
void TestChart::widgetBelowChartTakesChartWidth()
{
    LogPage *page = m_chart.openPage(50);
    QVERIFY(page);
    // Created without a parent; the page has to adopt it, which the check on parentWidget()
    // confirms.
    auto *below = new QLabel(QStringLiteral("below"));
    page->setWidgetBelowChart(below);
    QTRY_VERIFY(below->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(below->parentWidget(), page);
    const QRect chart = page->chart()->plotWidget()->geometry();
    QVERIFY(below->geometry().top() > chart.bottom());
    // Equal left and right edges together mean equal widths.
    QCOMPARE(below->geometry().left(), chart.left());
    QCOMPARE(below->geometry().right(), chart.right());
}

// Q_OBJECT is used in a source file here, so the generated moc code has to be included at the end,
// after the class.
QTEST_MAIN(TestChart)
#include "tst_chart.moc"
