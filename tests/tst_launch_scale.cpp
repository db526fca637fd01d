#include "test_support.h"

#include "chart/trace_chart.h"
#include "launches/band_spans.h"
#include "launches/launch_bands.h"
#include "launches/launch_panel.h"
#include "launches/launch_table_model.h"
#include "log/channels.h"
#include "page/log_page.h"
#include "plot/view_box.h"

#include <QDoubleSpinBox>
#include <QGraphicsScene>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <cmath>

// A log of tens of thousands of launches, built in memory: what the bands, the panel and a
// parameter change do with it, told by their structure (items, rows read), never by time.
namespace {

constexpr std::size_t launchCount = 50000;

// Stop, go, stop, go ...: sample 2i + 1 of every pair is a launch of one sample at 35 km/h,
// full throttle for launches of an even number, 40 % for the others.
std::shared_ptr<const cvtlog::LogSeries> stopAndGo()
{
    auto series = std::make_shared<cvtlog::LogSeries>();
    const std::size_t n = 2 * launchCount + 1;
    for (std::size_t k = 0; k < n; ++k) {
        const bool going = k % 2 == 1;
        series->x.push_back(double(k) * 0.1);
        series->data_VSS.push_back(going ? 35.0 : 0.0);
        series->data_TPS.push_back(going ? ((k / 2) % 2 == 0 ? 100.0 : 40.0) : 0.0);
        series->data_RPM.push_back(going ? 4000.0 : 1500.0);
        series->data_RR.push_back(2.0);
    }
    for (const auto &channel : cvtlog::seriesChannels) {
        std::vector<double> &values = (*series).*channel.values;
        values.resize(series->x.size(), 0.0);
    }
    return series;
}

QPixmap blankWatermark()
{
    QPixmap pixmap(40, 20);
    pixmap.fill(Qt::white);
    return pixmap;
}

// Whether pixel x (times from + x * perPixel to from + (x + 1) * perPixel) holds some of a span.
bool coveredByTheSpans(const std::vector<std::pair<std::size_t, std::size_t>> &spans, double from, double perPixel, int x)
{
    const double a = from + x * perPixel;
    const double b = a + perPixel;
    for (const auto &[first, last] : spans) {
        if (double(first) * 0.1 < b && double(last + 1) * 0.1 > a)
            return true;
    }
    return false;
}

} // namespace

class TestLaunchScale : public QObject
{
    Q_OBJECT
private slots:
    void init() { failOnAnyWarning(); }

    void runsCoverWhatTheSpansCover_data();
    void runsCoverWhatTheSpansCover();
    void bandsAreOneItem();
    void panelReadsMarksOfRowsShownOnly();
    void parameterChangeKeepsTheChosenLaunch();
};

void TestLaunchScale::runsCoverWhatTheSpansCover_data()
{
    QTest::addColumn<int>("spans");
    QTest::addColumn<int>("every");   // samples from one span's first to the next one's
    QTest::addColumn<int>("length");  // samples in a span
    QTest::addColumn<double>("from"); // s
    QTest::addColumn<double>("perPixel");
    QTest::addColumn<int>("width");
    QTest::newRow("thousands of spans in a pixel") << 50000 << 2 << 1 << -3.01 << 8.37 << 1210;
    QTest::newRow("a span every pixel or so") << 50000 << 2 << 1 << 1.01 << 0.23 << 1210;
    QTest::newRow("a span every few pixels") << 2000 << 40 << 13 << 100.03 << 0.0937 << 900;
    QTest::newRow("long spans beyond both edges") << 30 << 500 << 480 << 1001.07 << 0.731 << 400;
    QTest::newRow("a window between two spans") << 10 << 1000 << 10 << 3.27 << 0.011 << 500;
    QTest::newRow("spans one pixel apart") << 3000 << 3 << 2 << 0.013 << 0.1501 << 1500;
}

// Guards the paint's runs leaving out a band in view, painting where none is, or growing
// with the number of spans rather than the pixels: checked pixel by pixel against every span.
void TestLaunchScale::runsCoverWhatTheSpansCover()
{
    QFETCH(int, spans);
    QFETCH(int, every);
    QFETCH(int, length);
    QFETCH(double, from);
    QFETCH(double, perPixel);
    QFETCH(int, width);
    BandSpans bands;
    std::vector<std::pair<std::size_t, std::size_t>> all;
    for (int i = 0; i < spans; ++i) {
        const std::size_t first = std::size_t(i) * std::size_t(every) + 7;
        all.emplace_back(first, first + std::size_t(length) - 1);
        bands.add(all.back().first, all.back().second);
    }
    const double to = from + width * perPixel;
    const auto runs = bands.runs(from, to, perPixel);
    QVERIFY(runs.size() <= std::size_t(width));
    std::vector<bool> painted(std::size_t(width), false);
    double previousEnd = -1.0;
    for (const auto &[x0, x1] : runs) {
        // Runs less than a pixel apart would be as well one.
        QVERIFY(x0 >= previousEnd + 1.0 && x1 > x0 && x0 >= 0.0 && x1 <= width);
        previousEnd = x1;
        for (int x = int(std::floor(x0)); x < int(std::ceil(x1)); ++x)
            painted[std::size_t(x)] = true;
    }
    for (int x = 0; x < width; ++x) {
        if (painted[std::size_t(x)] != coveredByTheSpans(all, from, perPixel, x))
            QFAIL(qPrintable(QStringLiteral("pixel %1: painted %2").arg(x).arg(painted[std::size_t(x)])));
    }
    // The spans in view are those that reach into the window.
    const auto [begin, end] = bands.inView(from, to);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const bool reaches = double(all[i].first) * 0.1 <= to && double(all[i].second + 1) * 0.1 > from;
        QCOMPARE(i >= begin && i < end, reaches);
    }
}

