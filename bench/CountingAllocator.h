#pragma once
// The benchmark program's global allocation functions, counting every
// allocation the program makes, so that a benchmark reports how many a
// frame or a rebuild takes (the difference of `gAllocations` around it).
// Included by one source file of a benchmark program; out of line, so that
// the compiler pairs no inlined malloc with these deletes.

#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long> gAllocations{0};
inline std::atomic<bool> gCounting{true};
inline std::atomic<bool> gOnlyMarkedThreads{false};
inline thread_local bool tCountedThread = false;

[[gnu::noinline]] void* operator new(std::size_t size)
{
    if (gCounting.load(std::memory_order_relaxed) &&
        (tCountedThread || !gOnlyMarkedThreads.load(std::memory_order_relaxed)))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}
// The non-throwing form (the standard library's temporary buffers) counts
// too, and its blocks meet the deletes below.
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (gCounting.load(std::memory_order_relaxed) &&
        (tCountedThread || !gOnlyMarkedThreads.load(std::memory_order_relaxed)))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
[[gnu::noinline]] void operator delete(void* block) noexcept
{
    std::free(block);
}
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
