#pragma once
// Stand-in for `Quilvane::Processor::Layer`, one of the two layers: a
// container of 20 inputs and 2 outputs holding, in parameter order, the pan
// mixers (cloner "Filter", 5), the voice filters (63), the insert effects
// (876), the voice killers (2), the meters "VuL" and "VuR" (1 each), then
// its 8 own parameters (positions 948 to 955), 956 in all.

#include "standins/StandInDigitalPPMN.h"
#include "standins/StandInModule.h"

/** The children of the stand-in layer, in parameter order. */
#define QUILVANE_STANDIN_LAYER_CHILDREN                                                         \
    ::Quilvane::Processor::StandInVoiceCloner, ::Quilvane::Processor::StandInVoiceCloner,       \
        ::Quilvane::Processor::StandInModule, ::Quilvane::Processor::StandInVoiceCloner,        \
        ::Quilvane::Processor::StandInDigitalPPMN, ::Quilvane::Processor::StandInDigitalPPMN

QUILVANE_EXTERN_STANDIN_CONTAINER(QUILVANE_STANDIN_LAYER_CHILDREN);

namespace Quilvane
{
namespace Processor
{
using StandInLayerContainer = StandInContainer<QUILVANE_STANDIN_LAYER_CHILDREN>;

/** Stand-in layer: its parameters and clones are kept; it renders silence. */
class StandInLayer : public StandInLayerContainer
{
public:
    static constexpr std::uint32_t kOwnParameterCount = 8;

    /** Layer index 0 is "LayerA", 1 "LayerB". */
    StandInLayer(std::string moduleName, std::uint32_t layerIndex);

    std::uint32_t GetLayerIndex() const { return mLayerIndex; }

private:
    std::uint32_t mLayerIndex;
};
} // namespace Processor
} // namespace Quilvane
