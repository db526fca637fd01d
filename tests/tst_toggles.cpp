/*
 * Drives the toggles in a log page's side column as a user would, by clicking them, and checks
 * what the page then shows: its views, axes, cursor lines and watermark. Two tests skip the page
 * and compare plain functions, the length text and the watermark's fit, with tables of expected
 * results. The rest open generated pages of a given number of records in the window held by the
 * test object, which is opened before and closed after every test row. A toggle leads to its view
 * through the trace table: the row picks the toggle, and the trace's view number picks what must
 * disappear.
 */
#include "test_support.h"
#include "chart_fixture.h"

#include "chart/trace_toggles.h"
#include "chart/watermark.h"
#include "cursor/measurement_table.h"
#include "plot/axis_item.h"
#include "plot/infinite_line.h"
#include "plot/plot_item.h"
#include "plot/plot_widget.h"
#include "plot/text_label.h"
#include "traces/trace_table.h"

#include <QAction>
#include <QBuffer>
#include <QButtonGroup>
#include <QDir>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImage>
#include <QLabel>
#include <QtMath>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

using namespace chart_fixture;

namespace {

// A click on the toggle's indicator, where a user clicks.
void clickToggle(QRadioButton *toggle)
{
    // A radio button takes clicks only on its indicator and label, so a click on the widget's
    // centre, the default of mouseClick, could miss in a wide column. The style works the
    // indicator's place out from the option, which therefore needs the toggle's own rectangle and
    // state first.
    QStyleOptionButton option;
    option.initFrom(toggle);
    const QRect indicator = toggle->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, toggle);
    QTest::mouseClick(toggle, Qt::LeftButton, Qt::NoModifier, indicator.center());
}

} // namespace

class TestToggles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lengthText_data();
    void lengthText();
    void watermarkPlacement_data();
    void watermarkPlacement();

    void togglesStartChecked();
    void toggleShowsItsTracesColour();
    void toggleHidesOnlyItsView_data();
    void toggleHidesOnlyItsView();
    void labelToggleHidesCursorLines();
    void togglesStayOnTheirPage();
    void watermarkStaysSingleAndUnderneath();
    void watermarkOnlyUnderPlottingArea_data();
    void watermarkOnlyUnderPlottingArea();
    void watermarkSource_data();
    void watermarkSource();

private:

    // One window shared by all tests. A page pointer from openPage is used only within the test
    // that asked for it, since cleanup closes the window.
    ChartWindow m_chart;
};

void TestToggles::initTestCase()
{
    // Qt Test calls init only before test functions, not before initTestCase, so this one needs
    // its own call.
    failOnAnyWarning();
}

void TestToggles::init()
{
    failOnAnyWarning();
    // init runs before each data row as well, so no row sees toggles or cursor lines left by
    // another.
    QVERIFY(m_chart.open());
}

void TestToggles::cleanup()
{
    m_chart.close();
}

void TestToggles::lengthText_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("text");
    QTest::newRow("100 records") << 100 << "length : 10.0 sec";
    QTest::newRow("3 records") << 3 << "length : 0.3 sec";
    QTest::newRow("999 records") << 999 << "length : 99.9 sec";
    QTest::newRow("one record") << 1 << "length : 0.1 sec";
    QTest::newRow("a day at ten a second") << 864000 << "length : 86400.0 sec";
}

// Guards the length arithmetic (M * 0.1 - 0.1, two decimals) and its text.
void TestToggles::lengthText()
{
    QFETCH(int, records);
    // The function takes one more than the number of records: 100 records pass 101, and 101 * 0.1
    // - 0.1 gives 10.0 seconds.
    QTEST(cvtlog::length_text(std::size_t(records) + 1), "text");
}

