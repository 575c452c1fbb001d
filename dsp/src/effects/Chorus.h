#pragma once
// The stereo chorus: up to three modulated delay voices per channel, each
// with its own line and LFO, read through an all-pass interpolator, with a
// filtered feedback path and an equal-power dry/wet mix.

#include "effects/EffectTools.h"
#include "framework/AlignedAllocator.h"
#include "framework/UnitModule.h"
#include "modsources/LFO.h"
#include "primitives/DelayLine.h"

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** Inputs: 0 left, 1 right, 2 DryWet modulation, 3 LFO rate modulation,
    4 Feedback modulation. Outputs: left, right. The ranges of Delay, Depth,
    Freq, LPFfc and HPFfc are read from the parameter records when the
    module is prepared, so a wrapper may re-range them. Audio thread only
    after Prepare. */
class Chorus : public UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kDryWet = 0,
        kDelay,
        kDepth,
        kFreq,
        kFeedback,
        kFBPolarity,
        kStereoMode,
        kVoices,
        kLFOShape,
        kMidiSync,
        kRateSyncedType,
        kRateSynced,
        kLPFfc,
        kHPFfc,
        kLPFOn,
        kHPFOn,
        kParamCount
    };

    static constexpr std::uint32_t kMaxVoices = 3;

    explicit Chorus(std::string moduleName);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** True once the lines and filters held nothing above the rest level
        after a silent block (they were cleared then): silent blocks are
        then written as exact silence without running the voices. */
    bool IsResting() const { return mResting; }
    std::uint32_t GetVoiceCount() const { return mVoiceCount; }
    std::uint32_t GetChannelCount() const { return mChannelCount; }
    /** The extra delay of a voice in whole samples (0, M, 2M with M = 5 ms). */
    std::int32_t GetVoiceOffset(std::uint32_t voice) const { return mVoiceOffset[voice]; }
    const DelayLine& GetLine(std::uint32_t voice, std::uint32_t channel) const { return mLines[voice][channel]; }
    LFO& GetLFO(std::uint32_t voice) { return mLFOs[voice]; }
    float GetLowPassCutoff() const { return mLowCutoff; }
    float GetHighPassCutoff() const { return mHighCutoff; }
    /** The delay and depth smoothers' targets in samples. */
    double GetDelayTarget() const { return mDelaySmoother.mTarget; }
    double GetDepthTarget() const { return mDepthSmoother.mTarget; }

private:
    /** The block's rows of the work buffer: the LFOs' (voice k's left at k,
        right at 3 + k), then the smoothed controls and the mix gains. */
    struct WorkRows
    {
        float* lfo[6];
        float* mix;
        float* delay;
        float* depth;
        float* dry;
        float* wet;
        float* feedback;
    };
    WorkRows Rows();

    // The audio pass's steps, in the order it takes them.
    /** The mix row; answers whether the mix holds still. */
    bool SmoothMix(const ProcessContext& context, const WorkRows& rows, std::uint32_t n);
    /** The feedback, delay and depth rows. */
    void FillDelayRows(const ProcessContext& context, const WorkRows& rows, std::uint32_t n);
    /** One LFO value per voice and channel, smoothed across the block. */
    void RunLFOs(const ProcessContext& context, const WorkRows& rows, std::uint32_t n);
    /** Equal-power dry and wet gains, recomputed while the mix moves. */
    void UpdateMixGains(bool steady, const WorkRows& rows, std::uint32_t n);
    /** The voices, sample by sample, into the outputs. */
    void RenderVoices(const ProcessContext& context, const WorkRows& rows, std::uint32_t n);

    /** After a silent block that ran the voices: rests (clearing what is
        left) when the block's output, the lines and the filter states lie
        under the rest level. */
    void CheckForRest(const ProcessContext& context, std::uint32_t n);
    /** Empties the lines, the interpolators' and the filters' states. */
    void ClearTail();

    /** Delay and depth in samples from the parameters, with their limits. */
    void DelayAndDepth(float& delay, float& depth);
    void UpdateLowPass();
    void UpdateHighPass();

    float mSampleRate = 48000.0f;
    float mInvSampleRate = 1.0f / 48000.0f;
    float mDelayMax = 20.0f;
    float mDepthMax = 10.0f;
    float mFreqMin = 0.1f;
    float mFreqMax = 5.0f;

    LFO mLFOs[kMaxVoices] = {LFO("LFO", 1), LFO("LFO", 2), LFO("LFO", 3)};
    DelayLine mLines[kMaxVoices][2];
    std::int32_t mVoiceOffset[kMaxVoices] = {0, 0, 0};

    AlignedFloatVector mWork;
    std::uint32_t mRowSize = 0;

    SmootherInterpLPF mDryWetSmoother;
    SmootherLPF mDelaySmoother{0.2};
    SmootherLPF mDepthSmoother{0.2};
    SmootherLPF mFeedbackSmoother{0.01};
    SmootherSRL mLowSlew{0.1f};
    SmootherSRL mHighSlew{0.1f};
    SmootherInterpLPF mLFOSmoothers[kMaxVoices][2];

    /** One-pole coefficients (b0, b1, a1) and the cutoffs they were made for. */
    float mLow[3] = {1.0f, 0.0f, 0.0f};
    float mHigh[3] = {1.0f, 0.0f, 0.0f};
    float mLowCutoff = 20.0f;
    float mHighCutoff = 20.0f;
    float mLowState[kMaxVoices][2] = {};
    float mHighState[kMaxVoices][2] = {};

    std::uint32_t mVoiceCount = 0;
    float mInvVoices = 1.0f;
    float mInvSqrtVoices = 1.0f;
    std::uint32_t mChannelCount = 2;
    bool mStereo = false;
    bool mLowOn = false;
    bool mHighOn = false;
    float mFeedbackSign = 1.0f;
    float mFreq = 0.99f;
    bool mGainsValid = false;
    bool mResting = false;
    std::uint32_t mRestCheckWait = 0;
};
} // namespace Quilvane::dsp
