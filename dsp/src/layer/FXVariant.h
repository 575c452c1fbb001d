#pragma once
// The content of one insert effect slot: seventeen effect types of which
// one runs, one dry/wet control for all of them and the tempo-sync
// selectors of the effects whose rate or time can follow the host tempo.

#include "distortion/BitCrusher.h"
#include "dynamics/Compressor.h"
#include "effects/Chorus.h"
#include "effects/Delay.h"
#include "effects/Flanger.h"
#include "effects/FlangerBelLite.h"
#include "effects/Juno6Chorus.h"
#include "effects/OctaverDelay.h"
#include "effects/Phaser.h"
#include "effects/Reverb.h"
#include "effects/SpaceEchoLite.h"
#include "effects/StereoPan.h"
#include "effects/SuperUnison.h"
#include "filters/MultiModeFilterPresets.h"
#include "framework/EmptyModule.h"
#include "framework/IOSubset.h"
#include "framework/IgnoreInputs.h"
#include "framework/ModuleVariant.h"
#include "layer/Disto.h"
#include "layer/ParamEq.h"

#include <cstdint>
#include <string>

namespace Quilvane::Processor
{
/** The ensemble chorus as an insert effect (random start phase, 512 cells). */
class JunoChorus : public dsp::Juno6Chorus
{
public:
    JunoChorus();
};
} // namespace Quilvane::Processor

#define QUILVANE_FX_VARIANT_BASE                                                                                       \
    ::Quilvane::engine::ModuleVariant<                                                                                 \
        3u, 2u, ::Quilvane::engine::EmptyModule, ::Quilvane::dsp::MultiModeFilterPresetChromalyFX,                     \
        ::Quilvane::engine::IgnoreInputs<::Quilvane::dsp::ParamEq<5u>, 2u>, ::Quilvane::dsp::Compressor,               \
        ::Quilvane::Processor::DistoContainer<::Quilvane::Processor::DistoDefaultFilterModes>,                         \
        ::Quilvane::engine::IOSubset<::Quilvane::dsp::BitCrusher, 10u, 2u>, ::Quilvane::dsp::Chorus,                   \
        ::Quilvane::Processor::JunoChorus, ::Quilvane::engine::IgnoreInputs<::Quilvane::dsp::StereoPan, 2u>,           \
        ::Quilvane::dsp::Phaser, ::Quilvane::dsp::FlangerBelLite, ::Quilvane::dsp::Reverb, ::Quilvane::dsp::Delay,     \
        ::Quilvane::dsp::OctaverDelay, ::Quilvane::dsp::SpaceEchoLite, ::Quilvane::dsp::Flanger,                       \
        ::Quilvane::dsp::SuperUnison>

extern template class QUILVANE_FX_VARIANT_BASE;

namespace Quilvane::Processor
{
/** One insert slot: 85 inputs (0/1 the signal, 2 shared modulation, then
    each type's further inputs), 2 outputs; 424 parameters of the types,
    then "ModuleType" to "FadeOnModuleChange", "Dry_Wet" and the eight
    "_RateType" selectors (ids 424 to 437). */
class FXVariant : public QUILVANE_FX_VARIANT_BASE
{
public:
    /** Effect types, the values of "ModuleType". */
    enum Type : std::uint32_t
    {
        kNone = 0,
        kFilter,
        kEqualiser,
        kCompressor,
        kDistortion,
        kBitCrusher,
        kChorus,
        kEnsemble,
        kAutoPan,
        kPhaser,
        kFlangerLite,
        kReverb,
        kDelay,
        kOctaver,
        kTapeEcho,
        kFlanger,
        kUnison,
        kTypeCount
    };

    /** Flat ids of the own parameters. */
    enum Id : std::uint32_t
    {
        kModuleTypeId = 424,
        kBypassId = 425,
        kCopyOnBypassId = 426,
        kDryWetId = 429,
        kFirstRateTypeId = 430,
        kRateTypeCount = 8
    };

    /** The first flat id of each type's parameters. */
    static constexpr std::uint32_t kFirstIds[kTypeCount] = {0,   1,   19,  47,  70,  134, 150, 166, 203,
                                                            239, 271, 305, 323, 336, 383, 397, 415};

    explicit FXVariant(std::string moduleName);

    /** The generic switching, then the bypass rule and the sync selectors. */
    bool ControlPass(const dsp::ProcessContext& context) override;
    /** The generic pass; when no effect produced the outputs (a type beyond
        the list, or an effect that did not run), they are cleared rather
        than left holding an old block. */
    bool AudioPass(const dsp::ProcessContext& context) override;

    /** No effect selected, in effect or fading in or out, no bypass, and no
        change or reset waiting: a block would copy the signal inputs to the
        outputs and leave every state as it is. */
    bool IsRestingEmpty();

private:
    void ApplyPresets();
};
} // namespace Quilvane::Processor
