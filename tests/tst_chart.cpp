#include "test_support.h"
#include "chart_fixture.h"

#include "chart/trace_table.h"
#include "plot/axis_item.h"
#include "plot/plot_curve.h"
#include "plot/plot_item.h"

#include <QGraphicsScene>
#include <QSet>

using namespace chart_fixture;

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
    void overlaysCoverMainViewAfterResize_data();
    void overlaysCoverMainViewAfterResize();
    void mainViewStaysPinned();
    void mouseMovesAllTimeWindowsTogether_data();
    void mouseMovesAllTimeWindowsTogether();
    void oneRecordDrawsFromZeroToOneTenth();
    void autoRangeButtonShowsWholeLog();

private:

    ChartWindow m_chart;
};

void TestChart::initTestCase()
{
    failOnAnyWarning();
}

void TestChart::init()
{
    failOnAnyWarning();
    QVERIFY(m_chart.open());
}

void TestChart::cleanup()
{
    m_chart.close();
}

// Guards two traces sharing a view, an axis column or a toggle row.
void TestChart::traceTableUsesEachPlaceOnce()
{
    QSet<int> views, axes, columns, rows;
    for (const cvtlog::Trace &trace : cvtlog::traceTable) {
        views.insert(trace.view);
        rows.insert(trace.toggleRow);
        if (trace.isLabel()) {
            QCOMPARE(trace.axis, 0);
            QCOMPARE(trace.axisColumn, 0);
            QCOMPARE(qAlpha(trace.colour), 0);
            continue;
        }
        QCOMPARE(trace.axis, trace.view);
        axes.insert(trace.axis);
        columns.insert(trace.axisColumn);
        QCOMPARE(trace.decimals, trace.row <= 6 ? 2 : 3);
    }
    QCOMPARE(views.size(), 10);
    QCOMPARE(axes.size(), 9);
    QCOMPARE(columns.size(), 9);
    QCOMPARE(rows.size(), 10);
}

void TestChart::traceTableOrder_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("stem");
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("axisLabel");
    QTest::newRow("VSS outermost, in v7") << 1 << "VSS" << 7 << "#FF0000" << "VSS";
    QTest::newRow("VBAT in v2") << 6 << "VBAT" << 2 << "#FF7F50" << "VBAT(V)";
    QTest::newRow("rates after the channels") << 7 << "ms2" << 8 << "#FFD700" << "m/s^2";
    QTest::newRow("irr last, in v10") << 9 << "irr" << 10 << "#F3A7BD" << "irr/s^2";
}

// Guards the axes' left-to-right order against the views' reversed numbering.
void TestChart::traceTableOrder()
{
    QFETCH(int, row);
    const cvtlog::Trace &trace = cvtlog::trace(row);
    QTEST(QString::fromLatin1(trace.stem), "stem");
    QTEST(trace.view, "view");
    QTEST(trace.colourName(), "colour");
    QTEST(QString::fromLatin1(trace.axisLabel), "axisLabel");
    QCOMPARE(trace.axisColumn, row);
}

// Guards the chart's wiring: each overlay carries its trace, its axis and the time link chain.
void TestChart::chartWiring()
{
    LogTab *page = m_chart.openPage(50);
    QVERIFY(page);
    QCOMPARE(page->v1, page->pI->viewBox());
    QCOMPARE(page->Lay, page->v1);
    QVERIFY(!page->ax->isVisible());
    QVERIFY(!page->pI->axis(Qt::LeftEdge)->isVisible());
    QVERIFY(page->pI->axis(Qt::BottomEdge)->isVisible());
    for (const cvtlog::Trace &trace : cvtlog::traceTable) {
        plot::ViewBox *view = page->v[trace.view];
        QVERIFY(view);
        if (!trace.isLabel()) {
            QCOMPARE(view->scene(), page->lineplot->scene());
            QCOMPARE(view->parentItem(), nullptr);
            QCOMPARE(view->xLink(), page->v[trace.view - 1]);
            QCOMPARE(page->a[trace.axis]->linkedView(), view);
            QCOMPARE(page->a[trace.axis]->label(), QString::fromLatin1(trace.axisLabel));
        }
        const QList<plot::PlotCurve *> curves = [&] {
            QList<plot::PlotCurve *> found;
            for (QGraphicsItem *item : page->lineplot->scene()->items()) {
                auto *curve = dynamic_cast<plot::PlotCurve *>(item);
                if (curve && curve->yData().get() == &(page->data().*(trace.series)))
                    found.append(curve);
            }
            return found;
        }();
        QCOMPARE(curves.size(), 1);
        QCOMPARE(curves.first()->xData().get(), &page->data().x);
        QCOMPARE(curves.first()->pen().color().rgba(), trace.colour);
        QCOMPARE(curves.first()->pen().widthF(), 2.0);
    }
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
    LogTab *page = m_chart.openPage(100);
    QVERIFY(page);
    m_chart.window->resize(size);
    QTRY_VERIFY(page->v1->sceneBoundingRect() != QRectF());
    QCoreApplication::processEvents();
    const QRectF main = page->v1->sceneBoundingRect();
    QVERIFY(main.width() > 50 && main.height() > 50);
    for (int n = 2; n <= 10; ++n)
        QCOMPARE(page->v[n]->sceneBoundingRect(), main);
}

