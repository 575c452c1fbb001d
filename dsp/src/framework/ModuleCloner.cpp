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
    if (mAnyChanged != 0 || fill)
        std::fill(changed.begin(), changed.end(), static_cast<std::uint8_t>(fill));
    mAnyChanged = static_cast<std::uint8_t>(fill);
}

void ModuleClonerBase::MarkAllChanged()
{
    ClearChanged(true);
}
} // namespace Quilvane::engine