// Guards the bands made of an item per launch: showing them adds one item to the scene
// whatever the number of launches, and each launch's band stands where its samples are.
void TestLaunchScale::bandsAreOneItem()
{
    LogPage page(stopAndGo(), blankWatermark());
    page.resize(1200, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTRY_COMPARE(page.launchPanel()->launches().size(), launchCount);
    QGraphicsScene *scene = page.chart()->mainView()->scene();
    const qsizetype before = scene->items().size();
    page.setLaunchesShown(true);
    QVERIFY(page.launchBands()->isVisible());
    QCOMPARE(page.launchBands()->count(), launchCount);
    QCOMPARE(scene->items().size(), before + 1);
    QVERIFY(page.launchBands()->item() && page.launchBands()->item()->scene() == scene);

    // A window of a few launches: each band a tenth of a second from its sample on.
    page.chart()->mainView()->setXRange(1000.0, 1001.0, 0.0);
    const plot::ViewBox *view = page.chart()->mainView();
    const QRectF band = page.launchBands()->launchRect(5000); // sample 10001
    QCOMPARE(band.left(), view->mapViewToScene(QPointF(1000.1, 0.0)).x());
    QCOMPARE(band.right(), view->mapViewToScene(QPointF(1000.2, 0.0)).x());
    QCOMPARE(page.launchBands()->item()->boundingRect(), view->sceneBoundingRect());
    page.setLaunchesShown(false);
    QCOMPARE(scene->items().size(), before);
}

// Guards the panel working out every row's times to the marks: rows are read when the view
// asks for them, and once read they are kept for the next paint.
void TestLaunchScale::panelReadsMarksOfRowsShownOnly()
{
    const auto series = stopAndGo();
    LaunchPanel panel;
    panel.resize(1000, 300);
    panel.setSeries(series);
    panel.setLaunches(cvtlog::findLaunches(*series, panel.parameters()));
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    LaunchTableModel *model = panel.model();
    QCOMPARE(model->rowCount(), int(launchCount));
    // The rows in view, and the first rows that size the columns.
    const std::size_t shown = std::size_t(panel.table()->viewport()->height() / panel.table()->rowHeight(0) + 1);
    QVERIFY2(model->marksRead() <= shown + 20, qPrintable(QString::number(model->marksRead())));

    const std::size_t read = model->marksRead();
    const int markColumn = int(cvtlog::launchColumnsBeforeMarks);
    QCOMPARE(model->index(40000, markColumn).data().toString(), QStringLiteral("0.0")); // 35 km/h at its start
    QCOMPARE(model->index(40000, markColumn + 1).data().toString(), QString());
    QCOMPARE(model->marksRead(), read + 1);
    QCOMPARE(model->index(40000, 1).data().toString(), QStringLiteral("8000.1"));
    QCOMPARE(model->marksRead(), read + 1);

    // Twenty marks: no search, and still only the rows shown read.
    auto *marks = panel.findChild<QLineEdit *>(QStringLiteral("speedMarks"));
    QVERIFY(marks);
    QStringList twenty;
    for (int i = 1; i <= 20; ++i)
        twenty += QString::number(i * 5);
    marks->setText(twenty.join(QLatin1Char(',')));
    QSignalSpy changed(&panel, &LaunchPanel::parametersChanged);
    QMetaObject::invokeMethod(marks, "editingFinished");
    QCOMPARE(changed.size(), 1);
    QCOMPARE(model->columnCount(), int(cvtlog::launchColumnCount(20)));
    QVERIFY2(model->marksRead() <= read + 1 + shown + 20, qPrintable(QString::number(model->marksRead())));
    QCOMPARE(model->index(0, markColumn + 6).data().toString(), QStringLiteral("0.0"));   // 35 km/h
    QCOMPARE(model->index(0, markColumn + 7).data().toString(), QString());                // 40 km/h
}

// Guards the chosen launch lost when the launches are found again: the one whose start
// lies nearest stays chosen, without the chart being moved to it.
void TestLaunchScale::parameterChangeKeepsTheChosenLaunch()
{
    const auto series = stopAndGo();
    LaunchPanel panel;
    panel.resize(1000, 300);
    panel.setSeries(series);
    panel.setLaunches(cvtlog::findLaunches(*series, panel.parameters()));
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QSignalSpy chosen(&panel, &LaunchPanel::launchChosen);
    panel.table()->selectRow(30001); // sample 60003, at 40 %
    QCOMPARE(chosen.size(), 1);

    auto *launchThrottle = panel.findChild<QDoubleSpinBox *>(QStringLiteral("launchThrottle"));
    launchThrottle->setValue(50.0);
    const std::vector<cvtlog::Launch> found = cvtlog::findLaunches(*series, panel.parameters());
    QCOMPARE(found.size(), launchCount / 2);
    panel.setLaunches(found);
    // Launches at samples 60001 and 60005 lie as near: the earlier one stays chosen.
    const int row = panel.table()->currentIndex().row();
    QCOMPARE(found[std::size_t(row)].start, std::size_t(60001));
    QVERIFY(panel.table()->selectionModel()->isRowSelected(row, {}));
    QCOMPARE(chosen.size(), 1);
    const QRect shown = panel.table()->visualRect(panel.model()->index(row, 0));
    QVERIFY(panel.table()->viewport()->rect().intersects(shown));
}

QTEST_MAIN(TestLaunchScale)
#include "tst_launch_scale.moc"
