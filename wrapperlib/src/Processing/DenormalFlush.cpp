#include "Processing/DenormalFlush.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include <cstdint>

namespace Quilvane::WrapperLib
{
namespace
{
#if defined(__x86_64__) || defined(__i386__)
// MXCSR: flush-to-zero (results) and denormals-are-zero (inputs).
constexpr unsigned kFlushBits = 0x8000u | 0x0040u;

void SetFlushBits() noexcept
{
    _mm_setcsr(_mm_getcsr() | kFlushBits);
}

bool FlushBitsSet() noexcept
{
    return (_mm_getcsr() & kFlushBits) == kFlushBits;
}
#elif defined(__aarch64__)
// FPCR.FZ flushes both inputs and results.
constexpr std::uint64_t kFlushBit = 1ull << 24;

void SetFlushBits() noexcept
{
    std::uint64_t fpcr;
    asm volatile("mrs %0, fpcr" : "=r"(fpcr));
    fpcr |= kFlushBit;
    asm volatile("msr fpcr, %0" : : "r"(fpcr));
}

bool FlushBitsSet() noexcept
{
    std::uint64_t fpcr;
    asm volatile("mrs %0, fpcr" : "=r"(fpcr));
    return (fpcr & kFlushBit) != 0;
}
#else
void SetFlushBits() noexcept
{
}

bool FlushBitsSet() noexcept
{
    return false;
}
#endif
} // namespace

ScopedDenormalFlush::ScopedDenormalFlush() noexcept
{
    std::fegetenv(&mSaved);
    std::fesetenv(FE_DFL_ENV);
    SetFlushBits();
}

ScopedDenormalFlush::~ScopedDenormalFlush() noexcept
{
    std::fesetenv(&mSaved);
}

bool ScopedDenormalFlush::IsFlushing() noexcept
{
    return FlushBitsSet();
}
} // namespace Quilvane::WrapperLib
