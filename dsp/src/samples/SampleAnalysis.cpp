#include "samples/SampleAnalysis.h"

#include <algorithm>
#include <cmath>
#include <xmmintrin.h>

namespace Quilvane::dsp::SampleAnalysis
{
namespace
{
/** Samples before the first 16-byte boundary (at most n). */
std::size_t HeadLength(const float* samples, std::size_t n)
{
    const auto address = reinterpret_cast<std::uintptr_t>(samples);
    const std::size_t misaligned = (address & 15u) / sizeof(float);
    return std::min(n, misaligned == 0 ? std::size_t(0) : 4 - misaligned);
}
} // namespace

float PeakMagnitude(const float* samples, std::size_t n)
{
    if (samples == nullptr || n == 0)
        return 0.0f;
    float low = samples[0];
    float high = samples[0];
    const std::size_t head = HeadLength(samples, n);
    for (std::size_t i = 0; i < head; ++i)
    {
        low = std::min(low, samples[i]);
        high = std::max(high, samples[i]);
    }
    __m128 vLow = _mm_set1_ps(low);
    __m128 vHigh = _mm_set1_ps(high);
    std::size_t i = head;
    for (; i + 4 <= n; i += 4)
    {
        const __m128 x = _mm_load_ps(samples + i);
        vLow = _mm_min_ps(vLow, x);
        vHigh = _mm_max_ps(vHigh, x);
    }
    alignas(16) float lows[4];
    alignas(16) float highs[4];
    _mm_store_ps(lows, vLow);
    _mm_store_ps(highs, vHigh);
    for (int k = 0; k < 4; ++k)
    {
        low = std::min(low, lows[k]);
        high = std::max(high, highs[k]);
    }
    for (; i < n; ++i)
    {
        low = std::min(low, samples[i]);
        high = std::max(high, samples[i]);
    }
    return std::max(std::fabs(low), std::fabs(high));
}

void Scale(float* samples, std::size_t n, float gain)
{
    if (samples == nullptr)
        return;
    const std::size_t head = HeadLength(samples, n);
    for (std::size_t i = 0; i < head; ++i)
        samples[i] *= gain;
    const __m128 g = _mm_set1_ps(gain);
    std::size_t i = head;
    for (; i + 4 <= n; i += 4)
        _mm_store_ps(samples + i, _mm_mul_ps(_mm_load_ps(samples + i), g));
    for (; i < n; ++i)
        samples[i] *= gain;
}

float Normalise(float* left, std::size_t leftCount, float* right, std::size_t rightCount)
{
    const float peak = std::max(PeakMagnitude(left, leftCount), PeakMagnitude(right, rightCount));
    const float gain = NormaliseGain(peak);
    if (gain != 1.0f)
    {
        Scale(left, leftCount, gain);
        Scale(right, rightCount, gain);
    }
    return gain;
}
} // namespace Quilvane::dsp::SampleAnalysis
