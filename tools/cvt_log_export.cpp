// cvt-log-export LOG.json: the log's derived series as CSV on standard output.

#include "log/log_reader.h"
#include "log/number_text.h"

#include <QCoreApplication>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes all of text to standard output; false with errno set where that fails.
bool writeOut(const std::string &text)
{
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2 || arguments.at(1).isEmpty()) {
        std::fputs("usage: cvt-log-export LOG.json\n", stderr);
        return 2;
    }

    const QString path = arguments.at(1);
    const cvtlog::LogReadResult result = cvtlog::read_log_file(path);
    if (!result) {
        std::fprintf(stderr, "%s could not be opened:\n%s\n", qPrintable(path), qPrintable(result.error));
        return 1;
    }

    // Every series but the invisible label trace, in the channel list's order.
    const cvtlog::LogSeries &s = *result.series;
    std::vector<const std::vector<double> *> columns;
    std::string out;
    for (const cvtlog::SeriesChannel &channel : cvtlog::seriesChannels) {
        if (channel.kind == cvtlog::SeriesChannel::Label)
            continue;
        out += columns.empty() ? "" : ",";
        out.append(channel.name);
        columns.push_back(&(s.*channel.values));
    }
    out += '\n';
    bool written = true;
    for (std::size_t k = 0; k < s.size() && written; ++k) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c)
                out += ',';
            cvtlog::appendShortestText(out, (*columns[c])[k]);
        }
        out += '\n';
        if (out.size() > (1 << 20)) {
            written = writeOut(out);
            out.clear();
        }
    }
    written = written && writeOut(out) && std::fflush(stdout) == 0;
    if (!written) {
        const int error = errno;
        std::fprintf(stderr, "cvt-log-export: cannot write the CSV to standard output: %s\n", std::strerror(error));
        return 1;
    }
    return 0;
}
