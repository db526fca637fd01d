// cvt-log-export LOG.json: the log's derived series as CSV on standard output; with
// --from T1 --to T2 only the samples between two times, with --stats T1 T2 the
// measurement between them; --help or -h the usage.

#include "log/log_reader.h"
#include "log/measurement.h"
#include "log/number_text.h"
#include "log/series_csv.h"

#include <QCoreApplication>
#include <QString>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

const char usage[] = "usage: cvt-log-export LOG.json [--from T1 --to T2 | --stats T1 T2]\n"
                     "  --from T1 --to T2   only the samples from time T1 to time T2 (seconds)\n"
                     "  --stats T1 T2       minimum, maximum, mean and change of every trace between them\n"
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
};

// A time in seconds as the C locale writes it; infinities are times outside every log.
std::optional<double> parseTime(const QString &argument)
{
    const QByteArray text = argument.toUtf8();
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.constData(), text.constData() + text.size(), value);
    if (error != std::errc() || end != text.constData() + text.size() || text.isEmpty() || std::isnan(value))
        return std::nullopt;
    return value;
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
    QCoreApplication app(argc, argv);
    if (asksForHelp(QCoreApplication::arguments())) {
        const bool written = writeOut(usage) && writeOut(helpTail) && std::fflush(stdout) == 0;
        return written ? 0 : 1;
    }
    const std::optional<Options> options = parseArguments(QCoreApplication::arguments());
    if (!options) {
        std::fputs(usage, stderr);
        return 2;
    }

    const cvtlog::LogReadResult result = cvtlog::read_log_file(options->path);
    if (!result) {
        std::fprintf(stderr, "%s could not be opened:\n%s\n", qPrintable(options->path), qPrintable(result.error));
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
    if (options->stats) {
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
