#include "test_support.h"

#include "chart/trace_chart.h"
#include "chart/trace_toggles.h"
#include "cursor/cursor_lines.h"
#include "cursor/cursor_measurement.h"
#include "launches/launch_bands.h"
#include "launches/launch_panel.h"
#include "log/channels.h"
#include "page/log_page.h"
#include "plot/infinite_line.h"
#include "plot/view_box.h"
#include "traces/trace_table.h"

#include <QClipboard>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

// Two pulls from a stop, each followed by a stop: samples 20 ... 59 and 120 ... 199 (the
// second at full throttle, RR falling, so it has a shifting span).
std::shared_ptr<const cvtlog::LogSeries> twoPulls()
{
    auto series = std::make_shared<cvtlog::LogSeries>();
    for (std::size_t k = 0; k < 260; ++k) {
        const bool first = k >= 20 && k < 60;
        const bool second = k >= 120 && k < 200;
        const double speed = first ? double(k - 18) : second ? double(k - 119) * 1.2 : 0.0;
        series->x.push_back(double(k) * 0.1);
        series->data_VSS.push_back(speed);
        series->data_TPS.push_back(first ? 40.0 : second ? 95.0 : 0.0);
        series->data_RR.push_back(second ? std::max(0.8, 3.0 - double(k - 120) * 0.04) : 3.0);
        series->data_RPM.push_back(second ? 6000.0 + double(k % 7) * 10.0 : 1500.0 + speed * 20.0);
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

} // namespace

Q_DECLARE_METATYPE(std::vector<double>)

class TestLaunchPanel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup() { m_page.reset(); }

    void clickOnARowShowsThatLaunch_data();
    void clickOnARowShowsThatLaunch();
    void upAndDownStepThroughTheRows();
    void aParameterChangeFindsThemAgain();
    void copyGivesTheTableAsText();
    void labelHidesTheBands();
    void differenceNamesItsLaunchesAboveTheList();
    void parametersRoundTrip();
    void distanceMarksTyped_data();
    void distanceMarksTyped();

private:
    std::unique_ptr<LogPage> m_page;
};

void TestLaunchPanel::init()
{
    failOnAnyWarning();
    m_page = std::make_unique<LogPage>(twoPulls(), blankWatermark());
    m_page->resize(1200, 800);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    m_page->setLaunchesShown(true);
    QTRY_COMPARE(m_page->launchPanel()->launches().size(), std::size_t(2));
}

void TestLaunchPanel::clickOnARowShowsThatLaunch_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("linesBefore");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::newRow("first launch, no lines yet") << 0 << 0 << 2.0 << 5.9;
    QTest::newRow("second launch, one line moved") << 1 << 1 << 12.0 << 19.9;
    QTest::newRow("second launch, A and B moved") << 1 << 3 << 12.0 << 19.9;
}

// Guards a row that does not bring its launch into view between A and B.
void TestLaunchPanel::clickOnARowShowsThatLaunch()
{
    QFETCH(int, row);
    QFETCH(int, linesBefore);
    QFETCH(double, start);
    QFETCH(double, end);
    for (int i = 0; i < linesBefore; ++i)
        m_page->cursorLines()->place(QPointF(1.0 + i, 0.0));

    QTableView *table = m_page->launchPanel()->table();
    const QRect cell = table->visualRect(table->model()->index(row, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());

    const plot::Range window = m_page->chart()->mainView()->xRange();
    QCOMPARE(window.min, start - 2.0);
    QCOMPARE(window.max, end + 2.0);
    QCOMPARE(m_page->cursorLines()->lines().size(), std::max(linesBefore, 2));
    QVERIFY(m_page->measurement()->lineA() && m_page->measurement()->lineB());
    QCOMPARE(m_page->measurement()->lineA()->value(), start);
    QCOMPARE(m_page->measurement()->lineB()->value(), end);
    const auto span = m_page->measurement()->span();
    QVERIFY(span);
    QCOMPARE(span->a, std::size_t(std::lround(start * 10)));
    QCOMPARE(span->b, std::size_t(std::lround(end * 10)));

    // The launch's band covers the plot from its start to the sample after its end.
    const plot::ViewBox *view = m_page->chart()->mainView();
    const QRectF band = m_page->launchBands()->launchRect(std::size_t(row));
    QVERIFY(m_page->launchBands()->isVisible());
    QCOMPARE(band.left(), view->mapViewToScene(QPointF(start, 0.0)).x());
    QCOMPARE(band.right(), view->mapViewToScene(QPointF(end + 0.1, 0.0)).x());
}

void TestLaunchPanel::upAndDownStepThroughTheRows()
{
    QTableView *table = m_page->launchPanel()->table();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(0, 0)).center());
    QCOMPARE(m_page->measurement()->lineA()->value(), 2.0);
    QTest::keyClick(table, Qt::Key_Down);
    QCOMPARE(m_page->measurement()->lineA()->value(), 12.0);
    QCOMPARE(m_page->measurement()->lineB()->value(), 19.9);
    QTest::keyClick(table, Qt::Key_Up);
    QCOMPARE(m_page->measurement()->lineB()->value(), 5.9);
}

