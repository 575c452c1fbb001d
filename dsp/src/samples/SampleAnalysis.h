#pragma once
// The peak analysis and normalisation of loaded samples: the largest
// magnitude of one or two channels and their scaling by one common gain,
// four aligned samples at a time.

#include <cstddef>
#include <cstdint>

namespace Quilvane::dsp::SampleAnalysis
{
/** Below this peak (-60 dBFS) a sample is left as it is. */
constexpr float kNormaliseFloor = 0.001f;

/** The largest magnitude among n samples: the larger of |minimum| and
    |maximum|. 0 for no samples. */
float PeakMagnitude(const float* samples, std::size_t n);

/** Multiplies n samples by gain in place. */
void Scale(float* samples, std::size_t n, float gain);

/** The gain that brings a peak to full scale: 1 / peak above the floor, else 1. */
inline float NormaliseGain(float peak)
{
    return peak > kNormaliseFloor ? 1.0f / peak : 1.0f;
}

/** Normalises one channel (right null) or two channels together by one gain
    taken from their common peak; answers the gain applied. */
float Normalise(float* left, std::size_t leftCount, float* right, std::size_t rightCount);
} // namespace Quilvane::dsp::SampleAnalysis
