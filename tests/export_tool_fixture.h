#pragma once

// The export tool run as a user runs it: its program beside the test's, logs written to a
// temporary folder, and what it prints and ends with.

#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace export_tool {


struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The shortest text that reads back as v, nan for every NaN.
inline QByteArray shortest(double v)
{
    if (std::isnan(v))
        return "nan";
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return QByteArray(buffer, result.ptr - buffer);
}

// A count of tenths of a second as seconds with one decimal, as Qt rounds it.
inline QByteArray tenths(double count)
{
    return QByteArray::number(count / 10.0, 'f', 1);
}

inline const char header[] = "time,VSS,RPM,RR,TPS,ALPHA,VBAT,ms2,revs2,irr";

// Ten records, one a second, with a gap in RR and an infinity in ALPHA: 11 samples.
inline const QByteArray tenRecords = R"([
    {"TIME":0,"VSS":0,"RPM":900,"RR":2.5,"TPS":0,"ALPHA":1,"VBAT":12.6},
    {"TIME":1,"VSS":3.6,"RPM":1500,"RR":2.25,"TPS":12.5,"ALPHA":-2,"VBAT":12.5},
    {"TIME":2,"VSS":9,"RPM":2200,"RR":NaN,"TPS":30,"ALPHA":0.5,"VBAT":12.4},
    {"TIME":3,"VSS":15.3,"RPM":2600,"RR":NaN,"TPS":31,"ALPHA":Infinity,"VBAT":12.45},
    {"TIME":4,"VSS":20.1,"RPM":2400,"RR":1.5,"TPS":22,"ALPHA":3,"VBAT":12.5},
    {"TIME":5,"VSS":24,"RPM":2000,"RR":1.25,"TPS":10,"ALPHA":-1,"VBAT":12.55},
    {"TIME":6,"VSS":25.2,"RPM":1800,"RR":1.1,"TPS":5,"ALPHA":0,"VBAT":12.6},
    {"TIME":7,"VSS":24.4,"RPM":1700,"RR":1.05,"TPS":0,"ALPHA":2.5,"VBAT":12.7},
    {"TIME":8,"VSS":21,"RPM":1600,"RR":1,"TPS":0,"ALPHA":1.5,"VBAT":12.65},
    {"TIME":9,"VSS":17.5,"RPM":1400,"RR":1,"TPS":0,"ALPHA":0.25,"VBAT":12.6}])";

// Minimum, maximum and mean of the non-NaN values first ... last, one after the other
// (a Neumaier sum; one infinity makes the mean that infinity).
inline std::array<double, 3> bruteForceStats(const std::vector<double> &values, std::size_t first, std::size_t last)
{
    const double qnan = std::numeric_limits<double>::quiet_NaN();
    double min = qnan, max = qnan, sum = 0.0, compensation = 0.0, infinity = 0.0;
    std::size_t count = 0;
    for (std::size_t k = first; k <= last; ++k) {
        const double x = values[k];
        if (std::isnan(x))
            continue;
        min = count == 0 || x < min ? x : min;
        max = count == 0 || x > max ? x : max;
        ++count;
        if (std::isinf(x)) {
            infinity = infinity == -x ? qnan : x;
            continue;
        }
        const double t = sum + x;
        compensation += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
        sum = t;
    }
    const double mean = count == 0 ? qnan : infinity != 0.0 ? infinity : (sum + compensation) / double(count);
    return {min, max, mean};
}


// The base of the tool's tests: finds the program and runs it.
class ExportToolTest : public QObject
{
protected:
    // Finds the program; false where it is not built.
    bool findProgram()
    {
        m_program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("cvt-log-export"));
        return QFileInfo(m_program).isExecutable() && m_dir.isValid();
    }

    QString write(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return {};
        return path;
    }

    bool run(const QStringList &arguments, Run *result)
    {
        QProcess process;
        process.start(m_program, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return false;
        result->exitCode = process.exitCode();
        result->out = process.readAllStandardOutput();
        result->err = process.readAllStandardError();
        return true;
    }

    QString m_program;
    QTemporaryDir m_dir;
};

} // namespace export_tool
