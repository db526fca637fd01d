/*
 * Checks formula-defined channels at two levels: the plain functions of the computed namespace,
 * fed hand-built definitions and series, and the viewer window, fed logs written to disk. The
 * window tests share one path: they change the channel list, run the event loop until the window
 * has put a rebuilt page in the tab, then read curves, toggles and readouts from that new page.
 * Page pointers taken before such a change are not used for the results. Expected numbers follow
 * from simple per-record rules, so a value shows which log and which record it came from.
 */
#include "chart_fixture.h"
#include "test_support.h"
#include "window_waits.h"

#include "app/channel_dialog.h"
#include "app/computed_channels.h"
#include "chart/trace_chart.h"
#include "chart/trace_toggles.h"
#include "cursor/cursor_lines.h"
#include "plot/infinite_line.h"
#include "plot/plot_curve.h"
#include "plot/text_label.h"
#include "plot/view_box.h"
#include "traces/page_traces.h"
#include "traces/trace_table.h"

#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>

#include <cmath>
#include <limits>

using namespace chart_fixture;

// Each row of these tables is worked out by hand from the values a test writes, never by
// the evaluator under test.
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// A log of this many records gives curves of records + 1 samples, because record 0 fills samples 0
// and 1. Sample k > 0 therefore holds record k - 1, which is why the tests expect record 10 at
// index 11.
constexpr int records = 40;

// The own log: VSS 10 + r, RPM (10 + r)(40.25 + r), so RPM/VSS is 40.25 + r exactly.
double ownValue(const char *member, int r)
{
    // Wrapping the pointer makes == compare characters; on two const char pointers it would
    // compare addresses.
    const std::string_view m(member);
    if (m == "TIME")
        return r * 0.1;
    if (m == "VSS")
        return 10.0 + r;
    // The product and the quotient stay exact in a double, and VSS is never 0 because r starts at
    // 0. Record 3 gives 13 * 43.25 = 562.25, and 562.25 / 13 is 43.25 again.
    if (m == "RPM")
        return (10.0 + r) * (40.25 + r);
    if (m == "RR")
        return 2.0;
    return 5.0;
}

// The compared log: VSS 5 + r, RPM (5 + r)(100 + r), so RPM/VSS is 100 + r.
double comparedValue(const char *member, int r)
{
    // Only VSS and RPM differ from the own log. Everything else falls through to ownValue(), so
    // both logs share their time axis.
    const std::string_view m(member);
    if (m == "VSS")
        return 5.0 + r;
    // The ratio is 59.75 above the own log's at each record, so a compared curve fed from the
    // wrong log cannot pass by chance.
    if (m == "RPM")
        return (5.0 + r) * (100.0 + r);
    return ownValue(member, r);
}

// A series of n samples with the nine filled by the functions given (sample k) and the
// extra channels named.
cvtlog::LogSeries seriesOf(std::size_t n, double (*vss)(std::size_t), double (*rpm)(std::size_t),
                           std::vector<cvtlog::SeriesColumn> extra = {})
{
    cvtlog::LogSeries series;
    // Every column must end up with n values, one for each entry of x. The callbacks are plain
    // function pointers, so a test can pass a lambda only if it captures nothing.
    for (std::size_t k = 0; k < n; ++k) {
        // Samples lie 0.1 s apart, a step the integral row relies on.
        series.x.push_back(double(k) * 0.1);
        series.data_VSS.push_back(vss(k));
        series.data_RPM.push_back(rpm(k));
    }
    for (auto *v : {&series.data_RR, &series.data_TPS, &series.data_ALPHA, &series.data_VBAT, &series.data_ms2,
                    &series.data_revs2, &series.data_irr, &series.WHITEforLabel})
        v->assign(n, 0.0);
    // assign() replaces the zeros the loop has just given this column. 4.905 is half of 9.81, so
    // ms2/9.81 comes to 0.5.
    series.data_ms2.assign(n, 4.905);
    series.extra = std::move(extra);
    return series;
}

// Returns a pointer into series.extra, or null when no column has the name. It holds only while
// the series lives and its extra vector is left unchanged.
const cvtlog::SeriesColumn *columnNamed(const cvtlog::LogSeries &series, const std::string &name)
{
    for (const cvtlog::SeriesColumn &column : series.extra) {
        if (column.name == name)
            return &column;
    }
    return nullptr;
}

// The fields are filled in the order name, unit, decimals, formula, which is not the order of the
// arguments. Nothing is checked here, so a test can build an empty name or 10 decimals on purpose.
computed::Definition def(const char *name, const char *formula, const char *unit = "", int decimals = 2)
{
    return {QString::fromUtf8(name), QString::fromUtf8(unit), decimals, QString::fromUtf8(formula)};
}

// The lines of a readout, blank ones left out.
QStringList readoutLines(LogPage *page, plot::InfiniteLine *line)
{
    // The readout is rich text; toPlainText() turns its rows into lines. Callers take the last
    // line, where a computed channel's value stands after the log's own.
    QStringList lines;
    for (const QString &text : page->cursorLines()->readout(line)->toPlainText().split(QLatin1Char('\n'))) {
        if (!text.trimmed().isEmpty())
            lines << text.trimmed();
    }
    return lines;
}

