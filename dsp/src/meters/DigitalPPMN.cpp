#include "meters/DigitalPPMN.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Quilvane::dsp
{
namespace
{
std::vector<ModuleParam> LevelParameters(std::uint32_t channels)
{
    std::vector<ModuleParam> parameters;
    for (std::uint32_t k = 0; k < channels; ++k)
    {
        const std::string name = channels == 1 ? "Level" : "Level" + std::to_string(k + 1);
        parameters.push_back(ModuleParam::InitMapped(name, 1, false, 0.0f, 1.0f, 1.0f, 0.5f));
    }
    return parameters;
}
} // namespace

template <std::uint32_t Channels>
DigitalPPMN<Channels>::DigitalPPMN(std::string moduleName)
    : UnitModule(std::move(moduleName), Channels, 0, LevelParameters(Channels))
{
}

template <std::uint32_t Channels>
void DigitalPPMN<Channels>::PrepareImpl(std::uint32_t, float sampleRate)
{
    mRise = sampleRate > 0.0f ? kFallPerSecond / sampleRate : 0.0f;
    mFall = std::exp(-std::clamp(mRise, -88.37626f, 88.37626f));
}

template <std::uint32_t Channels>
void DigitalPPMN<Channels>::ResetImpl(bool)
{
    mLevels.fill(0.0f);
}

template <std::uint32_t Channels>
bool DigitalPPMN<Channels>::ControlPass(const ProcessContext&)
{
    return true;
}

template <std::uint32_t Channels>
bool DigitalPPMN<Channels>::AudioPass(const ProcessContext& context)
{
    for (std::uint32_t k = 0; k < Channels; ++k)
    {
        const float* input = context.Input(k);
        float level = mLevels[k];
        for (std::uint32_t i = 0; input != nullptr && i < context.frameCount; ++i)
        {
            const float x = std::fabs(input[i]);
            level = level < x ? x : mFall * level + mRise * x;
        }
        mLevels[k] = level;
        params[k].StorePosition(std::clamp(level, 0.0f, 1.0f));
    }
    return true;
}

template class DigitalPPMN<2u>;
template class DigitalPPMN<1u>;
} // namespace Quilvane::dsp
