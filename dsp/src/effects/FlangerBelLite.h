#pragma once
// A model of a clocked analog bucket-brigade flanger: fixed analog-prototype
// filters around two 256-cell bucket-brigade delays whose clock follows a
// control voltage made of an LFO, a manual offset and a depth, with
// regeneration and an equal-power mix, in a voltage-like domain.

#include "effects/EffectTools.h"
#include "effects/LFOEffect.h"
#include "framework/AlignedAllocator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::dsp
{
/** A ring of cells advanced by a clock counted in fractional ticks per
    sample: each tick moves one cell out and writes the input, linearly
    interpolated at the tick's instant, into its place; the output is rebuilt
    from the cell staircase with a four-point third-order kernel. */
struct BucketBrigade
{
    std::vector<float> cells;
    std::uint32_t writeIndex = 0;
    float phase = 0.0f;
    float previousInput = 0.0f;
    /** The last three cell values that left the delay (c0 newest). */
    float c0 = 0.0f;
    float c1 = 0.0f;
    float c2 = 0.0f;

    /** Sizes the ring (at least one cell). Not for the audio thread. */
    void Resize(std::uint32_t count);
    /** Fills every cell, the previous input and the read-outs with a bias,
        and starts the clock afresh. */
    void Fill(float bias);
    /** The same fill, leaving the clock's phase and position as they are. */
    void Settle(float value);
    /** What Step does to the clock, with every cell, the previous input and
        the read-outs already equal to the input: they would stay so, and
        only the clock moves. */
    void TickQuietly(float samplesPerTick)
    {
        if (cells.empty())
            return;
        phase += 1.0f / samplesPerTick;
        while (phase >= 1.0f)
        {
            writeIndex = writeIndex + 1 == cells.size() ? 0 : writeIndex + 1;
            phase -= 1.0f;
        }
    }
    /** True when every cell, the previous input and the read-outs lie within
        `level` of `value` (a NaN does not). */
    bool HoldsOnly(float value, float level) const;
    /** One sample: input v with `samplesPerTick` samples between clock ticks
        (fs / f); answers the rebuilt output e0 − residual, before the
        caller's offset. */
    float Step(float v, float samplesPerTick);

    /** The staircase kernel at t samples: the integral of the four-point
        third-order Lagrange kernel from 0 to t, minus 1/2. */
    static float Kernel(float t);
};

/** Inputs: 0 left, 1 right, 2 MixWet modulation, 3 ManualRange modulation.
    Outputs: left, right. Parameters: the LFO's 25, then the own 9. */
class FlangerBelLite : public LFOEffect
{
public:
    enum Param : std::uint32_t
    {
        kMixWet = LFO::kParamCount,
        kRegen,
        kAutoRateUnSync,
        kAutoRateSync,
        kAutoSync,
        kAutoDepth,
        kManualRange,
        kReverseMod,
        kStereoInputMix,
        kParamCount
    };

    explicit FlangerBelLite(std::string moduleName = "FlangerBelLite");

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** The bucket-brigade clock in hertz for a control voltage. */
    static float ClockFrequency(float cv);
    /** The flanger's synced-duration table (28 entries, whole notes). */
    static const std::vector<float>& SyncTable();

    float GetClock(std::uint32_t channel) const { return mLastClock[channel]; }

private:
    /** One-pole filter (b0, b1, a1) and its per-channel state. */
    struct OnePole
    {
        float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
        float z[2] = {0.0f, 0.0f};
        float Run(std::uint32_t c, float x)
        {
            const float out = b0 * x + z[c];
            z[c] = b1 * x - a1 * out;
            return out;
        }
    };
    /** A third-order section in transposed direct form II. */
    struct ThirdOrder
    {
        float b[4] = {};
        float d[3] = {};
        float s[2][3] = {};
        float Run(std::uint32_t c, float x)
        {
            const float out = b[0] * x + s[c][0];
            s[c][0] = b[1] * x + s[c][1] - d[0] * out;
            s[c][1] = b[2] * x + s[c][2] - d[1] * out;
            s[c][2] = b[3] * x - d[2] * out;
            return out;
        }
    };

    ModuleParam& Own(std::uint32_t index) { return mOwnParams[index - kMixWet]; }
    /** Row r of the work buffer. */
    float* WorkRow(std::uint32_t r);

    // The audio pass's steps, in the order it takes them.
    /** Input selection, scaling and the input biquad into the dry and delay input rows. */
    void FilterInput(const float* inL, const float* inR, std::uint32_t n);
    /** The LFO, the control voltages and the clock rows. */
    void ComputeClocks(const ProcessContext& context, std::uint32_t n);
    /** The delays, the filter chain and the mix into the outputs. */
    void RunDelays(const ProcessContext& context, std::uint32_t n);

    float mSampleRate = 48000.0f;
    float mDepth = 0.0f;
    float mManual = 0.0f;
    float mRegen = 0.0f;

    BucketBrigade mDelay[2];
    float mFeedback[2] = {0.0f, 0.0f};
    float mLastClock[2] = {0.0f, 0.0f};

    /** Input biquad (transposed direct form II). */
    float mInB[3] = {};
    float mInA[2] = {};
    float mInS[2][2] = {};
    ThirdOrder mSectionA;
    ThirdOrder mSectionB;
    OnePole mHigh725;
    OnePole mHigh05;
    OnePole mHigh380;
    OnePole mHigh11;
    OnePole mLow7600;

    SmootherInterpLPF mWetSmoother;
    SmootherSRL mInputMixSlew{0.01f};
    SmootherSRL mVoltageSlew[2] = {SmootherSRL(0.01f), SmootherSRL(0.01f)};

    AlignedFloatVector mWork;
    std::uint32_t mRowSize = 0;
};

} // namespace Quilvane::dsp
