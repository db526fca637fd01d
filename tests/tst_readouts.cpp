#include "test_support.h"
#include "chart_fixture.h"

#include "cursor/readout_placement.h"
#include "plot/infinite_line.h"
#include "plot/text_label.h"
#include "traces/trace_table.h"

#include <QAction>

using namespace chart_fixture;

namespace {

// Where a readout is drawn, in viewport pixels.
QRectF drawnRect(const LogPage *page, const plot::TextLabel *readout)
{
    const QTransform toViewport = readout->deviceTransform(page->chart()->plotWidget()->viewportTransform());
    return toViewport.mapRect(readout->boundingRect());
}

// The plotting rectangle, in viewport pixels.
QRectF plotRect(const LogPage *page)
{
    return page->chart()->plotWidget()->viewportTransform().mapRect(page->chart()->mainView()->sceneBoundingRect());
}

QPoint atFraction(const LogPage *page, QPointF fraction)
{
    const QRectF plot = plotRect(page);
    return QPointF(plot.left() + fraction.x() * plot.width(), plot.top() + fraction.y() * plot.height()).toPoint();
}

bool inside(const QRectF &outer, const QRectF &inner)
{
    // Half a pixel for the rounding between view coordinates and pixels.
    return outer.adjusted(-0.5, -0.5, 0.5, 0.5).contains(inner);
}

QString describe(const QRectF &rect)
{
    return QStringLiteral("(%1, %2 %3 x %4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

} // namespace

class TestReadouts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void placement_data();
    void placement();

    void readoutInsidePlot_data();
    void readoutInsidePlot();
    void readoutHiddenWhileLineOutOfView_data();
    void readoutHiddenWhileLineOutOfView();
    void readoutsOfCloseLinesDoNotOverlap();
    void doubleClickPlacesOneLine_data();
    void doubleClickPlacesOneLine();
    void rightClicksPlaceAndRemoveNothing();
    void hoverPenIsNoTraceColour();
    void shortcutRemovesAllLines();

private:
    // A 120 s drive of 1,200 records in cursor mode.
    LogPage *openDrive();

    ChartWindow m_chart;
};

void TestReadouts::initTestCase()
{
    failOnAnyWarning();
}

void TestReadouts::init()
{
    failOnAnyWarning();
    QVERIFY(m_chart.open());
}

void TestReadouts::cleanup()
{
    m_chart.close();
}

LogPage *TestReadouts::openDrive()
{
    LogPage *page = m_chart.openPage(1200);
    if (page && !m_chart.window->mouseClickAction()->isChecked())
        m_chart.window->mouseClickAction()->trigger();
    return page;
}

void TestReadouts::placement_data()
{
    QTest::addColumn<QSizeF>("area");
    QTest::addColumn<QList<QPointF>>("points");     // line x, point y
    QTest::addColumn<QList<QRectF>>("expected");    // a null rectangle: hidden

    // Readouts of 100 x 150 px, worked out by hand.
    const QSizeF big(400.0, 400.0);
    QTest::newRow("room right and below: corner at the point")
        << big << QList<QPointF>{{100, 50}} << QList<QRectF>{{100, 50, 100, 150}};
    QTest::newRow("near the right edge: left of the line")
        << big << QList<QPointF>{{350, 50}} << QList<QRectF>{{250, 50, 100, 150}};
    QTest::newRow("near the bottom edge: above the point")
        << big << QList<QPointF>{{100, 300}} << QList<QRectF>{{100, 150, 100, 150}};
    QTest::newRow("lower right corner: left and above")
        << big << QList<QPointF>{{399, 399}} << QList<QRectF>{{299, 249, 100, 150}};
    QTest::newRow("line on the left edge is in view")
        << big << QList<QPointF>{{0, 0}} << QList<QRectF>{{0, 0, 100, 150}};
    QTest::newRow("line on the right edge is in view")
        << big << QList<QPointF>{{400, 0}} << QList<QRectF>{{300, 0, 100, 150}};
    QTest::newRow("line left of the view: hidden")
        << big << QList<QPointF>{{-0.5, 50}} << QList<QRectF>{QRectF()};
    QTest::newRow("line right of the view: hidden")
        << big << QList<QPointF>{{400.5, 50}} << QList<QRectF>{QRectF()};
    QTest::newRow("point above the view: kept inside")
        << big << QList<QPointF>{{100, -30}} << QList<QRectF>{{100, 0, 100, 150}};
    QTest::newRow("room on neither side: moved inside")
        << QSizeF(150, 400) << QList<QPointF>{{75, 0}} << QList<QRectF>{{0, 0, 100, 150}};
    QTest::newRow("taller than the view: top left kept")
        << QSizeF(400, 100) << QList<QPointF>{{100, 50}} << QList<QRectF>{{100, 0, 100, 150}};
    QTest::newRow("same point twice: the later moves down")
        << big << QList<QPointF>{{100, 50}, {100, 50}}
        << QList<QRectF>{{100, 50, 100, 150}, {100, 202, 100, 150}};
    QTest::newRow("near the bottom twice: the later moves up")
        << big << QList<QPointF>{{100, 390}, {110, 390}}
        << QList<QRectF>{{100, 240, 100, 150}, {110, 88, 100, 150}};
    QTest::newRow("three close lines stack")
        << QSizeF(400, 500) << QList<QPointF>{{100, 0}, {120, 0}, {140, 0}}
        << QList<QRectF>{{100, 0, 100, 150}, {120, 152, 100, 150}, {140, 304, 100, 150}};
    QTest::newRow("lines apart leave each other alone")
        << big << QList<QPointF>{{50, 50}, {160, 50}} << QList<QRectF>{{50, 50, 100, 150}, {160, 50, 100, 150}};
    QTest::newRow("a hidden readout pushes nothing")
        << big << QList<QPointF>{{-10, 50}, {0, 50}} << QList<QRectF>{QRectF(), {0, 50, 100, 150}};
    QTest::newRow("no room to clear: as far as the height allows")
        << QSizeF(400, 300) << QList<QPointF>{{100, 50}, {100, 50}}
        << QList<QRectF>{{100, 50, 100, 150}, {100, 150, 100, 150}};
}

// Guards readouts cut off at the edges, shown for lines out of view, or covering each other.
void TestReadouts::placement()
{
    QFETCH(QSizeF, area);
    QFETCH(QList<QPointF>, points);
    QFETCH(QList<QRectF>, expected);
    std::vector<cvtlog::ReadoutRequest> requests;
    for (const QPointF &point : points)
        requests.push_back({point.x(), point.y(), QSizeF(100.0, 150.0)});
    const std::vector<std::optional<QRectF>> places = cvtlog::place_readouts(area, requests);
    QCOMPARE(places.size(), std::size_t(expected.size()));
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QRectF got = places[std::size_t(i)].value_or(QRectF());
        QVERIFY2(got == expected.at(i), qPrintable(QStringLiteral("readout %1 at %2, expected %3")
                                                         .arg(i).arg(describe(got), describe(expected.at(i)))));
    }
}

