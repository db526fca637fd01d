#include "app/diagnostics.h"

#include <csignal>
#include <cstdio>

void ignore_broken_pipe()
{
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

void write_diagnostic(const QByteArray &text)
{
    const bool written = std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout) == std::size_t(text.size());
    // The stream keeps the error; cleared, the next line is tried as usual (a full disk
    // may have room again by then).
    if (!written || std::fflush(stdout) != 0)
        std::clearerr(stdout);
}