void TestToggles::watermarkPlacement_data()
{
    QTest::addColumn<QSize>("page");
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPointF>("position");
    // The image is scaled to fit the page with its proportions kept, then centred and shifted.
    // Here 400 x 400 grows to 600 x 600, so x is (900 - 600) / 2 + 200 = 350 and y is 0 - 20 =
    // -20.
    QTest::newRow("square image on a wide page") << QSize(900, 600) << QSize(400, 400) << QSize(600, 600) << QPointF(350, -20);
    // 901 - 600 leaves 301, half of which is 150.5; whole number division would give 350 instead
    // of 350.5.
    QTest::newRow("odd width gives a half pixel") << QSize(901, 600) << QSize(400, 400) << QSize(600, 600) << QPointF(350.5, -20);
    QTest::newRow("wide image on a tall page") << QSize(600, 900) << QSize(800, 400) << QSize(600, 300) << QPointF(200, 280);
    // With nothing to fit, the size is 0 x 0 rather than invalid, and the position is the page's
    // centre after the shift: 450 + 200 and 300 - 20.
    QTest::newRow("missing image") << QSize(900, 600) << QSize() << QSize(0, 0) << QPointF(650, 280);
}

// Guards the watermark's fit, centring and shift (+200 right, 20 up, real division).
void TestToggles::watermarkPlacement()
{
    QFETCH(QSize, page);
    QFETCH(QSize, image);
    const cvtlog::WatermarkPlacement placement = cvtlog::watermark_placement(page, image);
    QTEST(placement.size, "size");
    QTEST(placement.position, "position");
}

// Guards the side column: label on top, ten toggles checked, each alone in a non-exclusive group.
void TestToggles::togglesStartChecked()
{
    LogPage *page = m_chart.openPage(100);
    QVERIFY(page);
    QCOMPARE(page->toggles()->lengthLabel()->text(), QStringLiteral("length : 10.0 sec"));
    for (const cvtlog::Trace &trace : cvtlog::traceTable) {
        QRadioButton *toggle = page->findChild<QRadioButton *>(trace.toggleName());
        QCOMPARE(toggle, page->toggles()->toggle(trace));
        QCOMPARE(toggle->text(), QString::fromLatin1(trace.toggleCaption));
        QVERIFY(toggle->isChecked());
        QButtonGroup *group = page->findChild<QButtonGroup *>(trace.groupName());
        QCOMPARE(group, page->toggles()->group(trace));
        // An exclusive group would not let its only checked button be unchecked by a click, so the
        // toggle could never switch its trace off.
        QVERIFY(!group->exclusive());
        QCOMPARE(group->buttons(), QList<QAbstractButton *> {toggle});
        QVERIFY(toggle->isVisible());
        QVERIFY(toggle->geometry().left() > page->chart()->plotWidget()->geometry().right());
    }
}

// Guards a toggle without a swatch, or with another trace's colour, so that a trace cannot
// be told by its colour from the side column.
void TestToggles::toggleShowsItsTracesColour()
{
    LogPage *page = m_chart.openPage(20);
    QVERIFY(page);
    for (const cvtlog::Trace &trace : cvtlog::traceTable) {
        QRadioButton *toggle = page->toggles()->toggle(trace);
        if (trace.isLabel()) {
            QVERIFY(toggle->icon().isNull());
            continue;
        }
        QVERIFY2(!toggle->icon().isNull(), trace.stem);
        const QSize size = toggle->iconSize();
        QVERIFY(size.width() >= 8 && size.width() <= 16 && size.height() == size.width());
        // A device pixel ratio of 1 keeps the image's pixels equal to the icon's size on every
        // screen, so the centre pixel lies in the middle of the swatch.
        const QImage image = toggle->icon().pixmap(size, 1.0).toImage();
        QCOMPARE(image.pixelColor(image.rect().center()), QColor::fromRgb(trace.colour));
    }
}

void TestToggles::toggleHidesOnlyItsView_data()
{
    QTest::addColumn<int>("row");
    for (const cvtlog::Trace &trace : cvtlog::traceTable) {
        // The label row is left out because labelToggleHidesCursorLines covers it, and because the
        // axis check in this test applies only to the other traces.
        if (!trace.isLabel())
            QTest::newRow(trace.stem) << trace.row;
    }
}

