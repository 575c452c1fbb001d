#pragma once
// The tape echo: a stereo delay around a tape-loop model — a delay time that
// glides like a tape motor, wow and flutter that follow the tape speed, a
// saturating playback head with speed-dependent filters, a head bump, and
// record pre-emphasis with playback de-emphasis on every repeat.

#include "effects/EffectTools.h"
#include "framework/AlignedAllocator.h"
#include "framework/UnitModule.h"
#include "primitives/DelayLine.h"
#include "primitives/EnvelopeFollower.h"

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** The tape-speed glide's interface: a one-pole in double precision. */
class SpaceEchoSmootherDouble
{
public:
    virtual ~SpaceEchoSmootherDouble() = default;
    virtual void Tick() = 0;
    virtual void SetTarget(double x) = 0;
    virtual void UpdateCoefficient() = 0;
};

/** Moves by the fraction c of the remaining distance per step and lands on
    the target once the distance is below the first step of the glide. */
class SpaceEchoSmootherLPFDouble : public SpaceEchoSmootherDouble
{
public:
    /** c = 1 − exp(−steps / (0.2 × T × fs)). */
    void UpdateCoefficient() override;
    void SetTarget(double x) override;
    void Tick() override;

    double target = 0.0;
    double current = 0.0;
    double time = 1.0;
    std::uint32_t steps = 1;
    double sampleRate = 48000.0;
    double coefficient = 0.0;
    double threshold = 1e-6;
};

/** Inputs: 0 left, 1 right, 2..9 modulation of DryWet, the delay time,
    DelayTimeFine, Intensity, InputVolume, the stereo width, HPFreq, LPFreq.
    Outputs: left, right. Writes PeakMeter once per block. Audio thread only
    after Prepare. */
class SpaceEchoLite : public UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kInputVolume = 0,
        kDelayTime,
        kDelayTimeFine,
        kIntensity,
        kDryWet,
        kDelayTimeType,
        kDelayTimeSynced,
        kDelayType,
        kStereoWidth,
        kStereoWidthPP,
        kLPFreq,
        kHPFreq,
        kPeakMeter,
        kConfInGainCompensated,
        kParamCount
    };

    explicit SpaceEchoLite(std::string moduleName);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** Advances the wow and flutter oscillators by n samples; their sum. */
    float AdvanceWowFlutter(std::uint32_t n);
    /** The delay target in samples before the stereo width (free or synced). */
    float DelayTarget(const ProcessContext& context);

    /** The current tape delays in samples. */
    float GetDelay(std::uint32_t channel) const { return mDelay[channel]; }
    float GetWowRate() const { return mF1; }
    float GetInputGain() const { return mInGain; }

private:
    void SetDelayTargets(float& left, float& right, const ProcessContext& context, float width);

    float mSampleRate = 48000.0f;
    float mInvSampleRate = 1.0f / 48000.0f;
    float mSamplesPerMs = 48.0f;
    float mRateFactor = 1.0f;
    std::uint32_t mBlock = 0;
    std::uint32_t mRowSize = 0;
    float mTempo = 100.0f;
    std::int32_t mTimeType = 0;
    std::int32_t mDelayType = 0;
    std::int32_t mMaxDelay = 0;
    float mHeadMin = 0.0f;
    float mHeadMax = 0.0f;
    float mHeadFactor = 0.0f;

    float mDelay[2] = {0.0f, 0.0f};
    SpaceEchoSmootherLPFDouble mSlow[2];
    SpaceEchoSmootherLPFDouble mFast[2];
    DelayLine mTape[2];
    DelayLine mWobble[2];
    DelayLine mBump[2];
    float mBumpSum[2] = {0.0f, 0.0f};
    float mInGain = 1.0f;
    float mOutGain = 1.0f;

    fx::BiquadCoefficients mInHigh, mInLow, mPreEmphasis, mDeEmphasis, mHeadLow[2], mGapLow[2], mPlaybackHigh,
        mNoiseLow;
    fx::BiquadState mInHighState[2], mInLowState[2], mPreState[2], mDeState[2], mHeadState[2][5], mGapState[2],
        mPlaybackState[2], mNoiseState;
    float mDcB = 0.0f;
    float mDcA = 0.0f;
    float mDcX1[2] = {0.0f, 0.0f};
    float mDcY1[2] = {0.0f, 0.0f};
    float mHighCutoff = 20.0f;
    float mLowCutoff = 20000.0f;
    SmootherSRL mHighSlew{0.004f};
    SmootherSRL mLowSlew{0.004f};

    SmootherInterpLPF mFeedbackSmoother;
    SmootherInterpLPF mWidthSmoother;
    SmootherInterpLPF mPingPongSmoother;
    SmootherInterpLPF mInputGainSmoother;
    SmootherInterpLPF mWetSmoother;

    float mWowPhase[11] = {};
    float mSlowPhase[9] = {};
    float mF1 = 0.0f;
    float mF2 = 0.0f;
    float mPreviousWow = 0.0f;
    std::uint32_t mNoise = 1;

    AlignedFloatVector mWork;
    EnvFollower mLevel{"EnvFollower", 1};
};
} // namespace Quilvane::dsp
