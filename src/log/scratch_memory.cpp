#include "log/scratch_memory.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace cvtlog {

namespace {

#ifdef __linux__
std::size_t mappedLength(std::size_t bytes)
{
    constexpr std::size_t page = 4096;
    return (bytes + page - 1) & ~(page - 1);
}
#endif

} // namespace

void *scratch_allocate(std::size_t bytes)
{
#ifdef __linux__
    if (bytes >= scratchMappedBytes) {
        void *data = mmap(nullptr, mappedLength(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (data == MAP_FAILED)
            throw std::bad_alloc();
        return data;
    }
#endif
    void *data = std::malloc(std::max<std::size_t>(bytes, 1));
    if (!data)
        throw std::bad_alloc();
    return data;
}

void scratch_free(void *data, [[maybe_unused]] std::size_t bytes) noexcept
{
    if (!data)
        return;
#ifdef __linux__
    if (bytes >= scratchMappedBytes) {
        munmap(data, mappedLength(bytes));
        return;
    }
#endif
    std::free(data);
}

} // namespace cvtlog
