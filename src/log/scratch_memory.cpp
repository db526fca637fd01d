/*
 * Picks mapped pages or the heap by size alone; a block carries no mark of its origin, so both
 * functions must test the same threshold.
 */
#include "log/scratch_memory.h"

#include "log/read/platform.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace cvtlog {

void *scratch_allocate(std::size_t bytes)
{
    if (bytes >= scratchMappedBytes) {
        void *data = platform::allocatePages(bytes);
        if (!data)
            throw std::bad_alloc();
        return data;
    }
    // malloc(0) may return null, which would pass for a failure.
    void *data = std::malloc(std::max<std::size_t>(bytes, 1));
    if (!data)
        throw std::bad_alloc();
    return data;
}

void scratch_free(void *data, std::size_t bytes) noexcept
{
    if (!data)
        return;
    if (bytes >= scratchMappedBytes) {
        platform::freePages(data, bytes);
        return;
    }
    std::free(data);
}

} // namespace cvtlog