// Runs the event loop until the window has put a page with its channels in a tab's place.
LogPage *waitForChannels(JSONPLOT &window)
{
    // Start the change before calling this, and call it once for each change: a wait left out
    // would let the next call return the page of the earlier change. The loop has no time limit of
    // its own and ends on the signal.
    LogPage *page = nullptr;
    // The loop is also the context object of the connection, so the connection ends with it and
    // the lambda cannot run later on references to locals that are gone.
    QEventLoop loop;
    QObject::connect(&window, &JSONPLOT::channelsApplied, &loop, [&](LogPage *fresh) {
        page = fresh;
        loop.quit();
    });
    loop.exec();
    return page;
}

// Finds a channel's button by its object name, "r" and the channel name. Null means the page has
// no such channel, which the removal tests use as their proof.
QRadioButton *toggleOf(LogPage *page, const QString &name)
{
    return page->findChild<QRadioButton *>(QStringLiteral("r") + name);
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each row of a _data table, so no
// test sees the channels or pages of another. That holds for the tests of the plain functions too,
// though they never touch the window.
class TestComputedChannels : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // The definitions, without a window.
    void checkFindsFault_data();
    void checkFindsFault();
    void applyEvaluatesByName_data();
    void applyEvaluatesByName();
    void applyLeavesOutWhatLogLacks();
    void changedChannelAndReadersEvaluatedAgain();
    void readersOfFollowsChains();
    void jsonLeavesOutDamagedEntries_data();
    void jsonLeavesOutDamagedEntries();
    void channelsFileRoundTrip();
    void channelsFileRefused_data();
    void channelsFileRefused();

    // Through the window.
    void dialogAddsChannelToPageAndComparedLog();
    void editChangesValues();
    void removeAsksAndTakesItAway();
    void pageStateSurvivesAddingChannel();
    void cycleRefused();
    void logLackingNameLeavesChannelOutToldOnce();
    void tabsOpenedLaterGetChannels();
    void channelsSetDuringReadReachTheLog();
    void exportImportRoundTrip();

private:
    // Opened in init() and closed in cleanup(). exportImportRoundTrip() also closes and reopens it
    // in mid-test and needs its directory to survive that.
    ChartWindow m_chart;
};

void TestComputedChannels::init()
{
    // Called before the window opens, so that it is already in force while the window is being
    // built.
    failOnAnyWarning();
    // A failed check in init() makes Qt Test skip the test function, so the tests can use
    // m_chart.window without looking at it first.
    QVERIFY(m_chart.open());
}

void TestComputedChannels::cleanup()
{
    m_chart.close();
}

void TestComputedChannels::checkFindsFault_data()
{
    // An empty problem marks a sound list, and its culprit and column are then not compared. The
    // culprit is an index from 0; the column counts characters from 1 and is 0 for a fault that
    // has no place in the formula.
    QTest::addColumn<computed::Definitions>("definitions");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<int>("culprit");
    QTest::addColumn<int>("column");

    QTest::newRow("sound: slip and a reader of it")
        << computed::Definitions {def("slip", "100*(1-9.5*VSS*RR/RPM)"), def("half", "slip/2")} << QString() << 0 << 0;
    QTest::newRow("sound: a reader before what it reads")
        << computed::Definitions {def("half", "slip/2"), def("slip", "VSS")} << QString() << 0 << 0;
    // The formula has 21 characters, so column 22 is the place just past its end, where the
    // bracket should have stood.
    QTest::newRow("missing bracket, with its column")
        << computed::Definitions {def("slip", "100*(1-9.5*VSS*RR/RPM")} << "slip: expected ')' at column 22" << 0 << 22;
    QTest::newRow("two reading each other")
        << computed::Definitions {def("a", "b+1"), def("b", "a*2")} << "a -> b -> a reads itself" << 0 << 0;
    // The culprit is 1, for x, where the ring starts. The sound channel "ok" at index 0 is read by
    // z but is no part of the ring and stays out of the message.
    QTest::newRow("three in a ring, the sound one first")
        << computed::Definitions {def("ok", "VSS"), def("x", "y"), def("y", "z"), def("z", "x+ok")}
        << "x -> y -> z -> x reads itself" << 1 << 0;
    // Reading one's own previous sample counts as a cycle as well; an offset does not make it
    // allowed.
    QTest::newRow("reading itself") << computed::Definitions {def("s", "s[-1]+VSS")} << "s -> s reads itself" << 0 << 0;
    QTest::newRow("name of the nine")
        << computed::Definitions {def("RPM", "VSS")} << "RPM: RPM is a channel of every log" << 0 << 0;
    QTest::newRow("name time") << computed::Definitions {def("time", "VSS")} << "time: time is a channel of every log" << 0
                               << 0;
    // The first of two equal names stands, and the fault falls on the second, at index 1.
    QTest::newRow("same name twice")
        << computed::Definitions {def("g", "ms2/9.81"), def("g", "VSS")}
        << "g: there is a computed channel of that name already" << 1 << 0;
    // Without a name to quote, the message uses the channel's position counted from 1, while the
    // culprit stays the index 0.
    QTest::newRow("no name") << computed::Definitions {def("", "VSS")} << "channel 1: a channel needs a name" << 0 << 0;
    QTest::newRow("decimals beyond nine")
        << computed::Definitions {def("g", "ms2", "", 10)} << "g: decimals from 0 to 9" << 0 << 0;
}

