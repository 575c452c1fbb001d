#include "samples/SmartSampleData.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::dsp
{
namespace
{
/** Below this peak (-60 dBFS) a sample is left as it is. */
constexpr float kNormaliseFloor = 0.001f;

float PeakOf(const AlignedFloatVector& samples)
{
    float peak = 0.0f;
    for (const float sample : samples)
        peak = std::max(peak, std::fabs(sample));
    return peak;
}

void Scale(AlignedFloatVector& samples, float gain)
{
    for (float& sample : samples)
        sample *= gain;
}
} // namespace

SmartSampleData::SmartSampleData() = default;

SmartSampleData::SmartSampleData(std::uint64_t frameCount, const float* samples,
                                 const SF_INSTRUMENT& instrumentRecord, float rate)
    : channels(1), sampleRate(rate), frames(frameCount), left(samples, samples + frameCount),
      instrument(instrumentRecord)
{
    Normalise();
}

SmartSampleData::SmartSampleData(const std::vector<float>& samples, const SF_INSTRUMENT& instrumentRecord,
                                 float rate)
    : SmartSampleData(samples.size(), samples.data(), instrumentRecord, rate)
{
}

SmartSampleData::SmartSampleData(std::uint64_t frameCount, const float* leftSamples, std::uint64_t rightCount,
                                 const float* rightSamples, const SF_INSTRUMENT& instrumentRecord, float rate)
    : channels(2), sampleRate(rate), frames(frameCount), left(leftSamples, leftSamples + frameCount),
      right(frameCount, 0.0f), instrument(instrumentRecord)
{
    std::copy_n(rightSamples, std::min(rightCount, frameCount), right.begin());
}

void SmartSampleData::Analyse()
{
    Normalise();
}

void SmartSampleData::Normalise()
{
    const float peak = std::max(PeakOf(left), PeakOf(right));
    normGain = peak > kNormaliseFloor ? 1.0f / peak : 1.0f;
    normGainDb = 20.0f * std::log10(normGain);
    if (normGain == 1.0f)
        return;
    Scale(left, normGain);
    Scale(right, normGain);
}
} // namespace Quilvane::dsp
