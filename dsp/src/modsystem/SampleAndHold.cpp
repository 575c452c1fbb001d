#include "modsystem/SampleAndHold.h"

#include <algorithm>

// ModuleContainer<LFO> is instantiated once, with the LFO effects.

namespace Quilvane::Processor
{
namespace
{
constexpr std::uint32_t kHoldExponentialType = 4;
constexpr float kLongestRise = 4.0f;
constexpr float kRiseCurve = 3.0f;
/** The LFO's random-step waveform: a new value in -1..1 each cycle. */
constexpr float kRandomStep = 5.0f;
} // namespace

SampleAndHold::SampleAndHold(std::string moduleName)
    : Container(std::move(moduleName), 4, 2, std::make_tuple(std::string(), std::uint32_t(0)))
{
    AddOwnParameter(
        dsp::ModuleParam::InitMapped("RiseTime", kHoldExponentialType, false, 0.0f, kLongestRise, kRiseCurve, 0.5f));
    dsp::LFO& lfo = Lfo();
    lfo.SetParamMapping(dsp::LFO::kSmooth, kHoldExponentialType, false, 0.0f, kLongestRise, kRiseCurve, 0.5f);
    lfo.SetParameterValue(dsp::LFO::kWaveform, kRandomStep);
    lfo.SetParameter(dsp::IGenerator::kControlRate, 1.0f);
    lfo.SetParameter(dsp::LFO::kAmp, 1.0f);
}

bool SampleAndHold::ControlPass(const dsp::ProcessContext& context)
{
    const float rise = GetOwnParam(0).GetModulatedValue(context, kRiseTimeInput);
    Lfo().SetParameterValue(dsp::LFO::kSmooth, rise);
    return true;
}

bool SampleAndHold::AudioPass(const dsp::ProcessContext& context)
{
    return dsp::RunModule(Lfo(), context.WithChannels(context.inputs,
                                                      std::min<std::uint32_t>(context.inputCount, kRiseTimeInput),
                                                      context.outputs, context.outputCount));
}
} // namespace Quilvane::Processor
