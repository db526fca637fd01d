#pragma once

#include <cstddef>

namespace cvtlog {

// Memory for the records the parsing threads read out of the file's slices, before they
// are joined into the series. Blocks of scratchMappedBytes or more are mapped from the
// system and handed back to it when freed. From the C library's heap they would stay
// with the heap of the thread that made them: every parsing thread has its own, and a
// heap other than the main one keeps what is freed at its end, up to megabytes, for
// allocations that never come after the read. Smaller blocks come from the heap as usual.
//
// A block is freed with the size it was made with. Allocating throws std::bad_alloc
// where the memory cannot be had.
inline constexpr std::size_t scratchMappedBytes = std::size_t(64) << 10;

void *scratch_allocate(std::size_t bytes);
void scratch_free(void *data, std::size_t bytes) noexcept;

// For std::vector and the like.
template<class T>
struct ScratchAllocator
{
    using value_type = T;

    ScratchAllocator() = default;
    template<class U>
    ScratchAllocator(const ScratchAllocator<U> &) noexcept {}

    T *allocate(std::size_t n) { return static_cast<T *>(scratch_allocate(n * sizeof(T))); }
    void deallocate(T *data, std::size_t n) noexcept { scratch_free(data, n * sizeof(T)); }

    template<class U>
    bool operator==(const ScratchAllocator<U> &) const noexcept { return true; }
};

} // namespace cvtlog
