#include "test_support.h"

#include "chart/trace_chart.h"
#include "chart/trace_toggles.h"
#include "cursor/cursor_lines.h"
#include "cursor/cursor_measurement.h"
#include "log/channels.h"
#include "page/log_page.h"
#include "plot/infinite_line.h"
#include "plot/view_box.h"
#include "traces/trace_table.h"

#include <QRadioButton>
#include <QTest>

#include <cmath>

namespace {

// A log of `samples` samples whose every channel rises with a wiggle, so that fits differ
// from window to window.
std::shared_ptr<const cvtlog::LogSeries> risingLog(std::size_t samples)
{
    auto series = std::make_shared<cvtlog::LogSeries>();
    for (const auto &channel : cvtlog::seriesChannels) {
        std::vector<double> &values = (*series).*channel.values;
        for (std::size_t k = 0; k < samples; ++k) {
            switch (channel.kind) {
            case cvtlog::SeriesChannel::Time: values.push_back(double(k) * 0.1); break;
            case cvtlog::SeriesChannel::Label: values.push_back(0.0); break;
            default: values.push_back(double(k) + 3.0 * std::sin(double(k)));
            }
        }
    }
    return series;
}

QPixmap blankWatermark()
{
    QPixmap pixmap(40, 20);
    pixmap.fill(Qt::white);
    return pixmap;
}

// A page as a user leaves it: `times` placed in that order, then what the row asks.
struct Setup
{
    std::vector<double> times;
    int makeA = -1;          // "Make this A" on that line afterwards; -1: none
    int select = -1;         // the line stepped by key last; -1: the one placed last
    bool keepFitting = false;
    bool hideRpm = false;
    bool zoomRr = false;     // RR's vertical range set by hand
};

} // namespace

Q_DECLARE_METATYPE(Setup)

class TestPageState : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { failOnAnyWarning(); }

    void restoreGivesTheSameState_data();
    void restoreGivesTheSameState();
    void linesPastTheEndAreLeftOut();
};

void TestPageState::restoreGivesTheSameState_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::newRow("no lines, nothing changed") << Setup {};
    QTest::newRow("one line") << Setup {{4.2}};
    QTest::newRow("default pair of three lines") << Setup {{1.0, 6.0, 3.5}};
    QTest::newRow("roles given: the first line made A") << Setup {{1.0, 6.0, 3.5}, 0};
    QTest::newRow("roles given, A after B") << Setup {{1.0, 6.0, 3.5}, 1};
    QTest::newRow("the first line selected") << Setup {{2.0, 5.0}, -1, 0};
    QTest::newRow("keep fitting, RPM hidden") << Setup {{2.0, 5.0}, -1, -1, true, true};
    QTest::newRow("RR zoomed by hand") << Setup {{}, -1, -1, false, false, true};
}

// Guards a reload losing the roles of A and B, the selected line, keep fitting, hidden
// traces or a vertical range the user set.
void TestPageState::restoreGivesTheSameState()
{
    QFETCH(Setup, setup);
    const auto series = risingLog(120);
    LogPage before(series, blankWatermark());
    before.resize(900, 500);
    before.chart()->mainView()->setXRange(2.0, 9.0, 0.0);
    std::vector<plot::InfiniteLine *> lines;
    for (const double time : setup.times)
        lines.push_back(before.cursorLines()->place(QPointF(time, 1.0)));
    if (setup.makeA >= 0)
        before.measurement()->makeA(lines[std::size_t(setup.makeA)]);
    if (setup.select >= 0)
        before.cursorLines()->select(lines[std::size_t(setup.select)]);
    if (setup.hideRpm)
        before.toggles()->toggle(cvtlog::traceOfChannel(std::size_t(cvtlog::channelIndex("RPM"))))->click();
    if (setup.zoomRr)
        before.chart()->view(cvtlog::traceOfChannel(std::size_t(cvtlog::channelIndex("RR"))))->setYRange(-7.0, 70.0, 0.0);
    before.chart()->setKeepFitting(setup.keepFitting);
    const PageState state = before.state();
    QCOMPARE(state.lines.size(), setup.times.size());
    QCOMPARE(state.rolesGiven, setup.makeA >= 0);

    LogPage after(series, blankWatermark());
    after.resize(900, 500);
    after.restore(state);
    QCOMPARE(after.state(), state);
    QCOMPARE(after.chart()->keepFitting(), setup.keepFitting);
    if (setup.times.size() >= 2) {
        QCOMPARE(after.measurement()->lineA()->value(), before.measurement()->lineA()->value());
        QCOMPARE(after.measurement()->lineB()->value(), before.measurement()->lineB()->value());
        QCOMPARE(after.measurement()->rolesGiven(), before.measurement()->rolesGiven());
    }
}

// Guards lines that read no sample of the new log coming back, or roles naming them.
void TestPageState::linesPastTheEndAreLeftOut()
{
    LogPage before(risingLog(120), blankWatermark());
    const plot::InfiniteLine *first = before.cursorLines()->place(QPointF(1.0, 0.0));
    plot::InfiniteLine *late = before.cursorLines()->place(QPointF(10.0, 0.0));
    before.cursorLines()->place(QPointF(2.0, 0.0));
    before.measurement()->makeB(late);
    QVERIFY(before.measurement()->lineB() == late && before.measurement()->rolesGiven());
    Q_UNUSED(first);

    LogPage shorter(risingLog(50), blankWatermark());
    shorter.restore(before.state());
    const PageState state = shorter.state();
    QCOMPARE(state.lines.size(), std::size_t(2));
    QCOMPARE(state.lines[0].x(), 1.0);
    QCOMPARE(state.lines[1].x(), 2.0);
    // The pair falls back to the default: the two lines, the earlier A.
    QVERIFY(!state.rolesGiven);
    QCOMPARE(shorter.measurement()->lineA()->value(), 1.0);
    QCOMPARE(shorter.measurement()->lineB()->value(), 2.0);
}

QTEST_MAIN(TestPageState)
#include "tst_page_state.moc"
