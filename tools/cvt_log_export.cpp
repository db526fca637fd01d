// cvt-log-export LOG.json: the log's derived series as CSV on standard output.

#include "log/log_reader.h"
#include "log/number_text.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <string>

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

    const cvtlog::LogSeries &s = *result.series;
    const std::vector<double> *columns[] = {&s.x, &s.data_VSS, &s.data_RPM, &s.data_RR, &s.data_TPS,
                                            &s.data_ALPHA, &s.data_VBAT, &s.data_ms2, &s.data_revs2, &s.data_irr};
    std::string out = "time,VSS,RPM,RR,TPS,ALPHA,VBAT,ms2,revs2,irr\n";
    for (std::size_t k = 0; k < s.size(); ++k) {
        for (std::size_t c = 0; c < std::size(columns); ++c) {
            if (c)
                out += ',';
            cvtlog::appendShortestText(out, (*columns[c])[k]);
        }
        out += '\n';
        if (out.size() > (1 << 20)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
