#include "Params/ParamObjectPool.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILVANE_POOL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(QUILVANE_POOL_ASAN)
#define QUILVANE_POOL_ASAN 1
#endif
#if defined(QUILVANE_POOL_ASAN)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace Quilvane::WrapperLib::ParamObjectPool
{
namespace
{
/** Object sizes are kept in steps of this many bytes, the alignment of every object. */
constexpr std::size_t kStep = 8;
constexpr std::size_t kClasses = kLargestPooled / kStep;
/** Where a slab's first object starts, after its header. */
constexpr std::size_t kFirstObject = 64;

// The address checker sees the slabs as memory of the program: objects not made
// or already released are marked unreadable, and the slabs are searched for the
// heap blocks the objects own.
void MarkUnusable([[maybe_unused]] void* at, [[maybe_unused]] std::size_t bytes)
{
#if defined(QUILVANE_POOL_ASAN)
    ASAN_POISON_MEMORY_REGION(at, bytes);
#endif
}

void MarkUsable([[maybe_unused]] void* at, [[maybe_unused]] std::size_t bytes)
{
#if defined(QUILVANE_POOL_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(at, bytes);
#endif
}

struct Slab
{
    Slab* mPrevious;
    Slab* mNext;
    /** Released objects; each holds the next one's address in its first bytes. */
    void* mReleased;
    /** Where objects never made yet begin. */
    std::byte* mUnused;
    std::byte* mEnd;
    std::uint32_t mLive;
    /** Set while the slab is in its size's list of slabs with room. */
    bool mListed;
};
static_assert(sizeof(Slab) <= kFirstObject);

bool HasRoom(const Slab& slab, std::size_t objectBytes)
{
    return slab.mReleased != nullptr || static_cast<std::size_t>(slab.mEnd - slab.mUnused) >= objectBytes;
}

/** A slab aligned to its size: a mapping twice as large, its unaligned ends given back. */
Slab* MapSlab(std::size_t objectBytes)
{
    void* const mapped = mmap(nullptr, 2 * kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kSlabBytes - 1) & ~(kSlabBytes - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (const std::uintptr_t tail = start + 2 * kSlabBytes - (aligned + kSlabBytes); tail > 0)
        munmap(reinterpret_cast<void*>(aligned + kSlabBytes), tail);

    auto* const bytes = reinterpret_cast<std::byte*>(aligned);
    auto* const slab = ::new (bytes) Slab{};
    slab->mUnused = bytes + kFirstObject;
    slab->mEnd = bytes + kFirstObject + (kSlabBytes - kFirstObject) / objectBytes * objectBytes;
#if defined(QUILVANE_POOL_ASAN)
    __lsan_register_root_region(bytes, kSlabBytes);
#endif
    MarkUnusable(bytes + kFirstObject, kSlabBytes - kFirstObject);
    return slab;
}

void UnmapSlab(Slab* slab)
{
    MarkUsable(slab, kSlabBytes);
#if defined(QUILVANE_POOL_ASAN)
    __lsan_unregister_root_region(slab, kSlabBytes);
#endif
    munmap(slab, kSlabBytes);
}

// Nothing here has a destructor, so objects released while the module's other
// static objects go still find the pool as it was; a slab goes with its last
// object, so a module unloaded with no parameter left keeps no mapping.
struct Pool
{
    std::mutex mMutex;
    /** Per size, the slabs with room, most recently given room first. */
    Slab* mWithRoom[kClasses] = {};
    std::size_t mSlabs = 0;
    std::size_t mObjects = 0;

    void List(Slab* slab, std::size_t sizeClass)
    {
        slab->mPrevious = nullptr;
        slab->mNext = mWithRoom[sizeClass];
        if (slab->mNext != nullptr)
            slab->mNext->mPrevious = slab;
        mWithRoom[sizeClass] = slab;
        slab->mListed = true;
    }

    void Unlist(Slab* slab, std::size_t sizeClass)
    {
        if (slab->mPrevious != nullptr)
            slab->mPrevious->mNext = slab->mNext;
        else
            mWithRoom[sizeClass] = slab->mNext;
        if (slab->mNext != nullptr)
            slab->mNext->mPrevious = slab->mPrevious;
        slab->mPrevious = slab->mNext = nullptr;
        slab->mListed = false;
    }
};

Pool& ThePool()
{
    static Pool pool;
    return pool;
}

std::size_t ClassOf(std::size_t size)
{
    return (size + kStep - 1) / kStep - 1;
}
} // namespace

void* Allocate(std::size_t size)
{
    if (size == 0 || size > kLargestPooled)
        return ::operator new(size);
    const std::size_t sizeClass = ClassOf(size);
    const std::size_t objectBytes = (sizeClass + 1) * kStep;
    Pool& pool = ThePool();
    const std::lock_guard<std::mutex> lock(pool.mMutex);
    Slab* slab = pool.mWithRoom[sizeClass];
    if (slab == nullptr)
    {
        slab = MapSlab(objectBytes);
        ++pool.mSlabs;
        pool.List(slab, sizeClass);
    }
    void* object = nullptr;
    if (slab->mReleased != nullptr)
    {
        object = slab->mReleased;
        MarkUsable(object, objectBytes);
        slab->mReleased = *static_cast<void**>(object);
    }
    else
    {
        object = slab->mUnused;
        slab->mUnused += objectBytes;
        MarkUsable(object, objectBytes);
    }
    ++slab->mLive;
    ++pool.mObjects;
    if (!HasRoom(*slab, objectBytes))
        pool.Unlist(slab, sizeClass);
    return object;
}

void Release(void* object, std::size_t size) noexcept
{
    if (object == nullptr)
        return;
    if (size == 0 || size > kLargestPooled)
    {
        ::operator delete(object);
        return;
    }
    const std::size_t sizeClass = ClassOf(size);
    const std::size_t objectBytes = (sizeClass + 1) * kStep;
    auto* const slab = reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(object) & ~(kSlabBytes - 1));
    Pool& pool = ThePool();
    const std::lock_guard<std::mutex> lock(pool.mMutex);
    *static_cast<void**>(object) = slab->mReleased;
    slab->mReleased = object;
    MarkUnusable(object, objectBytes);
    --slab->mLive;
    --pool.mObjects;
    if (slab->mLive == 0)
    {
        if (slab->mListed)
            pool.Unlist(slab, sizeClass);
        --pool.mSlabs;
        UnmapSlab(slab);
        return;
    }
    if (!slab->mListed)
        pool.List(slab, sizeClass);
}

Usage CurrentUsage()
{
    Pool& pool = ThePool();
    const std::lock_guard<std::mutex> lock(pool.mMutex);
    return Usage{pool.mSlabs, pool.mObjects};
}
} // namespace Quilvane::WrapperLib::ParamObjectPool
