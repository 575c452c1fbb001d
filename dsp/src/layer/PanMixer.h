#pragma once
// The first stage of a layer voice: both parts' stereo outputs, each scaled
// by its per-sample gain and panned, mixed into one stereo signal.

#include "framework/AlignedAllocator.h"
#include "framework/ModuleCloner.h"
#include "framework/Smoothers.h"
#include "framework/UnitModule.h"

#include <array>
#include <cstdint>
#include <string>

namespace Quilvane::Processor
{
/** One voice's pan mixer. Inputs: 0/1 part 1 left/right, 2/3 part 2
    left/right, 4/5 the part gains (one value per frame), 6/7 modulation of
    "Part1Pan"/"Part2Pan". Outputs: left, right. The pan law is linear in
    amplitude with unity gain at the centre; a mono part feeds its left input
    to both sides. */
class PanMixer : public dsp::UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kPart1Pan = 0,
        kPart2Pan,
        kPanLink,
        kPart1Stereo,
        kPart2Stereo
    };

    explicit PanMixer(std::string moduleName = std::string());

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    /** Both pans jump to their parameter values. */
    void ResetImpl(bool hard) override;
    bool ControlPass(const dsp::ProcessContext& context) override;
    bool AudioPass(const dsp::ProcessContext& context) override;

    /** True when the voice's output may differ between left and right: a
        stereo part, or a pan away from the exact centre. */
    bool IsStereo();
    /** True when the last block's right output was written apart from its
        left one (every form but the centred mono one). */
    bool WroteStereo() const { return mWroteStereo; }

    const dsp::SmootherLPF& GetPanSmoother(std::uint32_t part) const { return mPan[part]; }

private:
    std::array<dsp::SmootherLPF, 2> mPan;
    /** The smoothed pan of part 1, then of part 2, one block each. */
    dsp::AlignedFloatVector mPanBuffers;
    std::uint32_t mStride = 0;
    std::array<bool, 2> mPartStereo{};
    bool mWroteStereo = false;
};

/** The layer's 16 pan mixers, one per voice. */
class PanMixers : public engine::ModuleCloner<PanMixer, 16, engine::ClonerMode::kPerVoice>
{
public:
    PanMixers();
};
} // namespace Quilvane::Processor

extern template class ::Quilvane::engine::ModuleCloner<::Quilvane::Processor::PanMixer, 16,
                                                       ::Quilvane::engine::ClonerMode::kPerVoice>;
