#pragma once
// Denormal numbers cost the CPU a hundred times a normal operation; feedback
// paths (echoes, reverb tails, resonant filters) decay into them. Every thread
// that renders the engine runs with flush-to-zero and denormals-are-zero, as
// does a host around each slice it has the engine render.

#include <xmmintrin.h>

#include <cstdint>

namespace Quilvane::dsp
{
/** Sets flush-to-zero (bit 15) and denormals-are-zero (bit 6) of the SSE
    control register for its lifetime, restoring the caller's setting after. */
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals() : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | 0x8040u); }
    ~ScopedFlushDenormals() { _mm_setcsr(mSaved); }
    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;

private:
    std::uint32_t mSaved;
};
} // namespace Quilvane::dsp
