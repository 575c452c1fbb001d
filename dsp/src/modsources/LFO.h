#pragma once
// The engine's low-frequency oscillator: the generator base's phase shaped
// into one of six waveforms, in mono or in stereo with a phase spread.

#include "framework/Smoothers.h"
#include "modsources/IGenerator.h"
#include "modsources/XorShift32.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace Quilvane::dsp
{
/** `std::sin(argument)` as far as a product with a zero can tell: for an
    argument the LFO's sine takes, `x * 6.2831855f` with x in [0, 1), a
    value of the sine's sign (a zero argument itself, else -1 or 1), so
    that times +0 or -0 it gives the zero the sine would; any other
    argument takes the sine. The sine is negative from the float nearest
    pi (which lies above pi) to below 6.2831855f (which lies above 2 pi),
    and positive elsewhere in (0, 6.2831855f]. */
inline float SineSignForZeroProduct(float argument)
{
    constexpr float kPiAbove = 3.14159274f;
    constexpr float kTwoPiAbove = 6.2831855f;
    if (argument == 0.0f)
        return argument;
    if (argument > 0.0f && argument < kPiAbove)
        return 1.0f;
    if (argument >= kPiAbove && argument < kTwoPiAbove)
        return -1.0f;
    return argument == kTwoPiAbove ? 1.0f : std::sin(argument);
}

/** A generator writing sine, triangle, falling or rising saw, square or
    sample-and-hold values into output 0 (and output 1 in stereo, shifted by
    "StereoSpread"), one per point. It adds a modulatable amplitude (input 1)
    and start phase (input 2), a unipolar option, one-pole smoothing (in
    seconds, or as a share of the cycle), an exponential fade-in after each
    restart, and publishes its phase and left value for display. Built in
    transport mode ("Mode" 2). Audio thread only. */
class LFO : public IGenerator
{
public:
    /** Own parameter positions, after the base's. */
    enum Param : std::uint32_t
    {
        kWaveform = kBaseParamCount,
        kAmp,
        kSmooth,
        kSmoothRateLinked,
        kFade,
        kStereo,
        kStereoSpread,
        kSnHStereoMode,
        kUnipolar,
        kCurrentPhaseFeedback,
        kCurrentValueLFeedback,
        kParamCount
    };

    enum Waveform : std::int32_t
    {
        kSine = 0,
        kTriangle,
        kFallingSaw,
        kRisingSaw,
        kSquare,
        kSampleAndHold
    };

    /** The inputs: rate, amplitude, start phase. */
    enum Input : std::uint32_t
    {
        kRateInput = 0,
        kAmpInput,
        kPhaseInput,
        kInputCount
    };

    /** `seed` 0 takes the random state from the clock. */
    LFO(std::string moduleName, std::uint32_t seed);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    /** The base's restart, new held random values, and the fade from 0. */
    void Restart() override;
    /** Writes the waveform for the block's points. True. */
    bool Generate(const ProcessContext& context) override;

    std::uint32_t GetChannelCount() const { return mChannelCount; }
    float GetFadeGain() const { return mFadeGain; }
    bool IsSmoothing() const { return mSmoothingOn; }
    /** The smoothing time in seconds that the smoothers run with. */
    double GetSmoothingTime() const { return mSmoothers[0].mTime; }

protected:
    /** The waveform for the context's points, as `Generate` writes them,
        through the form for any number of points (kept out of `Generate`,
        whose one-point form then saves no registers for the point loop). */
    [[gnu::noinline]] bool GeneratePoints(const ProcessContext& context);

    /** Without smoothing, fade or held random values a block's later
        points leave nothing behind. */
    bool CanSkipPoints() const override
    {
        return !mSmoothingOn && !mSmoothingLinked && !(mFadeGain < 1.0f) && mWaveform != kSampleAndHold;
    }
    /** A point leaves the same behind as the later ones do, but for a
        smoothing time linked to the cycle at a share of 0: that gives the
        last point's time again (none), and nothing changes. */
    bool PointKeepsState(const ProcessContext&, float) override
    {
        const bool linkedNone =
            mSmoothingLinked && !mSmoothingOn && mSmoothingSeconds == 0.0f && params[kSmooth].GetValue() == 0.0f;
        return mSmoothingOn || (mSmoothingLinked && !linkedNone) || mFadeGain < 1.0f || mWaveform == kSampleAndHold;
    }
    /** Its answer reads the smoothing, fade and waveform and "Smooth",
        which only its passes and parameter writes move: writes through the
        container, or by the container's own pass, which a resting walk's
        repeats do not run. */
    bool RestAnswerStands() const override { return true; }

private:
    /** Points per smoother step and fade step: the prepared block length at
        control rate, else 1. */
    void UpdatePointFactor();
    /** Gives both smoothers a time (at least 1e-12 s). */
    void SetSmoothingTime(float seconds);
    /** `Generate`'s work; `kOnePoint` when the context holds one point.
        Always written out where it is called. */
    template <bool kOnePoint>
    [[gnu::always_inline]] inline bool GenerateBlock(const ProcessContext& context);
    /** The sample-and-hold value of a channel at a point. */
    float HeldValue(std::uint32_t channel, float phase, float cycleStart, float lag);

    SmootherLPF mSmoothers[2] = {SmootherLPF(1.0), SmootherLPF(1.0)};
    /** What `SetSmoothingTime` was last given (none yet: NaN, equal to nothing). */
    float mSmoothingSeconds = std::numeric_limits<float>::quiet_NaN();
    XorShift32 mRandom;
    float mLeftHeld = 0.0f;
    float mRightHeld = 0.0f;
    float mLeftPreviousHeld = 0.0f;
    float mLastRightPhase = 0.0f;
    bool mRightLatched = false;
    std::int32_t mWaveform = kSine;
    std::uint32_t mChannelCount = 1;
    std::int32_t mStereoMode = 0;
    float mFadeGain = 1.0f;
    float mFadeIncrement = 0.0f;
    float mFadeNormaliser = 22025.5f;
    float mSampleRate = 0.0f;
    float mPointFactor = 44.0f;
    bool mUnipolar = false;
    bool mSmoothingOn = false;
    bool mSmoothingLinked = false;
};
} // namespace Quilvane::dsp
