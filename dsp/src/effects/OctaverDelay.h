#pragma once
// The pitch-shifting echo: two pitch-shift delays with a dry/wet mix and
// three routings (one shifter with its own feedback, or the repeats bouncing
// between the two shifters so every second repeat lands an octave up or down).

#include "effects/PitchShiftDelay.h"
#include "framework/AlignedAllocator.h"
#include "framework/ModuleContainer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::dsp
{
extern template class ModuleContainer<PitchShiftDelay, PitchShiftDelay>;

/** Inputs: 0 left, 1 right, 2..10 modulation of DryWet, the delay time,
    Feedback, HPFreq, LPFreq, PitchShift, Spray, DelayOffset, Detune.
    Outputs: left, right. Children "PitchShiftDelay1" (0..15) and
    "PitchShiftDelay2" (16..31), own parameters from 32. */
class OctaverDelay : public ModuleContainer<PitchShiftDelay, PitchShiftDelay>
{
public:
    enum Param : std::uint32_t
    {
        kMode = 2 * PitchShiftDelay::kParamCount,
        kStereo,
        kDryWet,
        kDelayTimeMs,
        kDelayTimeSynced,
        kFeedback,
        kPitchShift,
        kWindow,
        kSpray,
        kHPFreq,
        kLPFreq,
        kMidiSync,
        kRateSyncedType,
        kDelayOffset,
        kDetune,
        kParamCount
    };

    explicit OctaverDelay(std::string moduleName);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** Replaces the sync table of the container and both children and
        re-steps DelayTimeSynced over it. Not for the audio thread. */
    void SetSyncNotes(const std::vector<float>& notes);

    PitchShiftDelay& First() { return Child<0>(); }
    PitchShiftDelay& Second() { return Child<1>(); }
    std::int32_t GetMode() const { return mMode; }

private:
    ModuleParam& Own(std::uint32_t index) { return mOwnParams[index - kMode]; }
    float Modulated(std::uint32_t index, const ProcessContext& context, std::uint32_t input)
    {
        return Own(index).GetModulatedValue(context, input);
    }
    /** Sets the same plain value on a parameter of both children. */
    void SetBoth(std::uint32_t childParam, float value);

    std::int32_t mMode = 0;
    std::uint32_t mMaxBlock = 0;
    std::vector<float> mSyncNotes;
    SmootherInterpLPF mWetSmoother;
    SmootherInterpLPF mCrossSmoother;
    AlignedFloatVector mWork;
    std::uint32_t mRowSize = 0;
};
} // namespace Quilvane::dsp