// Guards a list let through with a cycle, a duplicate or a formula that does not read,
// and the fault placed on the wrong channel or column.
void TestComputedChannels::checkFindsFault()
{
    QFETCH(computed::Definitions, definitions);
    QFETCH(QString, problem);
    QFETCH(int, culprit);
    QFETCH(int, column);
    const computed::Fault fault = computed::check(definitions);
    QCOMPARE(fault.problem, problem);
    // For a sound list only the empty problem matters, so the zeros in those rows are fillers and
    // not expectations.
    if (!problem.isEmpty()) {
        QCOMPARE(int(fault.culprit), culprit);
        QCOMPARE(fault.column, column);
    }
}

void TestComputedChannels::applyEvaluatesByName_data()
{
    // Each expected vector holds one value for each of the four samples, at 0, 0.1, 0.2 and 0.3 s.
    QTest::addColumn<computed::Definitions>("definitions");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<std::vector<double>>("expected");

    // VSS 36 km/h (10 m/s), RPM 3600 + 100 k, an extra EGT of 500 + k, ms2 4.905.
    QTest::newRow("RPM per VSS") << computed::Definitions {def("r", "RPM/VSS")} << "r"
                                 << std::vector<double> {100.0, 100.0 + 100.0 / 36, 100.0 + 200.0 / 36, 100.0 + 300.0 / 36};
    QTest::newRow("g from ms2") << computed::Definitions {def("g", "ms2/9.81")} << "g"
                                << std::vector<double> {0.5, 0.5, 0.5, 0.5};
    // 36 / 3.6 is 10 m/s, and 10 m/s over a step of 0.1 s adds 1 m. The speed is constant, so the
    // row fixes the start at 0 and the step but not how the integral weighs neighbouring samples.
    QTest::newRow("distance from 10 m/s, a metre a sample")
        << computed::Definitions {def("distance", "integral(VSS/3.6)")} << "distance"
        << std::vector<double> {0.0, 1.0, 2.0, 3.0};
    QTest::newRow("the log's own extra channel") << computed::Definitions {def("hot", "EGT - 500")} << "hot"
                                                 << std::vector<double> {0.0, 1.0, 2.0, 3.0};
    // The reader stands first in the list, so base has to be evaluated ahead of it: time * 10
    // gives 0, 1, 2, 3, and doubling gives 0, 2, 4, 6.
    QTest::newRow("a computed channel defined after its reader")
        << computed::Definitions {def("twice", "base*2"), def("base", "time*10")} << "twice"
        << std::vector<double> {0.0, 2.0, 4.0, 6.0};
}

// Guards channels read from the wrong input, out of order, or laid out off by a sample.
void TestComputedChannels::applyEvaluatesByName()
{
    QFETCH(computed::Definitions, definitions);
    QFETCH(QString, channel);
    QFETCH(std::vector<double>, expected);
    // EGT is the only extra channel the log itself has. It lets one row read a recorded extra by
    // name and shows below that such channels keep their place.
    const cvtlog::LogSeries log = seriesOf(
        4, [](std::size_t) { return 36.0; }, [](std::size_t k) { return 3600.0 + 100.0 * double(k); },
        {{"EGT", cvtlog::SeriesColumn::Recorded, "", 2, {500.0, 501.0, 502.0, 503.0}}});
    const computed::Applied applied = computed::apply(log, definitions);
    QVERIFY2(applied.problems.isEmpty(), qPrintable(applied.problems.join('\n')));
    // One recorded channel plus one for each definition: nothing dropped, nothing doubled. The
    // recorded one stays in front.
    QCOMPARE(applied.series->extra.size(), 1 + definitions.size());
    QCOMPARE(applied.series->extra.front().name, std::string("EGT"));
    const cvtlog::SeriesColumn *column = columnNamed(*applied.series, channel.toStdString());
    QVERIFY(column);
    // The kind is what tells a computed channel from one the log brought along.
    QCOMPARE(column->kind, cvtlog::SeriesColumn::Derived);
    // Compared before the loop, which indexes both vectors by the length of the expected one.
    QCOMPARE(column->values.size(), expected.size());
    // A small tolerance is needed because values such as 100 + 100.0 / 36 are rounded differently
    // depending on the order of the operations.
    for (std::size_t k = 0; k < expected.size(); ++k)
        QVERIFY2(std::abs(column->values[k] - expected[k]) < 1e-12,
                 qPrintable(QStringLiteral("sample %1: %2, not %3").arg(k).arg(column->values[k]).arg(expected[k])));
    // The log itself is left as it was.
    QCOMPARE(log.extra.size(), std::size_t(1));
}