// Guards a toggle hiding the wrong view, taking its axis along, or not coming back.
void TestToggles::toggleHidesOnlyItsView()
{
    QFETCH(int, row);
    LogPage *page = m_chart.openPage(100);
    QVERIFY(page);
    const cvtlog::Trace &trace = cvtlog::trace(row);
    clickToggle(page->toggles()->toggle(cvtlog::trace(row)));
    QVERIFY(!page->toggles()->toggle(cvtlog::trace(row))->isChecked());
    // The loop counts view numbers, not table rows, so the trace's view field tells which one must
    // be hidden; all others must stay visible.
    for (int n = 1; n <= cvtlog::traceCount; ++n)
        QCOMPARE(page->chart()->view(n)->isVisible(), n != trace.view);
    // This includes the axis of the trace just hidden: its scale stays although its curve is gone.
    for (const cvtlog::Trace &other : cvtlog::traceTable) {
        if (!other.isLabel())
            QVERIFY(page->chart()->axis(other)->isVisible());
    }

    // The main view is zoomed to another time range while the trace's view is hidden. Once shown
    // again, that view must have the new range, or its curve would be drawn against the wrong
    // times.
    page->chart()->mainView()->zoomX(0.5, page->chart()->mainView()->mapViewToScene(QPointF(3.0, 0.0)));
    clickToggle(page->toggles()->toggle(cvtlog::trace(row)));
    QVERIFY(page->toggles()->toggle(cvtlog::trace(row))->isChecked());
    QVERIFY(page->chart()->view(trace.view)->isVisible());
    QCOMPARE(page->chart()->view(trace.view)->xRange(), page->chart()->mainView()->xRange());
}

// Guards the label toggle: lines placed while it is off stay hidden, then show again with it.
void TestToggles::labelToggleHidesCursorLines()
{
    LogPage *page = m_chart.openPage(100);
    QVERIFY(page);
    m_chart.window->mouseClickAction()->trigger();
    click(page, viewportPos(page, page->chart()->mainView(), QPointF(2.0, 0.0)));
    QCOMPARE(page->cursorLines()->lines().size(), 1);

    clickToggle(page->toggles()->toggle(cvtlog::trace(10)));
    QVERIFY(!page->chart()->mainView()->isVisible());
    QVERIFY(page->chart()->mainPlot()->axis(Qt::BottomEdge)->isVisible());
    // The main view is hidden now, so the position is worked out from view 2, just above the lower
    // end of its own y range. The click must still add a line.
    click(page, viewportPos(page, page->chart()->view(2), QPointF(5.0, page->chart()->view(2)->yRange().min + 0.1)));
    QCOMPARE(page->cursorLines()->lines().size(), 2);
    for (plot::InfiniteLine *line : page->cursorLines()->lines()) {
        QVERIFY(!line->isVisible());
        QVERIFY(!page->cursorLines()->readout(line)->isVisible());
    }

    clickToggle(page->toggles()->toggle(cvtlog::trace(10)));
    for (plot::InfiniteLine *line : page->cursorLines()->lines()) {
        QVERIFY(line->isVisible());
        QVERIFY(page->cursorLines()->readout(line)->isVisible());
    }
    for (int n = 2; n <= cvtlog::traceCount; ++n)
        QCOMPARE(page->chart()->view(n)->sceneBoundingRect(), page->chart()->mainView()->sceneBoundingRect());
}

