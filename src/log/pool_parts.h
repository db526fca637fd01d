#pragma once

#include <QSemaphore>
#include <QThreadPool>

#include <cstddef>
#include <vector>

namespace cvtlog {

// Runs work(part) for parts 0 ... parts-1: the first on the calling thread, each other on a
// thread of the shared pool where one is free at once, else on the calling thread after
// the first. So a caller that is itself a pool task never waits for work queued behind it.
template<typename Work>
void inParts(std::size_t parts, const Work &work)
{
    QSemaphore done;
    int started = 0;
    std::vector<std::size_t> left;
    for (std::size_t p = 1; p < parts; ++p) {
        const bool free = QThreadPool::globalInstance()->tryStart([&work, &done, p] {
            work(p);
            done.release();
        });
        if (free)
            ++started;
        else
            left.push_back(p);
    }
    work(0);
    for (const std::size_t p : left)
        work(p);
    done.acquire(started);
}

} // namespace cvtlog
