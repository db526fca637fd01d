// Reading: the log read and its series derived, the bare simdjson pass beside it, the
// peak memory of a read, and how soon a cancel acts.

#include "bench_support.h"
#include "benchmarks.h"

#include "app/jsonplot.h"
#include "log/log_reader.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <thread>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

// Times log reads in two Google Benchmark functions and measures them once in two command-line
// modes. The benchmark functions repeat a full read and report bytes per second and minor page
// faults per iteration, so the cost of fresh memory shows beside the time. The modes take over the
// process: each checks its arguments, builds its own Qt application object, prints one JSON line
// to stdout and returns the exit code. An unreadable log skips a benchmark and makes the memory
// mode return 1, while the cancel mode carries the error in its JSON.
void readAndDerive(benchmark::State &state, const LogFile &log)
{
    const long faults = minorFaults();
    for (auto _ : state) {
        cvtlog::LogReadResult result = cvtlog::read_log_file(log.path);
        if (!result) {
            state.SkipWithError(result.error.toStdString().c_str());
            return;
        }
        benchmark::DoNotOptimize(result.series->data_irr.back());
    }
    state.SetBytesProcessed(state.iterations() * log.bytes);
    state.counters["page_faults"] = double(minorFaults() - faults) / double(state.iterations());
}

// Loads the file and touches every member value of every record with get_double: the
// least an On-Demand reader of this format can do.
void bareSimdjson(benchmark::State &state, const LogFile &log, bool reuseParser)
{
    using namespace simdjson;
    const std::string path = log.path.toStdString();
    // The reused parser lives across repetitions and has parsed the log once before, so
    // its buffers are already in memory.
    static std::map<std::string, std::unique_ptr<ondemand::parser>> reusedParsers;
    // A std::map keeps references to its elements valid when others are added, so this one holds
    // while further labels get their parsers.
    auto &reused = reusedParsers[log.label];
    if (reuseParser && !reused) {
        reused = std::make_unique<ondemand::parser>();
        padded_string json;
        ondemand::document doc;
        std::size_t count = 0;
        // Each get returns an error code, so the chain stops at the first failure. Counting the
        // elements walks the whole array, not just its start.
        if (padded_string::load(path).get(json) || reused->iterate(json).get(doc) || doc.count_elements().get(count)) {
            state.SkipWithError("cannot parse");
            return;
        }
    }
    // Taken after the warm-up parse, so the faults of filling the reused parser's buffers are not
    // counted.
    const long faults = minorFaults();
    for (auto _ : state) {
        padded_string json;
        if (padded_string::load(path).get(json)) {
            state.SkipWithError("cannot load");
            return;
        }
        // Built in both cases but allocates nothing until it iterates a document. The document
        // points into the parser and the text, so both are declared before it and outlive it.
        ondemand::parser fresh;
        ondemand::parser &parser = reuseParser ? *reused : fresh;
        ondemand::document doc;
        ondemand::array records;
        if (parser.iterate(json).get(doc) || doc.get_array().get(records)) {
            state.SkipWithError("not a list");
            return;
        }
        double sum = 0.0;
        std::size_t numbers = 0;
        for (auto element : records) {
            ondemand::object record;
            if (element.get_object().get(record)) {
                state.SkipWithError("not an object");
                return;
            }
            for (auto result : record) {
                ondemand::field field;
                if (std::move(result).get(field)) {
                    state.SkipWithError("bad member");
                    return;
                }
                double value = 0.0;
                // A value that is no number, such as a quoted one, gives an error here and is
                // passed over without ending the run.
                if (!field.value().get_double().get(value)) {
                    sum += value;
                    ++numbers;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(numbers);
    }
    state.SetBytesProcessed(state.iterations() * log.bytes);
    state.counters["page_faults"] = double(minorFaults() - faults) / double(state.iterations());
}

// VmHWM is a peak that does not fall when memory is freed, so the process does one read only, and
// the first figure is taken once Qt's application object exists.
int memoryReadMode(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: cvtlog_bench --memory-read PATH\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const long before = statusKiB("VmHWM");
    const cvtlog::LogReadResult result = cvtlog::read_log_file(QString::fromLocal8Bit(argv[2]));
    if (!result) {
        std::fprintf(stderr, "cannot read %s: %s\n", argv[2], qPrintable(result.error));
        return 1;
    }
    // The result is still alive here, so the resident size includes the series.
    std::printf("{\"hwm_before_kib\": %ld, \"hwm_after_kib\": %ld, \"rss_after_kib\": %ld, \"points\": %zu}\n",
                before, statusKiB("VmHWM"), statusKiB("VmRSS"), result.series->size());
    return 0;
}

// How long a cancel takes to act at several moments of reading PATH: the reader alone
// (read_log_file with its progress cancelled), and the window closing while the loader
// reads (what Ctrl+Q does). The moments are shares of a read left to run to its end.
int cancelMode(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: cvtlog_bench --cancel PATH\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[2]);
    QElapsedTimer clock;
    clock.start();
    const cvtlog::LogReadResult whole = cvtlog::read_log_file(path);
    // Every moment below is a share of this time: with 200 ms, share 0.3 cancels after 60 ms.
    const double fullMs = double(clock.nsecsElapsed()) / 1e6;
    double readerMs = 0.0;
    for (const double share : {0.02, 0.1, 0.3, 0.5, 0.7, 0.9}) {
        cvtlog::ReadProgress progress;
        double actedMs = 0.0;
        std::thread reader([&] {
            cvtlog::read_log_file(path, &progress);
            // Written on the reader's thread and looked at only after the join, so it needs no
            // lock.
            actedMs = double(clock.nsecsElapsed()) / 1e6;
        });
        QThread::usleep(static_cast<unsigned long>(fullMs * share * 1000.0));
        const double cancelledAt = double(clock.nsecsElapsed()) / 1e6;
        progress.cancel = true;
        reader.join();
        // A read that ended before the cancel gives a negative difference, say 175 - 180 = -5 ms,
        // which the maximum drops.
        readerMs = std::max(readerMs, actedMs - cancelledAt);
        if (qEnvironmentVariableIsSet("CVTLOG_BENCH_VERBOSE"))
            std::fprintf(stderr, "share %.2f: cancel acted in %.1f ms\n", share, actedMs - cancelledAt);
    }
    // Qt sees the program name alone, not the mode and path. QApplication keeps a reference to
    // this count, so it must outlive the application.
    int appArgc = 1;
    QApplication app(appArgc, argv);
    double windowMs = 0.0;
    for (const double share : {0.02, 0.1, 0.3, 0.5, 0.7, 0.9}) {
        auto *window = new JSONPLOT;
        window->show();
        window->open_log(path);
        QElapsedTimer waited;
        waited.start();
        // Events are handled while waiting, as a running window would, in turns of about 5 ms at
        // most.
        while (waited.nsecsElapsed() < qint64(fullMs * share * 1e6))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        clock.restart();
        window->close();
        // Deleted inside the timed stretch, so a wait for the loader counts whether it falls in
        // close or in the destructor.
        delete window;
        windowMs = std::max(windowMs, double(clock.nsecsElapsed()) / 1e6);
    }
    QString error = whole.error;
    // Backslashes go first: the other way round, the one put before a quote would itself be
    // doubled and the quote would end the JSON string.
    error.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    std::printf("{\"read_ms\": %.1f, \"cancel_ms\": %.1f, \"close_ms\": %.1f, \"error\": \"%s\"}\n", fullMs, readerMs,
                windowMs, error.toUtf8().constData());
    return 0;
}
