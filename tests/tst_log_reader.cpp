#include "test_support.h"

#include "log/log_reader.h"
#include "log/read/platform.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <thread>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using cvtlog::LogReadResult;
using cvtlog::LogSeries;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double qnan = std::numeric_limits<double>::quiet_NaN();

using Values = QList<double>;

bool sameDouble(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b);
}

std::string exact(double v)
{
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

// A JSON token that reads back as exactly v (an integer -0 reads as 0).
std::string token(double v)
{
    if (v == 0.0 && std::signbit(v))
        return "-0.0";
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v > 0 ? "Infinity" : "-Infinity";
    return exact(v);
}

struct Record
{
    double time, vss, rpm, rr, tps, alpha, vbat;
};

std::string recordJson(const Record &r)
{
    return "{\"TIME\":" + token(r.time) + ",\"VSS\":" + token(r.vss) + ",\"RPM\":" + token(r.rpm)
        + ",\"RR\":" + token(r.rr) + ",\"TPS\":" + token(r.tps) + ",\"ALPHA\":" + token(r.alpha)
        + ",\"VBAT\":" + token(r.vbat) + "}";
}

std::string logJson(const std::vector<Record> &records)
{
    std::string json = "[";
    for (std::size_t i = 0; i < records.size(); ++i)
        json += (i ? ",\n" : "") + recordJson(records[i]);
    return json + "]";
}

// A record whose members all have distinct values, so that a mixed-up member shows.
const char plainRecord[] = R"({"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})";

// `count` copies of the plain record, record `number` replaced by `special`.
QByteArray logWith(int count, int number, const QByteArray &special)
{
    QByteArray json = "[";
    for (int i = 1; i <= count; ++i)
        json += (i > 1 ? "," : "") + (i == number ? special : QByteArray(plainRecord));
    return json + "]";
}

// The plain record with VSS written as `vss`.
QByteArray withVss(const QByteArray &vss)
{
    return R"({"TIME":0,"VSS":)" + vss + R"(,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})";
}

LogReadResult readJson(const QByteArray &json)
{
    return cvtlog::read_log_json(std::string_view(json.constData(), std::size_t(json.size())));
}

// Fails the calling test unless actual equals expected element for element, bit for bit.
bool sameSeries(const char *name, const std::vector<double> &actual, const std::vector<double> &expected)
{
    if (actual.size() != expected.size()) {
        QTest::qFail(qPrintable(QStringLiteral("%1 has %2 elements, expected %3")
                                    .arg(QLatin1String(name))
                                    .arg(actual.size())
                                    .arg(expected.size())),
                     __FILE__, __LINE__);
        return false;
    }
    for (std::size_t k = 0; k < actual.size(); ++k) {
        if (!sameDouble(actual[k], expected[k])) {
            QTest::qFail(qPrintable(QStringLiteral("%1[%2] is %3, expected %4")
                                        .arg(QLatin1String(name))
                                        .arg(k)
                                        .arg(QString::fromStdString(exact(actual[k])))
                                        .arg(QString::fromStdString(exact(expected[k])))),
                         __FILE__, __LINE__);
            return false;
        }
    }
    return true;
}

#define COMPARE_SERIES(name, actual, expected)         \
    do {                                               \
        if (!sameSeries(name, actual, expected))       \
            return;                                    \
    } while (false)

std::vector<double> vec(const Values &values)
{
    return std::vector<double>(values.begin(), values.end());
}

// The series a log of these records must give, computed here with the documented formula.
LogSeries reference(const std::vector<Record> &records)
{
    LogSeries s;
    const std::size_t n = records.size();
    for (std::size_t k = 0; k <= n; ++k) {
        const Record &cur = records[k == 0 ? 0 : k - 1];
        s.x.push_back(double(k) * 0.1);
        s.data_VSS.push_back(cur.vss);
        s.data_RPM.push_back(cur.rpm);
        s.data_RR.push_back(cur.rr);
        s.data_TPS.push_back(cur.tps);
        s.data_ALPHA.push_back(cur.alpha);
        s.data_VBAT.push_back(cur.vbat);
        s.WHITEforLabel.push_back(0.0);
        if (k < 2) {
            s.data_irr.push_back(0.0);
            s.data_revs2.push_back(0.0);
            s.data_ms2.push_back(0.0);
            continue;
        }
        const Record &prev = records[k - 2];
        const double dt = cur.time - prev.time;
        const double tenths = dt / 10;
        if (tenths == 0.0) {
            s.data_irr.push_back(0.0);
            s.data_revs2.push_back(0.0);
            s.data_ms2.push_back(0.0);
        } else {
            s.data_irr.push_back((cur.rr - prev.rr) / tenths);
            s.data_revs2.push_back(((cur.rpm - prev.rpm) / 60) / tenths);
            s.data_ms2.push_back(((cur.vss - prev.vss) / 3.6) / tenths);
        }
    }
    return s;
}

// Every channel of the series list, bit for bit.
bool sameChannels(const LogSeries &actual, const LogSeries &expected)
{
    for (const cvtlog::SeriesChannel &channel : cvtlog::seriesChannels) {
        if (!sameSeries(channel.name.data(), actual.*channel.values, expected.*channel.values))
            return false;
    }
    return true;
}

#define COMPARE_ALL_SERIES(actual, expected)      \
    do {                                          \
        if (!sameChannels((actual), (expected)))  \
            return;                               \
    } while (false)

} // namespace

class TestLogReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void channels_data();
    void channels();
    void rates_data();
    void rates();
    void matchesReferenceBitExact();
    void values_data();
    void values();
    void longNumbers_data();
    void longNumbers();
    void shortNumbersMatchFromChars();
    void members_data();
    void members();
    void hugeSkippedString();
    void badValue_data();
    void badValue();
    void badDocument_data();
    void badDocument();
    void badSyntax_data();
    void badSyntax();
    void legacyText_data();
    void legacyText();
    void wideEncodings_data();
    void wideEncodings();
    void outOfMemory();
    void roomForWhatTheLogHolds();
    void memoryLeftInCgroups_data();
    void memoryLeftInCgroups();
    void deepNestingInSkippedMember();
    void slicesReadLikeWhole_data();
    void slicesReadLikeWhole();
    void fileReadsLikeText();
    void fileErrors_data();
    void fileErrors();
    void fifoFailsAtOnce();
    void nameNotUtf8();

private:
    QTemporaryDir m_dir;
};

void TestLogReader::initTestCase()
{
    failOnAnyWarning();
    QVERIFY(m_dir.isValid());
}

void TestLogReader::init()
{
    failOnAnyWarning();
}

void TestLogReader::channels_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<Values>("vss");
    QTest::addColumn<Values>("rpm");
    QTest::addColumn<Values>("rr");
    QTest::addColumn<Values>("tps");
    QTest::addColumn<Values>("alpha");
    QTest::addColumn<Values>("vbat");

    QTest::newRow("one record, repeated")
        << QByteArray(R"([{"TIME":5,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6}])")
        << Values{1, 1} << Values{2, 2} << Values{3, 3} << Values{4, 4} << Values{5, 5} << Values{6, 6};
    QTest::newRow("three records, first repeated")
        << QByteArray(R"([{"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6},
                          {"TIME":1,"VSS":11,"RPM":12,"RR":13,"TPS":14,"ALPHA":15,"VBAT":16},
                          {"TIME":2,"VSS":21,"RPM":22,"RR":23,"TPS":24,"ALPHA":25,"VBAT":26}])")
        << Values{1, 1, 11, 21} << Values{2, 2, 12, 22} << Values{3, 3, 13, 23} << Values{4, 4, 14, 24}
        << Values{5, 5, 15, 25} << Values{6, 6, 16, 26};
}

