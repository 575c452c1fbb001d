#pragma once
// The bit crusher insert effect: sample-rate reduction by a (ramped or
// plain) sample-and-hold with optional rate or period jitter and an optional
// anti-alias low-pass in front, quantisation to a bit depth (optionally
// through a logarithmic compander), an input gain removed at the output, a
// feedback send and return, and dry/wet.

#include "framework/AlignedAllocator.h"
#include "framework/Smoothers.h"
#include "framework/UnitModule.h"

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** Inputs: 0 left, 1 right, 2..7 modulation of Wet, Bitdepth, the rate
    (Downsample or Frequency), Jitter, Aliasing and Scale, 8 and 9 the
    feedback returns (missing returns count as silence). Outputs: 0 left,
    1 right, 2 and 3 the feedback sends. Audio thread only after Prepare. */
class BitCrusher : public UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kWet = 0,
        kBitdepth,
        kDownsample,
        kFrequency,
        kStereoBC,
        kAliasing,
        kJitter,
        kJitterRate,
        kJitterMode,
        kMode,
        kScale,
        kConfDownSample,
        kConfAliasing,
        kConfScale,
        kConfFeedbackOn,
        kInGainCompensated,
        kParamCount
    };

    explicit BitCrusher(std::string moduleName = "BitCrusher");

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** The bit-level log2 approximation of the compander. */
    static float FastLog2(float y);
    /** The polynomial log2 of the expander (y >= 1). */
    static float PolyLog2(float y);
    /** The polynomial power of two of the expander (d >= 0). */
    static float FastPow2(float d);
    /** xorshift32. */
    static std::uint32_t XorShift(std::uint32_t x);

    float GetRate() const { return mRate; }
    float GetPeriod(std::uint32_t channel) const { return mPeriod[channel]; }
    std::uint32_t GetChannelCount() const { return mChannels; }
    void SetRandomState(std::uint32_t state) { mRandom = state; }
    /** True when the last block found only zeros coming in and nothing held
        in any channel it crushes: it wrote +0 and moved only the hold
        clock, as running the channel would have. */
    bool IsResting() const { return mResting; }

private:
    /** The compander of one block: off, or its log scale and expander terms. */
    struct Companding
    {
        bool expand = false;
        float logMu = 1.0f;
        float expanderLog = 1.0f;
        float invMu = 1.0f;
    };
    float Quantise(float y) const;
    /** The crushed value of a held sample y: compressed, quantised,
        expanded and clamped. */
    float CrushHeld(float y, const Companding& k) const;
    /** Channel c holds nothing once a silent block left it only zeros;
        states that stopped in the denormal range (where denormals are not
        flushed) are set to +0 first. */
    bool HoldsNothing(std::uint32_t c);

    float mFs = 48000.0f;
    float mInvFs = 1.0f / 48000.0f;
    std::uint32_t mBlockSize = 0;
    SmootherInterpLPF mWetSmoother;
    AlignedFloatVector mWet;
    float mGainIn = 1.0f;
    float mGainOut = 1.0f;
    std::uint32_t mChannels = 0;

    float mRate = 1.0f;
    float mPeriod[2] = {1.0f, 1.0f};
    float mInvPeriod[2] = {1.0f, 1.0f};
    float mCounter[2] = {0.0f, 0.0f};
    float mHeld[2] = {0.0f, 0.0f};
    float mSlope[2] = {0.0f, 0.0f};

    float mDcB = 1.0f;
    float mDcA = 0.0f;
    float mDc[2] = {0.0f, 0.0f};

    struct Svf
    {
        float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
        float m0 = 0.0f, m1 = 0.0f, m2 = 1.0f;
        float ic1[2] = {0.0f, 0.0f};
        float ic2[2] = {0.0f, 0.0f};
    };
    Svf mSvf[2];

    float mThreshold = 1.0f / 256.0f;
    float mQ = 0.0f;
    float mOffset = 0.0f;
    float mStep = 0.0f;
    float mBits = -1.0f;

    float mAliasing = 0.0f;
    float mJitter = 0.0f;
    float mMu = 0.1f;
    float mMuThreshold = 0.1f;

    std::uint32_t mRandom = 1;
    float mRateOffset = 0.0f;
    float mJitterInterval = 480.0f;
    std::uint32_t mJitterCounter = 0;
    std::int32_t mJitterMode = 0;
    std::int32_t mHoldMode = 0;
    std::int32_t mRateSource = 0;

    bool mAntiAlias = false;
    bool mCompander = false;
    bool mFeedback = false;
    bool mResting = false;

    void UpdateAntiAlias();
};
} // namespace Quilvane::dsp