// Guards the main view's vertical range leaving -4 ... 4, where readouts are placed.
void TestChart::mainViewStaysPinned()
{
    LogTab *page = m_chart.openPage(100);
    QVERIFY(page);
    const auto pinned = [page] { return page->v1->yRange() == plot::Range{-4.0, 4.0}; };
    QVERIFY(pinned());
    page->v1->setYRange(-10, 10);
    QVERIFY(pinned());
    page->v1->enableAutoRange(plot::ViewBox::YAxis, true);
    QVERIFY(pinned());
    const QPoint centre = viewportPos(page, page->v1, QPointF(5.0, 0.0));
    wheel(page, centre, 120);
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
    LogTab *page = m_chart.openPage(200);
    QVERIFY(page);
    QVector<plot::Range> yBefore;
    for (int n = 1; n <= 10; ++n)
        yBefore.append(page->v[n]->yRange());
    const plot::Range xBefore = page->v1->xRange();

    const QPoint pos = viewportPos(page, page->v[10], QPointF(10.0, page->v[10]->yRange().min + page->v[10]->yRange().span() / 2));
    QVERIFY(page->lineplot->viewport()->rect().contains(pos));
    if (useWheel)
        wheel(page, pos, 240);
    else
        drag(page, pos, pos + QPoint(120, 30));

    const plot::Range xAfter = page->v1->xRange();
    QVERIFY(!(xAfter == xBefore));
    if (useWheel)
        QVERIFY(xAfter.span() < xBefore.span());
    else
        QVERIFY(xAfter.min < xBefore.min);
    for (int n = 1; n <= 10; ++n) {
        QCOMPARE(page->v[n]->xRange(), xAfter);
        QCOMPARE(page->v[n]->yRange(), yBefore.at(n - 1));
    }
}

// Guards the time axis: one record gives two samples, drawn from 0.0 to 0.1 seconds.
void TestChart::oneRecordDrawsFromZeroToOneTenth()
{
    LogTab *page = m_chart.openPage(1);
    QVERIFY(page);
    for (QGraphicsItem *item : page->lineplot->scene()->items()) {
        if (auto *curve = dynamic_cast<plot::PlotCurve *>(item)) {
            plot::Range x, y;
            QVERIFY(curve->dataBounds(&x, &y));
            QCOMPARE(x.min, 0.0);
            QCOMPARE(x.max, 0.1);
        }
    }
    const plot::Range window = page->v1->xRange();
    QVERIFY(window.min <= 0.0 && window.max >= 0.1);
    QVERIFY(window.span() < 0.2);
}

// Guards the way back to the whole log after zooming in.
void TestChart::autoRangeButtonShowsWholeLog()
{
    LogTab *page = m_chart.openPage(300);
    QVERIFY(page);
    const plot::Range whole = page->v1->xRange();
    page->v1->zoomX(0.2, page->v1->mapViewToScene(QPointF(10.0, 0.0)));
    QVERIFY(page->v1->xRange().span() < whole.span());
    QVERIFY(!page->v1->autoRangeEnabled(plot::ViewBox::XAxis));
    page->v1->enableAutoRange(plot::ViewBox::XAxis, true);
    QCOMPARE(page->v1->xRange(), whole);
    for (int n = 2; n <= 10; ++n)
        QCOMPARE(page->v[n]->xRange(), whole);
}

QTEST_MAIN(TestChart)
#include "tst_chart.moc"
