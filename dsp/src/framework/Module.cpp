#include "framework/Module.h"

#include <utility>

namespace Quilvane::dsp
{
Module::Module(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount)
    : name(std::move(moduleName)), numInputs(inputCount), numOutputs(outputCount)
{
}

Module::~Module() = default;

void Module::Prepare(std::uint32_t maxFrames, float sampleRate)
{
    PrepareImpl(maxFrames, sampleRate);
    ResetImpl(true);
    resetPending = true;
}

void Module::Terminate()
{
}

void Module::Reset(bool hard)
{
    ResetImpl(hard);
    resetPending = true;
}

void Module::FitRecords()
{
}

void Module::ClearChanged(bool)
{
}

void Module::AppendNamePrefix(std::string& out) const
{
    if (name.empty())
        return;
    out += name;
    out += '_';
}
} // namespace Quilvane::dsp