// Guards toggles reaching into another page.
void TestToggles::togglesStayOnTheirPage()
{
    LogPage *first = m_chart.openPage(50, QStringLiteral("first.json"));
    LogPage *second = m_chart.openPage(50, QStringLiteral("second.json"));
    QVERIFY(first && second);
    // The label row is included, so every view of the second page ends up hidden while the first
    // page keeps all of its own.
    for (int row = 1; row <= cvtlog::traceCount; ++row)
        clickToggle(second->toggles()->toggle(cvtlog::trace(row)));
    for (int row = 1; row <= cvtlog::traceCount; ++row) {
        QVERIFY(first->toggles()->toggle(cvtlog::trace(row))->isChecked());
        QVERIFY(!second->toggles()->toggle(cvtlog::trace(row))->isChecked());
    }
    for (int n = 1; n <= cvtlog::traceCount; ++n) {
        QVERIFY(first->chart()->view(n)->isVisible());
        QVERIFY(!second->chart()->view(n)->isVisible());
    }
}

// Guards resizes adding watermark items, or the watermark covering the traces.
void TestToggles::watermarkStaysSingleAndUnderneath()
{
    LogPage *page = m_chart.openPage(100);
    QVERIFY(page);
    QGraphicsPixmapItem *item = page->chart()->watermarkItem();
    QVERIFY(item);
    for (const QSize &size : {QSize(900, 500), QSize(1400, 800), QSize(1000, 700)}) {
        m_chart.window->resize(size);
        // The resize reaches the page's layout through events, which must be handled before the
        // item's place and size are read.
        QCoreApplication::processEvents();
        QCOMPARE(page->chart()->watermarkItem(), item);
        int pixmaps = 0;
        for (QGraphicsItem *sceneItem : page->chart()->plotWidget()->scene()->items()) {
            if (dynamic_cast<QGraphicsPixmapItem *>(sceneItem))
                ++pixmaps;
            // Only top-level items are compared, because a child's z value orders it among its
            // siblings and says nothing about its place against the watermark.
            if (sceneItem != item && !sceneItem->parentItem())
                QVERIFY(sceneItem->zValue() > item->zValue());
        }
        QCOMPARE(pixmaps, 1);
        // The expected place comes from the function that watermarkPlacement checks with fixed
        // numbers, so what is tested here is that the item follows the page's size after each
        // resize.
        const cvtlog::WatermarkPlacement placement =
            cvtlog::watermark_placement(page->size(), page->chart()->watermark().size());
        QCOMPARE(item->pos(), placement.position);
        QCOMPARE(item->pixmap().deviceIndependentSize().toSize(), placement.size);
    }
    // In descending order the topmost item comes first, so the last one is painted beneath all
    // others.
    QCOMPARE(page->chart()->plotWidget()->scene()->items(Qt::DescendingOrder).last(), item);
}

void TestToggles::watermarkOnlyUnderPlottingArea_data()
{
    QTest::addColumn<int>("lines");
    QTest::newRow("no cursor lines") << 0;
    QTest::newRow("two cursor lines, the measurement table shown") << 2;
}

// Guards the watermark, fitted to the page, showing outside the plotting rectangle: a grey
// piece of it under the right end of the time axis once the table made the chart shorter.
void TestToggles::watermarkOnlyUnderPlottingArea()
{
    QFETCH(int, lines);
    LogPage *page = m_chart.openPage(600);
    QVERIFY(page);
    for (int i = 0; i < lines; ++i) {
        QVERIFY(page->placeCursorLineInMiddle());
        page->chart()->mainView()->setXRange(10.0, 40.0);
    }
    // The table must appear with two lines and stay hidden with none. Its appearance changes the
    // chart's height, so the wait after it lets layout and painting settle before the pictures are
    // taken.
    QTRY_COMPARE(page->measurementTable()->isVisible(), lines >= 2);
    QTest::qWait(50);
    QGraphicsPixmapItem *watermark = page->chart()->watermarkItem();
    QVERIFY(watermark && !watermark->pixmap().isNull());

    plot::PlotWidget *widget = page->chart()->plotWidget();
    // Two pictures that differ only in the watermark's visibility show exactly which pixels it
    // touches, whatever else is drawn there.
    const QImage with = widget->grab().toImage();
    watermark->setVisible(false);
    const QImage without = widget->grab().toImage();
    watermark->setVisible(true);
    QCOMPARE(with.size(), without.size());
    const qreal ratio = with.devicePixelRatio();
    const QRect plotArea = widget->mapFromScene(page->chart()->mainView()->sceneBoundingRect()).boundingRect();
    // The picture is in device pixels, so the area is scaled by the ratio and rounded outwards,
    // which counts partly covered edge pixels as inside. QRect's right() is the last column within
    // it, hence the + 1: at a ratio of 1.5, a right of 100 becomes 151.5 and then 152.
    const QRect plotPixels(QPoint(qFloor(plotArea.left() * ratio), qFloor(plotArea.top() * ratio)),
                           QPoint(qCeil((plotArea.right() + 1) * ratio), qCeil((plotArea.bottom() + 1) * ratio)));
    int differing = 0;
    bool seenInside = false;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            if (with.pixel(x, y) == without.pixel(x, y))
                continue;
            if (plotPixels.contains(x, y))
                seenInside = true;
            else
                ++differing;
        }
    }
    // Without this, a watermark that is not drawn at all would pass the check for differences
    // outside.
    QVERIFY(seenInside);
    QCOMPARE(differing, 0);
}

