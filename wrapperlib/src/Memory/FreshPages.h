#pragma once
// Large tables that start as zeros, kept in fresh anonymous pages: the system
// hands them out zeroed and maps each page in only when it is first written,
// so a table sized for the most a block or an instance could ever hold costs
// memory only for the part really used.

#include "FreshPageMapping.h"
#include "Sanitizers.h"

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

#if defined(ORVELLA_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace Quilvane::WrapperLib
{
#if defined(ORVELLA_ADDRESS_SANITIZER)
/** The bytes from `bytes` to the end of the last page of a block of `bytes` fresh pages. */
inline std::size_t FreshPagesTail(std::size_t bytes)
{
    return WholePages(bytes) - bytes;
}
#endif

/** Returns the pages of a FreshArray. */
template <class T>
struct FreshPagesDeleter
{
    std::size_t mCount = 0;
    void operator()(T* first) const noexcept
    {
#if defined(ORVELLA_ADDRESS_SANITIZER)
        // The place may be mapped again, for other blocks.
        ASAN_UNPOISON_MEMORY_REGION(first + mCount, FreshPagesTail(mCount * sizeof(T)));
#endif
        UnmapFreshPages(first, mCount * sizeof(T));
    }
};

/** An array of `count` values whose zero bytes are their starting value (plain
    records, integers, lock-free atomics), none of them written yet. */
template <class T>
using FreshArray = std::unique_ptr<T[], FreshPagesDeleter<T>>;

template <class T>
FreshArray<T> MakeFreshArray(std::size_t count)
{
    static_assert(std::is_trivially_destructible_v<T>, "fresh pages hold plain values");
    static_assert(std::is_trivially_default_constructible_v<T>, "fresh pages hold plain values");
    T* first = static_cast<T*>(MapFreshPages(count * sizeof(T)));
    // Default-initialised: nothing is written, the pages already hold zeros.
    std::uninitialized_default_construct_n(first, count);
#if defined(ORVELLA_ADDRESS_SANITIZER)
    // An overrun is reported at once, not only at the guard page after the last one.
    ASAN_POISON_MEMORY_REGION(first + count, FreshPagesTail(count * sizeof(T)));
#endif
    return FreshArray<T>(first, FreshPagesDeleter<T>{count});
}

/** Destroys an object of MakeFreshObject and returns its pages. */
template <class T>
struct FreshObjectDeleter
{
    void operator()(T* object) const noexcept
    {
        object->~T();
        UnmapFreshPages(object, sizeof(T));
    }
};

/** One large object in fresh pages: its constructor writes what it sets up, and
    the members it leaves default-initialised (ring entries, say) take memory
    only where they are first written. */
template <class T>
using FreshObject = std::unique_ptr<T, FreshObjectDeleter<T>>;

template <class T>
FreshObject<T> MakeFreshObject()
{
    void* const pages = MapFreshPages(sizeof(T));
    try
    {
        // Default-initialised: members without initialisers keep the pages' zeros.
        return FreshObject<T>(::new (pages) T);
    }
    catch (...)
    {
        UnmapFreshPages(pages, sizeof(T));
        throw;
    }
}
} // namespace Quilvane::WrapperLib