// Guards a log without a name a channel reads taking the whole list down, or keeping a
// reader of a channel left out.
void TestComputedChannels::applyLeavesOutWhatLogLacks()
{
    const cvtlog::LogSeries log = seriesOf(
        3, [](std::size_t) { return 1.0; }, [](std::size_t) { return 2.0; },
        {{"taken", cvtlog::SeriesColumn::Recorded, "", 2, {7.0, 7.0, 7.0}}});
    // One channel for each outcome: egt2 reads a name the log lacks, fine can be evaluated, reader
    // depends on the channel left out, and taken has the name of a recorded channel.
    const computed::Definitions definitions {def("egt2", "EGT*2"), def("fine", "RPM+VSS"), def("reader", "egt2+1"),
                                             def("taken", "VSS")};
    const computed::Applied applied = computed::apply(log, definitions);
    QCOMPARE(applied.series->extra.size(), std::size_t(2));
    // The recorded channel wins a clash of names: its kind stays Recorded, and the definition of
    // the same name is the one dropped.
    QCOMPARE(applied.series->extra[0].name, std::string("taken"));
    QCOMPARE(applied.series->extra[0].kind, cvtlog::SeriesColumn::Recorded);
    QCOMPARE(applied.series->extra[1].name, std::string("fine"));
    QCOMPARE(applied.series->extra[1].values, (std::vector<double> {3.0, 3.0, 3.0}));
    // The order of the messages is part of the check: the clash comes first although it is defined
    // last. A channel left out is unknown to its readers, so "reader" gets the same kind of
    // message as a name the log never had.
    QCOMPARE(applied.problems,
             (QStringList {"taken: the log has a channel of that name", "egt2: unknown channel 'EGT' at column 1",
                           "reader: unknown channel 'egt2' at column 1"}));
}

// Guards a channel kept from an earlier evaluation after what it reads changed, and a
// channel taken off still hanging on.
void TestComputedChannels::changedChannelAndReadersEvaluatedAgain()
{
    const cvtlog::LogSeries log = seriesOf(3, [](std::size_t k) { return double(k); }, [](std::size_t) { return 0.0; });
    // b depends on a, c stands alone, and gone is missing from the second list. Together they
    // cover a changed channel, its reader, an untouched one and a removed one.
    const computed::Definitions first {def("a", "VSS*2"), def("b", "a+1"), def("c", "VSS"), def("gone", "1")};
    const computed::Applied before = computed::apply(log, first);
    QCOMPARE(before.series->extra.size(), std::size_t(4));

    const computed::Definitions second {def("a", "VSS*3"), def("b", "a+1"), def("c", "VSS")};
    // The input is the earlier result, which already carries the computed columns. The list it was
    // made with goes along, so those columns can be told from what the log recorded.
    const computed::Applied after = computed::apply(*before.series, second, first);
    QCOMPARE(after.series->extra.size(), std::size_t(3));
    QCOMPARE(columnNamed(*after.series, "a")->values, (std::vector<double> {0.0, 3.0, 6.0}));
    // b's own formula is the same in both lists, yet its values must follow a: 0, 3, 6 plus 1.
    // Values kept from the first evaluation would be 1, 3, 5.
    QCOMPARE(columnNamed(*after.series, "b")->values, (std::vector<double> {1.0, 4.0, 7.0}));
    QCOMPARE(columnNamed(*after.series, "c")->values, (std::vector<double> {0.0, 1.0, 2.0}));
    QVERIFY(!columnNamed(*after.series, "gone"));
}

void TestComputedChannels::readersOfFollowsChains()
{
    // The chain runs a, b, c, e. c names b in quotes and e reads c with an offset, and both must
    // count as reading; d reads only RPM.
    const computed::Definitions definitions {def("a", "VSS"), def("b", "a*2"), def("c", "\"b\"+RPM"), def("d", "RPM"),
                                             def("e", "c[-1]")};
    // Indirect readers are included, the channel itself is not, and the names come in the order of
    // the definitions.
    QCOMPARE(computed::readersOf(definitions, "a"), (QStringList {"b", "c", "e"}));
    QCOMPARE(computed::readersOf(definitions, "d"), QStringList());
}

void TestComputedChannels::jsonLeavesOutDamagedEntries_data()
{
    // "names" lists the channels that must survive, in order; "dropped" lists the message for each
    // entry left out.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("dropped");

    QTest::newRow("all sound, defaults for unit and decimals")
        << QByteArray(R"([{"name": "g", "formula": "ms2/9.81"}, {"name": "s", "unit": "%", "decimals": 1, "formula": "TPS"}])")
        << QStringList {"g", "s"} << QStringList();
    // The entries are numbered from 1 in the messages, and three bad ones in a row do not stop the
    // fourth from being read.
    QTest::newRow("not an object, no name, no formula")
        << QByteArray(R"([3, {"formula": "VSS"}, {"name": "x"}, {"name": "ok", "formula": "VSS"}])")
        << QStringList {"ok"}
        << QStringList {"channel 1: not a channel", "channel 2: no name", "channel 3: no formula"};
    QTest::newRow("decimals not whole, a unit not a text")
        << QByteArray(R"([{"name": "a", "formula": "VSS", "decimals": 1.5}, {"name": "b", "formula": "VSS", "unit": 4}])")
        << QStringList() << QStringList {"channel 1: decimals not a whole number from 0 to 9", "channel 2: the unit is not a text"};
    QTest::newRow("a name twice, the second left out")
        << QByteArray(R"([{"name": "a", "formula": "VSS"}, {"name": "a", "formula": "RPM"}])") << QStringList {"a"}
        << QStringList {"a: there is a computed channel of that name already"};
    // Leaving out a breaks the cycle, so b stays although its formula now reads a name no channel
    // has. A missing name is not judged here but when the list meets a log.
    QTest::newRow("a cycle: its first left out, the other kept")
        << QByteArray(R"([{"name": "a", "formula": "b"}, {"name": "b", "formula": "a"}])") << QStringList {"b"}
        << QStringList {"a -> b -> a reads itself"};
}

