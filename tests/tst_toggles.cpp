#include "test_support.h"
#include "chart_fixture.h"

#include "chart/trace_table.h"
#include "chart/trace_toggles.h"
#include "chart/watermark.h"
#include "plot/axis_item.h"
#include "plot/infinite_line.h"
#include "plot/plot_item.h"
#include "plot/text_label.h"

#include <QAction>
#include <QButtonGroup>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

using namespace chart_fixture;

namespace {

// A click on the toggle's indicator, where a user clicks.
void clickToggle(QRadioButton *toggle)
{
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
    void toggleHidesOnlyItsView_data();
    void toggleHidesOnlyItsView();
    void labelToggleHidesCursorLines();
    void togglesStayOnTheirPage();
    void watermarkStaysSingleAndUnderneath();
    void missingWatermarkChangesNothingElse();

private:

    ChartWindow m_chart;
};

void TestToggles::initTestCase()
{
    failOnAnyWarning();
}

void TestToggles::init()
{
    failOnAnyWarning();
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
    QTEST(cvtlog::length_text(std::size_t(records) + 1), "text");
}

void TestToggles::watermarkPlacement_data()
{
    QTest::addColumn<QSize>("page");
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPointF>("position");
    QTest::newRow("square image on a wide page") << QSize(900, 600) << QSize(400, 400) << QSize(600, 600) << QPointF(350, -20);
    QTest::newRow("odd width gives a half pixel") << QSize(901, 600) << QSize(400, 400) << QSize(600, 600) << QPointF(350.5, -20);
    QTest::newRow("wide image on a tall page") << QSize(600, 900) << QSize(800, 400) << QSize(600, 300) << QPointF(200, 280);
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
    LogTab *page = m_chart.openPage(100);
    QVERIFY(page);
    QCOMPARE(page->lengthLabel->text(), QStringLiteral("length : 10.0 sec"));
    for (const cvtlog::Trace &trace : cvtlog::traceTable) {
        QRadioButton *toggle = page->findChild<QRadioButton *>(QString::fromLatin1(trace.toggleName));
        QCOMPARE(toggle, page->r[trace.row]);
        QCOMPARE(toggle->text(), QString::fromLatin1(trace.toggleCaption));
        QVERIFY(toggle->isChecked());
        QButtonGroup *group = page->findChild<QButtonGroup *>(QString::fromLatin1(trace.groupName));
        QCOMPARE(group, page->g[trace.row]);
        QVERIFY(!group->exclusive());
        QCOMPARE(group->buttons(), QList<QAbstractButton *> {toggle});
        QVERIFY(toggle->isVisible());
        QVERIFY(toggle->geometry().left() > page->lineplot->geometry().right());
    }
}

void TestToggles::toggleHidesOnlyItsView_data()
{
    QTest::addColumn<int>("row");
    for (const cvtlog::Trace &trace : cvtlog::traceTable) {
        if (!trace.isLabel())
            QTest::newRow(trace.stem) << trace.row;
    }
}

// Guards a toggle hiding the wrong view, taking its axis along, or not coming back.
void TestToggles::toggleHidesOnlyItsView()
{
    QFETCH(int, row);
    LogTab *page = m_chart.openPage(100);
    QVERIFY(page);
    const cvtlog::Trace &trace = cvtlog::trace(row);
    clickToggle(page->r[row]);
    QVERIFY(!page->r[row]->isChecked());
    for (int n = 1; n <= 10; ++n)
        QCOMPARE(page->v[n]->isVisible(), n != trace.view);
    for (int n = 2; n <= 10; ++n)
        QVERIFY(page->a[n]->isVisible());

    page->v1->zoomX(0.5, page->v1->mapViewToScene(QPointF(3.0, 0.0)));
    clickToggle(page->r[row]);
    QVERIFY(page->r[row]->isChecked());
    QVERIFY(page->v[trace.view]->isVisible());
    QCOMPARE(page->v[trace.view]->xRange(), page->v1->xRange());
}

// Guards the label toggle: lines placed while it is off stay hidden, then show again with it.
void TestToggles::labelToggleHidesCursorLines()
{
    LogTab *page = m_chart.openPage(100);
    QVERIFY(page);
    m_chart.window->mouseClickAction->trigger();
    click(page, viewportPos(page, page->v1, QPointF(2.0, 0.0)));
    QCOMPARE(page->readouts.size(), 1);

    clickToggle(page->r[10]);
    QVERIFY(!page->v1->isVisible());
    QVERIFY(page->pI->axis(Qt::BottomEdge)->isVisible());
    click(page, viewportPos(page, page->v[2], QPointF(5.0, page->v[2]->yRange().min + 0.1)));
    QCOMPARE(page->readouts.size(), 2);
    for (auto it = page->readouts.cbegin(); it != page->readouts.cend(); ++it) {
        QVERIFY(!it.key()->isVisible());
        QVERIFY(!it.value()->isVisible());
    }

    clickToggle(page->r[10]);
    for (auto it = page->readouts.cbegin(); it != page->readouts.cend(); ++it) {
        QVERIFY(it.key()->isVisible());
        QVERIFY(it.value()->isVisible());
    }
    for (int n = 2; n <= 10; ++n)
        QCOMPARE(page->v[n]->sceneBoundingRect(), page->v1->sceneBoundingRect());
}

// Guards toggles reaching into another page.
void TestToggles::togglesStayOnTheirPage()
{
    LogTab *first = m_chart.openPage(50, QStringLiteral("first.json"));
    LogTab *second = m_chart.openPage(50, QStringLiteral("second.json"));
    QVERIFY(first && second);
    for (int row = 1; row <= 10; ++row)
        clickToggle(second->r[row]);
    for (int row = 1; row <= 10; ++row) {
        QVERIFY(first->r[row]->isChecked());
        QVERIFY(!second->r[row]->isChecked());
    }
    for (int n = 1; n <= 10; ++n) {
        QVERIFY(first->v[n]->isVisible());
        QVERIFY(!second->v[n]->isVisible());
    }
}

// Guards resizes adding watermark items, or the watermark covering the traces.
void TestToggles::watermarkStaysSingleAndUnderneath()
{
    LogTab *page = m_chart.openPage(100);
    QVERIFY(page);
    QGraphicsPixmapItem *item = page->pixmap_item;
    QVERIFY(item);
    for (const QSize &size : {QSize(900, 500), QSize(1400, 800), QSize(1000, 700)}) {
        m_chart.window->resize(size);
        QCoreApplication::processEvents();
        QCOMPARE(page->pixmap_item, item);
        int pixmaps = 0;
        for (QGraphicsItem *sceneItem : page->lineplot->scene()->items()) {
            if (dynamic_cast<QGraphicsPixmapItem *>(sceneItem))
                ++pixmaps;
            if (sceneItem != item && !sceneItem->parentItem())
                QVERIFY(sceneItem->zValue() > item->zValue());
        }
        QCOMPARE(pixmaps, 1);
        const cvtlog::WatermarkPlacement placement =
            cvtlog::watermark_placement(page->size(), page->original_pixmap.size());
        QCOMPARE(item->pos(), placement.position);
        QCOMPARE(item->pixmap().deviceIndependentSize().toSize(), placement.size);
    }
    QCOMPARE(page->lineplot->scene()->items(Qt::DescendingOrder).last(), item);
}

// Guards a missing watermark image breaking the page.
void TestToggles::missingWatermarkChangesNothingElse()
{
    const QByteArray saved = qgetenv("APPDIR");
    qputenv("APPDIR", m_chart.dir.path().toUtf8());
    LogTab *page = m_chart.openPage(20);
    if (saved.isNull())
        qunsetenv("APPDIR");
    else
        qputenv("APPDIR", saved);
    QVERIFY(page);
    QVERIFY(page->original_pixmap.isNull());
    QVERIFY(page->pixmap_item);
    QVERIFY(page->pixmap_item->pixmap().isNull());
    QCOMPARE(page->lengthLabel->text(), QStringLiteral("length : 2.0 sec"));
    for (int n = 2; n <= 10; ++n)
        QCOMPARE(page->v[n]->sceneBoundingRect(), page->v1->sceneBoundingRect());
}

QTEST_MAIN(TestToggles)
#include "tst_toggles.moc"
