#pragma once
// The floating-point environment of a render call: the caller's environment is
// saved, the default one with denormal inputs and results flushed to zero is
// set for the scope, and the caller's is restored at its end, also when an
// exception passes. Denormals would otherwise make decaying filters and
// reverberation tails many times slower on the processing thread.
//
// The scope opens and closes around every slice the processor renders, a
// thousand times a second and more. Saving and loading the x87 unit's whole
// environment (fnstenv/fldenv) is slow, and on x86 a caller's x87 unit is in
// practice at its defaults with no flag raised, so there only the SSE
// control and status register is saved, set and restored; the x87 flags the
// scope raised are cleared again and a control word it changed is set back.
// A caller whose x87 unit is not at its defaults has its whole environment
// saved and restored.
//
// A caller that opens many scopes in one call of its own (a host block cut into
// slices) checks its x87 unit once (X87AtDefaults) and opens each scope with the
// result: every scope leaves the x87 unit as it found it, and code without x87
// instructions between the scopes cannot change it, so each scope takes the
// path its own check would have taken and sets the same environment. The
// result is used on x86-64 only: there both compilers do all float and double
// arithmetic in SSE, so the code between the scopes holds no x87 instruction.
// On i386 the default code generation does double arithmetic in the x87 unit
// (raising its inexact flag between the scopes), so there each scope makes
// its own check.

#include "Sanitizers.h"

#include <cfenv>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>

#include <cstdint>
#endif

namespace Quilvane
{
class ScopedDenormalFlush
{
public:
    ScopedDenormalFlush() noexcept;
    /** A scope whose caller checked X87AtDefaults() with this result, with nothing
        run since that changes the x87 unit: the same environment and restoring as the
        plain constructor's, without the check. */
    explicit ScopedDenormalFlush(bool x87AtDefaults) noexcept
    {
#if defined(__x86_64__)
#if defined(ORVELLA_ADDRESS_SANITIZER) || defined(ORVELLA_THREAD_SANITIZER)
        TrapOnFalseX87Check(x87AtDefaults);
#endif
        Open(x87AtDefaults);
#else
        (void)x87AtDefaults;
        Open(X87AtDefaults());
#endif
    }

    ~ScopedDenormalFlush() noexcept
    {
#if defined(__x86_64__) || defined(__i386__)
        if (!mWholeEnvironment)
        {
            // As the caller's x87 unit was: no flag raised, the default control word.
            std::uint16_t status;
            asm volatile("fnstsw %0" : "=m"(status));
            std::uint16_t control;
            asm volatile("fnstcw %0" : "=m"(control));
            if ((status & kX87ExceptionFlags) != 0)
                asm volatile("fnclex");
            if (control != kDefaultX87Control)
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

    ScopedDenormalFlush(const ScopedDenormalFlush&) = delete;
    ScopedDenormalFlush& operator=(const ScopedDenormalFlush&) = delete;

    /** True when the calling thread currently flushes denormals to zero. */
    static bool IsFlushing() noexcept;
    /** True when the calling thread is in the environment a scope sets: on x86 the SSE
        control at its defaults with both flush bits (its flags may be raised) and the x87
        unit at its defaults; on AArch64 the default control with flush-to-zero;
        elsewhere whether denormals flush. A caller that hands this knowledge on lets
        code that would open a scope of its own skip it. */
    static bool IsScopeEnvironment() noexcept;
    /** Whether a scope opened now takes the short path (x86: the x87 unit holds its
        default control word and no exception flag); always false elsewhere. */
    static bool X87AtDefaults() noexcept;

private:
#if defined(__x86_64__) || defined(__i386__)
    // MXCSR: flush-to-zero (results) and denormals-are-zero (inputs).
    static constexpr unsigned kFlushBits = 0x8000u | 0x0040u;
    // The default environment's MXCSR: every exception masked, rounding to
    // nearest, no flag raised.
    static constexpr unsigned kDefaultControl = 0x1F80u;
    // The default environment's x87 control word (every exception masked,
    // rounding to nearest, extended precision) and the status word's exception flags.
    static constexpr std::uint16_t kDefaultX87Control = 0x037Fu;
    static constexpr std::uint16_t kX87ExceptionFlags = 0x003Fu;
#endif
    /** Opens the scope on the path a check of the x87 unit with this result chose. */
    void Open(bool x87AtDefaults) noexcept
    {
#if defined(__x86_64__) || defined(__i386__)
        if (x87AtDefaults)
        {
            mWholeEnvironment = false;
            mSavedControl = _mm_getcsr();
            _mm_setcsr(kDefaultControl | kFlushBits);
            return;
        }
#else
        (void)x87AtDefaults;
#endif
        SaveWholeEnvironment();
    }
    void SaveWholeEnvironment() noexcept;
    /** Stops the program when a caller's check no longer holds: the scope would set
        another environment than its own check would (sanitizer trees). */
    static void TrapOnFalseX87Check(bool x87AtDefaults) noexcept;

    std::fenv_t mSaved;
    /** The caller's SSE control and status register (x86). */
    unsigned mSavedControl = 0;
    /** The caller's whole environment is in mSaved. */
    bool mWholeEnvironment = true;
};
} // namespace Quilvane
