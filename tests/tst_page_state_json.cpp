/*
 * Checks the JSON form of a page's state by sending states through pagestate::toJson and
 * pagestate::fromJson and comparing the result. everythingSet() supplies the baseline: the
 * round-trip rows use it directly or through extremeNumbers(), and the damage rows spoil one
 * member of its JSON at a time. fromJson answers with an optional state, an error text and a list
 * of dropped members, so the state has to be checked before it is dereferenced. Two further tests
 * build their own cases, for a format version that is too new and for where log files are looked
 * up.
 */
#include "test_support.h"

#include "page/page_state_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

// A page's state written as JSON and read back: every field comes back exactly, and a
// damaged object gives what is sound with a line for each thing left out.
class TestPageStateJson : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() before each test function and again before each data row, so the
    // setting is made anew for every case.
    void init() { failOnAnyWarning(); }
    void everyFieldRoundTrips_data();
    void everyFieldRoundTrips();
    void damagedMembersAreDropped_data();
    void damagedMembersAreDropped();
    void newerFormatIsRefused();
    void logPathsRelativeToTheFileFirst();
};

namespace {

// Trace rows count from 1 while the arrays in PageState count from 0, hence the subtraction: a
// trace on row 1 uses element 0.
std::size_t row(const char *channel)
{
    return std::size_t(cvtlog::traceOfChannel(std::size_t(cvtlog::channelIndex(channel))).row - 1);
}

// The damage rows depend on these values, so change both together. The three lines are what make
// index 3 out of range there, and the second log is what logs[1] refers to.
PageState everythingSet()
{
    PageState state;
    state.logs = {PageLog {QStringLiteral("/logs/own.json"), 0.0, std::nullopt},
                  PageLog {QStringLiteral("/logs/other run.json"), -7.3, std::pair(std::size_t(2), std::size_t(0))}};
    state.timeWindow = {12.3, 45.6};
    state.shown.fill(true);
    state.shown[row("RPM")] = false;
    state.shown[std::size_t(cvtlog::traceCount - 1)] = false;
    state.lines = {QPointF(1.2, 30.5), QPointF(7.7, -2.25), QPointF(0.1, 0.0)};
    // Roles and selection are indexes into lines: A is the line at 0.1, B the one at 1.2, and the
    // one at 7.7 is selected. A lying before B in time but after it in the list would expose a
    // reader that sorted or swapped them.
    state.lineA = 2;
    state.lineB = 0;
    state.rolesGiven = true;
    state.selectedLine = 1;
    state.keepFitting = true;
    state.shiftCurveShown = true;
    state.launchesShown = true;
    state.launchParameters.moving = 2.5;
    state.launchParameters.launchThrottle = 12.0;
    state.launchParameters.fullThrottle = 75.0;
    state.launchParameters.marks = {20.0, 40.0};
    state.launchParameters.settle = 0.0;
    state.launchParameters.distanceMarks = {20.0, 100.0};
    state.speedMarkTexts = {"20", "40"};
    state.distanceMarkTexts = {"20", "100"};
    state.verticalRanges[row("RR")] = plot::Range {-7.0, 70.0};
    // 0.30000000000000004 is the double next to 0.3 and needs 17 significant digits; a writer that
    // rounded to fewer would bring back 0.3.
    state.verticalRanges[row("VSS")] = plot::Range {0.1, 0.30000000000000004};
    // The quotes and the non-ASCII letter make the channel names, used as keys, go through JSON
    // escaping.
    state.extraShown = {{"belt temp", true}, {"LABEL", false}, {"\u00e9\"quoted\"", true}};
    state.extraVerticalRanges = {{"belt temp", plot::Range {20.0, 140.5}}};
    return state;
}

PageState extremeNumbers()
{
    PageState state = everythingSet();
    state.timeWindow = {-1e300, std::numeric_limits<double>::max()};
    state.lines = {QPointF(std::numeric_limits<double>::denorm_min(), -1e-300)};
    // Only one line is left, so the baseline's A index of 2 would point past the list. Both roles
    // become -1, for none, and the selection moves from 1 to 0.
    state.lineA = -1;
    state.lineB = -1;
    state.selectedLine = 0;
    state.logs[1].offset = -1e9;
    state.logs[1].alignedLaunches = std::pair(std::size_t(499999), std::size_t(123456));
    // The two smallest positive doubles. Flushing subnormals to zero would collapse the range to
    // nothing.
    state.verticalRanges[row("TPS")] = plot::Range {5e-324, 1e-323};
    return state;
}

// The readers below are given the same directory, so a path resolved relative to it leads back to
// the same log.
QJsonObject written(const PageState &state)
{
    return pagestate::toJson(state, QDir(QStringLiteral("/logs")));
}

} // namespace

