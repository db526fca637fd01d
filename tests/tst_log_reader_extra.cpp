// The reader's further channels: the members of a record beyond the seven, kept where
// they hold numbers. Each log is written here from a table of members (the key as
// written, the name it reads as, the value as written and the number it stands for), and
// the channels it must give are worked out from that table by a plain walk over the
// records, then compared bit for bit with what the reader gives at several slicings: one
// slice, many small ones, and slices too small for any record, read as a stream.

#include "log_reader_fixture.h"
#include "test_support.h"

#include "log/channel_list.h"
#include "log/channels.h"

#include <QObject>
#include <QTest>

#include <algorithm>
#include <optional>

namespace {

// The number has three states that matter here: no value means the text is no number, NaN means a
// number that reads as NaN, and otherwise it is the value itself. The first makes no channel, the
// second does.
struct Member
{
    std::string key;   // as written between the quotes; empty: the seven members stand here
    std::string name;  // as it reads
    std::string value; // as written
    std::optional<double> number;
};
using Members = std::vector<Member>;

// A record with an empty list of members is still written, with the seven members alone.
struct ExtraLog
{
    std::vector<Members> records;
};

// The text comes from token and the expected number is v itself, so the comparison bit for bit
// relies on token writing text that reads back to the same double.
Member num(const std::string &name, double v)
{
    return {name, name, token(v), v};
}

// For values whose text does not follow from the number, such as the quoted "1e3" that must read
// as 1000.
Member written(const std::string &name, const std::string &value, std::optional<double> number)
{
    return {name, name, value, number};
}

// Such a member makes no channel, yet it still counts in a channel another record made: it leaves
// NaN there, and it overrides an earlier number of the same name in its record.
Member other(const std::string &name, const std::string &value)
{
    return {name, name, value, std::nullopt};
}

// The key goes into the JSON unchanged, so the caller writes the escapes; name must be what they
// decode to, since the expected channels are looked up by it.
Member escapedKey(const std::string &key, const std::string &name, double v)
{
    return {key, name, token(v), v};
}

// A marker for a position, told by its empty key: extraLogJson writes the seven members in its
// place and expectedChannels passes over it.
const Member theSeven {"", "", "", std::nullopt};

// Record r's seven members, each value telling record and member apart.
std::string sevenJson(std::size_t r)
{
    // Record 2 gets TIME 2, VSS 21 and so on up to VBAT 26. furtherChannels works out VBAT by the
    // same formula, so the two must change together.
    const double base = double(r) * 10;
    return "\"TIME\":" + token(double(r)) + ",\"VSS\":" + token(base + 1) + ",\"RPM\":" + token(base + 2)
        + ",\"RR\":" + token(base + 3) + ",\"TPS\":" + token(base + 4) + ",\"ALPHA\":" + token(base + 5)
        + ",\"VBAT\":" + token(base + 6);
}

QByteArray extraLogJson(const ExtraLog &log)
{
    std::string json = "[";
    for (std::size_t r = 0; r < log.records.size(); ++r) {
        const Members &members = log.records[r];
        // With a marker among the members the seven are written at its place; without one they
        // open the record. Doing both would write each of them twice.
        const bool placed = std::any_of(members.begin(), members.end(), [](const Member &m) { return m.key.empty(); });
        std::string record = placed ? "" : sevenJson(r);
        for (const Member &m : members) {
            // The comma depends on the text so far, not on the index: after the leading seven even
            // the first member needs one, while in a record with a marker the first member has
            // none before it.
            if (!record.empty())
                record += ',';
            record += m.key.empty() ? sevenJson(r) : "\"" + m.key + "\":" + m.value;
        }
        json += (r ? ",\n{" : "{") + record + "}";
    }
    json += "]";
    return QByteArray::fromStdString(json);
}

// What the reader must give, by the documented rule, walked record by record.
struct ExpectedChannels
{
    // In the order in which each name first holds a number, which need not be the order of the
    // first record.
    std::vector<std::string> names;
    std::vector<std::vector<double>> values; // per channel, one per record
};

bool mayBeChannel(const std::string &name)
{
    // Names are compared exactly, case included, so "Ms2" and "TIME2" may still be channels.
    static const std::vector<std::string> taken = {"time", "TIME", "VSS", "RPM", "RR", "TPS", "ALPHA", "VBAT",
                                                   "ms2", "revs2", "irr", "WHITEforLabel"};
    // The length counts bytes, not characters: 256 pass, 257 do not.
    return !name.empty() && name.size() <= 256 && std::find(taken.begin(), taken.end(), name) == taken.end();
}

// Each record is walked twice: first to add the channels it starts, then to append one value to
// every channel known so far. That order keeps all channels at one value per record, the new ones
// included.
ExpectedChannels expectedChannels(const ExtraLog &log)
{
    ExpectedChannels expected;
    for (std::size_t r = 0; r < log.records.size(); ++r) {
        const Members &members = log.records[r];
        for (const Member &m : members) {
            // The limit of 64 stops new names only; channels already kept go on receiving values
            // from later records.
            if (m.key.empty() || !m.number || !mayBeChannel(m.name) || expected.names.size() >= 64)
                continue;
            if (std::find(expected.names.begin(), expected.names.end(), m.name) != expected.names.end())
                continue;
            expected.names.push_back(m.name);
            // Fills the records before this one with NaN. A name that first holds a number at r =
            // 2 starts as two NaN, and the loop below adds the value of record 2 itself.
            expected.values.emplace_back(r, qnan);
        }
        for (std::size_t c = 0; c < expected.names.size(); ++c) {
            // Stays NaN when the record lacks the member. No break follows a match, so the last of
            // repeated members counts, even one that is no number: 1 and then "x" gives NaN.
            double value = qnan;
            for (const Member &m : members) {
                if (!m.key.empty() && m.name == expected.names[c])
                    value = m.number.value_or(qnan);
            }
            expected.values[c].push_back(value);
        }
    }
    return expected;
}

struct Slicing
{
    const char *name;
    std::size_t sliceSize;
    unsigned threads;
};

// The names serve as failure messages. The last size is below the length of any record, as the
// seven member names alone take more than 16 bytes.
constexpr Slicing slicings[] = {
    {"one slice", std::size_t(1) << 20, 1},
    {"slices of 300 bytes on two threads", 300, 2},
    {"slices of 16 bytes: read as a stream", 16, 1},
};

// The view points into json without copying it, so json must outlive the call.
LogReadResult readSliced(const QByteArray &json, const Slicing &slicing)
{
    return cvtlog::read_log_json(std::string_view(json.constData(), std::size_t(json.size())), slicing.sliceSize,
                                 slicing.threads);
}

// The same channel as the reader lays it out: element 0 repeats the first record.
std::vector<double> laidOut(const std::vector<double> &perRecord)
{
    // Needs at least one record, since front() of an empty vector is undefined. The values 7, 8
    // become 7, 7, 8.
    std::vector<double> values {perRecord.front()};
    values.insert(values.end(), perRecord.begin(), perRecord.end());
    return values;
}

std::string numbered(const std::string &stem, int i)
{
    return (QByteArray::fromStdString(stem) + QByteArray::number(i)).toStdString();
}

} // namespace

