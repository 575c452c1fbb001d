#include "framework/EmptyModule.h"

#include <algorithm>
#include <cstring>

namespace Quilvane::engine
{
EmptyModule::EmptyModule() : dsp::UnitModule("EmptyModule", 2, 2, std::vector<std::string>{"Dummy"})
{
}

void EmptyModule::PrepareImpl(std::uint32_t, float)
{
}

void EmptyModule::ResetImpl(bool)
{
}

bool EmptyModule::ControlPass(const dsp::ProcessContext&)
{
    return true;
}

bool EmptyModule::AudioPass(const dsp::ProcessContext& context)
{
    for (std::uint32_t channel = 0; channel < 2; ++channel)
    {
        float* out = context.Output(channel);
        const float* in = context.Input(channel);
        if (out == nullptr || in == out)
            continue;
        if (in == nullptr)
            std::fill(out, out + context.frameCount, 0.0f);
        else
            std::memcpy(out, in, context.frameCount * sizeof(float));
    }
    return true;
}
} // namespace Quilvane::engine
