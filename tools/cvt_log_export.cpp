// cvt-log-export LOG.json: the log's derived series as CSV on standard output; with
// --from T1 --to T2 only the samples between two times, with --stats T1 T2 the
// measurement between them, with --launches every pull-away found in the log; --help or
// -h the usage.

#include "log/launches.h"
#include "log/log_reader.h"
#include "log/measurement.h"
#include "log/number_text.h"
#include "log/series_csv.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

const char usage[] =
    "usage: cvt-log-export LOG.json [--from T1 --to T2 | --stats T1 T2 | --launches [--marks 30,60,90]\n"
    "                      [--moving 1] [--launch-throttle 10] [--full-throttle 80]]\n"
    "  --from T1 --to T2   only the samples from time T1 to time T2 (seconds)\n"
    "  --stats T1 T2       minimum, maximum, mean and change of every trace between them\n"
    "  --launches          every pull-away: engagement and shift RPM, times to the speed marks\n"
    "  -h, --help          this help\n";

// Asked for, the usage goes to standard output so that it can be paged or piped; what
// follows it answers what the usage line leaves open.
const char helpTail[] = "Writes the log's series as CSV to standard output.\n"
                        "Exit status: 0 written, 1 the log cannot be read or the CSV not written,\n"
                        "2 wrong arguments. More in cvt-log-export(1).\n";

// Help wins wherever it stands, as with most tools: asking is never an error.
bool asksForHelp(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--help") || arguments.at(i) == QLatin1String("-h"))
            return true;
    }
    return false;
}

// A time as given on the command line and as read.
struct Time
{
    QString text;
    double value = 0.0;
};

struct Options
{
    QString path;
    std::optional<Time> from;
    std::optional<Time> to;
    bool stats = false;
    bool launches = false;
    bool launchParameters = false; // any of --marks, --moving, --launch-throttle, --full-throttle
    cvtlog::LaunchParameters parameters;
    std::vector<std::string> markTexts {"30", "60", "90"};
};

// A time in seconds as the C locale writes it; infinities are times outside every log.
std::optional<double> parseTime(const QString &argument)
{
    const QByteArray text = argument.toUtf8();
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.constData(), text.constData() + text.size(), value);
    if (text.isEmpty() || end != text.constData() + text.size() || std::isnan(value))
        return std::nullopt;
    // A number too large for a double lies outside every log, as inf and 1e308 do; one
    // too small for a double (a negative exponent) is a time next to zero.
    if (error == std::errc::result_out_of_range) {
        const qsizetype exponent = std::max(text.indexOf('e'), text.indexOf('E'));
        if (exponent >= 0 && text.at(exponent + 1) == '-')
            return 0.0;
        return text.startsWith('-') ? -HUGE_VAL : HUGE_VAL;
    }
    if (error != std::errc())
        return std::nullopt;
    return value;
}

// A finite number as the C locale writes it.
std::optional<double> parseNumber(const QString &argument)
{
    const std::optional<double> value = parseTime(argument);
    return value && std::isfinite(*value) ? value : std::nullopt;
}

// Speed marks: positive numbers, increasing, separated by commas; each kept as written
// for the column it names.
bool parseMarks(const QString &argument, Options &options)
{
    options.parameters.marks.clear();
    options.markTexts.clear();
    for (const QString &text : argument.split(QLatin1Char(','))) {
        const std::optional<double> mark = parseNumber(text);
        if (!mark || *mark <= 0.0 || (!options.parameters.marks.empty() && *mark <= options.parameters.marks.back()))
            return false;
        options.parameters.marks.push_back(*mark);
        options.markTexts.push_back(text.toStdString());
    }
    return true;
}

