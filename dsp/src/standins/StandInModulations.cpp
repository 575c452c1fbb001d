#include "standins/StandInModulations.h"

#include "CException.h"

#include <tuple>

QUILVANE_INSTANTIATE_STANDIN_CONTAINER(QUILVANE_STANDIN_MODULATIONS_CHILDREN);

namespace Quilvane
{
namespace Processor
{
namespace
{
/** Channels of one modulation-source clone: its modulation inputs and its
    value outputs. */
constexpr std::uint32_t kSourceInputs = 3;
constexpr std::uint32_t kSourceOutputs = 2;
/** Channels of one envelope clone. */
constexpr std::uint32_t kEnvelopeInputs = 13;
constexpr std::uint32_t kEnvelopeOutputs = 1;

std::vector<std::string> WithNames(std::vector<std::string> names, std::initializer_list<const char*> more)
{
    names.insert(names.end(), more.begin(), more.end());
    return names;
}

std::vector<std::string> LfoParameterNames()
{
    return WithNames(GeneratorParameterNames(),
                     {"Waveform", "Amp", "Smooth", "SmoothRateLinked", "Fade", "Stereo", "StereoSpread",
                      "SnHStereoMode", "Unipolar", "CurrentPhaseFeedback", "CurrentValueLFeedback"});
}

std::vector<std::string> SampleAndHoldParameterNames()
{
    return WithNames(LfoParameterNames(), {"RiseTime"});
}

/** The random sequence source with its amplitude. */
std::vector<std::string> TuringParameterNames()
{
    return WithNames(GeneratorParameterNames(), {"Flip", "Bits", "GateOut", "Amp"});
}

/** The 64-point function envelope: the generator's parameters, then its points. */
std::vector<std::string> FunctionEnvelopeParameterNames()
{
    std::vector<std::string> names = StandInParameterNames(351);
    const std::vector<std::string> generator = GeneratorParameterNames();
    std::copy(generator.begin(), generator.end(), names.begin());
    return names;
}

std::vector<std::string> AdsrParameterNames()
{
    return StandInParameterNames(37, {{32, "CtrlRate"}, {33, "GateIn"}, {34, "OutState"}, {36, "MinAttackWithDelay"}});
}

std::vector<std::string> OwnParameterNames()
{
    return {"Modwheel",
            "Morph",
            "Colour",
            "Time",
            "Movement",
            "FXA",
            "FXB",
            "Delay",
            "Reverb",
            "Vibrato_Poly",
            "Tremolo_Poly",
            "Vibrato_Retrig",
            "Tremolo_Retrig",
            "LFO1_Shape",
            "LFO2_Shape",
            "LFO1_Poly",
            "LFO2_Poly",
            "LFO1_TrigMode",
            "LFO2_TrigMode",
            "LFO1_LFO_FadeInternal",
            "LFO2_LFO_FadeInternal",
            "Random1_ModuleType",
            "Random2_ModuleType",
            "Random1_TrigMode",
            "Random2_TrigMode",
            "Random1_RateUnSynced",
            "Random2_RateUnSynced",
            "Random1_RateSynced",
            "Random2_RateSynced",
            "Random1_AllRateSynced",
            "Random2_AllRateSynced",
            "Random1_Amp",
            "Random2_Amp",
            "Random1_RateType",
            "Random2_RateType",
            "Random1_Poly",
            "Random2_Poly",
            "Function1_Poly",
            "Function2_Poly",
            "Function1_TrigMode",
            "Function2_TrigMode",
            "MultiSample1_VCAEnv_Velocity",
            "MultiSample2_VCAEnv_Velocity",
            "Synth1_VCAEnv_Velocity",
            "Synth2_VCAEnv_Velocity",
            "LayerA_Filter_Env_Velocity",
            "LayerB_Filter_Env_Velocity",
            "LayerAVCFPoly",
            "LayerBVCFPoly",
            "LayerA_Humanise",
            "LayerB_Humanise",
            "Humanise_FilterCutoff",
            "Humanise_FilterResonance",
            "Humanise_Delay",
            "Humanise_Attack",
            "Humanise_Decay",
            "Humanise_Release",
            "Humanise_Fine",
            "Humanise_Velocity",
            "Humanise_Panning",
            "Humanise_AttackMinDelay"};
}

/** Constructor arguments of a cloner: its name, then each clone's. */
auto Cloner(const char* name, std::uint32_t inputs, std::uint32_t outputs, const std::vector<std::string>& names)
{
    return std::make_tuple(std::string(name), std::string(), inputs, outputs, names);
}

/** Constructor arguments of a leaf. */
auto Leaf(const char* name, std::uint32_t inputs, std::uint32_t outputs, std::vector<std::string> names)
{
    return std::make_tuple(std::string(name), inputs, outputs, std::move(names));
}
} // namespace

StandInModulations::StandInModulations()
    : StandInModulationsContainer(
          "", 0, 0, Cloner("Vibrato", kSourceInputs, kSourceOutputs, LfoParameterNames()),
          Cloner("Tremolo", kSourceInputs, kSourceOutputs, LfoParameterNames()),
          Cloner("LFO1", kSourceInputs, kSourceOutputs, LfoParameterNames()),
          Cloner("LFO2", kSourceInputs, kSourceOutputs, LfoParameterNames()),
          Leaf("Random1_Turing", kSourceInputs, kSourceOutputs, TuringParameterNames()),
          Leaf("Random2_Turing", kSourceInputs, kSourceOutputs, TuringParameterNames()),
          Cloner("Random1_RandSnH", kSourceInputs, kSourceOutputs, SampleAndHoldParameterNames()),
          Cloner("Random2_RandSnH", kSourceInputs, kSourceOutputs, SampleAndHoldParameterNames()),
          Cloner("Function1", kSourceInputs, kSourceOutputs, FunctionEnvelopeParameterNames()),
          Cloner("Function2", kSourceInputs, kSourceOutputs, FunctionEnvelopeParameterNames()),
          Cloner("Synth1_VCAEnv", kEnvelopeInputs, kEnvelopeOutputs, AdsrParameterNames()),
          Cloner("Synth2_VCAEnv", kEnvelopeInputs, kEnvelopeOutputs, AdsrParameterNames()),
          Cloner("MultiSample1_VCAEnv", kEnvelopeInputs, kEnvelopeOutputs, AdsrParameterNames()),
          Cloner("MultiSample2_VCAEnv", kEnvelopeInputs, kEnvelopeOutputs, AdsrParameterNames()),
          Cloner("LayerA_Filter_Env", kEnvelopeInputs, kEnvelopeOutputs, AdsrParameterNames()),
          Cloner("LayerB_Filter_Env", kEnvelopeInputs, kEnvelopeOutputs, AdsrParameterNames()),
          Leaf("Velo_Curve", 0, 0, StandInParameterNames(26)), Leaf("AT_Curve", 0, 0, StandInParameterNames(26)),
          Leaf("MW_Curve", 0, 0, StandInParameterNames(26)), Leaf("KBD_Curve", 0, 0, StandInParameterNames(26)),
          Leaf("MPE_Curve", 0, 0, StandInParameterNames(26)), std::make_tuple(), Leaf("", 0, 0, {}))
{
    AddOwnParameters(OwnParameterNames());
}

StandInVoiceCloner& StandInModulations::GetPartAmpEnvelope(std::uint32_t part)
{
    switch (part)
    {
    case 0:
        return Child<12>();
    case 1:
        return Child<13>();
    case 2:
        return Child<10>();
    case 3:
        return Child<11>();
    default:
        QUILVANE_THROW("StandInModulations::GetPartAmpEnvelope: no part " + std::to_string(part));
    }
}
} // namespace Processor
} // namespace Quilvane
