#include "meters/DigitalPPMN.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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
/** No value of the block but 0 or -0 (a NaN counts as sound); true for no block. */
bool HoldsOnlyZeros(const float* input, std::uint32_t frames)
{
    if (input == nullptr)
        return true;
    std::uint32_t bits = 0;
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        std::uint32_t word = 0;
        std::memcpy(&word, input + i, sizeof(word));
        bits |= word & 0x7FFFFFFFu;
    }
    return bits == 0;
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
        // A resting meter stays at exactly 0 through silence (0 and -0).
        if (level == 0.0f && HoldsOnlyZeros(input, context.frameCount))
            input = nullptr;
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