// Lets QtTest carry an ExtraLog in a data column. The macro specialises a Qt template, so it has
// to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(ExtraLog)

class TestLogReaderExtra : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before each test function and again for each data row.
    void init() { failOnAnyWarning(); }

    // QtTest pairs this with furtherChannels by the _data suffix; renaming one without the other
    // would leave the test without its rows.
    void furtherChannels_data();
    void furtherChannels();
    void sevenMembersOnly();
    void ratesOfALongLog();
    void channelList();
    void faultsUnchanged_data();
    void faultsUnchanged();
};

void TestLogReaderExtra::furtherChannels_data()
{
    QTest::addColumn<ExtraLog>("log");

    QTest::newRow("a number member in every record")
        << ExtraLog {{{num("belt", 61.5)}, {num("belt", 62.25)}, {num("belt", -3)}}};
    QTest::newRow("a member missing in some records")
        << ExtraLog {{{num("belt", 1)}, {}, {num("belt", 3)}, {}}};
    // The channel must read 1, six times NaN, then 8: true and false do not count as 1 and 0.
    QTest::newRow("text, object, list, null, true and false in some records")
        << ExtraLog {{{num("rpm2", 1)},
                      {other("rpm2", "\"fault\"")},
                      {other("rpm2", "{\"a\":1}")},
                      {other("rpm2", "[1,2]")},
                      {other("rpm2", "null")},
                      {other("rpm2", "true")},
                      {other("rpm2", "false")},
                      {num("rpm2", 8)}}};
    // The first value of c is NaN, yet it counts as a number and makes the channel: c reads NaN,
    // -inf, 12. The text "12abc" is not read as 12, so b ends in NaN.
    QTest::newRow("numbers in strings and bare words")
        << ExtraLog {{{written("a", "\" 12.5 \"", 12.5), written("b", "\"1e3\"", 1000.0), written("c", "NaN", qnan)},
                      {written("a", "Infinity", inf), written("b", "-Infinity", -inf), written("c", "\"-inf\"", -inf)},
                      {written("a", "\"nan\"", qnan), written("b", "\"12abc\"", std::nullopt),
                       written("c", "\"\\u0031\\u0032\"", 12.0)}}};
    QTest::newRow("members that never hold a number are no channels")
        << ExtraLog {{{other("note", "\"12 km\""), other("gps", "{\"lat\":1.5}"), other("flags", "[1]"),
                       other("none", "null"), other("on", "true")},
                      {other("note", "\"\""), other("gps", "{}"), other("flags", "[]"), other("none", "null"),
                       other("on", "false")}}};
    // "early" comes first in the list although "late" stands before it in the record, because
    // "late" holds no number until the third record. It then reads NaN, NaN, 70, 71.
    QTest::newRow("a member first holding a number in a later record")
        << ExtraLog {{{other("late", "\"warming up\""), num("early", 1)},
                      {other("late", "null"), num("early", 2)},
                      {num("late", 70), num("early", 3)},
                      {num("late", 71)}}};
    QTest::newRow("members in another order from record to record")
        << ExtraLog {{{num("a", 1), num("b", 2)}, {num("c", 3), num("b", 4), num("a", 5)}, {num("b", 6), num("c", 7)}}};
    QTest::newRow("the seven members before, between and after the others")
        << ExtraLog {{{num("first", 1), theSeven, num("last", 2)}, {num("last", 3), num("first", 4), theSeven}}};
    QTest::newRow("names with escapes, read unescaped")
        << ExtraLog {{{escapedKey("belt\\u0020temp", "belt temp", 1), escapedKey("q\\\"uote", "q\"uote", 2),
                       escapedKey("caf\\u00e9", "caf\xc3\xa9", 3), escapedKey("\\ud83d\\ude00", "\xf0\x9f\x98\x80", 4),
                       escapedKey("a\\/b\\\\c", "a/b\\c", 5)},
                      {escapedKey("belt temp", "belt temp", 6), escapedKey("caf\xc3\xa9", "caf\xc3\xa9", 7)}}};
    QTest::newRow("the names of the log's own series are no channels")
        << ExtraLog {{{num("ms2", 1), num("revs2", 2), num("irr", 3), num("time", 4), num("WHITEforLabel", 5),
                       num("Ms2", 6), num("TIME2", 7)}}};
    // In the first record a ends on text, so it is a channel with NaN there and 5 in the second.
    // The others read 2, NaN for b and 3, 6 for c.
    QTest::newRow("a repeated member: the last value counts")
        << ExtraLog {{{num("a", 1), other("a", "\"x\""), other("b", "\"x\""), num("b", 2), num("c", 1), num("c", 3)},
                      {num("a", 4), num("a", 5), other("b", "{}"), num("c", 6)}}};

    {
        // 70 names in the first record, one more in the second: the first 64 are kept.
        Members first;
        for (int i = 0; i < 70; ++i)
            first.push_back(num(numbered("n", i), i + 0.5));
        Members second = first;
        second.push_back(num("later", 1));
        QTest::newRow("more than 64 names: the first 64 kept") << ExtraLog {{first, second}};
    }
    {
        // Eight new names a record: the first eight records fill the 64.
        ExtraLog log;
        // Names run from r0m0 to r7m7; the last two records add none and leave NaN in all 64
        // channels.
        for (int r = 0; r < 10; ++r) {
            Members members;
            for (int i = 0; i < 8; ++i)
                members.push_back(num(numbered(numbered("r", r) + "m", i), r * 100 + i));
            log.records.push_back(members);
        }
        QTest::newRow("64 names reached over several records") << log;
    }
    {
        ExtraLog log;
        for (int r = 0; r < 4; ++r) {
            Members members;
            for (int i = 0; i < 3000; ++i) {
                // Every third member is text and takes no place among the 64, so the channels kept
                // run from m1 to m95.
                members.push_back(i % 3 == 0 ? other(numbered("t", i), "\"text\"") : num(numbered("m", i), r * 10000 + i));
            }
            log.records.push_back(members);
        }
        QTest::newRow("3000 members a record") << log;
    }
    // The strings hold the same characters that part two records, so a slice cut at them would
    // split a record. The channel a must read 1, 2, 3.
    QTest::newRow("a string holding a comma and a brace, as between records")
        << ExtraLog {{{num("a", 1), other("note", "\"x\\\"},{\\\"\"")}, {other("note", "\"],{\""), num("a", 2)}, {num("a", 3)}}};
}

