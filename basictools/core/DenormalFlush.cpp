#include "DenormalFlush.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace Quilvane
{
#if defined(__aarch64__)
namespace
{
// FPCR.FZ flushes both inputs and results.
constexpr std::uint64_t kFlushBit = 1ull << 24;

std::uint64_t Fpcr() noexcept
{
    std::uint64_t fpcr;
    asm volatile("mrs %0, fpcr" : "=r"(fpcr));
    return fpcr;
}
} // namespace
#endif

ScopedDenormalFlush::ScopedDenormalFlush() noexcept
{
    Open(X87AtDefaults());
}

bool ScopedDenormalFlush::X87AtDefaults() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    std::uint16_t control;
    asm volatile("fnstcw %0" : "=m"(control));
    std::uint16_t status;
    asm volatile("fnstsw %0" : "=m"(status));
    return control == kDefaultX87Control && (status & kX87ExceptionFlags) == 0;
#else
    return false;
#endif
}

void ScopedDenormalFlush::TrapOnFalseX87Check(bool x87AtDefaults) noexcept
{
    if (x87AtDefaults == X87AtDefaults())
        return;
    std::fprintf(stderr, "denormal scope opened with a stale x87 check (%s)\n",
                 x87AtDefaults ? "checked at defaults, now not" : "checked not at defaults, now at them");
    std::abort();
}

void ScopedDenormalFlush::SaveWholeEnvironment() noexcept
{
    mWholeEnvironment = true;
    std::fegetenv(&mSaved);
    std::fesetenv(FE_DFL_ENV);
#if defined(__x86_64__) || defined(__i386__)
    _mm_setcsr(_mm_getcsr() | kFlushBits);
#elif defined(__aarch64__)
    const std::uint64_t fpcr = Fpcr() | kFlushBit;
    asm volatile("msr fpcr, %0" : : "r"(fpcr));
#endif
}

bool ScopedDenormalFlush::IsFlushing() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    return (_mm_getcsr() & kFlushBits) == kFlushBits;
#elif defined(__aarch64__)
    return (Fpcr() & kFlushBit) != 0;
#else
    return false;
#endif
}

bool ScopedDenormalFlush::IsScopeEnvironment() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    // The low six bits are the exception flags.
    return (_mm_getcsr() & ~0x3Fu) == (kDefaultControl | kFlushBits) && X87AtDefaults();
#elif defined(__aarch64__)
    return Fpcr() == kFlushBit;
#else
    return IsFlushing();
#endif
}
} // namespace Quilvane
