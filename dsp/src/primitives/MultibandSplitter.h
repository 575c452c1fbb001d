#pragma once
// Splits a mono or stereo signal into low, mid and high bands with
// fourth-order Linkwitz-Riley crossovers.

#include "framework/UnitModule.h"

#include <array>
#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** The three-band splitter. Inputs 0/1 (left, right); outputs 0/1 low band,
    2/3 mid band, 4/5 high band. Each split can be switched off: without the
    high split the mid band is everything above the low crossover; without
    both it is the input unchanged. */
class MultibandSplitter : public UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kLowMidCrossover = 0,
        kMidHighCrossover,
        kLowOnOff,
        kHighOnOff,
        kStereo
    };

    /** One second-order section: coefficients and, per channel, its
        direct-form-I history. */
    struct Biquad
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };
    struct History
    {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };

    explicit MultibandSplitter(std::string moduleName);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** Butterworth low-pass and high-pass sections at f (two of each in
        series make the Linkwitz-Riley pair). */
    static void Crossover(float frequency, float sampleRate, Biquad& lowPass, Biquad& highPass);

private:
    /** Sections: 0, 1 low-pass and 2, 3 high-pass at one crossover. */
    using Stage = std::array<History, 4>;

    static float Run(const Biquad& b, History& h, float x);
    static void Zero(std::array<Stage, 2>& states);

    float mSampleRate = 1.0f;
    std::uint32_t mChannels = 2;
    bool mLowOn = true;
    bool mHighOn = true;
    Biquad mLowLP, mLowHP, mHighLP, mHighHP;
    /** Per channel, the low crossover's and the high crossover's sections. */
    std::array<Stage, 2> mLowStates{};
    std::array<Stage, 2> mHighStates{};
};
} // namespace Quilvane::dsp