void TestLogReaderExtra::furtherChannels()
{
    QFETCH(ExtraLog, log);
    const QByteArray json = extraLogJson(log);
    const ExpectedChannels expected = expectedChannels(log);
    for (const Slicing &slicing : slicings) {
        const LogReadResult result = readSliced(json, slicing);
        QVERIFY2(result, qPrintable(QLatin1String(slicing.name) + QStringLiteral(": ") + result.error));
        const LogSeries &series = *result.series;
        std::vector<std::string> names;
        for (const cvtlog::SeriesColumn &column : series.extra)
            names.push_back(column.name);
        // Comes before the values are compared: equal lists mean equal counts, which keeps the
        // index into series.extra below in range.
        QVERIFY2(names == expected.names, slicing.name);
        for (std::size_t c = 0; c < expected.names.size(); ++c) {
            const cvtlog::SeriesColumn &column = series.extra[c];
            QCOMPARE(column.kind, cvtlog::SeriesColumn::Recorded);
            QVERIFY(column.unit.empty());
            QCOMPARE(column.decimals, 2);
            // Compares addresses: the lookup must return the element in the series, not merely one
            // with an equal name.
            QCOMPARE(cvtlog::findExtra(series, column.name), &column);
            COMPARE_SERIES(column.name.c_str(), column.values, laidOut(expected.values[c]));
        }
        // The seven members read as ever, whatever stands around them.
        std::vector<double> vbat;
        for (std::size_t r = 0; r < log.records.size(); ++r)
            vbat.push_back(double(r) * 10 + 6);
        COMPARE_SERIES("VBAT", series.data_VBAT, laidOut(vbat));
        QCOMPARE(series.x.size(), log.records.size() + 1);
    }
}

