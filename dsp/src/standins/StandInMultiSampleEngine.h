#pragma once
// Stand-in for `Quilvane::Processor::MultiSampleEngine`, the sound engine of a
// sample part: an unnamed container of the per-voice SFZ voice players (46
// parameters, 0-45) and four own parameters (46-49, the last "LayerTuning").

#include "standins/StandInModule.h"

#define QUILVANE_STANDIN_MULTISAMPLE_ENGINE_CHILDREN ::Quilvane::Processor::StandInVoiceCloner

QUILVANE_EXTERN_STANDIN_CONTAINER(QUILVANE_STANDIN_MULTISAMPLE_ENGINE_CHILDREN);

namespace Quilvane
{
namespace Processor
{
/** Stand-in multi-sample engine: the players keep their parameters; nothing
    is loaded or played. */
class StandInMultiSampleEngine : public StandInContainer<QUILVANE_STANDIN_MULTISAMPLE_ENGINE_CHILDREN>
{
public:
    /** Inputs of the part that holds this engine: 9 per voice, then 4 per
        voice for the amplifiers. */
    static constexpr std::uint32_t kPartInputCount = 208;
    static constexpr std::uint32_t kPlayerParameterCount = 46;

    StandInMultiSampleEngine();

    /** The per-voice SFZ voice players. */
    StandInVoiceCloner& GetPlayers() { return Child<0>(); }

    /** A matrix destination's current position, by destination type 0 to 7;
        0 for any other type. The part's amplifiers answer type 3. */
    float GetDestinationValue(std::uint32_t type, StandInVoiceCloner& amplifiers);
};
} // namespace Processor
} // namespace Quilvane