void TestReadouts::readoutInsidePlot_data()
{
    QTest::addColumn<QPointF>("fraction");   // of the plotting rectangle, from its top left
    QTest::addColumn<bool>("leftOfLine");
    QTest::addColumn<bool>("abovePoint");
    QTest::newRow("middle: right of the line, below the point") << QPointF(0.5, 0.3) << false << false;
    QTest::newRow("upper left corner") << QPointF(0.01, 0.01) << false << false;
    QTest::newRow("right fifth") << QPointF(0.92, 0.3) << true << false;
    QTest::newRow("right edge") << QPointF(0.995, 0.3) << true << false;
    QTest::newRow("lower third") << QPointF(0.5, 0.8) << false << true;
    QTest::newRow("bottom edge") << QPointF(0.3, 0.995) << false << true;
    QTest::newRow("lower right corner") << QPointF(0.995, 0.995) << true << true;
}

// Guards a readout near an edge being cut off by the plotting rectangle.
void TestReadouts::readoutInsidePlot()
{
    QFETCH(QPointF, fraction);
    QFETCH(bool, leftOfLine);
    QFETCH(bool, abovePoint);
    LogPage *page = openDrive();
    QVERIFY(page);
    // The log fills the plot from edge to edge, so a click anywhere in it places a line.
    page->chart()->mainView()->setXRange(0.0, 120.0);
    const QPoint pos = atFraction(page, fraction);
    click(page, pos);
    QCOMPARE(page->cursorLines()->lines().size(), 1);
    plot::TextLabel *readout = page->cursorLines()->readout(page->cursorLines()->lines().first());

    const QRectF shown = drawnRect(page, readout);
    const QRectF plot = plotRect(page);
    QVERIFY(readout->isVisible());
    QVERIFY2(inside(plot, shown), qPrintable(describe(shown) + QStringLiteral(" not in ") + describe(plot)));
    QVERIFY(shown.height() > 100.0);
    if (leftOfLine)
        QVERIFY2(shown.right() <= pos.x() + 1.0, qPrintable(describe(shown)));
    else
        QVERIFY2(qAbs(shown.left() - pos.x()) <= 1.0, qPrintable(describe(shown)));
    if (abovePoint)
        QVERIFY2(shown.bottom() <= pos.y() + 1.0, qPrintable(describe(shown)));
    else
        QVERIFY2(qAbs(shown.top() - pos.y()) <= 1.0, qPrintable(describe(shown)));
}