// The options, or nullopt with the reason written to standard error.
std::optional<Options> parseArguments(const QStringList &arguments)
{
    Options options;
    int paths = 0;
    const auto time = [&](qsizetype &i, std::optional<Time> &slot) {
        if (slot || i + 1 >= arguments.size())
            return false;
        const QString &text = arguments.at(++i);
        const std::optional<double> value = parseTime(text);
        if (!value) {
            std::fprintf(stderr, "cvt-log-export: %s is not a time in seconds\n", qPrintable(text));
            return false;
        }
        slot = Time {text, *value};
        return true;
    };
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        bool ok = true;
        if (argument == QLatin1String("--from")) {
            ok = !options.stats && time(i, options.from);
        } else if (argument == QLatin1String("--to")) {
            ok = !options.stats && time(i, options.to);
        } else if (argument == QLatin1String("--stats")) {
            ok = !options.stats && !options.from && !options.to && time(i, options.from) && time(i, options.to);
            options.stats = true;
        } else if (argument == QLatin1String("--launches")) {
            ok = !options.launches;
            options.launches = true;
        } else if (argument == QLatin1String("--marks") || argument == QLatin1String("--moving")
                   || argument == QLatin1String("--launch-throttle") || argument == QLatin1String("--full-throttle")) {
            options.launchParameters = true;
            ok = i + 1 < arguments.size();
            if (ok) {
                const QString &value = arguments.at(++i);
                if (argument == QLatin1String("--marks")) {
                    ok = parseMarks(value, options);
                } else {
                    const std::optional<double> number = parseNumber(value);
                    ok = number.has_value();
                    if (ok) {
                        double &slot = argument == QLatin1String("--moving") ? options.parameters.moving
                                       : argument == QLatin1String("--launch-throttle")
                                           ? options.parameters.launchThrottle
                                           : options.parameters.fullThrottle;
                        slot = *number;
                    }
                }
            }
        } else if (argument.startsWith(QLatin1String("--")) || argument.isEmpty()) {
            ok = false;
        } else {
            options.path = argument;
            ok = ++paths == 1;
        }
        if (!ok)
            return std::nullopt;
    }
    if (paths != 1 || bool(options.from) != bool(options.to))
        return std::nullopt;
    if (options.launches ? options.from.has_value() : options.launchParameters)
        return std::nullopt;
    return options;
}

// The sample a time reads, moved into the log (and said so) where it lies outside.
void reportClamped(const Time &time, std::size_t size)
{
    const std::optional<cvtlog::SampleSpan> end = cvtlog::sampleSpan(time.value, time.value, size);
    if (!end || !end->clamped())
        return;
    std::fprintf(stderr, "cvt-log-export: time %s lies outside the log (0 to %s s); the sample at %s s is used\n",
                 qPrintable(time.text),
                 qPrintable(number_text(cvtlog::SampleSpan {size - 1, size - 1}.tA(), 2)),
                 qPrintable(number_text(end->tA(), 2)));
}

// Writes all of text to standard output; false with errno set where that fails.
bool writeOut(std::string_view text)
{
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef _WIN32
    // The same bytes as on any other system: no carriage return before each line feed.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    QCoreApplication app(argc, argv);
    // The arguments as the system gave them: a file name that is not UTF-8 keeps its bytes.
    const QStringList arguments = QStringList {QCoreApplication::applicationFilePath()}
                                  + cvtlog::command_line_paths(argc, argv);
    if (asksForHelp(arguments)) {
        const bool written = writeOut(usage) && writeOut(helpTail) && std::fflush(stdout) == 0;
        return written ? 0 : 1;
    }
    const std::optional<Options> options = parseArguments(arguments);
    if (!options) {
        std::fputs(usage, stderr);
        return 2;
    }

    const cvtlog::LogReadResult result = cvtlog::read_log_file(options->path);
    if (!result) {
        std::fprintf(stderr, "%s could not be opened:\n%s\n", cvtlog::native_path(options->path).constData(),
                     qPrintable(result.error));
        return 1;
    }

    const cvtlog::LogSeries &series = *result.series;
    cvtlog::SampleSpan span {0, series.size() - 1};
    if (options->from) {
        reportClamped(*options->from, series.size());
        reportClamped(*options->to, series.size());
        span = *cvtlog::sampleSpan(options->from->value, options->to->value, series.size());
    }

    bool written;
    if (options->launches) {
        written = writeOut(cvtlog::launchesTable(cvtlog::findLaunches(series, options->parameters), options->markTexts));
    } else if (options->stats) {
        const cvtlog::MeasurementIndex index(result.series);
        written = writeOut(cvtlog::measurementCsv(index.measure(span)));
    } else {
        written = cvtlog::writeSeriesCsv(series, span.a, span.b, writeOut);
    }
    written = written && std::fflush(stdout) == 0;
    if (!written) {
        const int error = errno;
        std::fprintf(stderr, "cvt-log-export: cannot write the CSV to standard output: %s\n", std::strerror(error));
        return 1;
    }
    return 0;
}
