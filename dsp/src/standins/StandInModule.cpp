#include "standins/StandInModule.h"

#include <cstring>

namespace Quilvane
{
namespace Processor
{
std::vector<std::string> StandInParameterNames(std::uint32_t count,
                                               std::initializer_list<std::pair<std::uint32_t, const char*>> known)
{
    std::vector<std::string> names;
    names.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        names.push_back("Param" + std::to_string(i));
    for (const auto& [index, name] : known)
    {
        if (index < count)
            names[index] = name;
    }
    return names;
}

std::vector<std::string> GeneratorParameterNames()
{
    return {"Mode",           "MidiSync",  "RateUnSynced", "RateSynced",       "AllRateSynced",
            "RateSyncedType", "PhaseInit", "KbTracking",   "KbTrackingAmount", "KbTrackingFreq",
            "GateIn",         "ControlRate", "SppHardFollow", "Swing"};
}

void WriteSilence(const dsp::ProcessContext& context)
{
    for (std::uint32_t channel = 0; channel < context.outputCount; ++channel)
    {
        float* output = context.Output(channel);
        if (output != nullptr)
            std::memset(output, 0, sizeof(float) * context.frameCount);
    }
}

StandInModule::StandInModule(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount,
                             const std::vector<std::string>& parameterNames)
    : dsp::UnitModule(std::move(moduleName), inputCount, outputCount, parameterNames)
{
}

StandInModule::StandInModule(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount,
                             std::vector<dsp::ModuleParam>&& parameters)
    : dsp::UnitModule(std::move(moduleName), inputCount, outputCount, std::move(parameters))
{
}

void StandInModule::PrepareImpl(std::uint32_t, float)
{
}

void StandInModule::ResetImpl(bool)
{
}

bool StandInModule::ControlPass(const dsp::ProcessContext&)
{
    return true;
}

bool StandInModule::AudioPass(const dsp::ProcessContext& context)
{
    WriteSilence(context);
    return true;
}
} // namespace Processor

namespace engine
{
template class ModuleCloner<Processor::StandInModule, 16, ClonerMode::kPerVoice>;
template class ModuleCloner<Processor::StandInModule, 16, ClonerMode::kPerVoiceOrShared>;
} // namespace engine
} // namespace Quilvane

QUILVANE_INSTANTIATE_STANDIN_CONTAINER(::Quilvane::Processor::StandInModule);
QUILVANE_INSTANTIATE_STANDIN_CONTAINER(::Quilvane::Processor::StandInModule, ::Quilvane::Processor::StandInModule);
