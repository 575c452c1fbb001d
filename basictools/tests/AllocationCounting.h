#pragma once
// Counts the allocations a stretch of code makes, for the tests that show a
// path (the audio path above all) allocates nothing. It replaces the global
// allocation functions of the whole process, so include it from exactly one
// source file of a test program; the build gives such a file a program of
// its own.
//
// Counting is armed either on the calling thread (CountAllocations,
// CountOnThisThread, AllocationWatch of Scope::kThisThread) or on every thread
// (AllocationWatch of Scope::kAllThreads). Every form of operator new and
// delete is replaced, the aligned and non-throwing ones included. A file that
// defines ORVELLA_COUNT_C_ALLOCATIONS before including this header counts the
// C allocation functions (malloc, free, ...) as well, except under a
// sanitizer, whose runtime owns them; ORVELLA_COUNTS_MALLOC then tells whether
// they are counted.

#include "../core/Sanitizers.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

// The replacement allocation functions below pair malloc with free; the
// compiler cannot see that every new here ends in them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#if defined(ORVELLA_ADDRESS_SANITIZER) || defined(ORVELLA_THREAD_SANITIZER)
#define ORVELLA_SANITIZER_RUNTIME 1
#endif

#if defined(ORVELLA_COUNT_C_ALLOCATIONS) && !defined(ORVELLA_SANITIZER_RUNTIME)
#define ORVELLA_COUNTS_MALLOC 1
// glibc's own implementations, which it exports for exactly this purpose: the
// replacements below forward to them without a symbol lookup that could
// itself allocate.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}
#endif

namespace allocationcounting
{
/** Set on a thread whose allocations are counted. Constant-initialised, so
    reading it never allocates. */
inline thread_local bool tCountThisThread = false;
/** Set while the allocations of every thread are counted. */
inline std::atomic<bool> gCountAllThreads{false};
inline std::atomic<long> gAllocations{0};
inline std::atomic<long> gFrees{0};
/** While non-zero, every allocation of at least this many bytes throws
    std::bad_alloc (or answers null), as an exhausted memory would, on every
    thread and whether counting is armed or not. */
inline std::atomic<std::size_t> gFailAllocationsFrom{0};

/** True on the engine's background worker that orders the modulation sources:
    it works off the audio path and may allocate, so counting on every thread
    leaves it out. */
inline bool OnBackgroundWorker()
{
    char name[16] = {};
    return pthread_getname_np(pthread_self(), name, sizeof(name)) == 0 && std::strcmp(name, "DSP Scheduler") == 0;
}

inline bool Counting()
{
    return tCountThisThread || (gCountAllThreads.load(std::memory_order_relaxed) && !OnBackgroundWorker());
}

inline void NoteAllocation()
{
    if (Counting())
        gAllocations.fetch_add(1, std::memory_order_relaxed);
}

inline void NoteFree(const void* block)
{
    if (block != nullptr && Counting())
        gFrees.fetch_add(1, std::memory_order_relaxed);
}

// The C++ forms take their memory without passing through the counted C
// functions, so that each allocation counts once.
#if defined(ORVELLA_COUNTS_MALLOC)
inline void* RawAllocate(std::size_t size, std::size_t alignment)
{
    return __libc_memalign(alignment, size);
}

inline void RawFree(void* block)
{
    __libc_free(block);
}
#else
inline void* RawAllocate(std::size_t size, std::size_t alignment)
{
    void* block = nullptr;
    return ::posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

inline void RawFree(void* block)
{
    std::free(block);
}
#endif

/** A block for operator new, or null when memory is (made to look) exhausted. */
inline void* CountedBlock(std::size_t size, std::size_t alignment) noexcept
{
    const std::size_t limit = gFailAllocationsFrom.load(std::memory_order_relaxed);
    if (limit != 0 && size >= limit)
        return nullptr;
    NoteAllocation();
    return RawAllocate(size == 0 ? 1 : size, std::max(alignment, sizeof(void*)));
}

inline void* CountedBlockOrThrow(std::size_t size, std::size_t alignment)
{
    if (void* block = CountedBlock(size, alignment))
        return block;
    throw std::bad_alloc();
}

inline void FreeBlock(void* block) noexcept
{
    NoteFree(block);
    RawFree(block);
}

/** What was counted while a body ran. */
struct Counts
{
    long allocations = 0;
    long frees = 0;
};

/** Runs `body` with this thread's allocations and frees counted. */
template <class TBody>
Counts CountOnThisThread(TBody&& body)
{
    const long allocationsBefore = gAllocations.load();
    const long freesBefore = gFrees.load();
    const bool wasCounting = tCountThisThread;
    tCountThisThread = true;
    body();
    tCountThisThread = wasCounting;
    return Counts{gAllocations.load() - allocationsBefore, gFrees.load() - freesBefore};
}

/** Runs `body` with this thread's allocations counted; answers how many. */
template <class TBody>
int CountAllocations(TBody&& body)
{
    return static_cast<int>(CountOnThisThread(body).allocations);
}

/** Counts allocations for its lifetime: on every thread but the background
    worker above, or on the constructing thread only. */
class AllocationWatch
{
public:
    enum class Scope
    {
        kAllThreads,
        kThisThread
    };

    explicit AllocationWatch(Scope scope = Scope::kAllThreads)
        : mScope(scope), mAllocationsBefore(gAllocations.load()), mFreesBefore(gFrees.load())
    {
        if (scope == Scope::kThisThread)
            tCountThisThread = true;
        else
            gCountAllThreads.store(true);
    }
    ~AllocationWatch()
    {
        if (mScope == Scope::kThisThread)
            tCountThisThread = false;
        else
            gCountAllThreads.store(false);
    }
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    long Count() const { return gAllocations.load() - mAllocationsBefore; }
    long Frees() const { return gFrees.load() - mFreesBefore; }

private:
    Scope mScope;
    long mAllocationsBefore;
    long mFreesBefore;
};
} // namespace allocationcounting

using allocationcounting::CountAllocations;

void* operator new(std::size_t size)
{
    return allocationcounting::CountedBlockOrThrow(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size)
{
    return allocationcounting::CountedBlockOrThrow(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocationcounting::CountedBlock(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocationcounting::CountedBlock(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocationcounting::CountedBlockOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocationcounting::CountedBlockOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocationcounting::CountedBlock(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocationcounting::CountedBlock(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* block) noexcept
{
    allocationcounting::FreeBlock(block);
}
void operator delete[](void* block) noexcept
{
    allocationcounting::FreeBlock(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    allocationcounting::FreeBlock(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    allocationcounting::FreeBlock(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    allocationcounting::FreeBlock(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    allocationcounting::FreeBlock(block);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    allocationcounting::FreeBlock(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    allocationcounting::FreeBlock(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    allocationcounting::FreeBlock(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    allocationcounting::FreeBlock(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    allocationcounting::FreeBlock(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    allocationcounting::FreeBlock(block);
}

#if defined(ORVELLA_COUNTS_MALLOC)
// The replaced C allocation functions.
extern "C" {
void* malloc(std::size_t size)
{
    allocationcounting::NoteAllocation();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    allocationcounting::NoteAllocation();
    return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size)
{
    allocationcounting::NoteAllocation();
    return __libc_realloc(block, size);
}

void free(void* block)
{
    allocationcounting::NoteFree(block);
    __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    allocationcounting::NoteAllocation();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    allocationcounting::NoteAllocation();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size)
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    allocationcounting::NoteAllocation();
    void* aligned = __libc_memalign(alignment, size);
    if (aligned == nullptr)
        return ENOMEM;
    *block = aligned;
    return 0;
}
} // extern "C"
#endif