// Guards against swapped members, a missing repeat of the first record, a time axis
// built from TIME or a running sum, and a non-zero label trace.
void TestLogReader::channels()
{
    QFETCH(QByteArray, json);
    QFETCH(Values, vss);
    QFETCH(Values, rpm);
    QFETCH(Values, rr);
    QFETCH(Values, tps);
    QFETCH(Values, alpha);
    QFETCH(Values, vbat);

    const LogReadResult result = readJson(json);
    QVERIFY2(result, qPrintable(result.error));
    QVERIFY(result.error.isEmpty());
    const LogSeries &s = *result.series;
    COMPARE_SERIES("data_VSS", s.data_VSS, vec(vss));
    COMPARE_SERIES("data_RPM", s.data_RPM, vec(rpm));
    COMPARE_SERIES("data_RR", s.data_RR, vec(rr));
    COMPARE_SERIES("data_TPS", s.data_TPS, vec(tps));
    COMPARE_SERIES("data_ALPHA", s.data_ALPHA, vec(alpha));
    COMPARE_SERIES("data_VBAT", s.data_VBAT, vec(vbat));
    COMPARE_SERIES("WHITEforLabel", s.WHITEforLabel, std::vector<double>(vss.size(), 0.0));
    std::vector<double> x;
    for (qsizetype k = 0; k < vss.size(); ++k)
        x.push_back(double(k) * 0.1);
    COMPARE_SERIES("x", s.x, x);
    QCOMPARE(s.size(), std::size_t(vss.size()));
}

void TestLogReader::rates_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<Values>("ms2");
    QTest::addColumn<Values>("revs2");
    QTest::addColumn<Values>("irr");

    const auto log = [](std::vector<Record> records) {
        return QByteArray::fromStdString(logJson(records));
    };
    QTest::newRow("one record: two zeros")
        << log({{0, 5, 600, 1, 0, 0, 12}}) << Values{0, 0} << Values{0, 0} << Values{0, 0};
    QTest::newRow("steady acceleration, one second apart")
        << log({{0, 0, 0, 0, 0, 0, 0}, {1, 3.6, 600, 0.5, 0, 0, 0}, {2, 7.2, 1200, 1.5, 0, 0, 0}})
        << Values{0, 0, 10, 10} << Values{0, 0, 100, 100} << Values{0, 0, 5, 10};
    QTest::newRow("TIME going backwards: rates change sign")
        << log({{2, 0, 0, 0, 0, 0, 0}, {1, 3.6, 600, 0.5, 0, 0, 0}, {0, 7.2, 1200, 1.5, 0, 0, 0}})
        << Values{0, 0, -10, -10} << Values{0, 0, -100, -100} << Values{0, 0, -5, -10};
    QTest::newRow("equal TIME: positive zero rates")
        << log({{3, 0, 0, 0, 0, 0, 0}, {3, 3.6, 600, 0.5, 0, 0, 0}, {3, -7.2, -1200, -1.5, 0, 0, 0}})
        << Values{0, 0, 0, 0} << Values{0, 0, 0, 0} << Values{0, 0, 0, 0};
    QTest::newRow("TIME step whose tenth underflows: zero rates")
        << log({{0, 0, 0, 0, 0, 0, 0}, {5e-324, 3.6, 600, 0.5, 0, 0, 0}})
        << Values{0, 0, 0} << Values{0, 0, 0} << Values{0, 0, 0};
    QTest::newRow("negative zero TIME step: zero rates")
        << log({{0, 0, 0, 0, 0, 0, 0}, {-0.0, 3.6, 600, 0.5, 0, 0, 0}})
        << Values{0, 0, 0} << Values{0, 0, 0} << Values{0, 0, 0};
    QTest::newRow("rates use the previous record, not the first")
        << log({{0, 0, 0, 0, 0, 0, 0}, {10, 36, 6000, 10, 0, 0, 0}, {20, 36, 6000, 10, 0, 0, 0}})
        << Values{0, 0, 10, 0} << Values{0, 0, 100, 0} << Values{0, 0, 10, 0};
}

// Guards against rates that skip the two leading zeros, use the wrong record pair,
// divide by zero (inf/nan) for equal or nearly equal TIME, or swap the operands.
void TestLogReader::rates()
{
    QFETCH(QByteArray, json);
    QFETCH(Values, ms2);
    QFETCH(Values, revs2);
    QFETCH(Values, irr);

    const LogReadResult result = readJson(json);
    QVERIFY2(result, qPrintable(result.error));
    COMPARE_SERIES("data_ms2", result.series->data_ms2, vec(ms2));
    COMPARE_SERIES("data_revs2", result.series->data_revs2, vec(revs2));
    COMPARE_SERIES("data_irr", result.series->data_irr, vec(irr));
}

// Guards against any change in the order of the rate arithmetic (different last bits),
// inexact number parsing, and a time axis that drifts (x[3] must be 0.30000000000000004).
void TestLogReader::matchesReferenceBitExact()
{
    QRandomGenerator random(4711);
    const auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * random.generateDouble(); };
    std::vector<Record> records;
    double time = 0.0;
    for (int i = 0; i < 600; ++i) {
        const int kind = random.bounded(20);
        if (kind == 0)
            ; // same TIME as before
        else if (kind == 1)
            time -= uniform(0, 0.5);
        else
            time += uniform(0.01, 0.2);
        records.push_back({time, uniform(0, 250), uniform(600, 6500), uniform(0.4, 2.6), uniform(0, 100),
                           uniform(-5, 5), uniform(11, 14.8)});
        if (i == 300)
            records.back().vss = qnan;
        if (i == 301)
            records.back().rpm = inf;
    }
    const LogSeries expected = reference(records);
    const LogReadResult result = readJson(QByteArray::fromStdString(logJson(records)));
    QVERIFY2(result, qPrintable(result.error));
    COMPARE_ALL_SERIES(*result.series, expected);
    QCOMPARE(std::bit_cast<quint64>(result.series->x[3]), std::bit_cast<quint64>(0.30000000000000004));
}

