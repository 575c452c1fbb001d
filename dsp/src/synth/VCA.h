#pragma once
// The amplifier at the end of every voice of a part: the voice's stereo
// audio times its amplitude signal, the part volume in dB (with a
// modulation offset) and a velocity factor, each block-rate factor smoothed.

#include "framework/AlignedAllocator.h"
#include "framework/ModuleCloner.h"
#include "framework/Smoothers.h"
#include "framework/UnitModule.h"

#include <cstdint>

namespace Quilvane::Processor
{
/** One voice's amplifier, with an empty name: inputs 0 and 1 the voice's
    audio, 2 its amplitude signal (per frame), 3 the volume modulation (its
    first value, when its marker is set); outputs 0 and 1. Parameters 0
    "Volume" (-70..+12 dB, Exponential curve -2; position 0 is silence), 1
    "VeloModAmount", 2 "Velocity" (0..1). One thread at a time; nothing
    allocates after PrepareImpl. */
class VCA : public dsp::UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kVolume = 0,
        kVeloModAmount,
        kVelocity
    };

    VCA();

    /** Smoother blocks sized for maxFrames; smoothers set for the rate and
        a line of maxFrames frames. */
    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    /** Amount and velocity jump to their parameter values (the volume jumps
        in the next control pass, the reset having set the reset-pending flag). */
    void ResetImpl(bool hard) override;
    /** New volume, amount and velocity targets. True. */
    bool ControlPass(const dsp::ProcessContext& context) override;
    /** Output = input × amplitude × volume × (velocity × amount + 1 − amount). True. */
    bool AudioPass(const dsp::ProcessContext& context) override;

    /** On: every output sample is 0 + the product, as a sum into silent
        channels has it (a negative zero comes out positive), so that the
        amplifier can write straight into channels its owner would otherwise
        fill with 0 + its output. Off (the default): the product alone. */
    void SetSumsIntoSilence(bool on) { mZeroBias = on ? 0.0f : -0.0f; }

    /** The gain of a volume in dB: exactly 0 at -70 dB. */
    static float GainOfDecibels(float decibels);

    float GetVolumeDb() const { return mVolumeDb; }
    float GetVolumeModInput() const { return mVolumeModInput; }
    bool IsVolumeModulated() const { return mVolumeModulated != 0; }
    const dsp::SmootherInterpLPF& GetVolumeSmoother() const { return mVolumeSmoother; }
    const dsp::SmootherInterpLPF& GetAmountSmoother() const { return mAmountSmoother; }
    const dsp::SmootherInterpLPF& GetVelocitySmoother() const { return mVelocitySmoother; }

private:
    /** A new volume in dB: jump after a reset, glide otherwise. */
    void ApplyVolume(float decibels);

    /** Added to every output sample: -0 leaves each product as it is, +0
        turns a negative zero positive and leaves every other value. */
    float mZeroBias = -0.0f;
    float mVolumeDb = 0.0f;
    float mVolumeModInput = 0.0f;
    std::uint8_t mVolumeModulated = 1;
    dsp::SmootherInterpLPF mVolumeSmoother;
    float* mVolumeBlock = nullptr;
    dsp::SmootherInterpLPF mAmountSmoother;
    float* mAmountBlock = nullptr;
    dsp::SmootherInterpLPF mVelocitySmoother;
    float* mVelocityBlock = nullptr;
    dsp::AlignedFloatVector mSmootherBlocks;
};

/** Sixteen amplifiers, voice v on inputs 4v..4v+3 and outputs 2v, 2v+1. */
using VCACloner = engine::ModuleCloner<VCA, 16, engine::ClonerMode::kPerVoice>;
} // namespace Quilvane::Processor

extern template class ::Quilvane::engine::ModuleCloner<::Quilvane::Processor::VCA, 16,
                                                       ::Quilvane::engine::ClonerMode::kPerVoice>;
