#include "effects/LFOEffect.h"

#include <tuple>
#include <utility>

namespace Quilvane::dsp
{
template class ModuleContainer<LFO>;

LFOEffect::LFOEffect(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount,
                     const std::vector<std::string>& ownNames)
    : ModuleContainer<LFO>(std::move(moduleName), inputCount, outputCount, std::forward_as_tuple("LFO", 1u))
{
    AddOwnParameters(ownNames);
}

void LFOEffect::RunLFO(const ProcessContext& context, float** inputs, std::uint32_t inputCount, float** outputs,
                       std::uint32_t outputCount)
{
    RunModule(GetLFO(), context.WithChannels(inputs, inputCount, outputs, outputCount));
}
} // namespace Quilvane::dsp