void TestReadouts::readoutHiddenWhileLineOutOfView_data()
{
    QTest::addColumn<bool>("useWheel");
    QTest::newRow("wheel zoom far from the line") << true;
    QTest::newRow("drag pan past the line") << false;
}

// Guards scraps of a readout showing at the plot's edge while its line is out of view.
void TestReadouts::readoutHiddenWhileLineOutOfView()
{
    QFETCH(bool, useWheel);
    LogPage *page = openDrive();
    QVERIFY(page);
    click(page, atFraction(page, QPointF(0.5, 0.4)));
    QCOMPARE(page->cursorLines()->lines().size(), 1);
    plot::InfiniteLine *line = page->cursorLines()->lines().first();
    plot::TextLabel *readout = page->cursorLines()->readout(line);
    QVERIFY(readout->isVisible());

    if (useWheel)
        wheel(page, atFraction(page, QPointF(0.05, 0.5)), 120 * 12);
    else
        drag(page, atFraction(page, QPointF(0.9, 0.5)), atFraction(page, QPointF(0.0, 0.5)));
    const plot::Range window = page->chart()->mainView()->xRange();
    QVERIFY2(line->value() < window.min || line->value() > window.max,
             qPrintable(QStringLiteral("line at %1 in %2 ... %3").arg(line->value()).arg(window.min).arg(window.max)));
    QVERIFY(!readout->isVisible());

    // Just back in view at the edge: whole again.
    page->chart()->mainView()->setXRange(line->value() - 10.0, line->value() + 0.05);
    QVERIFY(readout->isVisible());
    QVERIFY(inside(plotRect(page), drawnRect(page, readout)));
}

// Guards readouts of lines close together covering each other.
void TestReadouts::readoutsOfCloseLinesDoNotOverlap()
{
    LogPage *page = openDrive();
    QVERIFY(page);
    // The measurement table takes its room from the chart: a window tall enough that two
    // readouts stacked still fill most of the plot's height; the third stands apart.
    m_chart.window->resize(m_chart.window->width(), 900);
    QCoreApplication::processEvents();
    for (double x : {0.5, 0.52, 0.1})
        click(page, atFraction(page, QPointF(x, 0.1)));
    const QList<plot::InfiniteLine *> lines = page->cursorLines()->lines();
    QCOMPARE(lines.size(), 3);
    QList<QRectF> shown;
    for (plot::InfiniteLine *line : lines) {
        plot::TextLabel *readout = page->cursorLines()->readout(line);
        QVERIFY(readout->isVisible());
        shown.append(drawnRect(page, readout));
        QVERIFY(inside(plotRect(page), shown.last()));
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
        for (qsizetype j = i + 1; j < shown.size(); ++j)
            QVERIFY2(!shown.at(i).intersects(shown.at(j)), qPrintable(describe(shown.at(i)) + describe(shown.at(j))));
    }
}

