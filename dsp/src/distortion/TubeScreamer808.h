#pragma once
// A circuit model of a classic overdrive pedal: input high-pass, an op-amp
// clipping stage as a wave digital filter with an anti-parallel diode pair
// solved with the Wright omega function, and a tone filter that follows the
// tone control. An input gain is applied before the model and removed after.

#include "framework/Smoothers.h"
#include "framework/UnitModule.h"

#include <cstdint>

namespace Quilvane::dsp
{
/** Inputs: 0 left, 1 right, 2..5 modulation of DryWet, Drive, Tone, Level.
    Outputs: left, right. ClippingLED is written by the module once per
    block. Audio thread only after Prepare. */
class TubeScreamer808 : public UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kDryWet = 0,
        kDrive,
        kTone,
        kLevel,
        kStereo,
        kInGainCompensated,
        kClippingLED,
        kParamCount
    };

    TubeScreamer808();

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** The approximation of the Wright omega function the diode pair uses. */
    static float WrightOmega(float w);

    /** The tone biquad's coefficients (b0, b1, b2, a1, a2) for tone D. */
    struct ToneCoefficients
    {
        float b0, b1, b2, a1, a2;
    };
    ToneCoefficients ToneFor(float D) const;

    std::uint32_t GetChannelCount() const { return mChannels; }
    float GetDriveResistance() const { return mRd; }

private:
    void ComputeDrive(float v);
    void ComputeTone(float D);

    float mGain = 1.0f;
    float mInvGain = 1.0f;
    float mFs = 48000.0f;
    float mHpB = 0.0f;
    float mHpA = 0.0f;
    float mHp[2] = {0.0f, 0.0f};

    float mR51 = 0.0f;
    float mK1 = 0.0f;
    float mK2 = 0.0f;
    float mK3 = 0.0f;
    float mRd = 51000.0f;
    float mGamma = 0.0f;
    float mRp = 0.0f;
    float mAp = 0.0f;
    float mL = 0.0f;
    float mDelta = 0.0f;
    float mDriveFor = -1.0f;
    float mS1[2] = {0.0f, 0.0f};
    float mS2[2] = {0.0f, 0.0f};
    float mS3[2] = {0.0f, 0.0f};

    float mToneD = 0.0f;
    float mToneFor = -1.0f;
    float mP0 = 0.0f;
    float mP1 = 0.0f;
    float mP2 = 0.0f;
    ToneCoefficients mTone{1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float mT1[2] = {0.0f, 0.0f};
    float mT2[2] = {0.0f, 0.0f};

    float mLevelGain = 0.0f;
    std::uint32_t mChannels = 2;
    SmootherLPF mSmoothers[4];
    float mEnvelope = 0.0f;
    float mEnvCoefficient = 1.0f;
};
} // namespace Quilvane::dsp