void TestLogReader::values_data()
{
    QTest::addColumn<QByteArray>("vss");
    QTest::addColumn<double>("expected");

    QTest::newRow("number 12.5") << QByteArray("12.5") << 12.5;
    QTest::newRow("string 12.5") << QByteArray(R"("12.5")") << 12.5;
    QTest::newRow("string with blanks around") << QByteArray(R"(" 12.5 ")") << 12.5;
    QTest::newRow("string with tab and newline around") << QByteArray(R"("\t12.5\n")") << 12.5;
    QTest::newRow("string with form feed and vertical tab around") << QByteArray(R"("\f12.5\u000b")") << 12.5;
    QTest::newRow("string written with escapes") << QByteArray(R"("\u0031\u0032.5")") << 12.5;
    QTest::newRow("string with exponent") << QByteArray(R"("1e3")") << 1000.0;
    QTest::newRow("string with plus sign") << QByteArray(R"("+5")") << 5.0;
    QTest::newRow("string nan") << QByteArray(R"("nan")") << qnan;
    QTest::newRow("string inf") << QByteArray(R"("inf")") << inf;
    QTest::newRow("string -inf") << QByteArray(R"("-inf")") << -inf;
    QTest::newRow("string 1e400") << QByteArray(R"("1e400")") << inf;
    QTest::newRow("string -1e400") << QByteArray(R"("-1e400")") << -inf;
    QTest::newRow("string 1e-400") << QByteArray(R"("1e-400")") << 0.0;
    QTest::newRow("string subnormal") << QByteArray(R"("4e-320")") << 4e-320;
    QTest::newRow("string 0.1 exact") << QByteArray(R"("0.1")") << 0.1;
    QTest::newRow("bare NaN") << QByteArray("NaN") << qnan;
    QTest::newRow("bare Infinity") << QByteArray("Infinity") << inf;
    QTest::newRow("bare -Infinity") << QByteArray("-Infinity") << -inf;
    QTest::newRow("number 1e400") << QByteArray("1e400") << inf;
    QTest::newRow("number -1e400") << QByteArray("-1e400") << -inf;
    QTest::newRow("number 1e-400") << QByteArray("1e-400") << 0.0;
    QTest::newRow("number 0.0001e400") << QByteArray("0.0001e400") << inf;
    QTest::newRow("number with 400 digits") << QByteArray("1" + QByteArray(400, '0')) << inf;
    QTest::newRow("integer -0: no sign of zero") << QByteArray("-0") << 0.0;
    QTest::newRow("fraction -0.0 keeps its sign") << QByteArray("-0.0") << -0.0;
    QTest::newRow("-0e0 keeps its sign") << QByteArray("-0e0") << -0.0;
    QTest::newRow("-0E+5 keeps its sign") << QByteArray("-0E+5") << -0.0;
    QTest::newRow("-0 followed by blanks") << QByteArray("-0 \n") << 0.0;
    QTest::newRow("string -0 keeps its sign") << QByteArray(R"("-0")") << -0.0;
    QTest::newRow("number subnormal") << QByteArray("4e-320") << 4e-320;
    QTest::newRow("number 0.1 exact") << QByteArray("0.1") << 0.1;
    QTest::newRow("number 0.30000000000000004 exact") << QByteArray("0.30000000000000004")
                                                      << 0.30000000000000004;
    QTest::newRow("integer beyond 64 bits") << QByteArray("18446744073709551617") << 18446744073709551616.0;
    QTest::newRow("number with capital exponent") << QByteArray("-2.5E-3") << -0.0025;
}

// Guards against values read inexactly, string values or bare words refused, and
// out-of-range numbers refused or given the wrong sign.
void TestLogReader::values()
{
    QFETCH(QByteArray, vss);
    QFETCH(double, expected);

    const LogReadResult result = readJson(logWith(2, 2, withVss(vss)));
    QVERIFY2(result, qPrintable(result.error));
    const double actual = result.series->data_VSS[2];
    QVERIFY2(sameDouble(actual, expected),
             qPrintable(QStringLiteral("read %1").arg(QString::fromStdString(exact(actual)))));
}

void TestLogReader::longNumbers_data()
{
    QTest::addColumn<QByteArray>("token");

    QTest::newRow("0.95 printed with %.20f") << QByteArray("0.95000000000000000000");
    QTest::newRow("22 digits after 0.") << QByteArray("0.1234567890123456789012");
    QTest::newRow("one third printed with %.20f") << QByteArray("0.33333333333333331483");
    QTest::newRow("12.5 printed with %.30f") << QByteArray("12.500000000000000000000000000000");
    QTest::newRow("20 digits, integer part 1") << QByteArray("1.0000000000000000001");
    QTest::newRow("leading zeros, then 20 digits") << QByteArray("0.000000012345678901234567890");
    QTest::newRow("integer of 20 digits") << QByteArray("12345678901234567890");
    QTest::newRow("integer of 25 digits") << QByteArray("1234567890123456789012345");
    QTest::newRow("2^53 + 1, a tie, rounds to even") << QByteArray("9007199254740993");
    QTest::newRow("2^53 + 1 and a bit, rounds up") << QByteArray("9007199254740993.0000000000000000000001");
    QTest::newRow("just below a tie, rounds down") << QByteArray("9007199254740992.9999999999999999999999");
    QTest::newRow("smallest normal, long form")
        << QByteArray("2.225073858507201136057409796709131975934819546351645478e-308");
    QTest::newRow("largest subnormal, long form")
        << QByteArray("2.225073858507200889024586876085859887650423112240959465e-308");
    QTest::newRow("largest double, long form")
        << QByteArray("1.797693134862315708145274237317043567980705675258449965e308");
    QTest::newRow("exponent with 24 significant digits") << QByteArray("1234567890.12345678901234e-30");
    QTest::newRow("exponent, leading zeros, 30 digits")
        << QByteArray("0.000123456789012345678901234567890E+12");

    // Long digit strings in every form: the digits come from a fixed generator.
    QRandomGenerator random(2024);
    const auto digits = [&](int count) {
        QByteArray text;
        for (int i = 0; i < count; ++i)
            text += char('0' + random.bounded(i == 0 ? 1 : 0, 10));
        return text;
    };
    for (const int count : {20, 21, 24, 40, 100, 800}) {
        const QByteArray d = digits(count);
        QTest::addRow("%d digits after 0.", count) << "0." + d;
        QTest::addRow("%d digits, point after 3", count) << d.left(3) + "." + d.mid(3);
        QTest::addRow("%d digits, exponent -%d", count, count + 5) << d + "e-" + QByteArray::number(count + 5);
        QTest::addRow("%d digits, point after 1, exponent +100", count) << d.left(1) + "." + d.mid(1) + "e+100";
        if (count <= 300)
            QTest::addRow("integer of %d digits", count) << d;
    }
}

// Guards against long significands read wrong (the parser's own conversion wraps past
// 19 digits): numbers and strings, both signs, must give what std::from_chars gives.
void TestLogReader::longNumbers()
{
    QFETCH(QByteArray, token);

    for (const QByteArray &signedToken : {token, "-" + token}) {
        double expected = 0.0;
        const auto [end, ec] = std::from_chars(signedToken.constBegin(), signedToken.constEnd(), expected);
        QCOMPARE(ec, std::errc());
        QCOMPARE(end, signedToken.constEnd());
        for (const QByteArray &written : {signedToken, "\"" + signedToken + "\""}) {
            const LogReadResult result = readJson(logWith(2, 2, withVss(written)));
            QVERIFY2(result, qPrintable(result.error));
            const double actual = result.series->data_VSS[2];
            QVERIFY2(sameDouble(actual, expected), qPrintable(QStringLiteral("%1 read as %2, expected %3")
                                                                  .arg(QString::fromLatin1(written.left(60)))
                                                                  .arg(QString::fromStdString(exact(actual)))
                                                                  .arg(QString::fromStdString(exact(expected)))));
        }
    }
}

