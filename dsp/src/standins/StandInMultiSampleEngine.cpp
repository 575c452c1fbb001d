#include "standins/StandInMultiSampleEngine.h"

#include <tuple>

QUILVANE_INSTANTIATE_STANDIN_CONTAINER(QUILVANE_STANDIN_MULTISAMPLE_ENGINE_CHILDREN);

namespace Quilvane
{
namespace Processor
{
StandInMultiSampleEngine::StandInMultiSampleEngine()
    : StandInContainer<QUILVANE_STANDIN_MULTISAMPLE_ENGINE_CHILDREN>(
          "", 144, 32,
          std::make_tuple(std::string(), std::string("SFZVoicePlayer"), 9u, 2u,
                          StandInParameterNames(kPlayerParameterCount)))
{
    AddOwnParameters(StandInParameterNames(4, {{3, "LayerTuning"}}));
}

float StandInMultiSampleEngine::GetDestinationValue(std::uint32_t type, StandInVoiceCloner& amplifiers)
{
    // Player parameters by destination type; type 3 is the amplifiers'.
    static constexpr std::uint32_t kPlayerParameter[] = {9, 10, 40, 0, 42, 43, 44};
    if (type == 3)
        return amplifiers.GetParameter(0);
    if (type < 7)
        return GetPlayers().GetParameter(kPlayerParameter[type]);
    if (type == 7)
        return GetPlayers().Clone(0).GetParameter(4);
    return 0.0f;
}
} // namespace Processor
} // namespace Quilvane
