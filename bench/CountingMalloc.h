#pragma once
// The C heap's allocation functions of a benchmark program, counted. The
// toolkit takes most of its blocks (a path's elements, an edge table, a
// gradient's colours) from malloc, calloc and realloc rather than from
// operator new, so the counter of CountingAllocator.h does not see them;
// `gHeapBlocks` counts every block taken or grown here, those behind operator
// new included. Included by one source file of a benchmark program. The
// functions are replaced only where the build defines ORVELLA_BENCH_COUNT_MALLOC
// (glibc without a sanitizer, whose runtime owns these functions); elsewhere
// `kHeapBlocksCounted` is false and the counter stays at 0.

#include <atomic>
#include <cstddef>

inline std::atomic<long> gHeapBlocks{0};

#if defined(ORVELLA_BENCH_COUNT_MALLOC)
inline constexpr bool kHeapBlocksCounted = true;

extern "C" {
void* __libc_malloc(std::size_t size) noexcept;
void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
void* __libc_realloc(void* block, std::size_t size) noexcept;
void __libc_free(void* block) noexcept;

[[gnu::noinline]] void* malloc(std::size_t size) noexcept
{
    gHeapBlocks.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
[[gnu::noinline]] void* calloc(std::size_t count, std::size_t size) noexcept
{
    gHeapBlocks.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
[[gnu::noinline]] void* realloc(void* block, std::size_t size) noexcept
{
    gHeapBlocks.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, size);
}
[[gnu::noinline]] void free(void* block) noexcept
{
    __libc_free(block);
}
}
#else
inline constexpr bool kHeapBlocksCounted = false;
#endif