// Guards the fast conversion kept for ordinary numbers (up to 19 digits): it must give
// what std::from_chars gives, hard cases near ties included.
void TestLogReader::shortNumbersMatchFromChars()
{
    QRandomGenerator random(77);
    std::vector<std::string> tokens;
    for (int i = 0; i < 3000; ++i) {
        std::string token = i % 2 ? "-" : "";
        const int count = 1 + random.bounded(19);
        std::string d;
        for (int k = 0; k < count; ++k)
            d += char('0' + random.bounded(k == 0 ? 1 : 0, 10));
        const int point = random.bounded(count + 1);
        token += point == 0 ? "0." + d : point == count ? d : d.substr(0, point) + "." + d.substr(point);
        if (i % 3 == 0) {
            token += 'e';
            token += std::to_string(random.bounded(-330, 300));
        }
        tokens.push_back(token);
    }
    // Doubles printed with 17 digits and nudged to just above or below a tie.
    for (int i = 0; i < 500; ++i) {
        char buffer[40];
        const double v = std::ldexp(random.generateDouble() + 0.5, random.bounded(-1000, 1000));
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific, 16).ptr;
        tokens.emplace_back(buffer, end);
    }
    QByteArray json = "[";
    for (std::size_t i = 0; i < tokens.size(); ++i)
        json += (i ? "," : "") + withVss(QByteArray::fromStdString(tokens[i]));
    json += "]";
    const LogReadResult result = readJson(json);
    QVERIFY2(result, qPrintable(result.error));
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        double expected = 0.0;
        const std::string &t = tokens[i];
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), expected);
        if (ec == std::errc::result_out_of_range)
            continue; // beyond a double: the values test covers these
        QCOMPARE(ec, std::errc());
        if (expected == 0.0 && t.find_first_of(".e") == std::string::npos)
            expected = 0.0;
        const double actual = result.series->data_VSS[i + 1];
        QVERIFY2(sameDouble(actual, expected), qPrintable(QStringLiteral("%1 read as %2, expected %3")
                                                              .arg(QString::fromStdString(t))
                                                              .arg(QString::fromStdString(exact(actual)))
                                                              .arg(QString::fromStdString(exact(expected)))));
    }
}

void TestLogReader::members_data()
{
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("extra members of every type, in any order")
        << QByteArray(R"([{"note":"x","VBAT":6,"ALPHA":5,"nested":{"VSS":99,"a":[1,{"RPM":7}]},
                          "TPS":4,"list":[[],{},null,true,false,"s",1e400],"RR":3,"RPM":2,
                          "flag":null,"VSS":1,"TIME":0,"more":-Infinity}])");
    QTest::newRow("names that differ only in case or blanks are other members")
        << QByteArray(R"([{"vss":99,"VSS ":98," VSS":97,"VSSX":96,"VS":95,
                          "TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6}])");
    QTest::newRow("name written with an escape")
        << QByteArray(R"([{"TIME":0,"V\u0053S":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6}])");
    QTest::newRow("escaped name that is another member")
        << QByteArray(R"([{"TIME":0,"VSS":1,"VSS\"":99,"V\\SS":98,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6}])");
    QTest::newRow("last of repeated members counts")
        << QByteArray(R"([{"VSS":99,"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6,"RPM":2}])");
    QTest::newRow("earlier repeat holds a string that is not a number")
        << QByteArray(R"([{"VSS":"fast","TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6}])");
    QTest::newRow("earlier repeats hold an object, a list, null and a bad string")
        << QByteArray(R"([{"TIME":{"a":1},"VSS":[1,2],"RPM":null,"RR":"\ud800","TIME":0,"VSS":1,"RPM":2,"RR":3,)"
                      R"("TPS":4,"ALPHA":5,"VBAT":6}])");
    QTest::newRow("skipped member ten levels deep")
        << QByteArray(R"([{"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6,)"
                      R"("deep":[[[[[{"a":[[[[{"b":"]}"}]]]]}]]]]]}])");
    QTest::newRow("leading byte-order mark")
        << QByteArray("\xEF\xBB\xBF" + QByteArray(R"([{"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6}])"));
    QTest::newRow("blanks and CRLF line ends")
        << QByteArray("\r\n [ \r\n\t{ \"TIME\" : 0 , \"VSS\" : 1 ,\r\n \"RPM\":2,\"RR\":3,\"TPS\":4,"
                      "\"ALPHA\":5,\"VBAT\":6 } \r\n ] \r\n");
}

// Guards against members matched loosely (prefix, case, nested objects), escaped names
// missed, the first of repeated members kept, and a byte-order mark refused.
void TestLogReader::members()
{
    QFETCH(QByteArray, json);

    const LogReadResult expected = readJson(logWith(1, 0, {}));
    QVERIFY2(expected, qPrintable(expected.error));
    const LogReadResult result = readJson(json);
    QVERIFY2(result, qPrintable(result.error));
    COMPARE_ALL_SERIES(*result.series, *expected.series);
}

// Guards against skipped members limited in size (a long note in a record).
void TestLogReader::hugeSkippedString()
{
    const QByteArray note = "\"note\":\"" + QByteArray(24 << 20, 'a') + "\",";
    QByteArray record = plainRecord;
    record.insert(1, note);
    const LogReadResult result = readJson(logWith(3, 2, record));
    QVERIFY2(result, qPrintable(result.error));
    QCOMPARE(result.series->size(), std::size_t(4));
}

void TestLogReader::badValue_data()
{
    QTest::addColumn<QByteArray>("vss");
    QTest::addColumn<QString>("shown");

    QTest::newRow("string abc") << QByteArray(R"("abc")") << R"(("abc"))";
    QTest::newRow("true") << QByteArray("true") << "";
    QTest::newRow("false") << QByteArray("false") << "";
    QTest::newRow("null") << QByteArray("null") << "";
    QTest::newRow("empty list") << QByteArray("[]") << "";
    QTest::newRow("list of a number") << QByteArray("[1]") << "";
    QTest::newRow("empty object") << QByteArray("{}") << "";
    QTest::newRow("empty string") << QByteArray(R"("")") << "";
    QTest::newRow("blank string") << QByteArray(R"("  ")") << "";
    QTest::newRow("string with two numbers") << QByteArray(R"("1 2")") << "";
    QTest::newRow("string with two signs") << QByteArray(R"("+-5")") << "";
    QTest::newRow("string with hex number") << QByteArray(R"("0x10")") << "";
    QTest::newRow("string with unit") << QByteArray(R"("12.5 km/h")") << "";
}

// Guards against non-numbers read as 0 or nan instead of refused, and messages that do
// not name the record and member.
void TestLogReader::badValue()
{
    QFETCH(QByteArray, vss);
    QFETCH(QString, shown);

    const LogReadResult result = readJson(logWith(3, 2, withVss(vss)));
    QVERIFY2(!result, "read without error");
    QVERIFY(!result.series);
    QVERIFY2(result.error.startsWith(QStringLiteral(R"(record 2: "VSS" is not a number)")),
             qPrintable(result.error));
    QVERIFY2(result.error.contains(shown), qPrintable(result.error));
}

