#include "standins/StandInLayer.h"

#include <tuple>

QUILVANE_INSTANTIATE_STANDIN_CONTAINER(QUILVANE_STANDIN_LAYER_CHILDREN);

namespace Quilvane
{
namespace Processor
{
StandInLayer::StandInLayer(std::string moduleName, std::uint32_t layerIndex)
    : StandInLayerContainer(
          std::move(moduleName), 20, 2,
          // Per voice: the two parts' stereo signals and two pan modulations in, stereo out.
          std::make_tuple(std::string("Filter"), std::string(), 8u, 2u,
                          std::vector<std::string>{"Part1Pan", "Part2Pan", "PanLink", "Part1Stereo", "Part2Stereo"}),
          std::make_tuple(std::string(), std::string("VCF"), 26u, 2u, StandInParameterNames(63)),
          std::make_tuple(std::string("InsertFxs"), 170u, 2u, StandInParameterNames(876)),
          std::make_tuple(std::string(), std::string("VoiceKiller"), 2u, 2u,
                          std::vector<std::string>{"State", "Stereo"}),
          std::make_tuple(std::string("VuL")), std::make_tuple(std::string("VuR"))),
      mLayerIndex(layerIndex)
{
    AddOwnParameters(
        {"Volume", "Part1Volume", "Part2Volume", "FilterOn1", "FilterOn2", "FX_Enable", "Tuning", "Morph_Mode"});
}
} // namespace Processor
} // namespace Quilvane
