#pragma once
// A decoded audio sample as the engine plays it: one or two channels of
// floats in 16-byte-aligned storage, the sample rate, the file's instrument
// record and the gain by which the samples were normalised to full scale.
// Built once on a worker thread, then only read, shared by its owners.

#include "framework/AlignedAllocator.h"

#include "SndFileTypes.h"

#include <cstdint>
#include <vector>

namespace Quilvane::dsp
{
class SmartSampleData
{
public:
    /** An empty sample: no channel, 44100 Hz, no frame, a zero instrument
        record and gain 1. */
    SmartSampleData();
    /** Mono, copied from `frameCount` samples, then normalised. */
    SmartSampleData(std::uint64_t frameCount, const float* samples, const SF_INSTRUMENT& instrumentRecord, float rate);
    /** Mono, from a decoded buffer, then normalised. */
    SmartSampleData(const std::vector<float>& samples, const SF_INSTRUMENT& instrumentRecord, float rate);
    /** Stereo, both channels copied (`frameCount` frames each; a shorter
        right channel is padded with zeros). Not normalised: the builder
        calls Analyse() afterwards. */
    SmartSampleData(std::uint64_t frameCount, const float* leftSamples, std::uint64_t rightCount,
                    const float* rightSamples, const SF_INSTRUMENT& instrumentRecord, float rate);

    /** Normalises both channels together to a peak of 1 (see normGain). */
    void Analyse();

    /** True for a sample without channels (a slot that was emptied). */
    bool IsEmpty() const { return channels == 0; }

    std::int32_t channels = 0;
    float sampleRate = 44100.0f;
    std::uint64_t frames = 0;
    AlignedFloatVector left;
    AlignedFloatVector right;
    SF_INSTRUMENT instrument{};
    /** The factor the samples were multiplied by: 1 / peak when the peak is
        above 0.001 (-60 dBFS), else 1. */
    float normGain = 1.0f;
    /** 20 × log10(normGain). */
    float normGainDb = 0.0f;

private:
    /** Scales the channels that hold samples by one common gain taken from
        their largest magnitude. */
    void Normalise();
};
} // namespace Quilvane::dsp