void TestLogReader::badDocument_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("fragment");

    const QByteArray rec = plainRecord;
    QTest::newRow("empty") << QByteArray() << "" << "";
    QTest::newRow("blanks only") << QByteArray(" \r\n\t") << "the file holds no JSON document, only white space" << "";
    QTest::newRow("byte-order mark only") << QByteArray("\xEF\xBB\xBF") << "" << "";
    QTest::newRow("plain text") << QByteArray("TIME,VSS\n0,1\n") << "not JSON:" << "";
    QTest::newRow("content after the list") << "[" + rec + "] x" << "not JSON:" << "";
    QTest::newRow("second list after the list") << "[" + rec + "][" + rec + "]" << "not JSON:" << "";
    QTest::newRow("extra closing bracket") << "[" + rec + "]]" << "not JSON:" << "";
    QTest::newRow("empty list") << QByteArray("[]") << "no records" << "";
    QTest::newRow("empty object") << QByteArray("{}") << "not a list of records" << "";
    QTest::newRow("single record not in a list") << rec << "not a list of records" << "";
    QTest::newRow("number") << QByteArray("5") << "not a list of records" << "";
    QTest::newRow("string") << QByteArray(R"("log")") << "not a list of records" << "";
    QTest::newRow("number in the list") << QByteArray("[1]") << "record 1 is not an object" << "";
    QTest::newRow("list as record 2") << "[" + rec + ",[" + rec + "]]" << "record 2 is not an object" << "";
    QTest::newRow("null as record 3") << logWith(3, 3, "null") << "record 3 is not an object" << "";
    QTest::newRow("record 8 without RPM")
        << logWith(9, 8, R"({"TIME":0,"VSS":1,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})") << R"(record 8 has no "RPM")" << "";
    QTest::newRow("record 1 without TIME")
        << logWith(2, 1, R"({"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})") << R"(record 1 has no "TIME")" << "";
    QTest::newRow("record 2 empty") << logWith(2, 2, "{}") << "record 2 has no " << "";
    QTest::newRow("record 2 with the member only nested")
        << logWith(2, 2, R"({"TIME":0,"x":{"VSS":1},"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})")
        << R"(record 2 has no "VSS")" << "";
    QTest::newRow("cut off inside a record") << logWith(2, 0, {}).left(90) << "not JSON:" << "";
    QTest::newRow("cut off after a record") << "[" + rec + "," << "not JSON:" << "";
    QTest::newRow("cut off before the closing bracket") << "[" + rec << "not JSON:" << "";
    QTest::newRow("comma before the closing bracket") << "[" + rec + ",]" << "not JSON:" << "";
    QTest::newRow("missing comma between records") << "[" + rec + rec + "]" << "not JSON:" << "";
    QTest::newRow("unterminated string in a skipped member")
        << logWith(2, 2, R"({"note":"abc})") << "not JSON:" << "";
    QTest::newRow("NUL byte in a skipped string")
        << logWith(2, 2, QByteArray("{\"note\":\"a\0b\",", 14) + rec.mid(1)) << "not JSON:" << "";
    QTest::newRow("NUL byte between records") << "[" + rec + QByteArray(1, '\0') + "," + rec + "]" << "not JSON:" << "";
    QTest::newRow("last repeat of VSS is not a number")
        << logWith(2, 2, R"({"VSS":1,"TIME":0,"VSS":"fast","RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})")
        << R"(record 2: "VSS" is not a number ("fast"))" << "";
    QTest::newRow("two bad members: the first in the record is named")
        << logWith(2, 2, R"({"TIME":0,"RR":"x","VSS":1,"RPM":true,"RR":"y","TPS":4,"ALPHA":5,"VBAT":6})")
        << R"(record 2: "RPM" is not a number)" << "";
    QTest::newRow("lower-case bare nan") << logWith(2, 2, withVss("nan")) << "" << "";
    QTest::newRow("number with a leading zero") << logWith(2, 2, withVss("01")) << "" << "";
    QTest::newRow("number ending in a point") << logWith(2, 2, withVss("1.")) << "" << "";
    QTest::newRow("number with a plus sign") << logWith(2, 2, withVss("+1")) << "" << "";
    QTest::newRow("number without an exponent") << logWith(2, 2, withVss("1e")) << "" << "";
    QTest::newRow("bare word run on") << logWith(2, 2, withVss("Infinityx")) << "" << "";
}

// Guards against documents that are not a list of complete records being read anyway
// (partly, or with defaults), and against messages without the record number or member.
void TestLogReader::badDocument()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, prefix);
    QFETCH(QString, fragment);

    const LogReadResult result = readJson(json);
    QVERIFY2(!result, "read without error");
    QVERIFY(!result.series);
    QVERIFY(!result.error.isEmpty());
    QVERIFY2(result.error.startsWith(prefix), qPrintable(result.error));
    QVERIFY2(result.error.contains(fragment), qPrintable(result.error));
}

void TestLogReader::badSyntax_data()
{
    QTest::addColumn<QByteArray>("fragment");

    QTest::newRow("bare word tru") << QByteArray("tru");
    QTest::newRow("bare word nul") << QByteArray("nul");
    QTest::newRow("True in capitals") << QByteArray("True");
    QTest::newRow("lower-case nan") << QByteArray("nan");
    QTest::newRow("undefined") << QByteArray("undefined");
    QTest::newRow("list without a comma") << QByteArray("[1 2]");
    QTest::newRow("object without a colon") << QByteArray(R"({"a" 1})");
    QTest::newRow("object with a number as name") << QByteArray("{1:2}");
    QTest::newRow("object with a name only") << QByteArray(R"({"a"})");
    QTest::newRow("two points in a number") << QByteArray("1.2.3");
    QTest::newRow("number with a leading zero") << QByteArray("01");
    QTest::newRow("number ending in a point") << QByteArray("1.");
    QTest::newRow("number starting with a point") << QByteArray(".5");
    QTest::newRow("number with a plus sign") << QByteArray("+1");
    QTest::newRow("minus alone") << QByteArray("-");
    QTest::newRow("exponent without digits") << QByteArray("1e");
    QTest::newRow("hex number") << QByteArray("0x10");
    QTest::newRow("invalid escape") << QByteArray(R"("\x")");
    QTest::newRow("short \\u escape") << QByteArray(R"("\u12")");
    QTest::newRow("single quotes") << QByteArray("'a'");
    QTest::newRow("list closed by a brace") << QByteArray("[1}");
    QTest::newRow("object closed by a bracket") << QByteArray(R"({"a":1])");
    QTest::newRow("comma before the closing bracket") << QByteArray("[1,]");
    QTest::newRow("comma before the closing brace") << QByteArray(R"({"a":1,})");
    QTest::newRow("two commas") << QByteArray("[1,,2]");
    QTest::newRow("comma first") << QByteArray("[,1]");
    QTest::newRow("object members without a comma") << QByteArray(R"({"a":1 "b":2})");
    QTest::newRow("two strings") << QByteArray(R"("a" "b")");
    QTest::newRow("string, colon, value") << QByteArray(R"("a":0)");
    QTest::newRow("two lists") << QByteArray("[] []");
    QTest::newRow("bad value deep inside") << QByteArray(R"([{"a":[1,{"b":[tru]}]}])");
    QTest::newRow("bad escape deep inside") << QByteArray(R"({"a":{"b":["\q"]}})");
    QTest::newRow("vertical tab between elements") << QByteArray("[1,\v2]");
    QTest::newRow("form feed between a name and its value") << QByteArray("{\"a\":\f1}");
}