// Guards a parameter change that leaves the old launches standing.
void TestLaunchPanel::aParameterChangeFindsThemAgain()
{
    auto *launchThrottle = m_page->launchPanel()->findChild<QDoubleSpinBox *>(QStringLiteral("launchThrottle"));
    QVERIFY(launchThrottle);
    launchThrottle->setValue(50.0); // the first pull, at 40 %, is no launch now
    QTRY_COMPARE(m_page->launchPanel()->launches().size(), std::size_t(1));
    QCOMPARE(m_page->launchPanel()->launches().front().start, std::size_t(120));
    QCOMPARE(m_page->launchPanel()->table()->model()->rowCount(), 1);
    QCOMPARE(m_page->launchBands()->count(), std::size_t(1));
    QVERIFY(m_page->launchBands()->shiftingRect(0));
}

void TestLaunchPanel::copyGivesTheTableAsText()
{
    QTableView *table = m_page->launchPanel()->table();
    table->setFocus();
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QStringLiteral("launch\tstart\tend\tengagement_rpm\tshift_rpm\tshift_rpm_min\tshift_rpm_max\t"
                                         "shift_time\tt_30\tt_60\tt_90\tpeak_vss\tpeak_rpm\tpart_shift_rpm\t"
                                         "part_shift_tps"));
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("1\t2.0\t5.9\t")), qPrintable(lines.at(1)));
    QVERIFY2(lines.at(2).startsWith(QStringLiteral("2\t12.0\t19.9\t")), qPrintable(lines.at(2)));
}

void TestLaunchPanel::labelHidesTheBands()
{
    QVERIFY(m_page->launchBands()->isVisible());
    m_page->toggles()->toggle(cvtlog::traceTable.back())->click();
    QVERIFY(!m_page->launchBands()->isVisible());
    m_page->toggles()->toggle(cvtlog::traceTable.back())->click();
    QVERIFY(m_page->launchBands()->isVisible());
    m_page->setLaunchesShown(false);
    QVERIFY(!m_page->launchBands()->isVisible());
}

// Guards the aligned pair's differences not saying which launches they compare, or lying
// below the list where a long list hides them: worked out by hand from twoPulls(), the
// compared log's first launch (RPM 1540 at its start, 30 km/h after 2.8 s) less the own
// log's second (RPM 6010, 30 km/h after 2.4 s).
void TestLaunchPanel::differenceNamesItsLaunchesAboveTheList()
{
    const auto series = twoPulls();
    LaunchPanel panel;
    panel.resize(1000, 200);
    panel.setSeries(series);
    panel.setLaunches(cvtlog::findLaunches(*series));
    panel.setComparedSeries(series);
    panel.setComparedLaunches(cvtlog::findLaunches(*series), QStringLiteral("drive"), QStringLiteral("drive2"),
                              std::pair<std::size_t, std::size_t>(1, 0));
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    auto *label = panel.findChild<QLabel *>(QStringLiteral("launchDifference"));
    QVERIFY(label && label->isVisible() && !label->visibleRegion().isEmpty());
    QCOMPARE(label->text(), QString::fromUtf8("launch 1 of drive2 \u2212 launch 2 of drive: engagement -4470 RPM, shift \u2014, "
                                              "shift time \u2014, to 30 km/h 0.4 s, to 60 km/h \u2014, to 90 km/h \u2014"));
    QVERIFY(label->geometry().bottom() < panel.table()->geometry().top());
    // The list's rows are the launches alone, however far it scrolls.
    QCOMPARE(panel.table()->model()->rowCount(), 4);
    panel.table()->scrollToBottom();
    QVERIFY(label->isVisible() && !label->visibleRegion().isEmpty());

    panel.clearComparedLaunches();
    QVERIFY(label->text().isEmpty());
    QCOMPARE(panel.table()->model()->rowCount(), 2);
}

