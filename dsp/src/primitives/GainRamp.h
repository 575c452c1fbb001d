#pragma once
// The processor's master gains: a one-pole gain smoother turned into one
// gain per frame of a block, in closed form, and applied to the output.

#include "DspMath.h"
#include "framework/Smoothers.h"

#include <cmath>
#include <cstdint>

namespace Quilvane
{
namespace Processor
{
/** A gain in decibels as a factor: 2^(dB × 0.1660964), that is 10^(dB/20). */
using dsp::DecibelsToGain;

/** True when the smoother has arrived: its current value is its target. */
inline bool IsSettled(const dsp::SmootherLPF& gain)
{
    return gain.mCurrent == gain.mTarget;
}

/** True when the smoother is settled on a target that, as the float FillGainRamp writes, is
    finite and not negative: +0 multiplied by such a gain stays +0 in every bit. */
inline bool SettledGainKeepsZero(const dsp::SmootherLPF& gain)
{
    const auto target = static_cast<float>(gain.mTarget);
    return IsSettled(gain) && std::isfinite(target) && !std::signbit(target);
}

/** Writes the gain of each of `frames` frames (a multiple of 4) into
    `gains` and advances the smoother by as much: frame k (k = 1, 2, ...)
    gets target + (current − target) × d^k with d = 1 − c, a distance below
    the snap threshold × d / c counting as 0. Computed in double, four
    frames per step. A settled smoother writes its target everywhere. */
void FillGainRamp(dsp::SmootherLPF& gain, float* gains, std::uint32_t frames);

/** Multiplies `frames` samples (a multiple of 4) by per-frame gains. */
void MultiplyByGains(float* samples, const float* gains, std::uint32_t frames);
} // namespace Processor
} // namespace Quilvane
