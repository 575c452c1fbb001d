#pragma once
// The effect variants of the master bus's two slots: the delay slot's digital
// delay, octaver delay and tape echo, and the reverb slot's plate reverb and
// convolution reverb. Each drives every alternative's dry/wet amount from one
// "WetInternal" parameter and re-ranges some of the alternatives' parameters
// for the master bus.

#include "effects/Delay.h"
#include "effects/OctaverDelay.h"
#include "effects/Reverb.h"
#include "effects/SpaceEchoLite.h"
#include "framework/ModuleVariant.h"
#include "master/ConvoReverbWrapper.h"

#include <array>
#include <cstdint>

namespace Quilvane::Processor
{
using MasterDelayVariant = engine::ModuleVariant<3, 2, dsp::Delay, dsp::OctaverDelay, dsp::SpaceEchoLite>;
using MasterReverbVariant = engine::ModuleVariant<3, 2, dsp::Reverb, engine::ConvoReverbWrapper<false>>;

/** The tempo-synced delay times the master delays offer, in whole notes. */
extern const std::array<float, 9> kMasterSyncValues;

/** Delay (0-12), OctaverDelay (13-59), TapeEcho (60-73), the variant's five
    switches (74-78), "WetInternal" (79), "Delay_RateType" (80) and
    "OctaverDelay_RateType" (81). 25 inputs, 2 outputs. */
class MasterDelay : public MasterDelayVariant
{
public:
    static constexpr std::uint32_t kInputCount = 25;
    static constexpr std::uint32_t kOctaverFirst = 13;
    static constexpr std::uint32_t kTapeEchoFirst = 60;
    static constexpr std::uint32_t kWetInternal = 79;
    /** Own indices of the appended parameters. */
    static constexpr std::uint32_t kOwnWetInternal = 5;
    static constexpr std::uint32_t kOwnDelayRateType = 6;
    static constexpr std::uint32_t kOwnOctaverRateType = 7;

    MasterDelay();

    /** Applies a changed rate type to its delay's sync switches, then the
        variant's own control pass. */
    bool ControlPass(const dsp::ProcessContext& context) override;

    /** True when the next block, on silent inputs that carry no live
        modulation, would change nothing and write silence: the digital
        delay in effect without a switch moving, no switch or parameter
        changed, the delay at rest and settled (see Delay::RestsSettled). */
    bool RepeatsRest(const dsp::ProcessContext& context);
    /** What such a block leaves besides its silence: the variant's and the
        delay's flags as their run clears them. */
    void RepeatRest(const dsp::ProcessContext& context);
};

/** Reverb (0-17), ConvoReverb (18-73), the variant's five switches (74-78)
    and "WetInternal" (79). 13 inputs, 2 outputs. */
class MasterReverb : public MasterReverbVariant
{
public:
    static constexpr std::uint32_t kInputCount = 13;
    static constexpr std::uint32_t kConvoFirst = 18;
    static constexpr std::uint32_t kWetInternal = 79;
    static constexpr std::uint32_t kOwnWetInternal = 5;

    MasterReverb();

    /** True when the next block, on silent inputs that carry no live
        modulation, would change nothing but the plate's modulation phases
        and write silence: the plate in effect without a switch moving, no
        switch or parameter changed, the plate at rest and settled (see
        Reverb::RestsSettled). */
    bool RepeatsRest(const dsp::ProcessContext& context);
    /** What such a block leaves besides its silence: the plate's
        modulation phases moved on, the flags cleared as a run clears them;
        `count` such blocks in a row at once. */
    void RepeatRest(const dsp::ProcessContext& context, std::uint32_t count = 1);
};

/** The alternative whose parameters a display reads: the one "ModuleType"
    asks for, unless a fade from the running one has not finished. */
template <class Variant>
std::uint64_t AlternativeInEffect(Variant& variant)
{
    const std::uint64_t requested =
        engine::VariantSwitcher::TypeIndexOf(variant.GetOwnParam(Variant::kModuleType).GetValue());
    const std::uint64_t running = variant.GetSwitcher().GetActiveIndex();
    const bool fading = engine::VariantSwitcher::IsOn(variant.GetOwnParam(Variant::kFadeOnModuleChange).GetValue());
    return requested != running && fading ? running : requested;
}
} // namespace Quilvane::Processor

extern template class ::Quilvane::engine::ModuleVariant<3, 2, ::Quilvane::dsp::Delay, ::Quilvane::dsp::OctaverDelay,
                                                        ::Quilvane::dsp::SpaceEchoLite>;
extern template class ::Quilvane::engine::ModuleVariant<3, 2, ::Quilvane::dsp::Reverb,
                                                        ::Quilvane::engine::ConvoReverbWrapper<false>>;
