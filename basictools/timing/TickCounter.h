#pragma once
// The processor's time-stamp counter, read inline by the code that times
// stretches on real-time threads (the performance logger and the voice CPU
// limiter). Kept out of PerfLogger.h so that the intrinsics header reaches only
// the timing code.

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#include <chrono>
#endif

namespace Quilvane
{
/** The processor's time-stamp counter (steady-clock nanoseconds where there is none). */
inline int64_t ReadTick()
{
#if defined(__x86_64__) || defined(__i386__)
    return static_cast<int64_t>(__rdtsc());
#else
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
#endif
}
} // namespace Quilvane
