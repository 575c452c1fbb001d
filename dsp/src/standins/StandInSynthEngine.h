#pragma once
// Stand-in for `Quilvane::Processor::SynthEngine`, the voice stage of a synth
// part: an unnamed container of the per-voice engine variants (335
// parameters, 0-334) and two own parameters, "EnginePresetLoading" (335) and
// "LayerTuning" (336).

#include "standins/StandInEngineVariant.h"

#define QUILVANE_STANDIN_SYNTH_ENGINE_CHILDREN ::Quilvane::Processor::StandInEngineVariantCloner

QUILVANE_EXTERN_STANDIN_CONTAINER(QUILVANE_STANDIN_SYNTH_ENGINE_CHILDREN);

namespace Quilvane
{
namespace Processor
{
/** Stand-in synth engine: the voices keep their parameters; nothing sounds. */
class StandInSynthEngine : public StandInContainer<QUILVANE_STANDIN_SYNTH_ENGINE_CHILDREN>
{
public:
    /** Inputs of the part that holds this engine: 112 per voice, then 4 per
        voice for the amplifiers. */
    static constexpr std::uint32_t kPartInputCount = 1856;

    StandInSynthEngine();

    /** The engine variant of a voice. */
    StandInEngineVariant& GetVoice(std::uint32_t voice) { return Child<0>().Clone(voice); }

    /** The plain value at a position 0 to 311 of a voice's four oscillator
        alternatives, written through `out`; nothing for other positions
        (the variant's own parameters are read from its records). */
    void GetEngineParameter(std::uint32_t voice, std::uint32_t position, float* out);

    /** A matrix destination's current position, by destination type 0 to 7;
        0 for any other type. The part's amplifiers answer type 7. */
    float GetDestinationValue(std::uint32_t type, StandInVoiceCloner& amplifiers);
};
} // namespace Processor
} // namespace Quilvane
