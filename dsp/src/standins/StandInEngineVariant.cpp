#include "standins/StandInEngineVariant.h"

#include <tuple>

template class ::Quilvane::dsp::ModuleContainer<QUILVANE_STANDIN_ENGINE_ALTERNATIVES>;
template class ::Quilvane::engine::ModuleVariant<0, 2, QUILVANE_STANDIN_ENGINE_ALTERNATIVES>;
template class ::Quilvane::engine::ModuleCloner<::Quilvane::Processor::StandInEngineVariant, 16,
                                                ::Quilvane::engine::ClonerMode::kPerVoice>;

namespace Quilvane
{
namespace Processor
{
namespace
{
constexpr std::uint32_t kOutputs = 2;
constexpr std::uint32_t kGeneratorParameterCount = 8;

/** Constructor arguments of a generator leaf. */
auto Generator(const char* name, std::uint32_t parameterCount)
{
    return std::make_tuple(std::string(name), 0u, kOutputs, StandInParameterNames(parameterCount));
}
} // namespace

StandInOscillator::StandInOscillator(std::string moduleName, std::uint32_t inputCount, std::uint32_t ownCount)
    : StandInSingleLeafContainer(std::move(moduleName), inputCount, kOutputs,
                                 Generator("Generator", kGeneratorParameterCount))
{
    AddOwnParameters(StandInParameterNames(ownCount));
}

StandInGranularOscillator::StandInGranularOscillator()
    : StandInTwoLeafContainer("SampleGranularOsc", 34, kOutputs,
                                                          Generator("Generator1", kGeneratorParameterCount),
                                                          Generator("Generator2", 14))
{
    AddOwnParameters(StandInParameterNames(146));
}

StandInEngineVariant::StandInEngineVariant()
    : engine::ModuleVariant<0, 2, QUILVANE_STANDIN_ENGINE_ALTERNATIVES>(
          "Engine", std::make_tuple(std::string("VA3Osc"), 25u, 41u), std::make_tuple(std::string("WTOsc"), 21u, 33u),
          std::make_tuple(), std::make_tuple(std::string("HarmonicOsc"), 32u, kOutputs, StandInParameterNames(54)))
{
    AddOwnParameters(StandInParameterNames(kExtraOwnParameterCount));
}
} // namespace Processor
} // namespace Quilvane
