#pragma once
// Counts, on one thread, what a real-time thread must never do: allocate (the
// counted operator new of AllocationCounting.h), wait for a lock, or read or
// write a file. The C library's lock and file functions are interposed here
// and forward to the next definition (the sanitizer's or the C library's).
// Include this header in exactly one source file of a test program, instead of
// AllocationCounting.h. Under ThreadSanitizer, which interposes the lock
// functions itself, locks are not counted.

#include "../../basictools/tests/AllocationCounting.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace testsupport
{
inline std::atomic<long> gLockCount{0};
inline std::atomic<long> gFileCallCount{0};
inline std::atomic<const char*> gFirstForbiddenCall{nullptr};

/** Counts a call made on the watched thread and remembers the first one's name. */
inline void CountForbiddenCall(std::atomic<long>& counter, const char* name)
{
    if (!allocationcounting::tCountThisThread)
        return;
    counter.fetch_add(1, std::memory_order_relaxed);
    const char* none = nullptr;
    gFirstForbiddenCall.compare_exchange_strong(none, name);
}

/** The next definition of a function after this program's. */
template <class Function>
Function NextDefinition(std::atomic<Function>& cache, const char* name)
{
    Function function = cache.load(std::memory_order_acquire);
    if (function == nullptr)
    {
        function = reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
        cache.store(function, std::memory_order_release);
    }
    return function;
}

/** Watches the constructing thread for its lifetime: allocations, lock waits and file calls. */
class RealTimeWatch
{
public:
    RealTimeWatch() : mAllocations(allocationcounting::AllocationWatch::Scope::kThisThread)
    {
        gLockCount.store(0);
        gFileCallCount.store(0);
        gFirstForbiddenCall.store(nullptr);
    }
    RealTimeWatch(const RealTimeWatch&) = delete;
    RealTimeWatch& operator=(const RealTimeWatch&) = delete;

    long Allocations() const { return mAllocations.Count(); }
    long Locks() const { return gLockCount.load(); }
    long FileCalls() const { return gFileCallCount.load(); }
    /** The first lock or file function called, or "none". */
    static const char* FirstCall()
    {
        const char* name = gFirstForbiddenCall.load();
        return name != nullptr ? name : "none";
    }

private:
    allocationcounting::AllocationWatch mAllocations;
};
} // namespace testsupport

