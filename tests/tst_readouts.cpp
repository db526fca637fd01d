#include "test_support.h"
#include "chart_fixture.h"

#include "cursor/readout_placement.h"
#include "plot/infinite_line.h"
#include "plot/text_label.h"
#include "traces/trace_table.h"

#include <QAction>
#include <QRandomGenerator>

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

// The first two rectangles that cover each other, described; empty where none do.
QString firstOverlap(const QList<QRectF> &rects)
{
    for (qsizetype i = 0; i < rects.size(); ++i) {
        for (qsizetype j = i + 1; j < rects.size(); ++j) {
            if (rects.at(i).intersects(rects.at(j)))
                return describe(rects.at(i)) + QStringLiteral(" and ") + describe(rects.at(j));
        }
    }
    return {};
}

// Whether readouts as placed side by side fit stacked in a height: the most of them one
// vertical line meets, counted at every left edge, each as tall as the tallest, 2 px apart.
bool fitStacked(const QList<QRectF> &rects, double height)
{
    int most = 0;
    double tallest = 0.0;
    for (const QRectF &at : rects) {
        int count = 0;
        for (const QRectF &rect : rects)
            count += rect.left() <= at.left() && at.left() < rect.right();
        most = std::max(most, count);
        tallest = std::max(tallest, at.height());
    }
    return most * tallest + (most - 1) * 2.0 <= height;
}

