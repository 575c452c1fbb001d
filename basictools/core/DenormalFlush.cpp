#include "DenormalFlush.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include <cstdint>

namespace Quilvane
{
namespace
{
#if defined(__x86_64__) || defined(__i386__)
// MXCSR: flush-to-zero (results) and denormals-are-zero (inputs).
constexpr unsigned kFlushBits = 0x8000u | 0x0040u;
// The default environment's MXCSR: every exception masked, rounding to
// nearest, no flag raised.
constexpr unsigned kDefaultControl = 0x1F80u;
// The default environment's x87 control word (every exception masked,
// rounding to nearest, extended precision) and the status word's exception flags.
constexpr std::uint16_t kDefaultX87Control = 0x037Fu;
constexpr std::uint16_t kX87ExceptionFlags = 0x003Fu;

std::uint16_t X87Control() noexcept
{
    std::uint16_t word;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

std::uint16_t X87Status() noexcept
{
    std::uint16_t word;
    asm volatile("fnstsw %0" : "=m"(word));
    return word;
}

bool X87AtDefaults() noexcept
{
    return X87Control() == kDefaultX87Control && (X87Status() & kX87ExceptionFlags) == 0;
}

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
#if defined(__x86_64__) || defined(__i386__)
    if (X87AtDefaults())
    {
        mWholeEnvironment = false;
        mSavedControl = _mm_getcsr();
        _mm_setcsr(kDefaultControl | kFlushBits);
        return;
    }
#endif
    std::fegetenv(&mSaved);
    std::fesetenv(FE_DFL_ENV);
    SetFlushBits();
}

ScopedDenormalFlush::~ScopedDenormalFlush() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    if (!mWholeEnvironment)
    {
        // As the caller's x87 unit was: no flag raised, the default control word.
        if ((X87Status() & kX87ExceptionFlags) != 0)
            asm volatile("fnclex");
        if (X87Control() != kDefaultX87Control)
        {
            const std::uint16_t word = kDefaultX87Control;
            asm volatile("fldcw %0" : : "m"(word));
        }
        _mm_setcsr(mSavedControl);
        return;
    }
#endif
    std::fesetenv(&mSaved);
}

bool ScopedDenormalFlush::IsFlushing() noexcept
{
    return FlushBitsSet();
}
} // namespace Quilvane