// Guards against a document that is not JSON read as a log: a fault in a member nobody
// reads, in a read member, or in an earlier repeat of one that a later value replaces,
// in whole and sliced reading alike, with the position of the fault.
void TestLogReader::badSyntax()
{
    QFETCH(QByteArray, fragment);

    const QByteArray before = R"({"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6,"x":)";
    const QList<QPair<QByteArray, QByteArray>> records = {
        {before, "}"},                                                    // a member nobody reads
        {R"({"TIME":0,"VSS":)", R"(,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})"}, // a read member
        {R"({"VSS":)", R"(,"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})"}, // replaced later
    };
    for (const auto &[head, tail] : records) {
        QByteArray json = "[";
        for (int i = 0; i < 40; ++i)
            json += QByteArray(plainRecord) + ",\n";
        const qsizetype start = json.size() + head.size();
        json += head + fragment + tail + ",\n" + plainRecord + "]";
        const std::string_view text(json.constData(), std::size_t(json.size()));
        for (const std::size_t slice : {std::size_t(1) << 30, std::size_t(64), std::size_t(1)}) {
            const LogReadResult result = cvtlog::read_log_json(text, slice);
            QVERIFY2(!result, qPrintable(QStringLiteral("read without error: ") + QString::fromLatin1(head + fragment)));
            QVERIFY2(result.error.startsWith(QStringLiteral("not JSON: ")), qPrintable(result.error));
            const qsizetype at = result.error.indexOf(QStringLiteral(" at byte "));
            QVERIFY2(at > 0, qPrintable(result.error));
            const qsizetype offset = result.error.mid(at + 9).section(QLatin1Char(' '), 0, 0).toLongLong();
            QVERIFY2(offset >= start && offset <= start + fragment.size(), qPrintable(result.error));
        }
    }
}

void TestLogReader::legacyText_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("error"); // empty: reads like the plain record

    QTest::newRow("Latin-1 note") << withVss("1").insert(1, "\"note\":\"Temp\xE9rature \xB0" "C\",") << "";
    QTest::newRow("Windows-1252 quotes and euro sign")
        << withVss("1").insert(1, "\"note\":\"\x93ok\x94 \x80 5\",") << "";
    QTest::newRow("Latin-1 member name") << withVss("1").insert(1, "\"Stra\xDF" "e\":1,") << "";
    QTest::newRow("Latin-1 inside a nested member")
        << withVss("1").insert(1, "\"x\":[{\"a\":\"\xE4\xF6\xFC\"}],") << "";
    QTest::newRow("Latin-1 byte before an escaped quote")
        << withVss("1").insert(1, "\"note\":\"\xE9\\\"\xE9\",") << "";
    QTest::newRow("valid UTF-8 next to Latin-1")
        << withVss("1").insert(1, "\"note\":\"\xC3\xA9\xE9\",") << "";
    QTest::newRow("Latin-1 in VSS's string") << withVss("\"12,5\xB0\"")
                                             << QStringLiteral("record 2: \"VSS\" is not a number (\"12,5\uFFFD\")");
    QTest::newRow("Latin-1 byte outside any string") << withVss("1\xB0") << "not JSON: ";
}

// Guards against logs from a legacy 8-bit code page refused for text nobody reads, and
// against such bytes read as a number or let through outside strings.
void TestLogReader::legacyText()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, error);

    const LogReadResult expected = readJson(logWith(3, 0, {}));
    QVERIFY2(expected, qPrintable(expected.error));
    const QByteArray json = logWith(3, 2, record);
    for (const std::size_t slice : {std::size_t(1) << 30, std::size_t(1)}) {
        const LogReadResult result = cvtlog::read_log_json(std::string_view(json.constData(), std::size_t(json.size())), slice);
        if (error.isEmpty()) {
            QVERIFY2(result, qPrintable(result.error));
            COMPARE_ALL_SERIES(*result.series, *expected.series);
        } else {
            QVERIFY(!result);
            QVERIFY2(result.error.startsWith(error), qPrintable(result.error));
        }
    }
}

void TestLogReader::wideEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");

    const QString text = QString::fromLatin1(logWith(1, 0, {}));
    const auto encode = [&](bool bigEndian, int width, bool mark) {
        QByteArray out;
        const QString withMark = mark ? QChar(0xFEFF) + text : text;
        for (const QChar c : withMark) {
            const char32_t u = c.unicode();
            for (int k = 0; k < width; ++k) {
                const int shift = 8 * (bigEndian ? width - 1 - k : k);
                out += char((u >> shift) & 0xFF);
            }
        }
        return out;
    };
    for (const bool mark : {true, false}) {
        const char *with = mark ? "with" : "without";
        QTest::addRow("UTF-16LE %s byte-order mark", with) << encode(false, 2, mark) << "UTF-16LE";
        QTest::addRow("UTF-16BE %s byte-order mark", with) << encode(true, 2, mark) << "UTF-16BE";
        QTest::addRow("UTF-32LE %s byte-order mark", with) << encode(false, 4, mark) << "UTF-32LE";
        QTest::addRow("UTF-32BE %s byte-order mark", with) << encode(true, 4, mark) << "UTF-32BE";
    }
}

// Guards against a UTF-16 or UTF-32 log reported as a mere syntax fault: the message names
// the encoding.
void TestLogReader::wideEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);

    const LogReadResult result = readJson(bytes);
    QVERIFY(!result);
    QVERIFY2(result.error.contains(encoding), qPrintable(result.error));
}

// Guards against running out of memory reported as a fault of the document, or without
// what the log needs.
void TestLogReader::outOfMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves its own address space; a limit on it says nothing here");
#elif defined(_WIN32)
    QSKIP("a process cannot limit its own address space on Windows");
#else
    // A log of 16 MB read whole needs far more than 64 MB beyond what is in use now.
    QByteArray json = "[";
    while (json.size() < (16 << 20))
        json += QByteArray(plainRecord) + ",";
    json += QByteArray(plainRecord) + "]";
    rlimit saved {};
    QCOMPARE(getrlimit(RLIMIT_AS, &saved), 0);
    QFile status(QStringLiteral("/proc/self/status"));
    QVERIFY(status.open(QIODevice::ReadOnly));
    const QByteArray lines = status.readAll();
    const qsizetype at = lines.indexOf("VmSize:");
    QVERIFY(at >= 0);
    const rlim_t inUse = rlim_t(lines.mid(at + 7).trimmed().split(' ').front().toLongLong()) * 1024;
    rlimit limited = saved;
    limited.rlim_cur = inUse + (64 << 20);
    QCOMPARE(setrlimit(RLIMIT_AS, &limited), 0);
    const LogReadResult result = cvtlog::read_log_json(std::string_view(json.constData(), std::size_t(json.size())),
                                                       std::size_t(1) << 30);
    QCOMPARE(setrlimit(RLIMIT_AS, &saved), 0);
    QVERIFY(!result);
    QVERIFY2(result.error.startsWith(QStringLiteral("out of memory: ")), qPrintable(result.error));
    QVERIFY2(result.error.contains(QStringLiteral("needs about ")), qPrintable(result.error));
    const qsizetype needs = result.error.indexOf(QStringLiteral("needs about "));
    const double megabytes = result.error.mid(needs + 12).section(QLatin1Char(' '), 0, 0).toDouble();
    QVERIFY2(megabytes > 64 + 16, qPrintable(result.error));
#endif
}