// The values of a readout: its left 40 px hold the padding, the sign and the first digits.
QRectF firstColumn(const QRectF &readout)
{
    return QRectF(readout.left(), readout.top(), std::min(40.0, readout.width()), readout.height());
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
    void placementAgainstBruteForce();

    void readoutInsidePlot_data();
    void readoutInsidePlot();
    void readoutHiddenWhileLineOutOfView_data();
    void readoutHiddenWhileLineOutOfView();
    void readoutsOfCloseLinesDoNotOverlap();
    void draggedReadoutCoversNoOther_data();
    void draggedReadoutCoversNoOther();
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
    QTest::newRow("no room to stack: the later on the line's other side")
        << QSizeF(400, 300) << QList<QPointF>{{100, 50}, {100, 50}}
        << QList<QRectF>{{100, 50, 100, 150}, {0, 50, 100, 150}};
    QTest::newRow("moving one by one clears nothing: rows from the top")
        << QSizeF(400, 310) << QList<QPointF>{{100, 80}, {150, 80}}
        << QList<QRectF>{{100, 0, 100, 150}, {150, 152, 100, 150}};
    QTest::newRow("rows taken from left to right, the third back in the first")
        << QSizeF(400, 310) << QList<QPointF>{{150, 80}, {100, 80}, {250, 80}}
        << QList<QRectF>{{150, 152, 100, 150}, {100, 0, 100, 150}, {250, 0, 100, 150}};
    QTest::newRow("no room: the last beside its line where it covers least")
        << QSizeF(260, 200) << QList<QPointF>{{0, 0}, {100, 0}, {60, 0}}
        << QList<QRectF>{{0, 0, 100, 150}, {100, 0, 100, 150}, {60, 50, 100, 150}};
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

// Guards readouts covering each other while the height leaves room, and, without room,
// the last one covering more than it must or hiding another's values; checked on random
// layouts against a search of every pixel position.
void TestReadouts::placementAgainstBruteForce()
{
    QRandomGenerator random(20261215);
    int withoutRoom = 0;
    for (int round = 0; round < 400; ++round) {
        const QSizeF area(random.bounded(300, 900), random.bounded(200, 700));
        const double height = random.bounded(100, 200);
        const int count = random.bounded(2, 8);
        std::vector<cvtlog::ReadoutRequest> requests;
        std::vector<QRectF> besideLine; // right of the line where that fits, else left
        for (int i = 0; i < count; ++i) {
            const double width = random.bounded(80, 121);
            const double x = random.bounded(area.width());
            requests.push_back({x, random.bounded(area.height()), QSizeF(width, height), 20.0 + random.bounded(width / 2 - 20.0)});
            besideLine.emplace_back(x + width <= area.width() ? x : x - width, 0.0, width, height);
        }
        const std::vector<std::optional<QRectF>> places = cvtlog::place_readouts(area, requests);
        QList<QRectF> placed;
        for (const std::optional<QRectF> &place : places) {
            QVERIFY(place);
            QVERIFY2(QRectF(QPointF(), area).contains(*place), qPrintable(describe(*place)));
            placed.append(*place);
        }
        QList<QRectF> sides(besideLine.begin(), besideLine.end());
        if (fitStacked(sides, area.height())) {
            QVERIFY2(firstOverlap(placed).isEmpty(), qPrintable(QStringLiteral("round %1: ").arg(round) + firstOverlap(placed)));
            continue;
        }
        ++withoutRoom;
        const cvtlog::ReadoutRequest &last = requests.back();
        const QRectF got = placed.takeLast();
        const auto hides = [&](const QRectF &rect) {
            for (qsizetype i = 0; i < placed.size(); ++i) {
                const QRectF &other = placed.at(i);
                if (rect.intersects(QRectF(other.topLeft(), QSizeF(requests[std::size_t(i)].firstColumn, other.height()))))
                    return true;
            }
            return false;
        };
        const auto covered = [&](const QRectF &rect) {
            double sum = 0.0;
            for (const QRectF &other : placed) {
                const QRectF overlap = rect & other;
                sum += overlap.width() * overlap.height();
            }
            return sum;
        };
        const double w = last.size.width();
        double leastBeside = qInf();
        bool anyFree = false;
        // Beside its line: the line at its left or right edge, inside the area.
        for (double x : {last.lineX, last.lineX - w}) {
            if (x < 0.0 || x + w > area.width())
                continue;
            for (double y = 0.0; y <= area.height() - height; y += 1.0) {
                const QRectF rect(x, y, w, height);
                if (!hides(rect))
                    leastBeside = std::min(leastBeside, covered(rect));
            }
        }
        for (double x = 0.0; x <= area.width() - w && !anyFree; x += 2.0) {
            for (double y = 0.0; y <= area.height() - height && !anyFree; y += 2.0)
                anyFree = !hides(QRectF(x, y, w, height));
        }
        const QString where = QStringLiteral("round %1: %2").arg(round).arg(describe(got));
        if (anyFree || std::isfinite(leastBeside))
            QVERIFY2(!hides(got), qPrintable(where + QStringLiteral(" hides a first column")));
        if (std::isfinite(leastBeside))
            QVERIFY2(covered(got) <= leastBeside + 1e-6,
                     qPrintable(where + QStringLiteral(" covers %1, beside its line %2 would do").arg(covered(got)).arg(leastBeside)));
    }
    // The search above must have had layouts without room to look at.
    QVERIFY(withoutRoom > 50);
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

void TestReadouts::draggedReadoutCoversNoOther_data()
{
    QTest::addColumn<QList<double>>("heights"); // of the five clicks, as fractions of the plot from its top

    QTest::newRow("all near the top") << QList<double>{0.05, 0.05, 0.05, 0.05, 0.05};
    QTest::newRow("all in the middle") << QList<double>{0.45, 0.45, 0.45, 0.45, 0.45};
    QTest::newRow("all near the bottom") << QList<double>{0.95, 0.95, 0.95, 0.95, 0.95};
    QTest::newRow("pairs apart, the moved one low") << QList<double>{0.1, 0.5, 0.1, 0.5, 0.9};
    QTest::newRow("each lower than the last") << QList<double>{0.05, 0.25, 0.45, 0.65, 0.85};
}

// Guards a readout that flips left of its line covering the readouts of lines placed
// before it, as the user found it on the sample drive: lines at about 152, 155, 196 and
// 199 s, then one placed near the end and dragged to about 238 s, then stepped.
void TestReadouts::draggedReadoutCoversNoOther()
{
    QFETCH(QList<double>, heights);
    m_chart.window->resize(1280, 800);
    LogPage *page = open_log_and_wait(*m_chart.window, QStringLiteral(CVTLOG_SOURCE_DIR "/examples/drive.json"));
    QVERIFY(page);
    m_chart.window->tabs()->setCurrentWidget(page);
    if (!m_chart.window->mouseClickAction()->isChecked())
        m_chart.window->mouseClickAction()->trigger();
    QCoreApplication::processEvents();
    plot::ViewBox *view = page->chart()->mainView();
    const auto at = [&](double time, double fraction) {
        return QPoint(viewportPos(page, view, QPointF(time, 0.0)).x(), atFraction(page, QPointF(0.0, fraction)).y());
    };
    const auto verifyApart = [&](const QString &when) {
        QList<QRectF> shown;
        const QList<plot::InfiniteLine *> lines = page->cursorLines()->lines();
        for (plot::InfiniteLine *line : lines) {
            plot::TextLabel *readout = page->cursorLines()->readout(line);
            QVERIFY2(readout->isVisible(), qPrintable(when));
            shown.append(drawnRect(page, readout).adjusted(0.5, 0.5, -0.5, -0.5));
            QVERIFY2(inside(plotRect(page), shown.last()), qPrintable(when + describe(shown.last())));
        }
        const QString overlap = firstOverlap(shown);
        if (fitStacked(shown, plotRect(page).height())) {
            QVERIFY2(overlap.isEmpty(), qPrintable(when + QStringLiteral(", room for all: ") + overlap));
            return;
        }
        // No room: the readout of the line moved last gives way, on top of the others and
        // off their first columns.
        const qsizetype moved = lines.indexOf(page->cursorLines()->selectedLine());
        QVERIFY(moved >= 0);
        for (qsizetype i = 0; i < shown.size(); ++i) {
            if (i == moved)
                continue;
            QVERIFY2(!shown.at(moved).intersects(firstColumn(shown.at(i))),
                     qPrintable(when + QStringLiteral(", no room: ") + describe(shown.at(moved))
                                + QStringLiteral(" over the first column of ") + describe(shown.at(i))));
            QVERIFY(page->cursorLines()->readout(lines.at(moved))->zValue()
                    > page->cursorLines()->readout(lines.at(i))->zValue());
        }
    };

    // The last line stands near the end of the sample drive (254.8 s), as at 275 s of the
    // drive where the overlap was seen.
    const double times[] = {152.0, 155.5, 196.0, 199.5, 252.0};
    for (int i = 0; i < 5; ++i) {
        click(page, at(times[i], heights.at(i)));
        // The measurement table shows up under the chart with the second line, and the
        // plot takes its new size in the event loop.
        QCoreApplication::processEvents();
        QCOMPARE(page->cursorLines()->lines().size(), i + 1);
        verifyApart(QStringLiteral("line at %1 s placed").arg(times[i]));
        if (QTest::currentTestFailed())
            return;
    }
    plot::InfiniteLine *moved = page->cursorLines()->lines().last();
    QWidget *viewport = page->chart()->plotWidget()->viewport();
    const QPoint from = at(moved->value(), 0.5);
    const QPoint to = at(238.0, 0.5);
    QTest::mouseMove(viewport, from);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    constexpr int steps = 20;
    for (int i = 1; i <= steps; ++i) {
        QTest::mouseMove(viewport, from + (to - from) * i / steps);
        verifyApart(QStringLiteral("dragged to %1 s").arg(moved->value()));
        if (QTest::currentTestFailed())
            return;
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
    QVERIFY2(qAbs(moved->value() - 238.0) < 0.5, qPrintable(QString::number(moved->value())));
    QCOMPARE(page->cursorLines()->selectedLine(), moved);
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(page->chart()->plotWidget(), Qt::Key_Left, Qt::ShiftModifier);
        verifyApart(QStringLiteral("stepped to %1 s").arg(moved->value()));
        if (QTest::currentTestFailed())
            return;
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
