#include "test_support.h"
#include "shift_curve_fixture.h"

#include "xy/picture_queue.h"
#include "xy/shift_curve_view.h"

#include <QComboBox>
#include <QLabel>
#include <QSemaphore>
#include <QThreadPool>
#include <QToolButton>

using namespace shift_curve_fixture;

namespace {

// A pool of one thread, held by a task until release(): what is asked of it waits.
struct HeldPool
{
    QThreadPool pool;
    QSemaphore gate;
    bool held = false;

    HeldPool()
    {
        pool.setMaxThreadCount(1);
        hold();
    }
    ~HeldPool() { release(); }
    void hold()
    {
        held = true;
        pool.start([this] { gate.acquire(); });
    }
    void release()
    {
        if (held)
            gate.release();
        held = false;
    }
};

bool isWhite(QRgb pixel)
{
    return (pixel & 0xffffff) == 0xffffff;
}

} // namespace

// The shift curve on its own, its pictures made on a pool of the test's: what the GUI
// thread does while the pool is busy, and the panel where it is given little room.
class TestXyView : public QObject
{
    Q_OBJECT
private slots:
    void init() { failOnAnyWarning(); }

    void picturesOnThePoolTheLatestRequestWins();
    void dragShowsTheLastPictureMovedMeanwhile();
    void panelKeepsItsControlsAndHidesWhatLiesUnder();
    void comparedLogLetGoWhenTakenAway_data();
    void comparedLogLetGoWhenTakenAway();
};

// Guards binning on the GUI thread, a request replaced before it starts made all the same,
// and a picture of a replaced request shown: the pool is held, so nothing asked of it is
// made until it is let go, and the GUI goes on meanwhile.
void TestXyView::picturesOnThePoolTheLatestRequestWins()
{
    const std::shared_ptr<const cvtlog::LogSeries> series = fixtureSeries(2000);
    HeldPool held;
    xy::ShiftCurveView view(series, nullptr, &held.pool);
    view.resize(500, 420);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The first picture is handed to the pool, and waits there.
    QTRY_COMPARE(view.pictureQueue()->started(), 1);
    for (int i = 1; i <= 5; ++i)
        view.setTimeWindow(plot::Range {10.0 * i, 10.0 * i + 30.0});
    QCoreApplication::processEvents();
    QVERIFY(!view.pictureCurrent());
    QCOMPARE(view.summary().shown + view.summary().leftOut, std::size_t(0));
    QCOMPARE(view.pictureQueue()->started(), 1);

    held.release();
    QTRY_VERIFY_WITH_TIMEOUT(view.pictureCurrent(), 60000);
    // The first picture was given up, the four windows between never made.
    QCOMPARE(view.pictureQueue()->started(), 2);
    QCOMPARE(view.pictureQueue()->delivered(), 1);
    std::size_t shown = 0, leftOut = 0;
    for (std::size_t k = 500; k <= 800; ++k)
        ++(std::isfinite(series->data_RPM[k]) ? shown : leftOut);
    QCOMPARE(view.summary().shown, shown);
    QCOMPARE(view.summary().leftOut, leftOut);
    QVERIFY(view.countsLabel()->text().startsWith(QString::number(shown) + QStringLiteral(" samples")));
}

// Guards a drag on the shift curve that waits for the binning, or that shows the old
// picture where the samples were: while the pool is held the samples' pixels move with the
// pointer at once.
void TestXyView::dragShowsTheLastPictureMovedMeanwhile()
{
    const std::shared_ptr<const cvtlog::LogSeries> series = fixtureSeries(300);
    HeldPool held;
    held.release();
    xy::ShiftCurveView view(series, nullptr, &held.pool);
    view.resize(500, 420);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY_WITH_TIMEOUT(view.pictureCurrent(), 60000);
    QTRY_COMPARE(held.pool.activeThreadCount(), 0);
    held.hold();
    QTRY_COMPARE(held.pool.activeThreadCount(), 1);

    // Across the line of samples (lower left to upper right), so that moved it lies
    // where no sample lay.
    QWidget *canvas = view.viewport();
    const QPoint from = view.canvasPosOfSample(150)->toPoint();
    const QPoint by(30, 30);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 3; ++i)
        QTest::mouseMove(canvas, from + by * i / 3);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, from + by);
    QVERIFY(!view.pictureCurrent());
    const QImage image = canvas->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    for (const std::size_t k : {100, 151, 200}) {
        const QPointF at = *view.canvasPosOfSample(k);
        QVERIFY(!isWhite(image.pixel((at * ratio).toPoint())));
        QVERIFY(isWhite(image.pixel(((at - QPointF(by)) * ratio).toPoint())));
    }
    held.release();
    QTRY_VERIFY_WITH_TIMEOUT(view.pictureCurrent(), 60000);
}

// Guards the panel's controls running out of it and what lies under it showing through,
// where a page gives it the width it asks for while hidden and lays it over something
// else (a narrow page at scale 2 lays it over the chart): its minimum width does not grow
// with the counts' text, and it paints its own background.
void TestXyView::panelKeepsItsControlsAndHidesWhatLiesUnder()
{
    QWidget under;
    under.resize(800, 480);
    auto *chart = new QWidget(&under);
    chart->setAutoFillBackground(true);
    QPalette palette = chart->palette();
    palette.setColor(QPalette::Window, Qt::red);
    chart->setPalette(palette);
    chart->setGeometry(under.rect());
    auto *view = new xy::ShiftCurveView(fixtureSeries(300), &under);
    const int width = view->minimumSizeHint().width();
    view->setFixedWidth(width);
    view->setGeometry(200, 0, width, 480);
    under.show();
    QVERIFY(QTest::qWaitForWindowExposed(&under));
    settled(view);
    QVERIFY(view->countsLabel()->text().contains(QStringLiteral("left out")));
    QCOMPARE(view->minimumSizeHint().width(), width);
    for (const QWidget *control : std::initializer_list<const QWidget *> {
             view->xChoice(), view->yChoice(), view->colourChoice(), view->sampleChoice(), view->fitButton(), view->countsLabel()})
        QVERIFY2(view->rect().contains(control->geometry()), control->metaObject()->className());
    const QImage image = under.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QRect inside((QPointF(view->geometry().topLeft()) * ratio).toPoint(), (QSizeF(view->size()) * ratio).toSize());
    int red = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            red += (image.pixel(x, y) & 0xffffff) == 0xff0000;
    }
    QCOMPARE(red, 0);
}

void TestXyView::comparedLogLetGoWhenTakenAway_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("the view shown") << true;
    QTest::newRow("the view hidden when it is taken away") << false;
}

// Guards the view keeping a compared log in memory after it was taken away (a log of ten
// million records is most of a gigabyte): its pictures, requests and indices let it go.
void TestXyView::comparedLogLetGoWhenTakenAway()
{
    QFETCH(bool, shown);
    xy::ShiftCurveView view(fixtureSeries(300));
    view.resize(500, 420);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    std::shared_ptr<const cvtlog::LogSeries> compared = fixtureSeries(200);
    const std::weak_ptr<const cvtlog::LogSeries> watched = compared;
    view.setComparedLog(std::move(compared), 1.5, QStringLiteral("own"), QStringLiteral("other"));
    QCOMPARE(settled(&view)->comparedSummary().shown + view.comparedSummary().leftOut, std::size_t(201));
    if (!shown)
        view.hide();
    view.clearComparedLog();
    if (shown)
        settled(&view);
    QTRY_VERIFY_WITH_TIMEOUT(watched.expired(), 60000);
}

QTEST_MAIN(TestXyView)
#include "tst_xy_view.moc"
