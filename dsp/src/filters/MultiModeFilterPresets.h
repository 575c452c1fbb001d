#pragma once
// Two user-facing faces of the multi-mode filter: the insert-effect filter
// (type and slope choices, combs, dry/wet mix) and the per-voice filter
// choice (sixteen responses, bell gain, FM).

#include "filters/MultiModeFilter.h"
#include "framework/AlignedAllocator.h"
#include "framework/ModuleContainer.h"
#include "framework/Smoothers.h"

#include <array>
#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
extern template class ModuleContainer<MultiModeFilter>;

/** The insert-effect filter: low-, high- or band-pass with a separate slope,
    or one of the two combs, mixed with the dry signal. Inputs: 0/1 audio,
    2 `Wet` modulation, 3 cutoff modulation, 4 Q modulation. */
class MultiModeFilterPresetChromalyFX : public ModuleContainer<MultiModeFilter>
{
public:
    /** Own parameter indices (add GetChildParameterCount() for flat positions). */
    enum Own : std::uint32_t
    {
        kWet = 0,
        kMode,
        kFreq,
        kQ,
        kSlope,
        kCombFreq
    };

    explicit MultiModeFilterPresetChromalyFX(std::string moduleName);

    MultiModeFilter& Filter() { return Child<0>(); }
    /** The flat parameter position of an own parameter. */
    std::uint32_t OwnPosition(Own own) const { return GetChildParameterCount() + own; }

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

private:
    AlignedFloatVector mWetRow;
    SmootherInterpLPF mWetSmoother;
};

/** The per-voice multi-mode filter choice: sixteen responses. Inputs: 0/1
    audio, 2 cutoff modulation, 3 Q modulation, 4 FM depth modulation, 5 FM
    signal, 6 bell gain modulation. */
class MultiModeFilterPresetChromalyFilter : public ModuleContainer<MultiModeFilter>
{
public:
    enum Own : std::uint32_t
    {
        kMode = 0,
        kFreq,
        kQ,
        kGaindB,
        kStereo,
        kFMAmount
    };

    explicit MultiModeFilterPresetChromalyFilter(std::string moduleName);

    MultiModeFilter& Filter() { return Child<0>(); }
    std::uint32_t OwnPosition(Own own) const { return GetChildParameterCount() + own; }

    /** The inner mode id of each own `Mode` choice. */
    static const std::array<std::uint32_t, 16> kModeIds;

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;
};
} // namespace Quilvane::dsp
