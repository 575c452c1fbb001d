#include "primitives/MultibandSplitter.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::dsp
{
namespace
{
constexpr std::uint32_t kSplitterLinearMapping = 1;

std::vector<ModuleParam> BuildSplitterParameters()
{
    std::vector<ModuleParam> params;
    params.push_back(
        ModuleParam::InitMapped("LowMidCrossover", kSplitterLinearMapping, false, 30.0f, 3000.0f, 1.0f, 0.5f));
    params.push_back(
        ModuleParam::InitMapped("MidHighCrossover", kSplitterLinearMapping, false, 300.0f, 15000.0f, 1.0f, 0.5f));
    params.push_back(ModuleParam::InitStepped("LowOnOff", 2, 0.0f, 1.0f));
    params.push_back(ModuleParam::InitStepped("HighOnOff", 2, 0.0f, 1.0f));
    params.push_back(ModuleParam::InitStepped("Stereo", 2, 0.0f, 1.0f));
    return params;
}
} // namespace

MultibandSplitter::MultibandSplitter(std::string moduleName)
    : UnitModule(std::move(moduleName), 2, 6, BuildSplitterParameters())
{
    SetParameter(kStereo, 1.0f);
}

void MultibandSplitter::Crossover(float frequency, float sampleRate, Biquad& lowPass, Biquad& highPass)
{
    // Bilinear transform of the analog Butterworth pair (Q = 1/√2), computed
    // in double and run in single precision.
    const double f = frequency;
    const double fs = sampleRate;
    const double omega = 6.2831855 * f;
    const double k = omega / std::tan(omega / (2.0 * fs));
    const double middle = 8.885766 * f * k;
    const double k2 = k * k;
    const double w2 = omega * omega;
    const double a0 = k2 + middle + w2;
    const auto a1 = static_cast<float>(2.0 * (w2 - k2) / a0);
    const auto a2 = static_cast<float>((k2 - middle + w2) / a0);
    lowPass = {static_cast<float>(w2 / a0), static_cast<float>(2.0 * w2 / a0), static_cast<float>(w2 / a0), a1, a2};
    highPass = {static_cast<float>(k2 / a0), static_cast<float>(-2.0 * k2 / a0), static_cast<float>(k2 / a0), a1, a2};
}

void MultibandSplitter::Zero(std::array<Stage, 2>& states)
{
    for (Stage& stage : states)
        stage.fill(History{});
}

void MultibandSplitter::PrepareImpl(std::uint32_t /*maxFrames*/, float sampleRate)
{
    mSampleRate = sampleRate;
}

void MultibandSplitter::ResetImpl(bool /*hard*/)
{
    Zero(mLowStates);
    Zero(mHighStates);
}

bool MultibandSplitter::ControlPass(const ProcessContext& /*context*/)
{
    if (changed[kStereo])
        mChannels = params[kStereo].GetValue() > 0.5f ? 2 : 1;
    if (changed[kLowOnOff])
    {
        mLowOn = params[kLowOnOff].GetValue() > 0.5f;
        Zero(mLowStates);
    }
    if (changed[kHighOnOff])
    {
        mHighOn = params[kHighOnOff].GetValue() > 0.5f;
        Zero(mHighStates);
    }
    if (changed[kLowMidCrossover])
        Crossover(params[kLowMidCrossover].GetValue(), mSampleRate, mLowLP, mLowHP);
    if (changed[kMidHighCrossover])
        Crossover(params[kMidHighCrossover].GetValue(), mSampleRate, mHighLP, mHighHP);
    return true;
}

float MultibandSplitter::Run(const Biquad& b, History& h, float x)
{
    const float y = b.b0 * x + b.b1 * h.x1 + b.b2 * h.x2 - b.a1 * h.y1 - b.a2 * h.y2;
    h.x2 = h.x1;
    h.x1 = x;
    h.y2 = h.y1;
    h.y1 = y;
    return y;
}

bool MultibandSplitter::AudioPass(const ProcessContext& context)
{
    const std::uint32_t n = context.frameCount;
    for (std::uint32_t j = 0; j < mChannels; ++j)
    {
        const float* in = context.Input(j);
        float* low = context.Output(j);
        float* mid = context.Output(j + 2);
        float* high = context.Output(j + 4);
        if (in == nullptr || low == nullptr || mid == nullptr || high == nullptr)
            continue;
        std::fill(low, low + n, 0.0f);
        std::fill(high, high + n, 0.0f);
        if (mLowOn)
        {
            Stage& s = mLowStates[j];
            for (std::uint32_t i = 0; i < n; ++i)
            {
                const float x = in[i];
                low[i] = Run(mLowLP, s[1], Run(mLowLP, s[0], x));
                mid[i] = Run(mLowHP, s[3], Run(mLowHP, s[2], x));
            }
        }
        else
        {
            std::copy(in, in + n, mid);
        }
        if (mHighOn)
        {
            Stage& s = mHighStates[j];
            for (std::uint32_t i = 0; i < n; ++i)
            {
                // The high band comes from the input itself, not from the
                // low crossover's high-pass.
                high[i] = Run(mHighHP, s[3], Run(mHighHP, s[2], in[i]));
                mid[i] = Run(mHighLP, s[1], Run(mHighLP, s[0], mid[i]));
            }
        }
    }
    return true;
}
} // namespace Quilvane::dsp