// Guards a damaged entry taking the list down, or let in.
void TestComputedChannels::jsonLeavesOutDamagedEntries()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, names);
    QFETCH(QStringList, dropped);
    QStringList told;
    // The messages are added to the list passed by reference, while the return value holds only
    // the entries that were accepted.
    const computed::Definitions read = computed::fromJson(QJsonDocument::fromJson(json).array(), told);
    QStringList readNames;
    for (const computed::Definition &d : read)
        readNames << d.name;
    QCOMPARE(readNames, names);
    QCOMPARE(told, dropped);
}

void TestComputedChannels::channelsFileRoundTrip()
{
    // The three differ in every field: units with and without a sign or slash, decimals of 1, 3
    // and 0, and one name with spaces.
    const computed::Definitions definitions {def("slip", "100*(1-9.5*VSS*RR/RPM)", "%", 1),
                                             def("kmh per krpm", "1000*VSS/RPM", "km/h", 3), def("d", "integral(VSS/3.6)", "m", 0)};
    // Written and read back in memory, so only the format is tested here; the path through a real
    // file belongs to exportImportRoundTrip().
    const computed::ReadFile read = computed::readFile(computed::writeFile(definitions));
    QVERIFY(read.error.isEmpty());
    QVERIFY(read.dropped.isEmpty());
    // A refused file leaves channels unset, so it is checked before it is dereferenced.
    QVERIFY(read.channels);
    QCOMPARE(*read.channels, definitions);
}

void TestComputedChannels::channelsFileRefused_data()
{
    // "told" is only a part of the expected message, since the test looks for it with contains().
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("told");
    QTest::newRow("not JSON") << QByteArray("{\"format\": ") << "not a channels file";
    // Well-formed JSON with a version that would do; the format name alone must get it refused.
    QTest::newRow("a workspace") << QByteArray(R"({"format": "cvt-log-viewer workspace", "version": 1, "tabs": []})")
                                 << "not a channels file of this viewer";
    // The list is empty, so no entry in it can be the cause of the refusal: the version number has
    // to be.
    QTest::newRow("a newer version") << QByteArray(R"({"format": "cvt-log-viewer channels", "version": 2, "channels": []})")
                                     << "newer version";
}

void TestComputedChannels::channelsFileRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, told);
    const computed::ReadFile read = computed::readFile(content);
    QVERIFY(!read.channels);
    QVERIFY2(read.error.contains(told), qPrintable(read.error));
}

// Through the dialog's widgets, as a user types: a bad formula shows its fault with its
// column and keeps OK disabled; the channel then shows on the page and the compared log,
// its readout and curve matching RPM/VSS worked out from the values written.
void TestComputedChannels::dialogAddsChannelToPageAndComparedLog()
{
    JSONPLOT &window = *m_chart.window;
    LogPage *page = m_chart.openPage(records, QStringLiteral("own.json"), ownValue);
    QVERIFY(page);
    // The comparison is set up before the channel exists, so the new channel has to be evaluated
    // on both logs.
    const QString other = writeLog(m_chart.dir, QStringLiteral("other.json"), records, comparedValue);
    QVERIFY(compare_and_wait(window, page, other));
    // Sample 8 holds record 7.
    plot::InfiniteLine *line = page->cursorLines()->place(QPointF(0.8, 0.0));
    QVERIFY(line);

    // The spy is made before the action fires. The count is read right after trigger() returns, so
    // the dialog must open without blocking in an event loop of its own.
    QSignalSpy opened(&window, &JSONPLOT::channelDialogOpened);
    window.newChannelAction()->trigger();
    QCOMPARE(opened.size(), 1);
    auto *dialog = window.findChild<ChannelDialog *>();
    QVERIFY(dialog);
    QPushButton *ok = dialog->findChild<QDialogButtonBox *>(QStringLiteral("channelButtons"))->button(QDialogButtonBox::Ok);
    auto *formula = dialog->findChild<QLineEdit *>(QStringLiteral("channelFormula"));
    auto *fault = dialog->findChild<QLabel *>(QStringLiteral("channelFault"));
    QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("channelName")), QStringLiteral("ratio"));
    // The text is 8 characters long, so the missing bracket is reported at column 9, one past the
    // end.
    QTest::keyClicks(formula, QStringLiteral("(RPM/VSS"));
    QCOMPARE(fault->text(), QStringLiteral("expected ')' at column 9"));
    QVERIFY(!ok->isEnabled());
    formula->clear();
    // VSSS begins after the four characters "RPM/", hence column 5.
    QTest::keyClicks(formula, QStringLiteral("RPM/VSSS"));
    QCOMPARE(fault->text(), QStringLiteral("unknown channel 'VSSS' at column 5"));
    QVERIFY(!ok->isEnabled());
    // Created before the key press that makes the formula valid, so the value that follows cannot
    // arrive unseen.
    QSignalSpy valued(dialog, &ChannelDialog::valueShown);
    QTest::keyClick(formula, Qt::Key_Backspace);
    QVERIFY(fault->text().isEmpty());
    QVERIFY(ok->isEnabled());
    // The value at the cursor line, worked out off the GUI thread: 40.25 + 7.
    QVERIFY(valued.wait());
    QCOMPARE(valued.last().at(0).toString(), QStringLiteral("at 0.8 s: 47.25"));
    ok->click();

    // The window builds a new page for the tab, so page and line from above are not used from here
    // on. The checks that follow want the tab count, the comparison and the cursor line carried
    // over.
    LogPage *fresh = waitForChannels(window);
    QVERIFY(fresh);
    QCOMPARE(window.tabs()->count(), 1);
    QCOMPARE(window.current_page(), fresh);
    QVERIFY(fresh->comparing());
    QRadioButton *toggle = toggleOf(fresh, QStringLiteral("ratio"));
    QVERIFY(toggle);
    QVERIFY(fresh->findChild<QGroupBox *>(QStringLiteral("moreChannels"))->isAncestorOf(toggle));
    toggle->click();
    const cvtlog::Trace *trace = fresh->chart()->traces().byName("ratio");
    QVERIFY(trace);
    QVERIFY(fresh->chart()->curve(*trace)->isVisible());
    const std::vector<double> &curve = *fresh->chart()->curve(*trace)->yData();
    QCOMPARE(curve.size(), std::size_t(records + 1));
    // Samples 0 and 1 both hold record 0; 20 holds record 19, and 40, the last, holds record 39.
    // The last one must read 79.25 on the own curve and 139 on the compared one.
    for (int k : {0, 1, 20, records}) {
        const int r = std::max(k, 1) - 1;
        QCOMPARE(curve[std::size_t(k)], 40.25 + r);
        QCOMPARE((*fresh->chart()->comparedCurve(*trace)->yData())[std::size_t(k)], 100.0 + r);
    }
    QCOMPARE(fresh->cursorLines()->lines().size(), 1);
    const QStringList lines = readoutLines(fresh, fresh->cursorLines()->lines().front());
    // The channel has no unit, so the readout puts its name after the value. The own log comes
    // left of the bar, the compared log right of it, both for record 7.
    QCOMPARE(lines.last(), QStringLiteral("47.25 ratio | 107.0 ratio"));
}

