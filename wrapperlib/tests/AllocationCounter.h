#pragma once
// Counts calls of the global operator new while armed, so that a test can show
// that a stretch of code allocates nothing. The replacement operators are
// defined here: include this header in exactly one source file of a test
// program.

// The replacements pair malloc with free by design.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace testsupport
{
inline std::atomic<bool> gCountAllocations{false};
inline std::atomic<long> gAllocationCount{0};
/** True on the thread that a watch of one thread arms. */
inline thread_local bool tWatchedThread = false;

/** Arms the counter for its lifetime: on every thread but the background worker
    below, or on the constructing thread only. */
class AllocationWatch
{
public:
    enum class Scope
    {
        kAllThreads,
        kThisThread
    };

    explicit AllocationWatch(Scope scope = Scope::kAllThreads) : mScope(scope)
    {
        gAllocationCount.store(0);
        if (scope == Scope::kThisThread)
            tWatchedThread = true;
        else
            gCountAllocations.store(true);
    }
    ~AllocationWatch()
    {
        if (mScope == Scope::kThisThread)
            tWatchedThread = false;
        else
            gCountAllocations.store(false);
    }
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    long Count() const { return gAllocationCount.load(); }

private:
    Scope mScope;
};

/** True on the engine's background worker that orders the modulation sources:
    it works off the audio path and may allocate, so it is not counted. */
inline bool OnBackgroundWorker()
{
    char name[16] = {};
    return pthread_getname_np(pthread_self(), name, sizeof(name)) == 0 && std::strcmp(name, "DSP Scheduler") == 0;
}

inline void* CountedAllocate(std::size_t size, std::size_t alignment)
{
    if (tWatchedThread || (gCountAllocations.load(std::memory_order_relaxed) && !OnBackgroundWorker()))
        gAllocationCount.fetch_add(1, std::memory_order_relaxed);
    if (size == 0)
        size = 1;
    void* memory = nullptr;
    if (alignment <= alignof(std::max_align_t))
        memory = std::malloc(size);
    else if (::posix_memalign(&memory, alignment, size) != 0)
        memory = nullptr;
    return memory;
}
} // namespace testsupport

void* operator new(std::size_t size)
{
    if (void* memory = testsupport::CountedAllocate(size, 0))
        return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return testsupport::CountedAllocate(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return testsupport::CountedAllocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (void* memory = testsupport::CountedAllocate(size, static_cast<std::size_t>(alignment)))
        return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return ::operator new(size, alignment);
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
