#pragma once
// The algorithmic reverb: the plate core behind an input band-limiter, with
// a stereo width control, an equal-power dry/wet mix and an output gain.

#include "effects/DattorroCore.h"
#include "effects/EffectTools.h"
#include "framework/AlignedAllocator.h"
#include "framework/ModuleContainer.h"

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** The plate core as the reverb exposes it: every parameter but the last
    (InterpType), which no processing reads. */
class ReverbCore : public DattorroCore
{
public:
    ReverbCore() : DattorroCore("") {}
    std::uint32_t GetNumParameters() const { return kInterpType; }
    ModuleParam* FindParam(std::uint32_t index)
    {
        return index < kInterpType ? DattorroCore::FindParam(index) : nullptr;
    }
};

extern template class ModuleContainer<ReverbCore>;

/** Inputs: 0 left, 1 right, 2 Wet modulation, 3 LPBandWith modulation,
    4 HPBandWith modulation, 5..9 the core's inputs 1..5, 10 MSMix
    modulation. Outputs: left, right. Parameters 0..12 are the core's. */
class Reverb : public ModuleContainer<ReverbCore>
{
public:
    enum Param : std::uint32_t
    {
        kLPBandWith = DattorroCore::kInterpType,
        kHPBandWith,
        kWet,
        kOutputGain,
        kMSMix,
        kParamCount
    };

    explicit Reverb(std::string moduleName = "Reverb");

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    DattorroCore& GetCore() { return Child<0>(); }
    /** Whether the inputs 0 and 1 of the blocks that follow hold +0
        throughout, as their writer knows: they are not read to find out. */
    void SetInputsSilent(bool silent) { mInputsSilent = silent; }
    /** True when a block on silent inputs 0 and 1 whose other inputs carry
        no live modulation would change nothing but the plate's modulation
        phases and write silence: nothing changed, the input filters and
        the plate at rest, every smoother settled where it is headed. */
    bool RestsSettled();
    /** What `count` such blocks of n frames in a row leave besides their
        silence. */
    void RepeatRest(std::uint32_t n, std::uint32_t count = 1);
    float GetLinearGain() const { return mGain; }
    float GetLowPassCutoff() const { return mLowCutoff; }

private:
    ModuleParam& Own(std::uint32_t index) { return mOwnParams[index - kLPBandWith]; }
    void UpdateLowPass();
    void UpdateHighPass();

    float mSampleRate = 48000.0f;
    /** First-order filters: b0, b1, a1. */
    float mLow[3] = {1.0f, 0.0f, 0.0f};
    float mHigh[3] = {1.0f, 0.0f, 0.0f};
    float mLowCutoff = 20000.0f;
    float mHighCutoff = 30.0f;
    float mLowState[2] = {};
    float mHighState[2] = {};
    bool mLowModulated = true;
    bool mHighModulated = true;
    bool mInputsSilent = false;

    SmootherInterpLPF mWetSmoother;
    SmootherInterpLPF mWidthSmoother;
    SmootherLPF mGainSmoother{0.002};
    float mGain = 1.0f;

    AlignedFloatVector mWork;
    std::uint32_t mRowSize = 0;
};
} // namespace Quilvane::dsp