// Guards an edit that keeps the old values, or leaves a reader of the channel stale.
void TestComputedChannels::editChangesValues()
{
    JSONPLOT &window = *m_chart.window;
    QVERIFY(m_chart.openPage(records, QStringLiteral("own.json"), ownValue));
    // set_channels() returns the problem as text, so an empty string means the list was accepted.
    // The pages follow later, which is why the wait comes next.
    QVERIFY(window.set_channels({def("ratio", "RPM/VSS"), def("plus", "ratio+1")}).isEmpty());
    QVERIFY(waitForChannels(window));

    QSignalSpy opened(&window, &JSONPLOT::channelDialogOpened);
    window.edit_channel(QStringLiteral("ratio"));
    QCOMPARE(opened.size(), 1);
    auto *dialog = window.findChild<ChannelDialog *>();
    auto *formula = dialog->findChild<QLineEdit *>(QStringLiteral("channelFormula"));
    QCOMPARE(formula->text(), QStringLiteral("RPM/VSS"));
    QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("channelName"))->text(), QStringLiteral("ratio"));
    // Typing goes into the selection, so without this the new formula would be added to the old
    // one.
    formula->selectAll();
    QTest::keyClicks(formula, QStringLiteral("RPM/VSS*2"));
    dialog->findChild<QDialogButtonBox *>(QStringLiteral("channelButtons"))->button(QDialogButtonBox::Ok)->click();
    LogPage *fresh = waitForChannels(window);
    QVERIFY(fresh);
    // The edited channel keeps its place at the front of the list.
    QCOMPARE(window.channels().front().formula, QStringLiteral("RPM/VSS*2"));
    const std::vector<double> &ratio = *fresh->chart()->curve(*fresh->chart()->traces().byName("ratio"))->yData();
    const std::vector<double> &plus = *fresh->chart()->curve(*fresh->chart()->traces().byName("plus"))->yData();
    // Sample 11 holds record 10, so ratio is 2 * 50.25 = 100.5 and its reader, whose own formula
    // was not touched, is 101.5.
    QCOMPARE(ratio[11], 2 * (40.25 + 10));
    QCOMPARE(plus[11], 2 * (40.25 + 10) + 1);
}

// Guards a removal without asking, one that leaves the channel on the page, or a reader
// left behind to fail.
void TestComputedChannels::removeAsksAndTakesItAway()
{
    JSONPLOT &window = *m_chart.window;
    QVERIFY(m_chart.openPage(records, QStringLiteral("own.json"), ownValue));
    // plus reads ratio and g does not, so removing ratio must take plus along and leave g.
    QVERIFY(window.set_channels({def("ratio", "RPM/VSS"), def("plus", "ratio+1"), def("g", "ms2/9.81")}).isEmpty());
    LogPage *page = waitForChannels(window);
    QVERIFY(page);

    // The call returns with the question still open, so the box can be looked up and answered from
    // here.
    window.remove_channel(QStringLiteral("ratio"));
    auto *box = window.findChild<QMessageBox *>(QStringLiteral("removeChannel"));
    QVERIFY(box);
    QVERIFY2(box->text().contains(QStringLiteral("plus")), qPrintable(box->text()));
    box->button(QMessageBox::Cancel)->click();
    // Cancel must leave the whole list as it was, the readers included.
    QCOMPARE(window.channels().size(), std::size_t(3));

    window.remove_channel(QStringLiteral("ratio"));
    box = window.findChild<QMessageBox *>(QStringLiteral("removeChannel"));
    QVERIFY(box);
    box->button(QMessageBox::Yes)->click();
    // The list changes as soon as Yes is clicked; the page without the channels comes only with
    // the wait below.
    QCOMPARE(window.channels(), (computed::Definitions {def("g", "ms2/9.81")}));
    LogPage *fresh = waitForChannels(window);
    QVERIFY(fresh);
    QVERIFY(!toggleOf(fresh, QStringLiteral("ratio")));
    QVERIFY(!toggleOf(fresh, QStringLiteral("plus")));
    QVERIFY(toggleOf(fresh, QStringLiteral("g")));
    QVERIFY(!fresh->chart()->traces().byName("ratio"));
}

