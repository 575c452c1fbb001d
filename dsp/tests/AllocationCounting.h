#pragma once
// Counts the allocations a piece of code makes on the calling thread, for
// tests that check the audio path allocates nothing. It replaces the global
// allocation functions, so include it from exactly one source file of a test
// executable.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

// The replacement allocation functions below pair malloc with free; the
// compiler cannot see that every new here ends in them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace allocationcounting
{
/** Counts operator new calls of this thread while armed. */
inline thread_local bool tCountAllocations = false;
inline std::atomic<int> gAllocations{0};
/** While non-zero, every allocation of at least this many bytes throws
    std::bad_alloc, as an exhausted memory would (on every thread). */
inline std::atomic<std::size_t> gFailAllocationsFrom{0};

inline void* CountedBlock(std::size_t size, std::size_t alignment)
{
    const std::size_t limit = gFailAllocationsFrom.load(std::memory_order_relaxed);
    if (limit != 0 && size >= limit)
        throw std::bad_alloc();
    if (tCountAllocations)
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    void* block = nullptr;
    if (::posix_memalign(&block, std::max(alignment, sizeof(void*)), size == 0 ? 1 : size) == 0)
        return block;
    throw std::bad_alloc();
}

/** Runs `body` with this thread's allocations counted; answers how many. */
template <class TBody>
int CountAllocations(TBody&& body)
{
    gAllocations = 0;
    tCountAllocations = true;
    body();
    tCountAllocations = false;
    return gAllocations.load();
}
} // namespace allocationcounting

using allocationcounting::CountAllocations;

void* operator new(std::size_t size)
{
    return allocationcounting::CountedBlock(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size)
{
    return allocationcounting::CountedBlock(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocationcounting::CountedBlock(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocationcounting::CountedBlock(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}