// One interposer of the symbol `name`: counts the call in `counter`, then
// forwards it. Defined under a name of its own and given the symbol by its
// assembler label, so that the C library headers' declarations and
// large-file renamings do not apply to it.
#define ORVELLA_INTERPOSE(Result, name, counter, Parameters, Arguments)                                                \
    extern "C" Result OrvellaInterposed_##name Parameters __asm__(#name);                                              \
    extern "C" Result OrvellaInterposed_##name Parameters                                                              \
    {                                                                                                                  \
        static std::atomic<Result(*) Parameters> next{nullptr};                                                        \
        testsupport::CountForbiddenCall(testsupport::counter, #name);                                                  \
        return testsupport::NextDefinition(next, #name) Arguments;                                                     \
    }

#if !defined(ORVELLA_THREAD_SANITIZER)
ORVELLA_INTERPOSE(int, pthread_mutex_lock, gLockCount, (pthread_mutex_t * mutex), (mutex))
ORVELLA_INTERPOSE(int, pthread_mutex_timedlock, gLockCount, (pthread_mutex_t * mutex, const struct timespec* until),
                  (mutex, until))
ORVELLA_INTERPOSE(int, pthread_rwlock_rdlock, gLockCount, (pthread_rwlock_t * lock), (lock))
ORVELLA_INTERPOSE(int, pthread_rwlock_wrlock, gLockCount, (pthread_rwlock_t * lock), (lock))
ORVELLA_INTERPOSE(int, pthread_cond_wait, gLockCount, (pthread_cond_t * condition, pthread_mutex_t* mutex),
                  (condition, mutex))
ORVELLA_INTERPOSE(int, pthread_cond_timedwait, gLockCount,
                  (pthread_cond_t * condition, pthread_mutex_t* mutex, const struct timespec* until),
                  (condition, mutex, until))
ORVELLA_INTERPOSE(int, sem_wait, gLockCount, (sem_t * semaphore), (semaphore))
ORVELLA_INTERPOSE(int, sem_timedwait, gLockCount, (sem_t * semaphore, const struct timespec* until), (semaphore, until))
#endif

ORVELLA_INTERPOSE(FILE*, fopen, gFileCallCount, (const char* path, const char* mode), (path, mode))
ORVELLA_INTERPOSE(FILE*, fopen64, gFileCallCount, (const char* path, const char* mode), (path, mode))
ORVELLA_INTERPOSE(int, creat, gFileCallCount, (const char* path, mode_t mode), (path, mode))
ORVELLA_INTERPOSE(int, __open_2, gFileCallCount, (const char* path, int flags), (path, flags))
ORVELLA_INTERPOSE(int, __open64_2, gFileCallCount, (const char* path, int flags), (path, flags))
ORVELLA_INTERPOSE(ssize_t, read, gFileCallCount, (int fd, void* buffer, size_t size), (fd, buffer, size))
ORVELLA_INTERPOSE(ssize_t, write, gFileCallCount, (int fd, const void* buffer, size_t size), (fd, buffer, size))
ORVELLA_INTERPOSE(ssize_t, pwrite, gFileCallCount, (int fd, const void* buffer, size_t size, off_t offset),
                  (fd, buffer, size, offset))
ORVELLA_INTERPOSE(ssize_t, writev, gFileCallCount, (int fd, const struct iovec* vectors, int count),
                  (fd, vectors, count))
ORVELLA_INTERPOSE(size_t, fread, gFileCallCount, (void* buffer, size_t size, size_t count, FILE* file),
                  (buffer, size, count, file))
ORVELLA_INTERPOSE(size_t, fwrite, gFileCallCount, (const void* buffer, size_t size, size_t count, FILE* file),
                  (buffer, size, count, file))

#undef ORVELLA_INTERPOSE

// The opening calls take a creation mode only with O_CREAT or O_TMPFILE.
#define ORVELLA_CREATION_MODE(mode, flags)                                                                             \
    mode_t mode = 0;                                                                                                   \
    if (((flags)&O_CREAT) != 0 || ((flags)&O_TMPFILE) == O_TMPFILE)                                                    \
    {                                                                                                                  \
        va_list arguments;                                                                                             \
        va_start(arguments, flags);                                                                                    \
        mode = static_cast<mode_t>(va_arg(arguments, int));                                                            \
        va_end(arguments);                                                                                             \
    }

#define ORVELLA_INTERPOSE_OPEN(name)                                                                                   \
    extern "C" int OrvellaInterposed_##name(const char* path, int flags, ...) __asm__(#name);                          \
    extern "C" int OrvellaInterposed_##name(const char* path, int flags, ...)                                          \
    {                                                                                                                  \
        static std::atomic<int (*)(const char*, int, ...)> next{nullptr};                                              \
        testsupport::CountForbiddenCall(testsupport::gFileCallCount, #name);                                           \
        ORVELLA_CREATION_MODE(mode, flags)                                                                             \
        return testsupport::NextDefinition(next, #name)(path, flags, mode);                                            \
    }
ORVELLA_INTERPOSE_OPEN(open)
ORVELLA_INTERPOSE_OPEN(open64)
#undef ORVELLA_INTERPOSE_OPEN

extern "C" int OrvellaInterposed_openat(int directory, const char* path, int flags, ...) __asm__("openat");
extern "C" int OrvellaInterposed_openat(int directory, const char* path, int flags, ...)
{
    static std::atomic<int (*)(int, const char*, int, ...)> next{nullptr};
    testsupport::CountForbiddenCall(testsupport::gFileCallCount, "openat");
    ORVELLA_CREATION_MODE(mode, flags)
    return testsupport::NextDefinition(next, "openat")(directory, path, flags, mode);
}
#undef ORVELLA_CREATION_MODE
