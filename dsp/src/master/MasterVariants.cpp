#include "master/MasterVariants.h"

#include "effects/EffectTools.h"

#include <vector>

template class ::Quilvane::engine::ModuleVariant<3, 2, ::Quilvane::dsp::Delay, ::Quilvane::dsp::OctaverDelay,
                                                 ::Quilvane::dsp::SpaceEchoLite>;
template class ::Quilvane::engine::ModuleVariant<3, 2, ::Quilvane::dsp::Reverb,
                                                 ::Quilvane::engine::ConvoReverbWrapper<false>>;

namespace Quilvane::Processor
{
const std::array<float, 9> kMasterSyncValues = {0.03125f, 0.0625f, 0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};

namespace
{
using dsp::fx::kBipolarExpMapping;
using dsp::fx::kExponentialMapping;
using dsp::fx::kLinearMapping;

/** A parameter re-ranged for the master bus at position 0, marked changed. */
template <class Module>
void Rerange(Module& module, std::uint32_t index, std::uint32_t type, float minimum, float maximum, float order,
             float centre = 0.5f)
{
    module.SetParamMapping(index, type, false, minimum, maximum, order, centre);
}

/** The same, keeping the parameter's position. */
template <class Module>
void RerangeInPlace(Module& module, std::uint32_t index, std::uint32_t type, float minimum, float maximum, float order,
                    float centre = 0.5f)
{
    const float position = module.GetParameter(index);
    module.SetParamMapping(index, type, false, minimum, maximum, order, centre);
    module.SetParameter(index, position);
}
} // namespace

MasterDelay::MasterDelay()
    : MasterDelayVariant("", std::forward_as_tuple("Delay"), std::forward_as_tuple("OctaverDelay"),
                         std::forward_as_tuple("TapeEcho"))
{
    AddOwnParameter(dsp::ModuleParam::InitContinuous("WetInternal"));
    AddOwnParameter(dsp::fx::Stepped("Delay_RateType", 4));
    AddOwnParameter(dsp::fx::Stepped("OctaverDelay_RateType", 4));
    // One dry/wet for all three delays.
    AddConnection(kOwnWetInternal, dsp::Delay::kWet);
    AddConnection(kOwnWetInternal, kOctaverFirst + dsp::OctaverDelay::kDryWet);
    AddConnection(kOwnWetInternal, kTapeEchoFirst + dsp::SpaceEchoLite::kDryWet);

    // A bypassed master delay passes its input through.
    SetParameter(GetChildParameterCount() + kCopyOnBypass, 1.0f);
    SetParameter(kWetInternal, 0.0f);

    dsp::Delay& delay = Child<0>();
    delay.SetParamStepped(dsp::Delay::kDelayTimeSynced, 9, 0.0f, 1.0f);
    Rerange(delay, dsp::Delay::kHPFreq, kExponentialMapping, 20.0f, 10000.0f, 6.0f);
    Rerange(delay, dsp::Delay::kLPFreq, kExponentialMapping, 250.0f, 20000.0f, 6.0f);

    dsp::OctaverDelay& octaver = Child<1>();
    octaver.SetSyncNotes(std::vector<float>(kMasterSyncValues.begin(), kMasterSyncValues.end()));
    RerangeInPlace(octaver, dsp::OctaverDelay::kDelayTimeMs, kExponentialMapping, 16.0f, 2000.0f, 3.0f);

    dsp::SpaceEchoLite& tape = Child<2>();
    tape.SetParamStepped(dsp::SpaceEchoLite::kDelayTimeSynced, 9, 0.0f, 1.0f);
    Rerange(tape, dsp::SpaceEchoLite::kInputVolume, kLinearMapping, -12.0f, 12.0f, 1.0f);
    Rerange(tape, dsp::SpaceEchoLite::kIntensity, kLinearMapping, 0.0f, 1.2f, 1.0f);
}

bool MasterDelay::ControlPass(const dsp::ProcessContext& context)
{
    auto applyRateType = [this](std::uint32_t own, auto& delay, std::uint32_t midiSync, std::uint32_t syncedType) {
        if (!IsOwnChanged(own))
            return;
        const float type = GetOwnParam(own).GetValue();
        delay.SetParameterValue(midiSync, type > 0.0f ? 1.0f : 0.0f);
        if (type > 0.0f)
            delay.SetParameterValue(syncedType, type - 1.0f);
    };
    applyRateType(kOwnDelayRateType, Child<0>(), dsp::Delay::kMidiSync, dsp::Delay::kRateSyncedType);
    applyRateType(kOwnOctaverRateType, Child<1>(), dsp::OctaverDelay::kMidiSync, dsp::OctaverDelay::kRateSyncedType);
    return MasterDelayVariant::ControlPass(context);
}

namespace
{
/** The variant runs its first alternative alone: no switch on, moving or changed. */
template <class Variant>
bool FirstAlternativeSettled(Variant& variant)
{
    const engine::VariantSwitcher& switcher = variant.GetSwitcher();
    return !variant.resetPending && !variant.IsAnyOwnChanged() &&
           engine::VariantSwitcher::TypeIndexOf(variant.GetOwnParam(Variant::kModuleType).GetValue()) == 0 &&
           switcher.GetActiveIndex() == 0 && !switcher.TypeMoving() && !switcher.BypassMoving() &&
           !engine::VariantSwitcher::IsOn(variant.GetOwnParam(Variant::kBypass).GetValue());
}
} // namespace

bool MasterDelay::RepeatsRest(const dsp::ProcessContext& context)
{
    return FirstAlternativeSettled(*this) && Child<0>().RestsSettled(context);
}

void MasterDelay::RepeatRest(const dsp::ProcessContext&)
{
    dsp::FinishModuleBlock(Child<0>());
    dsp::FinishModuleBlock(*this);
}

bool MasterReverb::RepeatsRest(const dsp::ProcessContext&)
{
    return FirstAlternativeSettled(*this) && Child<0>().RestsSettled();
}

void MasterReverb::RepeatRest(const dsp::ProcessContext& context, std::uint32_t count)
{
    Child<0>().RepeatRest(context.frameCount, count);
    dsp::FinishModuleBlock(*this);
}

MasterReverb::MasterReverb()
    : MasterReverbVariant("", std::forward_as_tuple("Reverb"), std::forward_as_tuple("ConvoReverb"))
{
    AddOwnParameter(dsp::ModuleParam::InitContinuous("WetInternal"));
    // A bypassed master reverb passes its input through.
    SetParameter(GetChildParameterCount() + kCopyOnBypass, 1.0f);
    AddConnection(kOwnWetInternal, dsp::Reverb::kWet);
    using Convo = engine::ConvoReverbWrapper<false>;
    AddConnection(kOwnWetInternal, kConvoFirst + Convo::kFirstOwn + Convo::kDryWetInternal);

    // Both input filters of the convolution run, wide open.
    Convo& convolution = Child<1>();
    convolution.SetParameterValue(Convo::kFirstOwn + Convo::kLPFOn, 1.0f);
    convolution.SetParameterValue(Convo::kFirstOwn + Convo::kHPFOn, 1.0f);

    dsp::Reverb& reverb = Child<0>();
    Rerange(reverb, dsp::DattorroCore::kSize, kLinearMapping, 0.1f, 1.9f, 1.0f);
    Rerange(reverb, dsp::DattorroCore::kPredelay, kExponentialMapping, 0.0f, 0.2f, 3.0f);
    Rerange(reverb, dsp::DattorroCore::kDecay, kLinearMapping, 0.0f, 0.925f, 1.0f);
    RerangeInPlace(reverb, dsp::Reverb::kLPBandWith, kExponentialMapping, 100.0f, 20000.0f, 6.0f);
    RerangeInPlace(reverb, dsp::Reverb::kHPBandWith, kExponentialMapping, 30.0f, 10000.0f, 6.0f);
    RerangeInPlace(reverb, dsp::Reverb::kWet, kBipolarExpMapping, 0.0f, 1.0f, -3.0f, 0.5f);
}
} // namespace Quilvane::Processor
