#pragma once
// The floating-point environment of a render call: the caller's environment is
// saved, the default one with denormal inputs and results flushed to zero is
// set for the scope, and the caller's is restored at its end, also when an
// exception passes. Denormals would otherwise make decaying filters and
// reverberation tails many times slower on the processing thread.

#include <cfenv>

namespace Quilvane::WrapperLib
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
};
} // namespace Quilvane::WrapperLib
