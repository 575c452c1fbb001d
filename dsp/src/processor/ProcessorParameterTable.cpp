#include "processor/ProcessorParameterTable.h"

#include "arp/ArpSeq.h"
#include "processor/TopLevelModules.h"

#include <initializer_list>
#include <utility>

namespace Quilvane
{
namespace Processor
{
namespace
{
/** An entry whose values run from `low` to `high`. */
OwnParameterSpec Ranged(std::string name, OwnParameterKind kind, float low, float high)
{
    OwnParameterSpec item;
    item.name = std::move(name);
    item.kind = kind;
    item.low = low;
    item.high = high;
    return item;
}

/** The position is the value. */
OwnParameterSpec SpecContinuous(std::string name)
{
    return Ranged(std::move(name), OwnParameterKind::kContinuous, 0.0f, 1.0f);
}

OwnParameterSpec SpecStepped(std::string name, float first, float last)
{
    return Ranged(std::move(name), OwnParameterKind::kStepped, first, last);
}

/** A two-valued switch: 0 or 1. */
OwnParameterSpec SpecSwitch(std::string name)
{
    return SpecStepped(std::move(name), 0.0f, 1.0f);
}

OwnParameterSpec SpecLinear(std::string name, float minimum, float maximum)
{
    return Ranged(std::move(name), OwnParameterKind::kLinear, minimum, maximum);
}

OwnParameterSpec Exponential(std::string name, float minimum, float maximum, float curve)
{
    OwnParameterSpec item = Ranged(std::move(name), OwnParameterKind::kExponential, minimum, maximum);
    item.curve = curve;
    return item;
}

OwnParameterSpec WithInitialValue(OwnParameterSpec item, float value)
{
    item.hasInitialValue = true;
    item.initialValue = value;
    return item;
}

using SpecMaker = OwnParameterSpec (*)(std::string name);

/** Appends one entry per name part, named prefix + part + ending. */
void AppendEach(std::vector<OwnParameterSpec>& specs, SpecMaker make, const std::string& prefix,
                std::initializer_list<const char*> parts, const std::string& ending)
{
    for (const char* part : parts)
        specs.push_back(make(prefix + part + ending));
}

/** The names "<prefix>1" to "<prefix><count>". */
void AppendNumberedContinuous(std::vector<OwnParameterSpec>& specs, const std::string& prefix, int count)
{
    for (int i = 1; i <= count; ++i)
        specs.push_back(SpecContinuous(prefix + std::to_string(i)));
}
} // namespace

std::vector<OwnParameterSpec> OwnHostControlSpecs()
{
    return {
        SpecLinear("VST3_PitchBend", -1.0f, 1.0f),
        SpecContinuous("VST3_CtrlModWheel"),
        SpecContinuous("VST3_CtrlSustainOnOff"),
        SpecContinuous("VST3_CtrlAllNotesOff"),
        SpecContinuous("VST3_AfterTouch"),
        SpecSwitch("Panic"),
        SpecSwitch("PresetLoading"),
        SpecContinuous("GUI Visible"),
        // 0 dB until the host sets it.
        WithInitialValue(Exponential("Synth_Master_Volume", -60.0f, 0.0f, -3.0f), 0.0f),
        SpecSwitch("MPE_Enabled"),
        SpecLinear("MPE_PitchRange", 2.0f, 96.0f),
        SpecStepped("MPE_SlideMode", 0.0f, 2.0f),
        SpecContinuous("MPE_GlobalBrightness"),
        SpecSwitch("MTS_HasMaster"),
        SpecSwitch("MTS_Retuning_Mode"),
        SpecContinuous("VU_LevelLeft"),
        SpecContinuous("VU_LevelRight"),
    };
}

std::vector<OwnParameterSpec> OwnMpeSpecs()
{
    std::vector<OwnParameterSpec> specs;
    specs.reserve(kOwnMpeCount);
    // Pitch bends start centred.
    for (int channel = 0; channel < 16; ++channel)
        specs.push_back(WithInitialValue(SpecLinear("MPE_PitchBend_" + std::to_string(channel), -1.0f, 1.0f), 0.0f));
    for (int channel = 0; channel < 16; ++channel)
        specs.push_back(SpecContinuous("MPE_Aftertouch_" + std::to_string(channel)));
    for (int channel = 0; channel < 16; ++channel)
        specs.push_back(SpecContinuous("MPE_Brightness_" + std::to_string(channel)));
    return specs;
}

std::vector<OwnParameterSpec> OwnProductSpecs()
{
    std::vector<OwnParameterSpec> specs;
    specs.reserve(kOwnProductCount);
    // Data parameters: their content arrives as bytes.
    const std::initializer_list<const char*> microphones = {"MultiSample1_Mic1", "MultiSample1_Mic2",
                                                            "MultiSample2_Mic1", "MultiSample2_Mic2"};
    AppendEach(specs, &SpecContinuous, "", microphones, "_FilePath");
    AppendEach(specs, &SpecContinuous, "", {"Synth1", "Synth2"}, "_Engine_WavetableFilePath");
    AppendNumberedContinuous(specs, "Synth1_Engine_SampleFilePath", 6);
    AppendNumberedContinuous(specs, "Synth2_Engine_SampleFilePath", 6);
    specs.push_back(SpecContinuous("MasterFX_Reverb_ConvoReverb_ImpulseResponseFilePath"));
    specs.push_back(SpecContinuous("LayerPartsRouting"));

    AppendEach(specs, &SpecSwitch, "", {"MultiSample1", "MultiSample2"}, "_ReleaseMode");
    AppendEach(specs, &SpecSwitch, "Vibrato_On", {"A1", "A2", "B1", "B2"}, "");
    AppendEach(specs, &SpecSwitch, "Tremolo_On", {"A1", "A2", "B1", "B2"}, "");
    specs.push_back(SpecStepped("Polyphony", 0.0f, 10.0f));
    specs.push_back(SpecSwitch("PolyMode"));
    specs.push_back(SpecStepped("PitchBendRange", 1.0f, 36.0f));
    specs.push_back(SpecSwitch("Glider_Mode"));
    // A frequency ratio: 400/440 to 480/440.
    specs.push_back(SpecLinear("Master Tune", 10.0f / 11.0f, 12.0f / 11.0f));
    specs.push_back(SpecContinuous("VeloAmpAmount"));
    specs.push_back(SpecSwitch("VeloAmpCurveOn"));
    specs.push_back(Exponential("MasterVolume", -70.0f, 12.0f, -2.0f));
    AppendEach(specs, &SpecContinuous, "", {"Synth1", "Synth2"}, "_Engine_SampleGranularOsc_GrainsFeedback");
    AppendEach(specs, &SpecContinuous, "", {"Synth1", "Synth2"}, "_Engine_HarmonicOsc_HarmonicsFeedback");
    specs.push_back(SpecContinuous("Feedback_BigChunk"));
    specs.push_back(SpecContinuous("Visualizers_Feedbacks"));
    AppendEach(specs, &SpecSwitch, "", {"MultiSample1", "MultiSample2"}, "_RandStartDefined");
    AppendEach(specs, &SpecSwitch, "", {"MultiSample1", "MultiSample2"}, "_HasReleaseSamples");
    AppendEach(specs, &SpecSwitch, "", microphones, "_IsStereo");
    AppendEach(specs, &SpecSwitch, "", {"MultiSample1", "MultiSample2"}, "_IsLoading");
    AppendEach(specs, &SpecContinuous, "", {"MultiSample1", "MultiSample2"}, "_PlayableNotes");
    specs.push_back(SpecSwitch("ArpSeq_On"));
    specs.push_back(SpecStepped("ArpSeq_ArpModeInternal", 0.0f, 5.0f));
    specs.push_back(SpecLinear("PolyMaxAllowedCPU", 0.0f, 100.0f));
    specs.push_back(SpecStepped("LimitedPolyphonyDisplay", 1.0f, 32.0f));
    specs.push_back(SpecSwitch("OutRangeVoices_Mode"));
    specs.push_back(SpecSwitch("FX_Enable"));
    AppendEach(specs, &SpecContinuous, "", {"LayerA", "LayerB"}, "_Filter_Env_Poly");
    AppendEach(specs, &SpecSwitch, "", {"MultiSample1", "MultiSample2"}, "_TremoloRateDefined");
    AppendEach(specs, &SpecSwitch, "", {"MultiSample1", "MultiSample2"}, "_TremoloDepthDefined");
    specs.push_back(SpecSwitch("Multicore"));
    specs.push_back(SpecStepped("Morph_Mode", 0.0f, 2.0f));
    AppendEach(specs, &SpecContinuous, "", {"MultiSample1", "MultiSample2", "Synth1", "Synth2"}, "_Bypass");
    AppendEach(specs, &SpecContinuous, "", {"MultiSample1", "MultiSample2", "Synth1", "Synth2"}, "_Solo");
    specs.push_back(SpecContinuous("AssignedSources"));
    specs.push_back(SpecContinuous("AssignedDestinations"));
    AppendEach(specs, &SpecContinuous, "", {"MultiSample1", "MultiSample2"}, "_PlayedZone");
    return specs;
}

dsp::ModuleParam BuildOwnParameter(const OwnParameterSpec& item)
{
    dsp::ModuleParam param;
    switch (item.kind)
    {
    case OwnParameterKind::kContinuous:
        param = dsp::ModuleParam::InitContinuous(item.name);
        break;
    case OwnParameterKind::kStepped:
        param =
            dsp::ModuleParam::InitStepped(item.name, static_cast<uint32_t>(item.high - item.low) + 1, item.low, 1.0f);
        break;
    case OwnParameterKind::kLinear:
        param = dsp::ModuleParam::InitMapped(item.name, kLinearMappingType, false, item.low, item.high, 1.0f, 0.5f);
        break;
    case OwnParameterKind::kExponential:
        param = dsp::ModuleParam::InitMapped(item.name, kExponentialMappingType, false, item.low, item.high, item.curve,
                                             0.5f);
        break;
    }
    if (item.hasInitialValue)
        param.StoreValue(item.initialValue);
    return param;
}

const std::vector<OwnConnection>& OwnConnections()
{
    // Targets by owning module and local index.
    static const std::vector<OwnConnection> connections = {
        // The modulation system's mod wheel.
        {kCtrlModWheelId, 1, {ModuleParameterId(kModulationsModule, 16722)}},
        // The arpeggiator's sustain input.
        {kCtrlSustainOnOffId, 1, {ModuleParameterId(kArpSeqModule, engine::ArpSeq::Position(engine::ArpSeq::kHold))}},
        // The glider's "Continuous_Tuning".
        {kMtsRetuningModeId, 1, {ModuleParameterId(kGliderModule, 4)}},
        // The velocity amount of every part's amplifiers.
        {kVeloAmpAmountId,
         4,
         {ModuleParameterId(kSynth1Module, 338), ModuleParameterId(kSynth2Module, 338),
          ModuleParameterId(kMultiSample1Module, 51), ModuleParameterId(kMultiSample2Module, 51)}},
        // Effects on: both layers' insert effects and the master effects bus.
        {kAllFxEnableId,
         3,
         {ModuleParameterId(kLayerAModule, 953), ModuleParameterId(kLayerBModule, 953),
          ModuleParameterId(kMasterFXModule, 170)}},
        // Per-voice filter envelopes of the layers, in the modulation system.
        {kLayerAFilterEnvPolyId, 1, {ModuleParameterId(kModulationsModule, 16769)}},
        {kLayerBFilterEnvPolyId, 1, {ModuleParameterId(kModulationsModule, 16770)}},
        // Both layers' part-volume law.
        {kLayersMorphModeId, 2, {ModuleParameterId(kLayerAModule, 955), ModuleParameterId(kLayerBModule, 955)}},
    };
    return connections;
}
} // namespace Processor
} // namespace Quilvane
