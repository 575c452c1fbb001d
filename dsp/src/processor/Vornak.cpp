#include "processor/Vornak.h"

#include "processor/PlainValues.h"

#include "CException.h"

#include <tuple>
#include <utility>

// The one instantiation of the top-level composition.
template class ::Quilvane::dsp::ModuleContainer<QUILVANE_VORNAK_MODULES>;
template class ::Quilvane::Processor::SynthProcessor<::Quilvane::Processor::kParameterChangeCapacity,
                                                     ::Quilvane::Processor::kDataPacketCapacity,
                                                     QUILVANE_VORNAK_MODULES>;

namespace Quilvane
{
namespace Processor
{
namespace
{
/** Locals of the glider's parameters. */
enum GliderParameter : std::uint32_t
{
    kGliderOn,
    kGliderTime,
    kGliderSpeed,
    kGliderQuantize,
    kGliderContinuousTuning,
    kGliderStartFromLastTarget
};

/** Locals of the amplitude envelope read by the voice-finished test. */
constexpr std::uint32_t kEnvelopeGateIn = 33;
constexpr std::uint32_t kEnvelopeOutState = 34;

std::vector<dsp::ModuleParam> GliderParameters()
{
    std::vector<dsp::ModuleParam> parameters;
    for (const char* name : {"On", "Time", "Speed", "Quantize"})
        parameters.push_back(dsp::ModuleParam::InitContinuous(name));
    for (const char* name : {"Continuous_Tuning", "StartFromLastTarget"})
        parameters.push_back(dsp::ModuleParam::InitStepped(name, 2, 0.0f, 1.0f));
    return parameters;
}

/** Constructor arguments of a module that takes its name from the id table. */
auto Named(TopLevelModule module)
{
    return std::make_tuple(std::string(kTopLevelModuleRanges[module].name));
}

/** Constructor arguments of a layer. */
auto Layer(TopLevelModule module, std::uint32_t layerIndex)
{
    return std::make_tuple(std::string(kTopLevelModuleRanges[module].name), layerIndex);
}

/** Clone `voice` of a part's amplitude envelopes has finished: its gate is
    closed and its output state is 0. A voice beyond the clones has no sound. */
bool AmpEnvelopeFinished(void* envelopes, std::uint32_t voice)
{
    auto& cloner = *static_cast<PartAmpEnvelopeModule*>(envelopes);
    if (voice >= PartAmpEnvelopeModule::kCloneCount)
        return true;
    auto& envelope = cloner.Clone(voice);
    return envelope.GetParameter(kEnvelopeGateIn) < 0.5f && envelope.GetParameter(kEnvelopeOutState) == 0.0f;
}

/** The context the modules see for a block of the host. */
void FillProcessContext(dsp::ProcessContext& context, const BlockContext& block)
{
    const QuilvaneProcessData& data = block.data;
    context.inputs = data.inputs;
    context.extraEvents = data.extraEvents;
    context.outputs = data.outputs;
    context.auxiliaryOutputs = data.auxiliaryBuffers;
    context.midiIn = &block.midiIn;
    context.midiOut = &block.midiOut;
    context.inputCount = data.inputCount;
    context.extraEventCount = data.extraEventCount;
    context.outputCount = data.outputCount;
    context.auxiliaryCount = data.auxiliaryCount;
    context.frameCount = data.frameCount;
    context.tempo = data.tempo;
    context.songPosition = data.songPosition;
    context.playing = data.playing;
    context.offline = data.offline == 1 ? 1 : 0;
    context.hostWord = data.hostWord;
    context.hostValue = data.hostValue;
}
} // namespace

Vornak::Vornak()
    : VornakBase(std::make_tuple(), std::make_tuple(GliderParameters()), Layer(kLayerAModule, 0),
                 Layer(kLayerBModule, 1), Named(kMultiSample1Module), Named(kMultiSample2Module),
                 Named(kSynth1Module), Named(kSynth2Module), std::make_tuple(), std::make_tuple(), std::make_tuple(),
                 Named(kMasterVuLModule), Named(kMasterVuRModule))
{
    mLayerPartRouting.fill(kNoPart);
    GliderModule& glider = GetGlider();
    glider.SetParameter(kGliderContinuousTuning, 1.0f);
    glider.SetParameter(kGliderStartFromLastTarget, 0.0f);

    CheckModuleRanges();
    BuildOwnTable();
    InstallVoiceFinishedTests();
    // Slot A1 plays MultiSample1, A2 MultiSample2, B1 Synth1, B2 Synth2.
    SetLayerPartRouting({kMultiSample1Part, kMultiSample2Part, kSynth1Part, kSynth2Part});
    AdjustModuleParameters();
}

Vornak::~Vornak() = default;

void Vornak::CheckModuleRanges()
{
    std::size_t k = 0;
    ForEachChild([&](auto& module) {
        const TopLevelModuleRange& range = kTopLevelModuleRanges[k++];
        if (module.name != range.name || module.GetNumParameters() != range.count)
            QUILVANE_THROW("Vornak: top-level module " + std::to_string(k - 1) + " (\"" + module.name + "\", " +
                           std::to_string(module.GetNumParameters()) + " parameters) does not fill ids " +
                           std::to_string(range.firstId) + " to " + std::to_string(range.LastId()));
    });
}

void Vornak::BuildOwnTable()
{
    // In id order: host controls, MPE expression, product parameters.
    for (const auto& group : {OwnHostControlSpecs(), OwnMpeSpecs(), OwnProductSpecs()})
    {
        for (const OwnParameterSpec& spec : group)
            AddOwnParameter(BuildOwnParameter(spec));
    }
    for (const OwnConnection& connection : OwnConnections())
    {
        for (std::uint32_t i = 0; i < connection.targetCount; ++i)
            AddConnection(connection.id - kOwnParameterFirstId, connection.targets[i]);
    }
}

void Vornak::InstallVoiceFinishedTests()
{
    auto install = [&](auto& partModule, Part part) {
        partModule.SetVoiceFinishedTest({&AmpEnvelopeFinished, &GetModulations().GetPartAmpEnvelope(part)});
    };
    install(GetMultiSample1(), kMultiSample1Part);
    install(GetMultiSample2(), kMultiSample2Part);
    install(GetSynth1(), kSynth1Part);
    install(GetSynth2(), kSynth2Part);
}

void Vornak::AdjustModuleParameters()
{
    const auto glider = [](std::uint32_t local) { return ModuleParameterId(kGliderModule, local); };
    const auto arp = [](std::uint32_t local) { return ModuleParameterId(kArpSeqModule, local); };
    SetParamMapping(glider(kGliderTime), kExponentialMappingType, false, 0.0f, 10.0f, 4.4f, 0.5f);
    SetParameterValue(glider(kGliderSpeed), 0.0f);
    SetParameterValue(glider(kGliderOn), 1.0f);
    SetParamMapping(arp(2), kExponentialMappingType, false, 0.4666f, 40.0f, 2.0f, 0.5f);
    SetParamMapping(arp(13), kLinearMappingType, false, 50.0f, 75.0f, 1.0f, 0.5f);
    SetParamStepped(arp(5), 5, 0.0f, 1.0f);
    SetParameter(arp(37), 0.0f);
    SetParameterValue(arp(49), 1.0f);
    SetParameterValue(arp(50), 1.0f);
}

void Vornak::Prepare(std::uint32_t maxFrames, float sampleRate)
{
    VornakBase::Prepare(maxFrames, sampleRate);
}

void Vornak::Terminate()
{
    VornakBase::Terminate();
}

void Vornak::Reset(bool hard)
{
    VornakBase::Reset(hard);
}

bool Vornak::SetParameter(std::uint32_t id, float position)
{
    return VornakBase::SetParameter(id, position);
}

float Vornak::GetParameter(std::uint32_t id)
{
    return VornakBase::GetParameter(id);
}

void Vornak::GetParameterName(std::uint32_t id, std::string& out)
{
    VornakBase::GetParameterName(id, out);
}

bool Vornak::SetParameterValue(std::uint32_t id, float value)
{
    return VornakBase::SetParameterValue(id, value);
}

void Vornak::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mMaxFrames = maxFrames;
    mSampleRate = sampleRate;
}

void Vornak::ResetImpl(bool)
{
}

bool Vornak::ControlPass(const dsp::ProcessContext&)
{
    return true;
}

bool Vornak::AudioPass(const dsp::ProcessContext&)
{
    return true;
}

void Vornak::GetParameterName(std::uint32_t id, BoundedTextWriter& out)
{
    std::string name;
    GetParameterName(id, name);
    out.Append(name);
}

bool Vornak::ControlPass(const BlockContext& block)
{
    FillProcessContext(mContext, block);
    return ControlPass(mContext);
}

bool Vornak::AudioPass(const BlockContext&)
{
    return AudioPass(mContext);
}

void Vornak::EndAudioPass()
{
    resetPending = false;
    ClearChanged(false);
}

void Vornak::ReadPlainValue(std::uint32_t id, float* out)
{
    dsp::ReadChildPlainValue(*this, id, out);
}

bool Vornak::IsPartVoiceFinished(Part part, std::uint32_t voice)
{
    return part < kPartCount && AmpEnvelopeFinished(&GetModulations().GetPartAmpEnvelope(part), voice);
}
} // namespace Processor
} // namespace Quilvane
