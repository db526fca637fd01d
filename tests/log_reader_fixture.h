/*
 * Turns lists of records into JSON text, hands text to the reader and holds its answer against a
 * second calculation from the same records. token, recordJson and logJson build well-formed logs,
 * while logWith and withVss splice raw bytes into a fixed record for input that may be malformed.
 * The comparison helpers record a failure and return false, and the two macros turn that false
 * into a return from the test itself.
 */
#pragma once

// What the log reader's tests share: logs written from records, the series a log must
// give worked out here independently, and comparisons bit for bit.

#include "log/log_reader.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTest>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

using cvtlog::LogReadResult;
using cvtlog::LogSeries;

inline constexpr double inf = std::numeric_limits<double>::infinity();
inline constexpr double qnan = std::numeric_limits<double>::quiet_NaN();

using Values = QList<double>;

// Two NaNs count as equal whatever their payload bits. Other values compare by bits, so 0.0 and
// -0.0 differ, which a plain == would let pass.
inline bool sameDouble(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b);
}

inline std::string exact(double v)
{
    char buffer[40];
    // Without a precision argument to_chars writes the shortest text that reads back as the same
    // double, at most 24 characters. It adds no terminating NUL, so result.ptr marks the end.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

// A JSON token that reads back as exactly v (an integer -0 reads as 0).
inline std::string token(double v)
{
    // Both zeros equal 0.0, so the sign bit has to tell them apart.
    if (v == 0.0 && std::signbit(v))
        return "-0.0";
    // to_chars would write nan and inf here, so the non-finite values get their spelling by hand.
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

inline std::string recordJson(const Record &r)
{
    return "{\"TIME\":" + token(r.time) + ",\"VSS\":" + token(r.vss) + ",\"RPM\":" + token(r.rpm)
        + ",\"RR\":" + token(r.rr) + ",\"TPS\":" + token(r.tps) + ",\"ALPHA\":" + token(r.alpha)
        + ",\"VBAT\":" + token(r.vbat) + "}";
}

inline std::string logJson(const std::vector<Record> &records)
{
    std::string json = "[";
    // The separator goes before each record but the first, so an empty list gives "[]" and no
    // comma trails.
    for (std::size_t i = 0; i < records.size(); ++i)
        json += (i ? ",\n" : "") + recordJson(records[i]);
    return json + "]";
}

// A record whose members all have distinct values, so that a mixed-up member shows.
inline constexpr char plainRecord[] = R"({"TIME":0,"VSS":1,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})";

// `count` copies of the plain record, record `number` replaced by `special`.
inline QByteArray logWith(int count, int number, const QByteArray &special)
{
    QByteArray json = "[";
    // Records are numbered from 1. A number outside 1 to count leaves every record plain.
    for (int i = 1; i <= count; ++i)
        json += (i > 1 ? "," : "") + (i == number ? special : QByteArray(plainRecord));
    return json + "]";
}

// The plain record with VSS written as `vss`.
inline QByteArray withVss(const QByteArray &vss)
{
    // The bytes go in unquoted and unchecked, so a caller can pass a string with its quotes, a
    // nested list or a broken token.
    return R"({"TIME":0,"VSS":)" + vss + R"(,"RPM":2,"RR":3,"TPS":4,"ALPHA":5,"VBAT":6})";
}

inline LogReadResult readJson(const QByteArray &json)
{
    // The view carries its length, so NUL bytes inside the document reach the reader instead of
    // ending it.
    return cvtlog::read_log_json(std::string_view(json.constData(), std::size_t(json.size())));
}

// Fails the calling test unless actual equals expected element for element, bit for bit.
inline bool sameSeries(const char *name, const std::vector<double> &actual, const std::vector<double> &expected)
{
    // Unequal lengths end the comparison here, which keeps expected[k] in range in the loop below.
    if (actual.size() != expected.size()) {
        QTest::qFail(qPrintable(QStringLiteral("%1 has %2 elements, expected %3")
                                    .arg(QLatin1String(name))
                                    .arg(actual.size())
                                    .arg(expected.size())),
                     __FILE__, __LINE__);
        return false;
    }
    for (std::size_t k = 0; k < actual.size(); ++k) {
        // Only the first difference is reported. exact gives neighbouring doubles different texts,
        // so the message shows even a difference in the last bit.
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

// A macro, because qFail only records the failure and the return has to leave the calling test. It
// therefore fits only functions that return void.
#define COMPARE_SERIES(name, actual, expected)         \
    do {                                               \
        if (!sameSeries(name, actual, expected))       \
            return;                                    \
    } while (false)

inline std::vector<double> vec(const Values &values)
{
    return std::vector<double>(values.begin(), values.end());
}

// The series a log of these records must give, computed here with the documented formula.
inline LogSeries reference(const std::vector<Record> &records)
{
    LogSeries s;
    const std::size_t n = records.size();
    // n records give n + 1 elements, the first record standing twice: two records give x 0, 0.1,
    // 0.2 from records 0, 0, 1. The list must not be empty, since element 0 reads records[0].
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
        // Elements 0 and 1 both show the first record, which has no predecessor, so their rates
        // are 0. Element 2 is the first with a pair: records 1 and 0.
        if (k < 2) {
            s.data_irr.push_back(0.0);
            s.data_revs2.push_back(0.0);
            s.data_ms2.push_back(0.0);
            continue;
        }
        const Record &prev = records[k - 2];
        const double dt = cur.time - prev.time;
        const double tenths = dt / 10;
        // The quotient is tested, not dt, because a tiny dt can underflow to 0 in the division. A
        // NaN time is not equal to 0 and carries NaN into the rates.
        if (tenths == 0.0) {
            s.data_irr.push_back(0.0);
            s.data_revs2.push_back(0.0);
            s.data_ms2.push_back(0.0);
        } else {
            // With times 0 and 20, tenths is 2: RR from 1 to 3 gives 1, RPM from 600 to 1200 gives
            // 600 / 60 / 2 = 5. Regrouping the divisions can change the last bit and so fail the
            // comparison.
            s.data_irr.push_back((cur.rr - prev.rr) / tenths);
            s.data_revs2.push_back(((cur.rpm - prev.rpm) / 60) / tenths);
            s.data_ms2.push_back(((cur.vss - prev.vss) / 3.6) / tenths);
        }
    }
    return s;
}

// Every channel of the series list, bit for bit.
inline bool sameChannels(const LogSeries &actual, const LogSeries &expected)
{
    // Each entry holds a pointer to member, which picks the same vector out of both logs. The name
    // is passed on as a C string, so it has to end in a NUL.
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
