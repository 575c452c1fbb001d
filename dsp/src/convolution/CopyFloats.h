#pragma once
// The convolution's block copy.

#include <cstdint>
#include <cstring>

namespace Quilvane::dsp
{
/** Copies `n` floats (none when `n` is 0, so either pointer may then be null). */
inline void CopyFloats(const float* from, float* to, std::uint64_t n)
{
    if (n > 0)
        std::memcpy(to, from, n * sizeof(float));
}
} // namespace Quilvane::dsp