// Lets a PageState travel in a QVariant, as the data column and QFETCH need. It has to stay at
// global scope and ahead of the first use.
Q_DECLARE_METATYPE(PageState)

void TestPageStateJson::everyFieldRoundTrips_data()
{
    QTest::addColumn<PageState>("state");
    QTest::newRow("as a page opens") << PageState {};
    QTest::newRow("every field set, two logs") << everythingSet();
    QTest::newRow("extreme and subnormal numbers") << extremeNumbers();
}

// Through text, as a file holds it: the numbers must survive being written out.
void TestPageStateJson::everyFieldRoundTrips()
{
    QFETCH(PageState, state);
    const QByteArray text = QJsonDocument(written(state)).toJson();
    const pagestate::ReadState read = pagestate::fromJson(QJsonDocument::fromJson(text).object(), QDir(QStringLiteral("/logs")));
    // Comes first because the comparison below dereferences the state; on failure the reader's own
    // error is printed.
    QVERIFY2(read.state, qPrintable(read.error));
    QCOMPARE(read.dropped, QStringList());
    QCOMPARE(*read.state, state);
}

void TestPageStateJson::damagedMembersAreDropped_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("dropped");

    QTest::newRow("time window of one number") << "timeWindow" << QJsonValue(QJsonArray {1.0}) << "timeWindow";
    QTest::newRow("time window decreasing") << "timeWindow" << QJsonValue(QJsonArray {5.0, 1.0}) << "timeWindow";
    // Three lines have indexes 0 to 2, so 3 is the first value out of range.
    QTest::newRow("line A past the lines") << "lineA" << QJsonValue(3) << "lineA";
    QTest::newRow("selected line a fraction") << "selectedLine" << QJsonValue(0.5) << "selectedLine";
    QTest::newRow("keep fitting as text") << "keepFitting" << QJsonValue(QStringLiteral("yes")) << "keepFitting";
    QTest::newRow("launch parameters, negative moving")
        << "launchParameters" << QJsonValue(QJsonObject {{QStringLiteral("moving"), -1.0}}) << "launchParameters.moving";
    // One bad element costs the whole list: the report names marks, not the element.
    QTest::newRow("launch parameters, marks not numbers")
        << "launchParameters" << QJsonValue(QJsonObject {{QStringLiteral("marks"), QJsonArray {30, QStringLiteral("x")}}})
        << "launchParameters.marks";
    QTest::newRow("mark texts not a list") << "speedMarkTexts" << QJsonValue(7) << "speedMarkTexts";
    QTest::newRow("an extra channel's range of one number")
        << "extraVerticalRanges" << QJsonValue(QJsonObject {{QStringLiteral("belt temp"), QJsonArray {1}}})
        << "extraVerticalRanges.belt temp";
    QTest::newRow("shown RPM as a number")
        << "shown" << QJsonValue(QJsonObject {{QStringLiteral("RPM"), 1}}) << "shown.RPM";
    QTest::newRow("vertical range of RR reversed")
        << "verticalRanges" << QJsonValue(QJsonObject {{QStringLiteral("RR"), QJsonArray {3, 2}}}) << "verticalRanges.RR";
    const auto line = [](double time) { return QJsonObject {{QStringLiteral("time"), time}, {QStringLiteral("height"), 0.0}}; };
    // Dropping the first entry leaves three lines, so the indexes 2, 0 and 1 stay in range. With
    // fewer, lineA would be lost too and the row would report more than one drop.
    QTest::newRow("a line without a time, three with")
        << "lines" << QJsonValue(QJsonArray {QJsonObject {{QStringLiteral("height"), 1}}, line(2.0), line(3.0), line(4.0)})
        << "lines[0]";
    QTest::newRow("a log without a path")
        << "logs" << QJsonValue(QJsonArray {QJsonObject {{QStringLiteral("path"), QStringLiteral("own.json")}}, QJsonObject {{QStringLiteral("offset"), 2.0}}})
        << "logs[1]";
    // The round trip accepts an offset of -1e9, so the limit lies between that size and 1e12.
    QTest::newRow("a log's offset beyond range")
        << "logs" << QJsonValue(QJsonArray {QJsonObject {{QStringLiteral("path"), QStringLiteral("own.json")}}, QJsonObject {{QStringLiteral("path"), QStringLiteral("b.json")}, {QStringLiteral("offset"), 1e12}}})
        << "logs[1].offset";
    QTest::newRow("aligned launches negative")
        << "logs" << QJsonValue(QJsonArray {QJsonObject {{QStringLiteral("path"), QStringLiteral("own.json")}}, QJsonObject {{QStringLiteral("path"), QStringLiteral("b.json")}, {QStringLiteral("alignedLaunches"), QJsonArray {-1, 0}}}})
        << "logs[1].alignedLaunches";
}