// Guards against series that hold room for far more records than the log has (the most
// its size could hold): memory that a limit on it counts, and that is never used.
void TestLogReader::roomForWhatTheLogHolds()
{
    // Records twice as long as the shortest a record can be (each has a member nobody
    // reads), the first ones longer still: the estimate from them is short.
    QByteArray json = "[";
    for (int i = 0; i < 60000; ++i) {
        json += (i ? "," : "") + withVss(QByteArray::number(i % 1000));
        json.insert(json.size() - 1, R"(,"FLAGS":")" + QByteArray(i < 2000 ? 260 : 60, 'f') + "\"");
    }
    json += "]";
    for (const std::size_t slice : {std::size_t(4096), std::size_t(1) << 19}) {
        const LogReadResult result = cvtlog::read_log_json(std::string_view(json.constData(), std::size_t(json.size())), slice);
        QVERIFY2(result, qPrintable(result.error));
        const std::size_t size = result.series->size();
        QCOMPARE(size, std::size_t(60001));
        for (const cvtlog::SeriesChannel &channel : cvtlog::seriesChannels) {
            const std::size_t capacity = ((*result.series).*channel.values).capacity();
            QVERIFY2(capacity <= size + size / 4 + 1100,
                     qPrintable(QStringLiteral("%1: room for %2 of %3").arg(QLatin1String(channel.name)).arg(capacity).arg(size)));
        }
    }
}

void TestLogReader::memoryLeftInCgroups_data()
{
    QTest::addColumn<QByteArray>("cgroup");   // /proc/self/cgroup
    QTest::addColumn<QStringList>("files");   // path=content under the root
    QTest::addColumn<qulonglong>("left");

    QTest::newRow("v2, no limit") << QByteArray("0::/user.slice/session.scope\n")
                                  << QStringList {"user.slice/session.scope/memory.max=max", "user.slice/session.scope/memory.current=500"}
                                  << qulonglong(0);
    QTest::newRow("v2, the limit of its own") << QByteArray("0::/a/b\n")
                                              << QStringList {"a/b/memory.max=1000000", "a/b/memory.current=400000"}
                                              << qulonglong(600000);
    QTest::newRow("v2, the least above it") << QByteArray("0::/a/b")
                                            << QStringList {"a/b/memory.max=1000000", "a/b/memory.current=400000",
                                                            "a/memory.max=700000", "a/memory.current=650000"}
                                            << qulonglong(50000);
    QTest::newRow("v2 in a container, the root its own") << QByteArray("0::/\n")
                                                         << QStringList {"memory.max=2000", "memory.current=500"} << qulonglong(1500);
    QTest::newRow("v2, over its limit") << QByteArray("0::/a\n") << QStringList {"a/memory.max=10", "a/memory.current=20"}
                                        << qulonglong(1);
    QTest::newRow("v1, memory among others")
        << QByteArray("12:cpu,cpuacct:/x\n7:memory:/docker/abc\n0::/\n")
        << QStringList {"memory/docker/abc/memory.limit_in_bytes=3000", "memory/docker/abc/memory.usage_in_bytes=1000",
                        "memory/docker/memory.limit_in_bytes=9223372036854771712"}
        << qulonglong(2000);
    QTest::newRow("v1, no limit") << QByteArray("7:memory:/\n")
                                  << QStringList {"memory/memory.limit_in_bytes=9223372036854771712", "memory/memory.usage_in_bytes=1000"}
                                  << qulonglong(0);
    QTest::newRow("nothing to be read") << QByteArray() << QStringList() << qulonglong(0);
}

// Guards the check of memory against a container's or a slice's limit it does not see.
void TestLogReader::memoryLeftInCgroups()
{
#ifdef _WIN32
    QSKIP("no cgroups on Windows");
#endif
    QFETCH(QByteArray, cgroup);
    QFETCH(QStringList, files);
    QFETCH(qulonglong, left);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    for (const QString &file : files) {
        const QString path = root.filePath(file.section(QLatin1Char('='), 0, 0));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file.section(QLatin1Char('='), 1).toUtf8() + "\n");
    }
    QCOMPARE(qulonglong(cvtlog::platform::memoryLeftInCgroups(cgroup.toStdString(), QFile::encodeName(root.path()).toStdString())),
             left);
}

// Guards against unbounded recursion (a crash) on deep nesting in a member that is
// skipped, and the nesting limit: 1,024 levels, the list and the record counted.
void TestLogReader::deepNestingInSkippedMember()
{
    // Nesting up to the limit in a member nobody reads is skipped without recursion.
    QByteArray record = plainRecord;
    record.insert(1, "\"deep\":" + QByteArray(1022, '[') + QByteArray(1022, ']') + ",");
    const LogReadResult result = readJson(logWith(2, 2, record));
    QVERIFY2(result, qPrintable(result.error));
    QCOMPARE(result.series->size(), std::size_t(3));

    // Deeper, closed or never closed, fails at the bracket that opens level 1025.
    const int depth = 100000;
    for (const bool closed : {true, false}) {
        QByteArray deep = plainRecord;
        deep.insert(1, "\"deep\":" + QByteArray(depth, '[') + (closed ? QByteArray(depth, ']') : QByteArray()) + ",");
        const QByteArray json = logWith(2, 2, deep);
        const LogReadResult tooDeep = readJson(json);
        QVERIFY(!tooDeep);
        const QString expected =
            QStringLiteral("not JSON: nesting deeper than 1024 levels at byte %1").arg(json.indexOf("[[") + 1022);
        QVERIFY2(tooDeep.error.startsWith(expected), qPrintable(tooDeep.error));
    }
}

void TestLogReader::slicesReadLikeWhole_data()
{
    QTest::addColumn<QByteArray>("json");

    // Records whose strings and nested members hold what a cut between records looks
    // for (a comma and an opening brace), so many cuts land in the wrong place.
    QByteArray tricky = "[";
    for (int i = 0; i < 300; ++i) {
        tricky += i ? ",\n  " : "";
        tricky += QStringLiteral(R"({"TIME":%1,"note":"a,{b},{\",{c","VSS":%2,"RPM":"%3","RR":1.5,)"
                                 R"("list":[{"x":1},{"y":[{"z":2},{}]}],"TPS":%4,"ALPHA":-1,"VBAT":12.5})")
                      .arg(i / 3)
                      .arg(i * 0.7)
                      .arg(900 + i)
                      .arg(i % 100)
                      .toUtf8();
    }
    tricky += "]";
    QTest::newRow("cuts inside strings and nested members") << tricky;

    QByteArray plain = "[";
    for (int i = 0; i < 400; ++i)
        plain += (i ? "," : "") + QByteArray(plainRecord);
    QTest::newRow("plain records") << (plain + "]");
    QTest::newRow("bad value in a late slice") << logWith(400, 377, withVss("\"abc\""));
    QTest::newRow("record not an object in a late slice") << logWith(400, 390, "[1,{\"a\":2}]");
    QTest::newRow("trailing content") << (plain + "] {}");
    QTest::newRow("unclosed list") << plain;
    QTest::newRow("byte-order mark and blanks") << ("\xEF\xBB\xBF \n" + plain + "]\n");
}

// Guards the sliced reading of large logs against cuts in the wrong place: same series, same errors as reading whole.
void TestLogReader::slicesReadLikeWhole()
{
    QFETCH(QByteArray, json);
    const std::string_view text(json.constData(), std::size_t(json.size()));
    const LogReadResult whole = cvtlog::read_log_json(text, std::size_t(1) << 30);
    for (std::size_t slice : {std::size_t(1), std::size_t(50), std::size_t(333), std::size_t(4096)}) {
        const LogReadResult sliced = cvtlog::read_log_json(text, slice);
        QCOMPARE(sliced.error, whole.error);
        QCOMPARE(bool(sliced), bool(whole));
        if (!whole)
            continue;
        COMPARE_ALL_SERIES(*sliced.series, *whole.series);
    }
}