void TestReadouts::doubleClickPlacesOneLine_data()
{
    QTest::addColumn<bool>("onLine");
    QTest::addColumn<int>("linesAfter");
    QTest::newRow("on the empty plot: one line") << false << 1;
    QTest::newRow("on a line: removed, nothing placed") << true << 0;
}

// Guards the second press of a double click removing the line its first press placed.
void TestReadouts::doubleClickPlacesOneLine()
{
    QFETCH(bool, onLine);
    QFETCH(int, linesAfter);
    LogPage *page = openDrive();
    QVERIFY(page);
    const QPoint pos = atFraction(page, QPointF(0.4, 0.5));
    if (onLine) {
        click(page, pos);
        QCOMPARE(page->cursorLines()->lines().size(), 1);
    }

    // As a window system delivers a double click: press, release, double click, release.
    QWidget *viewport = page->chart()->plotWidget()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, pos);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(page->cursorLines()->lines().size(), linesAfter);
    QVERIFY(page->cursorLines()->isArmed());
    click(page, atFraction(page, QPointF(0.7, 0.5)));
    QCOMPARE(page->cursorLines()->lines().size(), linesAfter + 1);
}

// Guards a right click, which opens the context menu, placing or removing a line.
void TestReadouts::rightClicksPlaceAndRemoveNothing()
{
    LogPage *page = openDrive();
    QVERIFY(page);
    const QPoint linePos = atFraction(page, QPointF(0.4, 0.5));
    click(page, linePos);
    QCOMPARE(page->cursorLines()->lines().size(), 1);
    const double value = page->cursorLines()->lines().first()->value();

    QWidget *viewport = page->chart()->plotWidget()->viewport();
    QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, atFraction(page, QPointF(0.7, 0.5)));
    QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, linePos);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(page->cursorLines()->lines().size(), 1);
    QCOMPARE(page->cursorLines()->lines().first()->value(), value);
}

// Guards a hovered or dragged line taking a trace's colour (red is VSS).
void TestReadouts::hoverPenIsNoTraceColour()
{
    LogPage *page = openDrive();
    QVERIFY(page);
    click(page, atFraction(page, QPointF(0.4, 0.5)));
    plot::InfiniteLine *line = page->cursorLines()->lines().first();
    const QColor hover = line->hoverPen().color();
    QVERIFY(hover != line->pen().color());
    for (const cvtlog::Trace &trace : cvtlog::traceTable)
        QVERIFY2(hover.rgb() != QColor::fromRgba(trace.colour).rgb(), trace.stem);
}

// Guards "Remove all cursor lines" leaving lines or readouts behind, or acting on another page.
void TestReadouts::shortcutRemovesAllLines()
{
    LogPage *other = openDrive();
    QVERIFY(other);
    click(other, atFraction(other, QPointF(0.3, 0.5)));
    LogPage *page = m_chart.openPage(1200, QStringLiteral("second.json"));
    QVERIFY(page);
    for (double x : {0.2, 0.5, 0.8})
        click(page, atFraction(page, QPointF(x, 0.5)));
    QCOMPARE(page->cursorLines()->lines().size(), 3);
    m_chart.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_chart.window));

    QTest::keyClick(m_chart.window, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(page->cursorLines()->lines().size(), 0);
    QCOMPARE(other->cursorLines()->lines().size(), 1);
    for (QGraphicsItem *item : page->chart()->plotWidget()->scene()->items())
        QVERIFY(!dynamic_cast<plot::TextLabel *>(item));
}

QTEST_MAIN(TestReadouts)
#include "tst_readouts.moc"
