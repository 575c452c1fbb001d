#pragma once
// A model of the two-channel bucket-brigade ensemble chorus of a vintage
// polyphonic synthesizer: fixed analog-prototype filters around two clocked
// 512-cell delays swept by an LFO, with optional hiss and a soft input
// nonlinearity, three preset modes and a manual one.

#include "effects/EffectTools.h"
#include "effects/FlangerBelLite.h"
#include "effects/LFOEffect.h"
#include "framework/AlignedAllocator.h"

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** A filter of order N in transposed direct form II, one state set per
    channel: out = b0 x + s1; s_k = b_k x − d_k out + s_(k+1). */
template <std::uint32_t N>
struct Tdf2Filter
{
    float b[N + 1] = {};
    float d[N] = {};
    float s[2][N] = {};

    float Run(std::uint32_t c, float x)
    {
        const float out = b[0] * x + s[c][0];
        for (std::uint32_t k = 0; k + 1 < N; ++k)
            s[c][k] = b[k + 1] * x - d[k] * out + s[c][k + 1];
        s[c][N - 1] = b[N] * x - d[N - 1] * out;
        return out;
    }
    void Clear()
    {
        for (auto& channel : s)
            for (float& v : channel)
                v = 0.0f;
    }
    /** True when no state lies further than `level` from `at` (a NaN does). */
    bool IsQuiet(float level, float at = 0.0f) const
    {
        for (const auto& channel : s)
            for (const float v : channel)
                if (!(v - at <= level && at - v <= level))
                    return false;
        return true;
    }
};

/** Inputs: 0 left, 1 right, 2 WetMix modulation, 3 DepthMs modulation.
    Outputs: left, right (without it, the mono mix goes to the left).
    Parameters: the LFO's 25, then the own 12. */
class Juno6Chorus : public LFOEffect
{
public:
    enum Param : std::uint32_t
    {
        kModeSelector = LFO::kParamCount,
        kWetMix,
        kRateHz,
        kMidiSync,
        kRateSync,
        kDepthMs,
        kManLFOPhase,
        kNoiseGaindB,
        kWetMixKnobOn,
        kDistA,
        kDistB,
        kOutputGainLin,
        kParamCount
    };

    Juno6Chorus(bool randomPhase, std::uint32_t cells);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** The delay sweep's ends in seconds (cells x clock period). */
    double GetShortestDelay() const { return double(mCells) * mTmin; }
    double GetLongestDelay() const { return double(mCells) * (mTmin + mTrange); }
    std::int32_t GetMode() const { return mMode; }
    /** True once a silent block left the delays holding only the cells'
        quiet level and the filters nothing above the rest level (they were
        set to that then): silent blocks are then written as exact silence
        without running the delays, whose clocks alone move on as they
        would. Never with hiss on. */
    bool IsResting() const { return mResting; }

private:
    void UpdateFilters();
    /** The value each cell takes from a silent input: the bias, after the
        input curve's offset when it is on. */
    float QuietCellValue() const;
    /** What the output filters take for a delay read-out. */
    float WetLevel(float readOut) const;
    /** After a silent block that ran the delays: rests (setting the tail to
        its quiet state) when the block's output, the cells and the filter
        states hold nothing above the rest level. */
    void CheckForRest(float* const outs[2], std::uint32_t n);
    /** The delays filled with `cell` (their clocks started afresh unless
        kept), the filter states emptied. */
    void ClearTail(float cell, bool keepClocks);
    /** The delays' clock frequency at an LFO value. */
    float ClockFrequency(float lfo) const
    {
        const double period = mTmin + mTrange * (double(lfo) + 1.0) * 0.5;
        return static_cast<float>(1.0 / period);
    }
    ModuleParam& Own(std::uint32_t index) { return mOwnParams[index - kModeSelector]; }

    float mSampleRate = 48000.0f;
    std::uint32_t mBlock = 0;
    std::uint32_t mCells = 512;
    BucketBrigade mDelay[2];
    double mTmin = 0.0;
    double mTrange = 0.0;
    std::int32_t mMode = 0;
    float mRate = 0.0f;
    std::uint32_t mNoise = 1;
    float mNoiseNorm = 0.0f;
    float mNoiseGain = 0.0f;
    float mA = 0.0f;
    float mB = 0.0f;
    bool mNonlinear = false;
    float mOutputGain = 1.0f;
    bool mDepthWasActive = true;
    bool mResting = false;
    /** The cells' value and the output filters' constant when the rest
        began: a changed input curve wakes the delays, as it would move a
        running delay's cells or step its output filters. */
    float mRestCell = 0.0f;
    float mRestWet = 0.0f;
    std::uint32_t mRestCheckWait = 0;

    Tdf2Filter<1> mHP1, mHP2, mLP1, mLP2;
    Tdf2Filter<4> mLP4;
    Tdf2Filter<5> mLP5;
    Tdf2Filter<2> mBP;

    SmootherInterpLPF mWetSmoother;
    AlignedFloatVector mWork;
    std::uint32_t mRowSize = 0;
};
} // namespace Quilvane::dsp
