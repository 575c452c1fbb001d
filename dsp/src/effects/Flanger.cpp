#include "effects/Flanger.h"

#include <tuple>
#include <utility>

namespace Quilvane::dsp
{
template class ModuleContainer<Chorus>;

Flanger::Flanger(std::string moduleName)
    : ModuleContainer<Chorus>(std::move(moduleName), 5, 2, std::forward_as_tuple("Chorus"))
{
    AddOwnParameters({"MinDelay", "DepthFlanger"});
    Chorus& chorus = GetChorus();
    chorus.SetParamMapping(Chorus::kDryWet, fx::kLinearMapping, false, 0.0f, 1.0f, 1.0f, 0.5f);
    chorus.SetParamMapping(Chorus::kDelay, fx::kLinearMapping, false, 0.0f, 30.0f, 1.0f, 0.5f);
    chorus.SetParamMapping(Chorus::kDepth, fx::kLinearMapping, false, 0.0f, 10.0f, 1.0f, 0.5f);
    chorus.SetParamMapping(Chorus::kFeedback, fx::kLinearMapping, false, -1.0f, 1.0f, 1.0f, 0.5f);
    chorus.SetParamStepped(Chorus::kVoices, 8, 1.0f, 1.0f);
    chorus.SetParameterValue(Chorus::kVoices, 1.0f);
    // The flanger's high cut keeps its own start: the bottom of its range.
    chorus.SetParameter(Chorus::kLPFfc, 0.0f);
    chorus.SetParameter(Chorus::kLPFOn, 1.0f);
    chorus.SetParameter(Chorus::kHPFOn, 1.0f);
}

void Flanger::PrepareImpl(std::uint32_t, float)
{
}

void Flanger::Couple()
{
    const float minDelay = mOwnParams[0].GetValue();
    const float depth = mOwnParams[1].GetValue();
    Chorus& chorus = GetChorus();
    chorus.SetParameterValue(Chorus::kDepth, depth);
    chorus.SetParameterValue(Chorus::kDelay, minDelay + depth);
}

void Flanger::ResetImpl(bool)
{
    Couple();
}

bool Flanger::ControlPass(const ProcessContext&)
{
    if (IsOwnChanged(0) || IsOwnChanged(1))
        Couple();
    return true;
}

bool Flanger::AudioPass(const ProcessContext& context)
{
    RunModule(GetChorus(), context);
    return true;
}
} // namespace Quilvane::dsp