// One member spoilt: it is named among the dropped, and everything else still reads as written.
void TestPageStateJson::damagedMembersAreDropped()
{
    QFETCH(QString, member);
    QFETCH(QJsonValue, value);
    QFETCH(QString, dropped);

    PageState state = everythingSet();
    QJsonObject json = written(state);
    json.insert(member, value);
    // An unknown member must be ignored silently; reporting it would make the dropped count 2.
    json.insert(QStringLiteral("a member of a later version"), QJsonArray {1, 2});
    const pagestate::ReadState read = pagestate::fromJson(json, QDir(QStringLiteral("/logs")));
    QVERIFY2(read.state, qPrintable(read.error));
    QCOMPARE(read.dropped.size(), 1);
    // The colon ends the name, so an expected "logs[1]" does not match a report about
    // "logs[1].offset".
    QVERIFY2(read.dropped.front().startsWith(dropped + QLatin1Char(':')), qPrintable(read.dropped.front()));

    PageState sound = *read.state;
    // What the damaged member would have set is the only difference allowed.
    QJsonObject untouched = written(sound);
    // Putting the sound member back must give the full baseline. Had the damage also cost another
    // member, that loss would still be in this object and the comparison would fail.
    untouched.insert(member, written(state).value(member));
    const pagestate::ReadState again = pagestate::fromJson(untouched, QDir(QStringLiteral("/logs")));
    QVERIFY(again.state);
    QCOMPARE(*again.state, state);
}

// Unlike an unknown member, a higher version number rejects the whole object: no state at all,
// only an error.
void TestPageStateJson::newerFormatIsRefused()
{
    QJsonObject json = written(everythingSet());
    json.insert(QStringLiteral("version"), pagestate::formatVersion + 1);
    const pagestate::ReadState read = pagestate::fromJson(json, QDir(QStringLiteral("/logs")));
    QVERIFY(!read.state);
    QVERIFY2(read.error.contains(QStringLiteral("newer")), qPrintable(read.error));
}

// A workspace moved with its logs finds them beside it; one moved alone still finds
// them where they were.
void TestPageStateJson::logPathsRelativeToTheFileFirst()
{
    QTemporaryDir moved;
    QVERIFY(moved.isValid());
    QDir here(moved.path());
    QVERIFY(here.mkpath(QStringLiteral("runs")));
    // Only a.json is created beside the workspace. It can stay empty, as the path is resolved
    // without the log's contents being needed.
    QFile beside(here.filePath(QStringLiteral("runs/a.json")));
    QVERIFY(beside.open(QIODevice::WriteOnly));
    beside.close();

    // With no version and no other members, the object must still read.
    const QJsonObject json {{QStringLiteral("logs"),
                             QJsonArray {QJsonObject {{QStringLiteral("path"), QStringLiteral("runs/a.json")},
                                                      {QStringLiteral("absolutePath"), QStringLiteral("/gone/runs/a.json")}},
                                         QJsonObject {{QStringLiteral("path"), QStringLiteral("runs/b.json")},
                                                      {QStringLiteral("absolutePath"), QStringLiteral("/gone/runs/b.json")}}}}};
    const pagestate::ReadState read = pagestate::fromJson(json, here);
    QVERIFY(read.state);
    QCOMPARE(read.state->logs.size(), std::size_t(2));
    QCOMPARE(read.state->logs[0].path, here.filePath(QStringLiteral("runs/a.json")));
    // Nothing exists at runs/b.json under the directory, so the absolute path is taken as it
    // stands.
    QCOMPARE(read.state->logs[1].path, QStringLiteral("/gone/runs/b.json"));
}

// Runs on a QCoreApplication, so no display is needed; a test here that created widgets would need
// QTEST_MAIN instead.
QTEST_GUILESS_MAIN(TestPageStateJson)
#include "tst_page_state_json.moc"
