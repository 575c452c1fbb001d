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

#include <cfenv>

namespace Quilvane
{
class ScopedDenormalFlush
{
public:
    ScopedDenormalFlush() noexcept;
    ~ScopedDenormalFlush() noexcept;

    ScopedDenormalFlush(const ScopedDenormalFlush&) = delete;
    ScopedDenormalFlush& operator=(const ScopedDenormalFlush&) = delete;

    /** True when the calling thread currently flushes denormals to zero. */
    static bool IsFlushing() noexcept;

private:
    std::fenv_t mSaved;
    /** The caller's SSE control and status register (x86). */
    unsigned mSavedControl = 0;
    /** The caller's whole environment is in mSaved. */
    bool mWholeEnvironment = true;
};
} // namespace Quilvane
