#include "samples/SmartSampleData.h"

#include "DspMath.h"
#include "samples/SampleAnalysis.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::dsp
{
SmartSampleData::SmartSampleData() = default;

SmartSampleData::SmartSampleData(std::uint64_t frameCount, const float* samples, const SF_INSTRUMENT& instrumentRecord,
                                 float rate)
    : channels(1), sampleRate(rate), frames(frameCount), left(samples, samples + frameCount),
      instrument(instrumentRecord)
{
    Normalise();
}

SmartSampleData::SmartSampleData(const std::vector<float>& samples, const SF_INSTRUMENT& instrumentRecord, float rate)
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
    normGain =
        SampleAnalysis::Normalise(left.data(), left.size(), right.empty() ? nullptr : right.data(), right.size());
    normGainDb = GainToDecibels(normGain);
}
} // namespace Quilvane::dsp
