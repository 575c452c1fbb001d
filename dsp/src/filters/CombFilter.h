#pragma once
// A tuned comb voice filter with five loop types: plain feedback and
// feed-forward combs, and three damped feedback combs whose loop holds a
// filter, an all-pass and a soft clipper, tuned for the loop's phase delay.

#include "framework/AlignedAllocator.h"
#include "framework/Smoothers.h"
#include "framework/UnitModule.h"
#include "primitives/DelayLine.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::dsp
{
/** The comb voice filter. Inputs: 0/1 audio, 2 `Freq`, 3 `Gain`,
    4 `KbdAmount` modulation, 5 keyboard signal, 6 `DampingFreq`,
    7 `AllPassFreq` modulation. Type changes pass under a 0.05 s fade. */
class CombFilter : public UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kFilterType = 0,
        kFreq,
        kGain,
        kStereo,
        kKbdAmount,
        kDampingFreq,
        kAllPassFreq
    };

    enum Type : std::uint32_t
    {
        kFeedback = 0,
        kFeedForward,
        kLowPassDamped,
        kBandPassDamped,
        kHighPassDamped
    };

    explicit CombFilter(std::string moduleName);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** The output level correction of a loop gain m (before the damped
        types' extra 1.15). */
    static float LevelForGain(float m);
    /** The longest loop (in frames) at `sampleRate`: one period at the
        lowest frequency, 20 Hz; the lines hold it. */
    static float LongestLoop(float sampleRate) { return sampleRate / 20.0f; }
    /** The loop's frequency after keyboard tracking, as the last control
        pass computed it. */
    float CurrentFrequency() const { return mFrequency; }
    std::uint32_t CurrentType() const { return mType; }
    bool FadeActive() const { return mFadeActive; }
    /** Whether the two channels' lines and loop states are equal to the
        bit: on equal inputs both channels then give the same outputs from
        here on. Equal outputs alone do not tell it: the lines hold up to
        1/20 s, more than a block. */
    bool ChannelStatesEqual() const;

    /** Soft clipper of the damped loops: clamp(x(x² + 27) / (9x² + 27), −1, 1). */
    static float SoftClip(float x);
    /** Arc tangent approximation used by the loop tuning. */
    static float Atan(float x);

private:
    void ApplyType(std::uint32_t type);
    void ClearLoop();
    /** Mono ran the left channel only: on a switch to stereo the right
        channel's line and loop go on from the left channel's. */
    void RightFromLeft();
    float AllPassCorner(float frequency, float shape) const;

    float mSampleRate = 48000.0f;
    float mInvSampleRate = 1.0f / 48000.0f;
    float mMaxDelay = 2400.0f;
    std::uint32_t mMaxBlock = 0;
    std::array<DelayLineBase<float>, 2> mLines;

    std::uint32_t mType = kFeedback;
    bool mStereo = false;
    bool mDamped = false;
    bool mWindowOn = false;
    bool mFadeActive = false;
    float mFrequency = 20.0f;

    // Loop state per channel.
    std::array<float, 2> mAllPassIn{};
    std::array<float, 2> mAllPassOut{};
    std::array<float, 2> mState1{};
    std::array<float, 2> mState2{};

    float mDcG = 0.0f;
    float mDcNorm = 1.0f;
    float mDampG = 0.0f;
    float mDampNorm = 1.0f;
    float mDampGain = 0.0f;
    float mLastAllPass = 0.0f;

    SmootherInterpLPF mGainSmoother;
    SmootherInterpLPF mLevelSmoother;
    SmootherSRL mDelaySmoother{0.03f};
    SmootherSRL mDampingSmoother{0.01f};
    SmootherSRL mAllPassSmoother{0.02f};
    SmootherSRL mFadeSmoother{0.05f};

    std::vector<float> mWindow;
    std::uint32_t mWindowIndex = 0;

    AlignedFloatVector mWork;
    float* mGainRow = nullptr;
    float* mDelayRow = nullptr;
    float* mLevelRow = nullptr;
    float* mAllPassRow = nullptr;
    float* mCornerRow = nullptr;
    float* mFadeRow = nullptr;
};
} // namespace Quilvane::dsp