// Guards the page's time window, lines, hidden traces or shown channels lost when a
// channel comes.
void TestComputedChannels::pageStateSurvivesAddingChannel()
{
    JSONPLOT &window = *m_chart.window;
    LogPage *page = m_chart.openPage(records, QStringLiteral("own.json"), ownValue);
    QVERIFY(page);
    QVERIFY(window.set_channels({def("g", "ms2/9.81")}).isEmpty());
    page = waitForChannels(window);
    QVERIFY(page);
    // From here to the snapshot the page is moved away from how it opens: an extra channel
    // switched on, another time window, two lines, and one of the nine traces toggled. State that
    // was lost shows only if it differs from that of a new page.
    toggleOf(page, QStringLiteral("g"))->click();
    page->chart()->mainView()->setXRange(1.0, 3.0, 0.0);
    QVERIFY(page->cursorLines()->place(QPointF(1.5, 0.0)));
    QVERIFY(page->cursorLines()->place(QPointF(2.5, 0.0)));
    for (const cvtlog::Trace &trace : cvtlog::traceTable) {
        if (std::string_view(trace.stem) == "VBAT")
            page->toggles()->toggle(trace)->click();
    }
    const PageState before = page->state();

    // set_channels() takes the whole list and does not add to it, so g has to be given again to be
    // kept.
    QVERIFY(window.set_channels({def("g", "ms2/9.81"), def("ratio", "RPM/VSS")}).isEmpty());
    LogPage *fresh = waitForChannels(window);
    QVERIFY(fresh);
    const PageState after = fresh->state();
    QCOMPARE(after.timeWindow, before.timeWindow);
    QCOMPARE(after.lines, before.lines);
    QCOMPARE(after.shown, before.shown);
    QCOMPARE(after.extraShown.at("g"), true);
    // A channel that is new to the page arrives switched off, while g keeps the state the user
    // gave it.
    QVERIFY(!toggleOf(fresh, QStringLiteral("ratio"))->isChecked());
}

// Guards a cycle let into the window, in the dialog or in the list.
void TestComputedChannels::cycleRefused()
{
    JSONPLOT &window = *m_chart.window;
    QVERIFY(m_chart.openPage(records, QStringLiteral("own.json"), ownValue));
    QVERIFY(window.set_channels({def("a", "VSS"), def("b", "a*2")}).isEmpty());
    QVERIFY(waitForChannels(window));
    // A refused list changes nothing: the problem is returned, the old formulas stay, and no new
    // page is waited for.
    QCOMPARE(window.set_channels({def("a", "b"), def("b", "a*2")}), QStringLiteral("a -> b -> a reads itself"));
    QCOMPARE(window.channels().front().formula, QStringLiteral("VSS"));

    window.edit_channel(QStringLiteral("a"));
    auto *dialog = window.findChild<ChannelDialog *>();
    QVERIFY(dialog);
    auto *formula = dialog->findChild<QLineEdit *>(QStringLiteral("channelFormula"));
    formula->selectAll();
    // b reads a, so "b+1" closes the ring. The dialog has to judge the formula against the whole
    // list, since taken alone it reads without fault.
    QTest::keyClicks(formula, QStringLiteral("b+1"));
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("channelFault"))->text(), QStringLiteral("a -> b -> a reads itself"));
    QVERIFY(!dialog->findChild<QDialogButtonBox *>(QStringLiteral("channelButtons"))->button(QDialogButtonBox::Ok)->isEnabled());
    // Closes the dialog without applying anything, so it is not left open when cleanup() closes
    // the window.
    dialog->reject();
}

// Guards a channel a log cannot have taking the page down, and its message told again at
// each evaluation.
void TestComputedChannels::logLackingNameLeavesChannelOutToldOnce()
{
    JSONPLOT &window = *m_chart.window;
    QVERIFY(m_chart.openPage(records, QStringLiteral("own.json"), ownValue));
    // The list is accepted although no log here has EGT. Whether a name exists depends on the log,
    // so that is told when the list is applied to one.
    QVERIFY(window.set_channels({def("egt2", "EGT*2"), def("g", "ms2/9.81")}).isEmpty());
    LogPage *page = waitForChannels(window);
    QVERIFY(page);
    QVERIFY(toggleOf(page, QStringLiteral("g")));
    QVERIFY(!toggleOf(page, QStringLiteral("egt2")));
    QList<QMessageBox *> boxes = window.findChildren<QMessageBox *>();
    QCOMPARE(boxes.size(), 1);
    // The message ends with the log's file name, which says which log lacks the channel.
    QVERIFY2(boxes.front()->text().contains(QStringLiteral("egt2: unknown channel 'EGT' at column 1 (own.json)")),
             qPrintable(boxes.front()->text()));
    // The box is closed and its events are run, so a box seen further down must be a new one.
    boxes.front()->close();
    QCoreApplication::processEvents();

    // The added channel makes the window evaluate the list again, egt2 included, and its message
    // was already told for this log.
    QVERIFY(window.set_channels({def("egt2", "EGT*2"), def("g", "ms2/9.81"), def("one", "1")}).isEmpty());
    QVERIFY(waitForChannels(window));
    // A closed box may still exist as a child of the window, so visibility is tested and not the
    // number of boxes.
    for (QMessageBox *box : window.findChildren<QMessageBox *>())
        QVERIFY(!box->isVisible());
}