void TestToggles::watermarkSource_data()
{
    QTest::addColumn<QByteArray>("override");
    QTest::addColumn<QSize>("size");
    const QSize builtIn = QImage(QStringLiteral(CVTLOG_SOURCE_DIR "/image/waterimg.png")).size();
    // A null array means no folder is made, which differs from an array with bytes that are no
    // picture: that one writes a file which cannot be read as an image.
    QTest::newRow("no image folder: the built-in image") << QByteArray() << builtIn;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(37, 23, QImage::Format_ARGB32).save(&buffer, "PNG");
    QTest::newRow("an image in the folder wins") << png << QSize(37, 23);
    QTest::newRow("a broken image in the folder: none") << QByteArray("not a picture") << QSize();
}

// Guards the watermark missing away from the source tree, the folder not overriding it, or a bad image breaking the page.
void TestToggles::watermarkSource()
{
    QFETCH(QByteArray, override);
    QFETCH(QSize, size);
    QTemporaryDir base;
    QVERIFY(base.isValid());
    if (!override.isNull()) {
        QVERIFY(QDir(base.path()).mkdir(QStringLiteral("image")));
        QFile file(base.filePath(QStringLiteral("image/waterimg.png")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(override) == override.size());
    }
    // The page is opened while APPDIR names the temporary folder. The old value is put back before
    // the next QVERIFY, which returns from the function on failure and would otherwise leave the
    // variable changed for later tests. A null value means it was not set, so it is removed rather
    // than set to empty.
    const QByteArray saved = qgetenv("APPDIR");
    qputenv("APPDIR", base.path().toUtf8());
    LogPage *page = m_chart.openPage(20);
    if (saved.isNull())
        qunsetenv("APPDIR");
    else
        qputenv("APPDIR", saved);
    QVERIFY(page);
    // The broken image's row holds an invalid QSize, -1 x -1, while the page reports 0 x 0, so it
    // is translated first. The item exists even then, with a null pixmap.
    QCOMPARE(page->chart()->watermark().size(), size.isValid() ? size : QSize(0, 0));
    QVERIFY(page->chart()->watermarkItem());
    QCOMPARE(page->chart()->watermarkItem()->pixmap().isNull(), !size.isValid());
    QCOMPARE(page->toggles()->lengthLabel()->text(), QStringLiteral("length : 2.0 sec"));
    // The views must still lie exactly over the main view, whichever image was found, so a bad one
    // does not disturb the chart's layout.
    for (int n = 2; n <= cvtlog::traceCount; ++n)
        QCOMPARE(page->chart()->view(n)->sceneBoundingRect(), page->chart()->mainView()->sceneBoundingRect());
}

// The tests show and grab widgets, so they need the full QApplication that this macro creates.
QTEST_MAIN(TestToggles)
#include "tst_toggles.moc"
