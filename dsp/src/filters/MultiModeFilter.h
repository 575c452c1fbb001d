#pragma once
// The engine's general-purpose filter: 21 responses (one-pole and
// state-variable low-, high- and band-pass, all-pass, notch, bell and two
// combs) behind one parameter set, of which each owner offers a subset
// through its mode list.

#include "framework/AlignedAllocator.h"
#include "framework/Smoothers.h"
#include "framework/UnitModule.h"
#include "primitives/DelayLine.h"

#include <emmintrin.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::dsp
{
/** A stereo-capable multi-mode filter. Coefficients are computed once per
    block from smoothed parameters and interpolated per sample; only the
    audio-rate FM option recomputes them per sample. Mode changes can pass
    under a fade-out / fade-in of the output. Runs on the thread that renders
    its owner; allocates nothing after PrepareImpl. */
class MultiModeFilter : public UnitModule
{
public:
    /** Parameter positions. */
    enum Param : std::uint32_t
    {
        kStereo = 0,
        kMode,
        kFreq,
        kCombFreq,
        kQ,
        kGain,
        kFMAmount,
        kConfBypassOnOpen,
        kConfFadeOnModeChange,
        kConfGainCompensationOn,
        kBassComp,
        kConfFMAudioRate,
        kParamCount
    };

    /** Number of responses (mode ids 0..20). */
    static constexpr std::uint32_t kModeCount = 21;
    /** Blocks that a fade-out, and then a fade-in, lasts. */
    static constexpr std::uint32_t kFadeBlocks = 25;

    explicit MultiModeFilter(std::string moduleName);

    /** Installs the owner's list of mode ids (0..20, not empty); `Mode` then
        counts positions in it. Ignored once the filter is prepared. */
    void SetModeList(const std::vector<std::uint32_t>& modeIds);
    /** The list position of a mode id, or -1 when the list lacks it. */
    float ReversePosition(std::uint32_t modeId) const { return modeId < kModeCount ? mReverse[modeId] : -1.0f; }
    const std::vector<std::uint32_t>& ModeList() const { return mModeList; }

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    // Read-only views of the running state, for owners and diagnostics.
    std::uint32_t CurrentModeId() const { return mModeId; }
    float CurrentCutoff() const { return mCutoff; }
    float CurrentQ() const { return mQ; }
    float CombGain() const { return mCombGain; }
    bool IsBypassed() const { return mBypassed; }
    std::uint32_t FadeState() const { return mFadeState; }
    /** The gain-compensation factor for the current mode and Q. */
    float GainCompensation() const;
    /** The bass-compensation factor for the current Q. */
    float BassCompensation() const;

private:
    /** Applies the mode and every parameter at once (first pass, or a due
        mode change): states of the new topology cleared, smoothers snapped. */
    void ApplyMode(const ProcessContext& context);
    /** Decides between applying a mode change now, fading, or nothing. */
    void DecideModeChange(const ProcessContext& context);
    /** Coefficients from the current cutoff, k and bell gain. With `snap`
        the interpolated state-variable coefficients jump to their targets. */
    void ComputeCoefficients(float cutoff, bool snap);
    /** Clears the filter state of the current topology (for the comb also
        its delay smoother and lines). */
    void ClearTopologyState(const ProcessContext& context);
    /** Mono ran the left channel only: on a switch to stereo the right
        channel goes on from the left channel's state. */
    void RightFromLeft();
    /** The mode id that list position `Mode` selects. */
    std::uint32_t SelectedModeId();
    float CombDelayTarget(const ProcessContext& context);
    void StartFade();

    void RunOnePole(const float* in0, const float* in1, float* out0, float* out1, std::uint32_t n);
    void RunStateVariable(const float* in0, const float* in1, float* out0, float* out1, std::uint32_t n);
    void RunComb(const float* in0, const float* in1, float* out0, float* out1, std::uint32_t n);
    void ApplyFade(float* out0, float* out1, std::uint32_t n);

    // Mode list.
    std::vector<std::uint32_t> mModeList;
    std::array<float, kModeCount> mReverse{};
    bool mPrepared = false;

    // Current mode.
    std::uint32_t mModeId = 1;
    std::uint32_t mTopology = 1;
    std::uint32_t mStages = 1;
    bool mBassFlag = false;
    bool mBassActive = false;
    float mDrive = 1.0f;

    float mCutoff = 20000.0f;
    float mQ = 0.70710677f;
    float mK = 1.4142135f;
    float mCombAmount = 0.0f;
    float mBellGain = 1.0f;

    bool mStereo = false;
    bool mBypassOption = false;
    bool mBypassed = false;
    bool mFadeOption = false;
    bool mGainCompOption = true;
    bool mAudioRateOption = false;
    bool mAudioRateFMActive = false;
    /** A mode or bass-compensation change came during a fade-in, after the
        block that applied the pending mode: looked at again once idle. */
    bool mRecheckAfterFade = false;

    std::uint32_t mFadeState = 0;
    std::uint32_t mFadeCounter = 0;
    /** Samples of a fade less one: the fade step is its inverse. */
    float mFadeLength = 1.0f;

    // One-pole: first stage (lanes 0 and 1 = left and right).
    float mB0 = 0.0f, mB1 = 0.0f, mP1 = 0.0f;
    __m128 mOnePoleState = _mm_setzero_ps();
    // One-pole: the high-pass second stage of the 6 dB band-pass.
    float mB0h = 0.0f, mB1h = 0.0f, mP1h = 0.0f;
    __m128 mOnePoleState2 = _mm_setzero_ps();

    // State-variable: running and target coefficients with their increments.
    float mA1 = 0.0f, mA2 = 0.0f, mA3 = 0.0f, mM1 = 0.0f;
    float mDA1 = 0.0f, mDA2 = 0.0f, mDA3 = 0.0f, mDM1 = 0.0f;
    float mTA1 = 0.0f, mTA2 = 0.0f, mTA3 = 0.0f, mTM1 = 0.0f;
    float mM0 = 0.0f, mM2 = 0.0f;
    __m128 mIc1[3] = {};
    __m128 mIc2[3] = {};

    // Comb.
    DelayLineBase<float> mCombLeft;
    DelayLineBase<float> mCombRight;
    float mCombGain = 0.0f;

    float mSampleRate = 48000.0f;
    float mInvSampleRate = 1.0f / 48000.0f;
    float mInvBlock = 1.0f;
    float mFreqMin = 20.0f;
    float mFreqMax = 20000.0f;

    SmootherLPF mCutoffSmoother{0.004};
    SmootherLPF mGainSmoother{0.004};
    SmootherLPF mQSmoother{0.1};
    SmootherSRL mCombDelaySmoother{0.03f};
    SmootherInterpLPF mGainCompSmoother;
    SmootherInterpLPF mBassCompSmoother;

    AlignedFloatVector mWork;
    /** Samples per work row: the prepared block length rounded up to 4. */
    std::uint32_t mRowLength = 0;
    float* mCombDelayRow = nullptr;
    float* mGainCompRow = nullptr;
    float* mBassCompRow = nullptr;
    float* mFMRow = nullptr;

    float mFMAmount = 0.0f;
};
} // namespace Quilvane::dsp
