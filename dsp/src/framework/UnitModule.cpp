#include "framework/UnitModule.h"

#include <algorithm>
#include <utility>

namespace Quilvane::dsp
{
std::vector<ModuleParam> SharedContinuousRecords(const std::vector<std::string>& names)
{
    std::vector<ModuleParam> records;
    records.reserve(names.size());
    for (const std::string& parameterName : names)
        records.push_back(ModuleParam::InitContinuous(parameterName));
    return records;
}

UnitModule::UnitModule(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount,
                       const std::vector<std::string>& parameterNames)
    : Module(std::move(moduleName), inputCount, outputCount), params(SharedContinuousRecords(parameterNames)),
      changed(params.size(), 0)
{
}

UnitModule::UnitModule(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount,
                       std::vector<ModuleParam>&& parameters)
    : Module(std::move(moduleName), inputCount, outputCount), params(std::move(parameters)), changed(params.size(), 0)
{
    // Lists built by appending carry up to half their size spare; an engine
    // holds tens of thousands of records.
    params.shrink_to_fit();
}

UnitModule::UnitModule(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount,
                       std::uint32_t parameterCount)
    : Module(std::move(moduleName), inputCount, outputCount)
{
    params.reserve(parameterCount);
    changed.reserve(parameterCount);
}

void UnitModule::Prepare(std::uint32_t maxFrames, float sampleRate)
{
    Module::Prepare(maxFrames, sampleRate);
    MarkAllChanged();
}

void UnitModule::Reset(bool hard)
{
    Module::Reset(hard);
    if (hard)
        MarkAllChanged();
}

bool UnitModule::SetParameter(std::uint32_t index, float position)
{
    return Store(index, position, &StorePositionTracked);
}

float UnitModule::GetParameter(std::uint32_t index)
{
    return index < params.size() ? params[index].GetNormalized() : 0.0f;
}

void UnitModule::GetParameterName(std::uint32_t index, std::string& out)
{
    if (index >= params.size())
        return;
    AppendNamePrefix(out);
    out += params[index].name;
}

void UnitModule::ClearChanged(bool fill)
{
    if (anyChanged || fill)
        std::fill(changed.begin(), changed.end(), static_cast<std::uint8_t>(fill));
    anyChanged = fill;
}

bool UnitModule::SetParameterValue(std::uint32_t index, float value)
{
    return Store(index, value, &StoreValueTracked);
}

bool UnitModule::Store(std::uint32_t index, float x, TrackedStore store)
{
    if (index >= params.size())
        return false;
    if (store(params[index], changed[index], x))
        anyChanged = 1;
    return true;
}

void UnitModule::AddParameter(ModuleParam&& parameter)
{
    params.push_back(std::move(parameter));
    changed.push_back(0);
}

void UnitModule::SetParamMapping(std::uint32_t index, std::uint32_t typeId, bool inverted, float minimum, float maximum,
                                 float order, float centre)
{
    if (index >= params.size())
        return;
    params[index].Remap(typeId, inverted, minimum, maximum, order, centre);
    MarkChanged(index);
}

void UnitModule::SetParamStepped(std::uint32_t index, std::uint32_t count, float first, float step)
{
    if (index >= params.size())
        return;
    params[index].Restep(count, first, step);
    MarkChanged(index);
}

void UnitModule::MarkAllChanged()
{
    ClearChanged(true);
}

void UnitModule::MarkChanged(std::uint32_t index)
{
    changed[index] = 1;
    anyChanged = 1;
}
} // namespace Quilvane::dsp
