#pragma once
// A vowel filter: four band-passes in parallel tuned to the formants of a
// vowel, morphing between neighbouring vowels, for seven voice types.

#include "framework/AlignedAllocator.h"
#include "framework/Smoothers.h"
#include "framework/UnitModule.h"

#include <emmintrin.h>

#include <array>
#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** One vowel's four formants: centre frequencies and bandwidths in Hz, and
    the levels of formants 2 to 4 in dB (formant 1 is at 0 dB). */
struct FormantRow
{
    float frequency[4];
    float bandwidth[4];
    float gainDb[3];
};

/** The formant table: seven voice types × five vowels. */
extern const FormantRow kFormantTable[7][5];

/** The formant voice filter. Inputs: 0/1 audio, 2 `FreqShift`, 3 `Vowel`,
    4 `Q`, 5 `Blend` modulation. The four formants run as the four lanes of
    one vector per channel. */
class FormantFilter : public UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kFreqShift = 0,
        kVowel,
        kQ,
        kBlend,
        kStereo,
        kSinger
    };

    explicit FormantFilter(std::string moduleName);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** The wet level for a Q factor: 5.623413 / sqrt(5.9626355 e^(−2.2621133 q) + 0.27985415). */
    static float WetLevel(float q);
    /** The raised-cosine morph weight of a fractional vowel position. */
    static float MorphWeight(float vowel);
    /** The centre frequency of formant n (0..3) as last computed. */
    float FormantFrequency(std::uint32_t n) const { return mFrequencies[n]; }
    std::uint32_t Singer() const { return mSinger; }
    std::uint32_t ChannelCount() const { return mChannels; }

private:
    struct Channel
    {
        __m128 g, h, k, s1, s2;
    };

    void ComputeCoefficients();
    void ClearChannels();

    float mSampleRate = 48000.0f;
    float mFreqFactor = 1.0f;
    float mVowel = 0.0f;
    std::uint32_t mVowelIndex = 0;
    std::uint32_t mChannels = 1;
    float mQFactor = 1.0f;
    std::uint32_t mSinger = 5;
    bool mShiftInputWasActive = true;
    bool mVowelInputWasActive = true;
    bool mQInputWasActive = true;

    std::array<float, 4> mWeights{};
    std::array<float, 4> mFrequencies{};
    std::uint32_t mBlock = 0;

    SmootherLPF mFreqSmoother{0.004};
    SmootherLPF mQSmoother{0.1};
    SmootherInterpLPF mWetSmoother;
    SmootherInterpLPF mDrySmoother;

    std::array<Channel, 2> mChannelState{};
    AlignedFloatVector mWork;
    float* mDryRow = nullptr;
    float* mWetRow = nullptr;
};
} // namespace Quilvane::dsp
