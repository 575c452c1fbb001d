#pragma once
// The feed-forward compressor of the insert-effect slots: peak detection
// (per channel or linked, optionally on a side chain) with optional level
// smoothing, a decibel gain computer with a quadratic soft knee, smoothed
// gain reduction with an optional floor and lookahead, automatic make-up,
// input and output gains, dry/wet and a gain-reduction meter.

#include "dynamics/DynamicsModuleInterface.h"
#include "framework/AlignedAllocator.h"
#include "framework/Smoothers.h"
#include "primitives/DelayLine.h"

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** Inputs: 0 left, 1 right, 2..5 modulation of Wet, Release, Threshold and
    Ratio, 6 and 7 the side chain. Outputs: left, right. OutGainReduction is
    written once per block. Audio thread only after Prepare. */
class Compressor : public DynamicsModuleInterface<DynamicsTools::SmootherAR, DynamicsTools::SmootherAR>
{
public:
    enum Param : std::uint32_t
    {
        kConfOnlyComputeGain = 0,
        kWet,
        kInGainCompensated,
        kInputGain,
        kOutputGain,
        kAttack,
        kRelease,
        kThreshold,
        kRatio,
        kRatioInfinite,
        kKneeWidth,
        kMakeup,
        kStereoMode,
        kOutGainReduction,
        kLevelMeasureSmoothAR,
        kLevelMeasureAtMs,
        kLevelMeasureReMs,
        kLookaheadEnable,
        kLookaheadTimeMs,
        kConfStereo,
        kSideChain,
        kGRLimitEnable,
        kGRLimit,
        kParamCount
    };

    explicit Compressor(std::string moduleName = "Compressor");

    void PrepareDynamics(std::uint32_t maxFrames, float sampleRate) override;
    void ResetDynamics() override;
    void ControlDynamics(const ProcessContext& context) override;
    void ProcessDynamics(const ProcessContext& context) override;

    /** The static curve: the gain in dB (<= 0) for a level d dB above the
        threshold, a slope v - 1 and a knee width W (0: hard knee). */
    static float GainComputer(float d, float slope, float kneeWidth);
    /** The meter's position for a reduction of D dB. */
    static float MeterPosition(float reductionDb);

    std::uint32_t GetLookahead() const { return mLookahead; }
    float GetMakeupGain() const { return mMakeupGain; }
    /** The gain smoother's state (reduction in positive dB) of a detector. */
    float GetReductionDb(std::uint32_t detector) const { return mGainSmoother.state[detector]; }

private:
    /** Lowers the newest entries of a gain line to a straight ramp from K. */
    void RampGainLine(DelayLine& line, float g, float K) const;

    float mFs = 48000.0f;
    std::uint32_t mBlockSize = 0;
    SmootherLPF mInputGainSmoother{0.05};
    SmootherLPF mOutputGainSmoother{0.05};
    SmootherLPF mRatioSmoother{0.05};
    SmootherLPF mThresholdSmoother{0.05};
    float mGi = 1.0f;
    float mGo = 1.0f;
    SmootherInterpLPF mWetSmoother;
    AlignedFloatVector mWet;
    DelayLine mAudioLine[2];
    DelayLine mGainLine[2];
    std::uint32_t mLookahead = 0;

    std::uint32_t mDetectors = 1;
    bool mLinked = false;
    float mKneeWidth = 0.0f;
    bool mHardKnee = true;
    float mMakeupGain = 1.0f;
    bool mMakeup = false;
    bool mLevelSmoothing = false;
    bool mInfiniteRatio = false;
    bool mStereo = true;
    bool mSideChain = false;
    bool mLimit = false;
    float mLimitDb = -140.0f;
};
} // namespace Quilvane::dsp