// Guards against the file path reading differently from text (BOM, line ends, buffer
// padding at the end of the file).
void TestLogReader::fileReadsLikeText()
{
    std::vector<Record> records;
    for (int i = 0; i < 50; ++i)
        records.push_back({i * 0.1, i * 1.5, 800.0 + i * 31, 0.5 + i * 0.01, double(i % 7), -0.25 * i, 13.1});
    const QByteArray json = "\xEF\xBB\xBF" + QByteArray::fromStdString(logJson(records)).replace("\n", "\r\n");
    const QString path = m_dir.filePath(QStringLiteral("fifty.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(json), json.size());
    file.close();

    const LogReadResult result = cvtlog::read_log_file(path);
    QVERIFY2(result, qPrintable(result.error));
    COMPARE_ALL_SERIES(*result.series, reference(records));
}

void TestLogReader::fileErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("create");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("fragment");

#ifdef _WIN32
    // What the system says of ERROR_FILE_NOT_FOUND.
    const QString missing = qt_error_string(2);
#else
    const QString missing = QString::fromLocal8Bit(std::strerror(ENOENT));
#endif
    QTest::newRow("missing file") << "missing.json" << false << QByteArray() << "cannot open:" << missing;
    QTest::newRow("directory") << "." << false << QByteArray() << "" << "";
    QTest::newRow("empty file") << "empty.json" << true << QByteArray() << "" << "";
    QTest::newRow("not JSON") << "text.json" << true << QByteArray("TIME;VSS\n") << "not JSON:" << "";
    QTest::newRow("record error") << "record.json" << true << logWith(3, 3, "7") << "record 3 is not an object" << "";
    QTest::newRow("white space only") << "blank.json" << true << QByteArray(" \r\n\t\n")
                                      << "the file holds no JSON document" << "white space";
#ifdef _WIN32
    QTest::newRow("NUL") << "//./NUL" << false << QByteArray() << "cannot open:" << "a device";
#else
    QTest::newRow("/dev/null") << "/dev/null" << false << QByteArray() << "cannot open:" << "a device";
#endif
}

// Guards against crashes or empty messages for paths that cannot be read, and a lost
// system reason when a file cannot be opened.
void TestLogReader::fileErrors()
{
    QFETCH(QString, name);
    QFETCH(bool, create);
    QFETCH(QByteArray, content);
    QFETCH(QString, prefix);
    QFETCH(QString, fragment);

    const QString path = name.startsWith(QLatin1Char('/')) ? name : m_dir.filePath(name);
    if (create) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    const LogReadResult result = cvtlog::read_log_file(path);
    QVERIFY2(!result, "read without error");
    QVERIFY(!result.error.isEmpty());
    QVERIFY2(result.error.startsWith(prefix), qPrintable(result.error));
    QVERIFY2(result.error.contains(fragment), qPrintable(result.error));
}

// Guards against a named pipe without a writer blocking the reader in open (the window
// would freeze): it must fail at once.
void TestLogReader::fifoFailsAtOnce()
{
#ifdef _WIN32
    QSKIP("POSIX named pipes; tst_log_files opens a Windows one");
#else
    const QByteArray path = QFile::encodeName(m_dir.filePath(QStringLiteral("pipe.json")));
    QCOMPARE(mkfifo(path.constData(), 0600), 0);
    // A reader that blocks is let go after a while by a late writer, so that the test fails
    // instead of hanging.
    std::atomic<bool> done = false;
    std::thread rescue([&] {
        for (int i = 0; i < 100 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!done) {
            const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    const LogReadResult result = cvtlog::read_log_file(QFile::decodeName(path));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    done = true;
    rescue.join();
    QVERIFY(!result);
    QVERIFY2(result.error.contains(QStringLiteral("named pipe, not a regular file")), qPrintable(result.error));
    QVERIFY(elapsed < std::chrono::seconds(2));
#endif
}

// Guards against a log whose file name is not valid UTF-8 (byte 0xE9, Latin-1) failing to
// open: Qt turns that byte into U+FFFD, which does not encode back to it.
void TestLogReader::nameNotUtf8()
{
#ifdef _WIN32
    QSKIP("Windows names are UTF-16, with no bytes to decode; tst_log_files opens names in any script");
#else
    const QByteArray folder = QFile::encodeName(m_dir.path()) + "/caf\xE9";
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    const QByteArray native = folder + "/r\xE9sum\xE9.json";
    // Qt cannot list these names, so the temporary folder could not remove them.
    const auto cleanup = qScopeGuard([&] {
        ::unlink(native.constData());
        ::rmdir(folder.constData());
    });
    const QByteArray json = logWith(2, 0, {});
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, json.constData(), std::size_t(json.size())), ssize_t(json.size()));
    ::close(fd);

    const QString path = QFile::decodeName(native);
    QVERIFY(path.contains(QChar::ReplacementCharacter));
    const LogReadResult result = cvtlog::read_log_file(path);
    QVERIFY2(result, qPrintable(result.error));
    QCOMPARE(result.series->size(), std::size_t(3));

    // Relative to the working folder, too.
    const QString saved = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    const LogReadResult relative = cvtlog::read_log_file(QFile::decodeName("caf\xE9/r\xE9sum\xE9.json"));
    QVERIFY(QDir::setCurrent(saved));
    QVERIFY2(relative, qPrintable(relative.error));

    // Beside it, a name that differs from it only in a byte that is not UTF-8: Qt decodes
    // both to the same text, so each is opened by the bytes of its name.
    const QByteArray twin = folder + "/r\xE8sum\xE9.json";
    const auto cleanupTwin = qScopeGuard([&] { ::unlink(twin.constData()); });
    const QByteArray longer = logWith(4, 0, {});
    const int twinFd = ::open(twin.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(twinFd >= 0);
    QCOMPARE(::write(twinFd, longer.constData(), std::size_t(longer.size())), ssize_t(longer.size()));
    ::close(twinFd);
    QCOMPARE(QFile::decodeName(twin), path);
    const LogReadResult own = cvtlog::read_log_file(cvtlog::path_from_native(native));
    const LogReadResult twins = cvtlog::read_log_file(cvtlog::path_from_native(twin));
    QVERIFY2(own && twins, qPrintable(own.error + twins.error));
    QCOMPARE(own.series->size(), std::size_t(3));
    QCOMPARE(twins.series->size(), std::size_t(5));

    // The bytes of any name come back as they were.
    QRandomGenerator random(7);
    for (int k = 0; k < 2000; ++k) {
        QByteArray name(int(random.bounded(1, 12)), '\0');
        for (char &c : name)
            c = char(random.bounded(1, 256));
        QCOMPARE(cvtlog::native_path(cvtlog::path_from_native(name)), name);
    }
    QCOMPARE(cvtlog::path_from_native("caf\xC3\xA9"), QStringLiteral("caf\u00E9"));
#endif
}

QTEST_GUILESS_MAIN(TestLogReader)
#include "tst_log_reader.moc"
