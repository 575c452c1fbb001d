#include "Params/ParamObjectPool.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

#if defined(ORVELLA_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace Quilvane::WrapperLib::ParamObjectPool
{
namespace
{
/** Object sizes are kept in steps of this many bytes, the alignment of every object. */
constexpr std::size_t kStep = 8;
constexpr std::size_t kClasses = kLargestPooled / kStep;
/** Bytes of a slab's header; the slab's map of live places follows it. */
constexpr std::size_t kHeader = 64;
/** Where objects start is a multiple of this, as is the slab's address. */
constexpr std::size_t kObjectsAlign = 64;

// Under the address checker, places not made or already released are marked
// unreadable.
void MarkUnusable([[maybe_unused]] void* at, [[maybe_unused]] std::size_t bytes)
{
#if defined(ORVELLA_ADDRESS_SANITIZER)
    ASAN_POISON_MEMORY_REGION(at, bytes);
#endif
}

void MarkUsable([[maybe_unused]] void* at, [[maybe_unused]] std::size_t bytes)
{
#if defined(ORVELLA_ADDRESS_SANITIZER)
    ASAN_UNPOISON_MEMORY_REGION(at, bytes);
#endif
}

/** Gives a heap block back, with its size where the compiler has sized deletion
    (so the address checker compares it with the size the block was made with). */
void GiveToHeap(void* object, [[maybe_unused]] std::size_t size) noexcept
{
#if defined(__cpp_sized_deallocation)
    ::operator delete(object, size);
#else
    ::operator delete(object);
#endif
}

/** A release that would corrupt the slab's lists: nothing safe is left to do. */
[[noreturn]] void Refuse(const char* what) noexcept
{
    std::fprintf(stderr, "Parameter object pool: %s\n", what);
    std::fflush(stderr);
    std::abort();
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
    /** The first object; between the header and here, one bit a place, set while it is live. */
    std::byte* mFirst;
    std::uint32_t mObjectBytes;
    std::uint32_t mLive;
    /** Set while the slab is in its size's list of slabs with room. */
    bool mListed;

    std::uint64_t* LiveMap() { return reinterpret_cast<std::uint64_t*>(reinterpret_cast<std::byte*>(this) + kHeader); }
};
static_assert(sizeof(Slab) <= kHeader);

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

    // The live map (zero as mapped) has a bit for as many places as could follow the header alone.
    const std::size_t mapBytes = ((kSlabBytes - kHeader) / objectBytes + 63) / 64 * 8;
    const std::size_t first = (kHeader + mapBytes + kObjectsAlign - 1) / kObjectsAlign * kObjectsAlign;
    auto* const bytes = reinterpret_cast<std::byte*>(aligned);
    auto* const slab = ::new (bytes) Slab{};
    slab->mFirst = bytes + first;
    slab->mUnused = slab->mFirst;
    slab->mEnd = slab->mFirst + (kSlabBytes - first) / objectBytes * objectBytes;
    slab->mObjectBytes = static_cast<std::uint32_t>(objectBytes);
    MarkUnusable(slab->mFirst, kSlabBytes - first);
    return slab;
}

void UnmapSlab(Slab* slab)
{
    MarkUsable(slab, kSlabBytes);
    munmap(slab, kSlabBytes);
}

/** Marks the place at `object` live or not, refusing a release of a place not live. */
void MarkLive(Slab& slab, const void* object, bool live) noexcept
{
    const auto* const at = static_cast<const std::byte*>(object);
    if (at < slab.mFirst || at >= slab.mUnused || static_cast<std::size_t>(at - slab.mFirst) % slab.mObjectBytes != 0)
        Refuse("a place released that was not made here");
    const std::size_t index = static_cast<std::size_t>(at - slab.mFirst) / slab.mObjectBytes;
    std::uint64_t& word = slab.LiveMap()[index / 64];
    const std::uint64_t bit = std::uint64_t{1} << (index % 64);
    if (!live && (word & bit) == 0)
        Refuse("a place released twice");
    word = live ? word | bit : word & ~bit;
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

void* AllocateFromSlab(std::size_t size)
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
    MarkLive(*slab, object, true);
    ++slab->mLive;
    ++pool.mObjects;
    if (!HasRoom(*slab, objectBytes))
        pool.Unlist(slab, sizeClass);
    return object;
}

void ReleaseToSlab(void* object, std::size_t size) noexcept
{
    if (object == nullptr)
        return;
    if (size == 0 || size > kLargestPooled)
    {
        GiveToHeap(object, size);
        return;
    }
    const std::size_t sizeClass = ClassOf(size);
    const std::size_t objectBytes = (sizeClass + 1) * kStep;
    auto* const slab = reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(object) & ~(kSlabBytes - 1));
    Pool& pool = ThePool();
    const std::lock_guard<std::mutex> lock(pool.mMutex);
    if (slab->mObjectBytes != objectBytes)
        Refuse("a place released with another size than it was made with");
    MarkLive(*slab, object, false);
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

void* Allocate(std::size_t size)
{
    if constexpr (kPacks)
        return AllocateFromSlab(size);
    else
        return ::operator new(size);
}

void Release(void* object, std::size_t size) noexcept
{
    if constexpr (kPacks)
        ReleaseToSlab(object, size);
    else
        GiveToHeap(object, size);
}

Usage CurrentUsage()
{
    Pool& pool = ThePool();
    const std::lock_guard<std::mutex> lock(pool.mMutex);
    return Usage{pool.mSlabs, pool.mObjects};
}
} // namespace Quilvane::WrapperLib::ParamObjectPool