void TestComputedChannels::tabsOpenedLaterGetChannels()
{
    JSONPLOT &window = *m_chart.window;
    // Set while no page is open, so there is nothing to rebuild and no wait. The page opened next
    // must come with the channel already in place.
    QVERIFY(window.set_channels({def("ratio", "RPM/VSS", "x", 1)}).isEmpty());
    LogPage *page = m_chart.openPage(records, QStringLiteral("own.json"), ownValue);
    QVERIFY(page);
    const cvtlog::Trace *trace = page->chart()->traces().byName("ratio");
    QVERIFY(trace);
    QCOMPARE((*page->chart()->curve(*trace)->yData())[5], 40.25 + 4);
    plot::InfiniteLine *line = page->cursorLines()->place(QPointF(0.5, 0.0));
    toggleOf(page, QStringLiteral("ratio"))->click();
    // Sample 5 holds record 4, 44.25. That is exactly half way between 44.2 and 44.3 and stored
    // exactly, and the one-decimal text expected is the even one, 44.2. The unit, when there is
    // one, takes the place of the name.
    QCOMPARE(readoutLines(page, line).last(), QStringLiteral("44.2 x"));
}

// Guards a log read while the channels changed keeping the channels it was read with,
// and a reload losing them.
void TestComputedChannels::channelsSetDuringReadReachTheLog()
{
    JSONPLOT &window = *m_chart.window;
    const QString path = writeLog(m_chart.dir, QStringLiteral("own.json"), records, ownValue);
    // The list is set in the same call that asks for the log, before control returns to the event
    // loop, so the read starts with the old, empty list. The page it yields is then replaced by
    // one with the channel.
    LogPage *page = window_waits::askAndWait(window, path, false, [&] {
        window.open_log(path);
        QVERIFY(window.set_channels({def("ratio", "RPM/VSS")}).isEmpty());
    });
    QVERIFY(page);
    LogPage *fresh = waitForChannels(window);
    QVERIFY(fresh);
    QVERIFY(fresh->chart()->traces().byName("ratio"));

    // The reloaded page must have the channel as it arrives, so no second wait follows.
    LogPage *reloaded = window_waits::askAndWait(window, path, true, [&] { window.reload(fresh); });
    QVERIFY(reloaded);
    const cvtlog::Trace *trace = reloaded->chart()->traces().byName("ratio");
    QVERIFY(trace);
    QCOMPARE((*reloaded->chart()->curve(*trace)->yData())[3], 40.25 + 2);
}

// Guards an export that loses a field, or an import that does not reach the pages.
void TestComputedChannels::exportImportRoundTrip()
{
    JSONPLOT &window = *m_chart.window;
    const computed::Definitions definitions {def("slip", "100*(1-9.5*VSS*RR/RPM)", "%", 1), def("ratio", "RPM/VSS", "", 3)};
    QVERIFY(window.set_channels(definitions).isEmpty());
    const QString path = m_chart.dir.filePath(QStringLiteral("mine.cvtchannels"));
    QVERIFY(window.export_channels_to(path));

    // A new window proves that the channels come from the file and not from memory. It is a
    // different object, so the reference taken above is not used past this point.
    m_chart.close();
    QVERIFY(m_chart.open());
    JSONPLOT &again = *m_chart.window;
    QVERIFY(m_chart.openPage(records, QStringLiteral("own.json"), ownValue));
    // ratio clashes with a name in the file and kept does not, which covers both ways an import
    // can meet the existing list.
    QVERIFY(again.set_channels({def("ratio", "1"), def("kept", "2")}).isEmpty());
    QVERIFY(waitForChannels(again));
    QVERIFY(again.import_channels_from(path));
    // A channel of a name the window has already takes its place.
    QCOMPARE(again.channels(), (computed::Definitions {definitions[1], def("kept", "2"), definitions[0]}));
    LogPage *fresh = waitForChannels(again);
    QVERIFY(fresh);
    const std::vector<double> &slip = *fresh->chart()->curve(*fresh->chart()->traces().byName("slip"))->yData();
    // Record 3: 100 (1 - 9.5 · 13 · 2 / (13 · 43.25)) = 100 (1 - 19 / 43.25).
    QVERIFY(std::abs(slip[4] - 100.0 * (1.0 - 19.0 / 43.25)) < 1e-9);
}

// Supplies main() with a QApplication, since the tests use widgets. The moc output is included
// below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestComputedChannels)
#include "tst_computed_channels.moc"
