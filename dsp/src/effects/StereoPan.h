#pragma once
// The auto-pan: a static pan position plus an LFO sweep, with a linear or
// equal-power law, an LFO polarity switch and a low-mono mode that keeps the
// bass centred and unpanned.

#include "effects/EffectTools.h"
#include "framework/AlignedAllocator.h"
#include "framework/ModuleContainer.h"
#include "modsources/LFO.h"
#include "primitives/MultibandSplitter.h"

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
extern template class ModuleContainer<LFO, MultibandSplitter>;

/** Inputs: 0 left, 1 right, 2 LFO rate modulation, 3 Amount modulation,
    4 Pan modulation. Outputs: left, right. Parameters: the LFO's 25, the
    splitter's 5, then the own 6. */
class StereoPan : public ModuleContainer<LFO, MultibandSplitter>
{
public:
    enum Param : std::uint32_t
    {
        kAmount = LFO::kParamCount + 5,
        kLoMono,
        kLoMonoCutoff,
        kPan,
        kPanMode,
        kInvert,
        kParamCount
    };

    explicit StereoPan(std::string moduleName = "StereoPan");

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** The gain of one side for a sweep amount, LFO value and pan term
        (−pan on the left, +pan on the right). */
    static float Gain(std::int32_t law, bool invert, float amount, float lfo, float pan);

    LFO& GetLFO() { return Child<0>(); }
    MultibandSplitter& GetSplitter() { return Child<1>(); }

private:
    ModuleParam& Own(std::uint32_t index) { return mOwnParams[index - kAmount]; }

    bool mLowMono = false;
    std::int32_t mLaw = 0;
    bool mInvert = false;
    SmootherInterpLPF mLFOSmoother[2];
    SmootherInterpLPF mAmountSmoother;
    SmootherInterpLPF mPanSmoother;
    SmootherLPF mCutoffSmoother{0.05};
    AlignedFloatVector mWork;
    std::uint32_t mRowSize = 0;
};
} // namespace Quilvane::dsp