// Guards the panel restored with parameters other than those shown: every field, the
// texts of the marks as given, one search asked for, and the table's columns from them.
// The distances worked out by hand from twoPulls(): the first pull (from 2 km/h, 1 km/h
// more each sample) covers (m^2 + 4m) / 72 m in m samples, 10 m at m = 25; the second,
// moving above 1.5 km/h from 2.4 km/h at sample 121 (1.2 km/h more each sample),
// 1.2 (m^2 + 4m) / 72 m, 10 m at m = 23.
void TestLaunchPanel::parametersRoundTrip()
{
    const auto series = twoPulls();
    LaunchPanel panel;
    panel.setSeries(series);
    cvtlog::LaunchParameters parameters;
    parameters.moving = 1.5;
    parameters.launchThrottle = 20.0;
    parameters.fullThrottle = 90.0;
    parameters.settle = 1.5;
    parameters.marks = {10, 50};
    parameters.distanceMarks = {10, 100000};
    QSignalSpy changed(&panel, &LaunchPanel::parametersChanged);
    panel.setParameters(parameters, {"10", "5e1"}, {"10", "1e5"});
    QCOMPARE(changed.size(), 1);
    QVERIFY(panel.parameters() == parameters);
    QCOMPARE(panel.markTexts(), (std::vector<std::string> {"10", "5e1"}));
    QCOMPARE(panel.distanceTexts(), (std::vector<std::string> {"10", "1e5"}));
    QCOMPARE(panel.findChild<QDoubleSpinBox *>(QStringLiteral("movingSpeed"))->value(), 1.5);
    QCOMPARE(panel.findChild<QDoubleSpinBox *>(QStringLiteral("launchThrottle"))->value(), 20.0);
    QCOMPARE(panel.findChild<QDoubleSpinBox *>(QStringLiteral("fullThrottle"))->value(), 90.0);
    QCOMPARE(panel.findChild<QDoubleSpinBox *>(QStringLiteral("settle"))->value(), 1.5);
    QCOMPARE(panel.findChild<QLineEdit *>(QStringLiteral("speedMarks"))->text(), QStringLiteral("10, 5e1"));
    QCOMPARE(panel.findChild<QLineEdit *>(QStringLiteral("distanceMarks"))->text(), QStringLiteral("10, 1e5"));

    panel.setLaunches(cvtlog::findLaunches(*series, panel.parameters()));
    QAbstractItemModel *model = panel.table()->model();
    QCOMPARE(model->rowCount(), 2);
    QStringList headers;
    for (int c = 0; c < model->columnCount(); ++c)
        headers += model->headerData(c, Qt::Horizontal).toString();
    const QStringList tail = headers.mid(headers.size() - 6);
    QCOMPARE(tail, (QStringList {"peak_vss\n(km/h)", "peak_rpm\n(RPM)", "part_shift_rpm\n(RPM)", "part_shift_tps\n(%)",
                                 "d_10\n(s)", "d_1e5\n(s)"}));
    const auto cell = [model](int row, int fromEnd) {
        return model->index(row, model->columnCount() - fromEnd).data().toString();
    };
    QCOMPARE(cell(0, 2), QStringLiteral("2.5"));
    QCOMPARE(cell(1, 2), QStringLiteral("2.3"));
    QCOMPARE(cell(1, 1), QString());
    QCOMPARE(cell(0, 3), QString());
    QCOMPARE(cell(1, 3), QStringLiteral("95"));
    QVERIFY(panel.tableText().startsWith(QStringLiteral("launch\t")));
    QVERIFY(panel.tableText().section(QLatin1Char('\n'), 0, 0).endsWith(QStringLiteral("\td_10\td_1e5")));

    // The same parameters once more still find the launches again: a reload asks anew.
    panel.setParameters(parameters, panel.markTexts(), panel.distanceTexts());
    QCOMPARE(changed.size(), 2);
}

void TestLaunchPanel::distanceMarksTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<std::vector<double>>("distances");
    QTest::newRow("blanks around the commas") << QStringLiteral(" 20 , 1e2") << true << std::vector<double> {20, 100};
    QTest::newRow("nothing: no distances") << QStringLiteral("  ") << true << std::vector<double> {};
    QTest::newRow("decreasing") << QStringLiteral("100, 20") << false << std::vector<double> {60};
    QTest::newRow("zero") << QStringLiteral("0") << false << std::vector<double> {60};
    QTest::newRow("inf") << QStringLiteral("inf") << false << std::vector<double> {60};
}

// Guards the distance field reading other texts than cvt-log-export's --distance-marks:
// a refused text leaves the distances as they were.
void TestLaunchPanel::distanceMarksTyped()
{
    QFETCH(QString, typed);
    QFETCH(bool, taken);
    QFETCH(std::vector<double>, distances);
    LaunchPanel panel;
    cvtlog::LaunchParameters parameters;
    parameters.distanceMarks = {60};
    panel.setParameters(parameters, {"30", "60", "90"}, {"60"});
    auto *field = panel.findChild<QLineEdit *>(QStringLiteral("distanceMarks"));
    field->setText(typed);
    emit field->editingFinished();
    QCOMPARE(panel.parameters().distanceMarks, distances);
    QCOMPARE(field->styleSheet().isEmpty(), taken);
}

QTEST_MAIN(TestLaunchPanel)
#include "tst_launch_panel.moc"