// A log with nothing beyond the seven members must give no further channel and the same series at
// every slicing.
void TestLogReaderExtra::sevenMembersOnly()
{
    const std::vector<Record> records = {
        {0, 0, 900, 2.5, 0, 0, 12.5}, {1, 3.6, 960, 2.5, 10, 1, 12.4}, {2, 7.5, 1500, 2.25, 50, 5, 12.3},
        {4, 12, 2400, 1.75, 80, 9, 12.3}, {5, 12, 2400, 1.5, 80, 9, 12.2}};
    const QByteArray json = QByteArray::fromStdString(logJson(records));
    const LogSeries expected = reference(records);
    for (const Slicing &slicing : slicings) {
        const LogReadResult result = readSliced(json, slicing);
        QVERIFY2(result, qPrintable(result.error));
        QVERIFY2(result.series->extra.empty(), slicing.name);
        COMPARE_ALL_SERIES(*result.series, expected);
    }
}

// Guards the rates of a log long enough for them to be derived in parts side by side:
// every element against the formula worked out here, the parts' edges included.
void TestLogReaderExtra::ratesOfALongLog()
{
    std::vector<Record> records;
    double time = 0;
    // At k = 0 the first condition wins, so TIME starts at 0. It repeats at k = 997 and jumps by
    // 37 at k = 4999; no later k below 300000 is a multiple of both.
    for (int k = 0; k < 300000; ++k) {
        // TIME repeats now and then (zero rates) and jumps once in a while.
        time += k % 997 == 0 ? 0 : k % 4999 == 0 ? 37 : 1;
        // RPM differs between neighbouring records, so a value placed one record off shows up. The
        // fractions are multiples of 1/4 and 1/8, which a double holds exactly.
        records.push_back({time, double(k % 1201) * 0.25, double(800 + k % 6007), 2.5 - double(k % 17) * 0.125,
                           double(k % 101), 0, 12.5});
    }
    const LogReadResult result = readJson(QByteArray::fromStdString(logJson(records)));
    QVERIFY2(result, qPrintable(result.error));
    QVERIFY(result.series->extra.empty());
    COMPARE_ALL_SERIES(*result.series, reference(records));
}

