#pragma once
// The stereo echo: a tempo-syncable delay with a filtered feedback loop,
// stereo and ping-pong modes, a fine offset, a vibrato input and dry/wet.

#include "effects/EffectTools.h"
#include "framework/AlignedAllocator.h"
#include "framework/UnitModule.h"
#include "primitives/DelayLine.h"

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** Inputs: 0 left, 1 right, 2..8 modulation of Wet, the delay time,
    Feedback, HPFreq, LPFreq, the stereo width and DelayFineMs, 9 a vibrato
    control signal. Outputs: left, right. Audio thread only after Prepare. */
class Delay : public UnitModule
{
public:
    /** True while silent lines and input let the echo loop stand still. */
    bool IsResting() const { return mResting; }
    /** True when a block on silent input, with no parameter changed, no live
        modulation and the tempo of the last one, changes nothing: the echo
        rests and every smoother and slew sits on its target. */
    bool RestsSettled(const ProcessContext& context) const;
    enum Param : std::uint32_t
    {
        kDelayTimeMs = 0,
        kFeedback,
        kWet,
        kHPFreq,
        kLPFreq,
        kStereoWidth,
        kStereoWidthPP,
        kStereoMode,
        kMidiSync,
        kRateSyncedType,
        kDelayTimeSynced,
        kDelayFineMs,
        kVibratoMaxAmount,
        kParamCount
    };

    explicit Delay(std::string moduleName);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** The delay in samples that the time parameters ask for before the
        fine offset, vibrato and clamp (synced or free). */
    float BaseDelaySamples(const ProcessContext& context);
    /** The synced echo time in seconds for a table index, type and tempo,
        brought under 4 s by falling back to the longest table value below. */
    static float SyncedSeconds(std::int32_t index, std::int32_t type, float tempo);

    float GetMinDelay() const { return mMinDelay; }
    float GetMaxDelay() const { return mMaxDelay; }
    /** The delay-time smoother's current value in samples. */
    double GetSmoothedDelay() const { return mDelaySmoother.mCurrent; }
    /** The echo path's current high-pass and low-pass cutoffs in hertz. */
    float GetHighCutoff() const { return mHighCutoff; }
    float GetLowCutoff() const { return mLowCutoff; }

private:
    /** The block's rows of the work buffer. */
    struct WorkRows
    {
        float* wet;
        float* dry;
        float* delay;
        float* width;
        float* pingPong;
    };
    WorkRows Rows();

    // The audio pass's steps, in the order it takes them.
    /** The delay time's target (fine offset, vibrato, clamp); answers
        whether the vibrato input is live. */
    bool RetargetDelayTime(const ProcessContext& context);
    /** The target of the stereo width, or of the ping-pong balance. */
    void RetargetStereoSpread(const ProcessContext& context);
    /** The target of the wet gain. */
    void RetargetMix(const ProcessContext& context);
    /** Every smoother of the rows stands at its target: their rows would
        only repeat it, and filling them changes no state. */
    bool RowsSettled() const;
    /** The smoothed delay time, the stereo width or ping-pong balance, and
        the dry and wet gains into their rows. */
    void FillRows(const WorkRows& rows, std::uint32_t m);
    /** Whether the lines are read between samples: only while something moves. */
    bool ReadsBetweenSamples(const ProcessContext& context, bool vibrato) const;
    /** The feedback gain and the echo path's cutoff glides. */
    void UpdateFeedbackAndFilters(const ProcessContext& context);
    /** The echo loop, sample by sample, into the outputs. */
    void RunEchoLoop(const ProcessContext& context, const WorkRows& rows, std::uint32_t m, bool interpolate);
    /** After a silent input block: whether the echo may rest from the next silent block on. */
    void CheckForRest(const ProcessContext& context, std::uint32_t m);

    void UpdateHighPass();
    void UpdateLowPass();

    float mSampleRate = 48000.0f;
    float mInvSampleRate = 1.0f / 48000.0f;
    float mSamplesPerMs = 48.0f;
    std::uint32_t mMaxBlock = 0;
    float mTempo = 100.0f;
    bool mStereo = true;
    bool mSynced = true;
    std::int32_t mSyncedType = 0;
    float mVibratoDepthMs = 100.0f;
    float mFeedbackGain = 0.0f;
    /** Silent lines, filters and input give silence: the loop is not run while the echo rests. */
    bool mResting = false;
    /** Blocks to wait before the lines are looked at again after they were not silent. */
    std::uint32_t mRestCheckWait = 0;
    float mMaxDelay = 0.0f;
    float mMaxRightDelay = 0.0f;
    float mMinDelay = 2.0f;

    DelayLine mLeft;
    DelayLine mRight;
    fx::BiquadCoefficients mHighPass;
    fx::BiquadCoefficients mLowPass;
    fx::BiquadState mHighState[2];
    fx::BiquadState mLowState[2];
    float mHighCutoff = 20.0f;
    float mLowCutoff = 20000.0f;

    SmootherLPF mDelaySmoother{0.2};
    SmootherLPF mWidthSmoother{0.2};
    SmootherInterpLPF mWetSmoother;
    SmootherInterpLPF mPingPongSmoother;
    SmootherSRL mHighSlew{0.004f};
    SmootherSRL mLowSlew{0.004f};

    AlignedFloatVector mWork;
    std::uint32_t mRowSize = 0;
};
} // namespace Quilvane::dsp
