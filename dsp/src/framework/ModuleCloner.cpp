#include "framework/ModuleCloner.h"

#include <algorithm>

namespace Quilvane::engine
{
ModuleClonerBase::ModuleClonerBase(std::string moduleName) : dsp::Module(std::move(moduleName), 0, 0)
{
}

float ModuleClonerBase::GetParameter(std::uint32_t index)
{
    return index < params.size() ? params[index].GetNormalized() : 0.0f;
}

void ModuleClonerBase::PrepareImpl(std::uint32_t, float)
{
}

void ModuleClonerBase::ResetImpl(bool)
{
}

bool ModuleClonerBase::ControlPass(const dsp::ProcessContext&)
{
    return true;
}

void ModuleClonerBase::ClearChanged(bool fill)
{
    std::fill(changed.begin(), changed.end(), static_cast<std::uint8_t>(fill));
}

void ModuleClonerBase::MarkAllChanged()
{
    ClearChanged(true);
}

float** ModuleClonerBase::GroupStart(float** table, std::uint32_t channelsPerGroup, std::uint32_t group)
{
    return table != nullptr ? table + static_cast<std::size_t>(group) * channelsPerGroup : nullptr;
}
} // namespace Quilvane::engine