// Guards the list of a log's channels that code goes by name in: the nine in their
// order, then the further ones, each pointing at its own values.
void TestLogReaderExtra::channelList()
{
    const QByteArray json = extraLogJson(ExtraLog {{{num("oil", 90.5), num("belt", 40)}, {num("belt", 41)}}});
    const LogReadResult result = readJson(json);
    QVERIFY2(result, qPrintable(result.error));
    const LogSeries &series = *result.series;
    const std::vector<cvtlog::LogChannel> list = cvtlog::channelList(series);
    const std::vector<std::string_view> names = {"VSS", "RPM", "RR", "TPS", "ALPHA", "VBAT", "ms2", "revs2", "irr",
                                                 "oil", "belt"};
    QCOMPARE(list.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        QCOMPARE(list[i].name, names[i]);
        QCOMPARE(cvtlog::channelPosition(series, names[i]), std::optional<int>(int(i)));
        // Positions 6 to 8 are ms2, revs2 and irr, which are worked out from the recorded series
        // rather than read from the log.
        const bool rate = i >= 6 && i < 9;
        QCOMPARE(list[i].kind, rate ? cvtlog::SeriesColumn::Derived : cvtlog::SeriesColumn::Recorded);
        QCOMPARE(list[i].values.size(), series.size());
    }
    // Equal data pointers show that the list refers to the series' own memory instead of a copy,
    // so the series must outlive the list.
    QCOMPARE(list[1].values.data(), series.data_RPM.data());
    QCOMPARE(list[7].unit, std::string_view("rev/s2"));
    QCOMPARE(list[10].values.data(), series.extra[1].values.data());
    // Element 0 repeats the first record, so belt holds 40, 40, 41 and the second record is at
    // index 2.
    QCOMPARE(list[10].values[2], 41.0);
    QVERIFY(list[10].unit.empty());
    // TIME is no entry of the list, and names are matched with their case.
    QCOMPARE(cvtlog::channelPosition(series, "TIME"), std::nullopt);
    QCOMPARE(cvtlog::channelPosition(series, "Belt"), std::nullopt);
}

void TestLogReaderExtra::faultsUnchanged_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("error");

    QTest::newRow("a member missing beside further ones")
        << QByteArray(R"({"belt":1,"TIME":0,"VSS":1,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6,"x":2})")
        << QStringLiteral("record 3 has no \"RPM\"");
    // "belt" holds text too and stands before "VSS", but text in a further member is no fault, so
    // the error must name "VSS".
    QTest::newRow("a value that is no number beside further ones")
        << QByteArray(R"({"TIME":0,"belt":"hot","VSS":"fast","RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6,"x":2})")
        << QStringLiteral("record 3: \"VSS\" is not a number (\"fast\")");
}

void TestLogReaderExtra::faultsUnchanged()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, error);
    const QByteArray good = R"({"belt":7,"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})";
    // The faulty record is the third of four, and the errors count records from one. Small slices
    // must still give its number in the whole log, not in the slice.
    const QByteArray json = "[" + good + "," + good + "," + record + "," + good + "]";
    for (const Slicing &slicing : slicings) {
        const LogReadResult result = readSliced(json, slicing);
        QVERIFY2(!result, slicing.name);
        QCOMPARE(result.error, error);
    }
}

// Runs without a GUI application, so no display is needed. The moc output is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestLogReaderExtra)
#include "tst_log_reader_extra.moc"
