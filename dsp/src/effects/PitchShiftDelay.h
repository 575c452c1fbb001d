#pragma once
// A stereo echo whose repeats pass a delay-line pitch shifter (two windowed
// read heads sweeping a short history, plus a fixed centre tap used when no
// shift is set) and a high-pass and low-pass filter before they return.

#include "effects/EffectTools.h"
#include "framework/AlignedAllocator.h"
#include "framework/UnitModule.h"
#include "modsources/XorShift32.h"
#include "primitives/DelayLine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::dsp
{
/** The window length, grain rate and fade fraction of the pitch shifter for
    a shift in semitones. */
struct ShiftWindow
{
    /** Seconds. */
    float length;
    /** Signed grain rate in hertz. */
    float rate;
    /** Fade fraction, 0 .. 0.5. */
    float fade;

    static ShiftWindow For(float semitones);
};

/** The head window's gain at position x (0..1) for a fade fraction and a
    shape (0 raised cosine, 1 quarter sine, otherwise linear). */
float HeadWindow(float x, float fade, std::int32_t shape);

/** Two inputs and two outputs (wet only). Its owner resolves modulation and
    writes plain values, and flags modulated quantities through the three
    "...Connected" parameters. Audio thread only after Prepare. */
class PitchShiftDelay : public UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kStereo = 0,
        kDelayTimeMs,
        kDelayTimeSynced,
        kFeedback,
        kPitchShift,
        kWindow,
        kSpray,
        kHPFreq,
        kLPFreq,
        kMidiSync,
        kRateSyncedType,
        kDelayOffset,
        kDetune,
        kModDelayConnected,
        kModOffsetConnected,
        kModPitchShiftConnected,
        kParamCount
    };

    explicit PitchShiftDelay(std::string moduleName);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** Replaces the sync table (whole notes) and re-steps DelayTimeSynced
        over it. Not for the audio thread. */
    void SetSyncNotes(const std::vector<float>& notes);
    /** Sets every smoothed quantity to the parameters at once. */
    void SnapToParameters(float tempo);

    float GetBypassAmount() const { return mBypass.mCurrent; }
    double GetDetuneAmount() const { return mDetune.mCurrent; }
    double GetDelayTarget() const { return mDelayTarget; }
    float GetMaxDelay() const { return mMaxDelay; }
    float GetPhase(std::uint32_t channel) const { return mPhase[channel]; }

private:
    /** The echo delay in samples that the time parameters ask for, unclamped. */
    double RequestedDelay();
    /** Sets a channel's window smoothers and rate from a shift, jumping or gliding. */
    void ApplyWindowLaw(std::uint32_t channel, float semitones, bool jump);
    void RestHeads(std::uint32_t channel);

    float mSampleRate = 48000.0f;
    float mInvSampleRate = 1.0f / 48000.0f;
    float mSamplesPerMs = 48.0f;
    std::uint32_t mMaxBlock = 0;
    std::uint32_t mChannels = 2;
    std::int32_t mWindowShape = 0;
    bool mSynced = true;
    std::int32_t mSyncedType = 0;
    float mTempo = 100.0f;
    float mFeedback = 0.0f;
    float mSpray = 0.0f;
    float mMinDelay = 48.0f;
    float mMaxDelay = 0.0f;
    std::vector<float> mSyncNotes;

    DelayLine mEcho[2];
    DelayLine mHistory[2];
    fx::BiquadCoefficients mHighPass;
    fx::BiquadCoefficients mLowPass;
    fx::BiquadState mHighState[2];
    fx::BiquadState mLowState[2];
    float mHighCutoff = -1.0f;
    float mLowCutoff = -1.0f;

    double mDelayCurrent = 0.0;
    double mDelayTarget = 0.0;
    double mDelayCoefficient = 0.0;
    double mOffsetCurrent = 0.0;
    double mOffsetTarget = 0.0;

    float mPhase[2] = {0.4999f, 0.4999f};
    float mRate[2] = {0.0f, 0.0f};
    /** The shift the window law was last applied for, per channel. */
    float mLawShift[2] = {0.0f, 0.0f};
    float mPrevRampA[2] = {0.00019997358f, 0.00019997358f};
    float mSprayA[2] = {0.0f, 0.0f};
    float mSprayB[2] = {0.0f, 0.0f};
    SmootherLPF mShift[2] = {SmootherLPF(0.5), SmootherLPF(0.5)};
    SmootherLPF mWindowFast[2] = {SmootherLPF(0.01), SmootherLPF(0.01)};
    SmootherLPF mWindowSlow[2] = {SmootherLPF(1.0), SmootherLPF(1.0)};
    SmootherLPF mFade[2] = {SmootherLPF(0.01), SmootherLPF(0.01)};
    SmootherSRL mBypass{0.5f};
    SmootherInterpLPF mDetune;
    SmootherSRL mHighSlew{0.004f};
    SmootherSRL mLowSlew{0.004f};
    XorShift32 mRandom{0};

    AlignedFloatVector mWork;
    std::uint32_t mRowSize = 0;
};
} // namespace Quilvane::dsp
