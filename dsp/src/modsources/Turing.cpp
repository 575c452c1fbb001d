#include "modsources/Turing.h"

#include <algorithm>
#include <utility>

namespace Quilvane::dsp
{
Turing::Turing(std::string moduleName, std::uint32_t seed)
    : IGenerator(std::move(moduleName), kInputCount, 1, {"Flip", "Bits", "GateOut"}), mRandom(seed)
{
    SetParamStepped(kBits, 32, 1.0f, 1.0f);
    SetParameterValue(kMode, 2.0f);
    rateModulationMode = kPerBlock;
    rateModulationInput = kRateInput;
    for (std::uint32_t bit = 0; bit < 32; ++bit)
        if (mRandom.NextBipolar() >= 0.0f)
            mRegister |= 1u << bit;
}

bool Turing::Generate(const ProcessContext& context)
{
    const std::uint32_t points = context.frameCount;
    float bits = params[kBits].GetValue();
    if (context.inputCount >= kInputCount && context.IsInputLive(kBitsInput))
        bits = params[kBits].GetModulatedValue(context, kBitsInput);
    float flip = params[kFlip].GetNormalized();
    if (context.inputCount >= 2 && context.IsInputLive(kFlipInput))
        flip = std::min(std::max(flip + context.inputs[kFlipInput][0], 0.0f), 1.0f);
    if (points == 0)
        return true;

    const float* cycleStarts = CycleStartBuffer();
    if (std::any_of(cycleStarts, cycleStarts + points, [](float start) { return start > 0.5f; }))
    {
        // A loop length of 1 to 32 bits, whatever the parameter holds.
        const std::uint32_t length = bits >= 32.0f ? 32u : (bits >= 1.0f ? static_cast<std::uint32_t>(bits) : 1u);
        const std::uint32_t mask = length == 32 ? 0xFFFFFFFFu : (1u << length) - 1u;
        const std::uint32_t top = (mRegister >> (length - 1)) & 1u;
        const float u = mRandom.NextUnipolar();
        const std::uint32_t flipped = flip != 0.0f && u <= flip ? 1u : 0u;
        const std::uint32_t loop = (((mRegister & mask) << 1) | (top ^ flipped)) & mask;
        mRegister = (mRegister & ~mask) | loop;
        mValue = static_cast<float>(loop) / static_cast<float>(mask);
    }
    if (float* out = context.Output(0); out != nullptr)
        std::fill(out, out + points, mValue);
    params[kGateOut].StoreValue(PhaseBuffer()[0] < 0.5f ? 1.0f : 0.0f);
    return true;
}
} // namespace Quilvane::dsp
