#pragma once
// Waiting helpers of the render threads: a short spin on a condition and
// sleeping on a 32-bit futex word.

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace Quilvane::engine
{
static_assert(sizeof(std::atomic<std::uint32_t>) == 4 && std::atomic<std::uint32_t>::is_always_lock_free,
              "futex words are plain 32-bit atomics");
static_assert(sizeof(std::atomic<std::int32_t>) == 4 && std::atomic<std::int32_t>::is_always_lock_free,
              "futex words are plain 32-bit atomics");

/** How long a waiting thread spins before it sleeps. Short: a real-time
    worker that spins on the core of the thread it waits for keeps that thread
    from running. */
inline constexpr auto kSpinTime = std::chrono::microseconds(20);
/** Pause instructions between two looks at the clock. */
inline constexpr int kSpinBurst = 16;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

/** Sleeps while the 32-bit word at `word` holds `expected` (returns at once
    when it does not, and may return spuriously). */
inline void FutexWait(const void* word, std::uint32_t expected)
{
    ::syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

/** Wakes up to `count` threads sleeping on the word. */
inline void FutexWake(const void* word, int count)
{
    ::syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

/** Spins a while for `ready`; true as soon as it holds. */
template <class Ready>
bool SpinFor(Ready ready)
{
    const auto end = std::chrono::steady_clock::now() + kSpinTime;
    do
    {
        for (int i = 0; i < kSpinBurst; ++i)
        {
            if (ready())
                return true;
            CpuRelax();
        }
    } while (std::chrono::steady_clock::now() < end);
    return ready();
}
} // namespace Quilvane::engine
