#pragma once
// Storage for large buffers that start as silence: blocks arrive zeroed from
// the system and are never written when a vector grows, so a long delay line
// costs memory only for the part that audio has really passed through.

#include "FreshPageMapping.h"
#include "Sanitizers.h"
#include "framework/FreshBlocks.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <vector>

#if defined(ORVELLA_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace Quilvane::dsp
{
/** A std::allocator replacement for trivially constructible T whose blocks
    read as zeros without having been written: large blocks are fresh
    anonymous pages (the kernel maps them in on first touch), small ones are
    fresh blocks (packed into fresh pages; calloc when none can be had). Growing a vector with resize(n) writes nothing.
 */
template <class T>
struct ZeroPageAllocator
{
    static_assert(std::is_trivially_default_constructible_v<T>, "zero pages hold plain values only");
    using value_type = T;

    /** Blocks from this size up (two pages) are mapped pages of their own;
        smaller ones share pages with other fresh blocks. */
    static constexpr std::size_t kPageBlockBytes = 8 * 1024;

    /** A mapped block starts a whole number of cache lines into its first
        page, a different number each time: blocks that are read in step
        (one line per voice) do not all fall on the same cache sets. */
    static constexpr std::size_t kColourSpan = 4096;
    static_assert(alignof(T) <= 64, "colours are whole cache lines");

    template <class U>
    struct rebind
    {
        using other = ZeroPageAllocator<U>;
    };

    ZeroPageAllocator() noexcept = default;
    template <class U>
    ZeroPageAllocator(const ZeroPageAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        const std::size_t bytes = count * sizeof(T);
        if (bytes >= kPageBlockBytes)
        {
            char* const pages = static_cast<char*>(MapFreshPages(bytes + kColourSpan));
            char* const block = pages + NextColour();
#if defined(ORVELLA_ADDRESS_SANITIZER)
            // The colour before the block and the rest of its last page: an overrun
            // is reported at once, not only at the guard page after the mapping.
            ASAN_POISON_MEMORY_REGION(pages, static_cast<std::size_t>(block - pages));
            ASAN_POISON_MEMORY_REGION(block + bytes,
                                      MappedBytes(bytes) - static_cast<std::size_t>(block + bytes - pages));
#endif
            return reinterpret_cast<T*>(block);
        }
        void* block = AllocateFreshBlock(bytes);
        if (block == nullptr)
            block = std::calloc(count == 0 ? 1 : count, sizeof(T));
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }

    void deallocate(T* block, std::size_t count) noexcept
    {
        if (count * sizeof(T) >= kPageBlockBytes)
        {
            const auto start = reinterpret_cast<std::uintptr_t>(block) & ~std::uintptr_t(kColourSpan - 1);
#if defined(ORVELLA_ADDRESS_SANITIZER)
            // The place may be mapped again, for other blocks: the two stretches
            // poisoned in allocate() become plain again. Only those: unpoisoning
            // the whole mapping would write the shadow of every page of it, and
            // bring into memory the shadow of pages that were never touched.
            char* const pages = reinterpret_cast<char*>(start);
            char* const end = reinterpret_cast<char*>(block) + count * sizeof(T);
            ASAN_UNPOISON_MEMORY_REGION(pages, static_cast<std::size_t>(reinterpret_cast<char*>(block) - pages));
            ASAN_UNPOISON_MEMORY_REGION(end, MappedBytes(count * sizeof(T)) - static_cast<std::size_t>(end - pages));
#endif
            UnmapFreshPages(reinterpret_cast<void*>(start), count * sizeof(T) + kColourSpan);
        }
        else if (!ReleaseFreshBlock(block, count * sizeof(T)))
            std::free(block);
    }

    /** Default-initialises: the block already holds zeros. */
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(static_cast<Args&&>(args)...);
    }

#if defined(ORVELLA_ADDRESS_SANITIZER)
    /** The whole pages that a mapped block of `bytes` takes, its colour included. */
    static std::size_t MappedBytes(std::size_t bytes) noexcept
    {
        return WholePages(bytes + kColourSpan);
    }
#endif

    /** The next block's offset into its first page. */
    static std::size_t NextColour() noexcept
    {
        static std::atomic<std::uint32_t> next{0};
        return (next.fetch_add(1, std::memory_order_relaxed) % (kColourSpan / 64)) * 64;
    }

    template <class U>
    bool operator==(const ZeroPageAllocator<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const ZeroPageAllocator<U>&) const noexcept
    {
        return false;
    }
};

/** A float vector on zero-page storage (blocks from two pages up stay out
    of memory until written). */
using ZeroPageFloatVector = std::vector<float, ZeroPageAllocator<float>>;

/** A fixed number of T in a block of ZeroPageAllocator: every element reads
    as zeros until written, none is constructed or written here, and the
    block keeps its place for the array's life (T need not be movable, as an
    atomic is not). Not for the audio thread: it allocates and frees.
    The zeros of the block are the elements' values only while T's default
    constructor and destructor do nothing, as std::atomic<float>'s do before
    C++20 (from C++20 on it value-initialises, and the build stops here). */
template <class T>
class ZeroPageArray
{
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>,
                  "elements are neither constructed nor destroyed: the block's zeros are their values");

public:
    explicit ZeroPageArray(std::size_t count) : mData(ZeroPageAllocator<T>().allocate(count)), mCount(count) {}
    ~ZeroPageArray() { ZeroPageAllocator<T>().deallocate(mData, mCount); }
    ZeroPageArray(const ZeroPageArray&) = delete;
    ZeroPageArray& operator=(const ZeroPageArray&) = delete;

    T* data() noexcept { return mData; }
    const T* data() const noexcept { return mData; }
    std::size_t size() const noexcept { return mCount; }
    T& operator[](std::size_t i) noexcept { return mData[i]; }
    const T& operator[](std::size_t i) const noexcept { return mData[i]; }

private:
    T* mData;
    std::size_t mCount;
};

/** Makes `buffer` hold exactly `size` zeros in a new block, writing none of
    them: the pages come into memory only when the buffer is first used.
    Not for the audio thread: it allocates. */
template <class T>
void ResizeFresh(std::vector<T, ZeroPageAllocator<T>>& buffer, std::size_t size)
{
    std::vector<T, ZeroPageAllocator<T>> fresh;
    fresh.resize(size);
    buffer.swap(fresh);
}
} // namespace Quilvane::dsp
