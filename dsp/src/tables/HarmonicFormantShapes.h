#pragma once
// The twelve formant shapes of the harmonic oscillator: gain curves (0 to 1)
// along its log-frequency formant axis of 3072 indices. Each shape is 1.0
// outside the region 1017 to 2047, which alone is stored.

#include <cstdint>

namespace Quilvane::dsp
{
constexpr std::uint32_t kFormantShapeCount = 12;
constexpr std::uint32_t kFormantRegionFirst = 1017;
constexpr std::uint32_t kFormantRegionLength = 2048 - kFormantRegionFirst;

/** Generated data: shape s at index kFormantRegionFirst + i. */
extern const float kFormantShapeRegion[kFormantShapeCount][kFormantRegionLength];

/** The gain of a shape at an index of its axis (1.0 outside the region). */
inline float FormantShapeAt(std::uint32_t shape, std::uint32_t index)
{
    if (shape >= kFormantShapeCount || index < kFormantRegionFirst || index >= 2048)
        return 1.0f;
    return kFormantShapeRegion[shape][index - kFormantRegionFirst];
}
} // namespace Quilvane::dsp
