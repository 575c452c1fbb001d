#include "standins/StandInSynthEngine.h"

#include "processor/PlainValues.h"

#include <tuple>

QUILVANE_INSTANTIATE_STANDIN_CONTAINER(QUILVANE_STANDIN_SYNTH_ENGINE_CHILDREN);

namespace Quilvane
{
namespace Processor
{
StandInSynthEngine::StandInSynthEngine()
    : StandInContainer<QUILVANE_STANDIN_SYNTH_ENGINE_CHILDREN>("", 1792, 32, std::make_tuple(std::string()))
{
    AddOwnParameters({"EnginePresetLoading", "LayerTuning"});
}

void StandInSynthEngine::GetEngineParameter(std::uint32_t voice, std::uint32_t position, float* out)
{
    dsp::ReadChildPlainValue(GetVoice(voice), position, out);
}

float StandInSynthEngine::GetDestinationValue(std::uint32_t type, StandInVoiceCloner& amplifiers)
{
    switch (type)
    {
    case 0:
        return GetParameter(319);
    case 1:
        return GetParameter(322);
    case 7:
        return amplifiers.GetParameter(0);
    default:
        // Types 2 to 6 are the engine's macro values, which the stand-in
        // variant does not compute.
        return 0.0f;
    }
}
} // namespace Processor
} // namespace Quilvane
