#pragma once
// A first-order high-pass that removes the DC offset of up to four channels
// at once, with one cutoff parameter.

#include "framework/UnitModule.h"

#include <array>
#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** High-pass s / (s + 2π·fc) through the bilinear transform (no
    pre-warping), N channels, four samples of each at once: input channel c
    into output channel c. One parameter, "ConfCutoff" (Linear, 1
    to 20 Hz). Coefficients are 0, and the output silent, until the first
    prepare. Audio thread only after construction; nothing allocates. */
template <std::uint32_t N>
class DCBlockerN : public UnitModule
{
    static_assert(N >= 1 && N <= 4, "up to four channels");

public:
    DCBlockerN(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount);

    /** Keeps the sample rate, reads the cutoff, computes the coefficients
        and clears the state. */
    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    /** Clears the state. */
    void ResetImpl(bool hard) override;
    /** A changed cutoff: new coefficients and a cleared state. True. */
    bool ControlPass(const ProcessContext& context) override;
    /** Filters the block. True. */
    bool AudioPass(const ProcessContext& context) override;

    float GetSampleRate() const { return mSampleRate; }
    float GetCutoff() const { return mCutoff; }
    float GetB0() const { return mB0; }
    float GetB1() const { return -mB0; }
    float GetA1() const { return mA1; }
    /** Every input sample is taken times `gain` (the product a pass scaling
        the inputs first would store), from the next block on. */
    void SetInputGain(float gain)
    {
        mInputGain = gain;
        mInputScaled = gain != 1.0f;
    }
    /** The transposed direct form's state of a channel: b1 x[n-1] - a1 y[n-1]. */
    float GetState(std::uint32_t channel) const { return -mB0 * mLastIn[channel] - mA1 * mLastOut[channel]; }

private:
    void UpdateCoefficients();
    void ClearState();
    /** Runs K channels' recursions from and into the given last inputs and
        outputs. */
    template <std::uint32_t K>
    void Filter(const float* const* in, float* const* out, std::uint32_t frames, float* lastInputs,
                float* lastOutputs) const;
    template <std::uint32_t K, bool Scaled>
    void FilterScaled(const float* const* in, float* const* out, std::uint32_t frames, float* lastInputs,
                      float* lastOutputs) const;

    float mSampleRate = 1.0f;
    float mCutoff = 1.0f;
    float mB0 = 0.0f;
    float mA1 = 0.0f;
    float mInputGain = 1.0f;
    bool mInputScaled = false;
    /** p to p⁸ of the pole p = -a1. */
    alignas(16) std::array<float, 8> mPowers{};
    /** Each channel's last input and output. */
    std::array<float, N> mLastIn{};
    std::array<float, N> mLastOut{};
};

extern template class DCBlockerN<2>;
} // namespace Quilvane::dsp
