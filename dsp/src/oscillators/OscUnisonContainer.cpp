#include "oscillators/OscUnisonContainer.h"

#include <tuple>
#include <utility>

namespace Quilvane::dsp
{
template class ModuleContainer<Unison>;

OscUnisonContainer::OscUnisonContainer(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount,
                                       const std::vector<std::string>& ownParameterNames, std::uint32_t maxUnisonVoices)
    : ModuleContainer<Unison>(std::move(moduleName), inputCount, outputCount, std::make_tuple(maxUnisonVoices))
{
    AddOwnParameters(ownParameterNames);
}

OscUnisonContainer::OscUnisonContainer(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount,
                                       const std::vector<ModuleParam>& ownRecords, std::uint32_t maxUnisonVoices)
    : ModuleContainer<Unison>(std::move(moduleName), inputCount, outputCount, std::make_tuple(maxUnisonVoices))
{
    AddOwnRecords(ownRecords);
}
} // namespace Quilvane::dsp
