#include "processor/Vornak.h"

#include "framework/PlainValues.h"
#include "primitives/GainRamp.h"

#include "CException.h"
#include "CLog.h"
#include "DspMath.h"
#include "MTSClient.h"

#include <sfzplayer/SfzPlayer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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
/** The processor id of a parameter of the arpeggiator's tempo clock. */
constexpr std::uint32_t ArpClockId(std::uint32_t clock)
{
    return ModuleParameterId(kArpSeqModule, clock);
}
/** The processor id of an own parameter of the arpeggiator. */
constexpr std::uint32_t ArpOwnId(std::uint32_t own)
{
    return ModuleParameterId(kArpSeqModule, ArpSeqModule::Position(own));
}

/** Locals of the parts' bypass and of their release-mode targets. */
constexpr std::uint32_t kMultiSampleBypass = 53;
constexpr std::uint32_t kSynthBypass = 340;
constexpr std::uint32_t kPlayerReleaseMode = 34;
constexpr std::uint32_t kEnvelopeReleaseMode = 30;

/** Route positions of the modulation matrix: the on/off set follows the
    amounts. */
constexpr std::uint32_t kMatrixSources = 30;
constexpr std::uint32_t kMatrixRoutes = kMatrixSources * 172;

/** Matrix sources the layer-part routing reaches. */
constexpr std::uint32_t kVibratoSource = 25;
constexpr std::uint32_t kTremoloSource = 26;
constexpr std::uint32_t kLayerASource = 28;
/** Per part: the first destination of its envelope (T1) and of its voice
    modulations (T2), and the tremolo's destination. */
constexpr std::array<std::uint32_t, 4> kEnvelopeDestinations = {99, 105, 87, 93};
constexpr std::array<std::uint32_t, 4> kVoiceDestinations = {13, 21, 29, 37};
constexpr std::array<std::uint32_t, 4> kTremoloDestinations = {16, 24, 36, 44};

/** Constructor arguments of a module that takes its name from the id table. */
auto NamedModule(TopLevelModule module)
{
    return std::make_tuple(std::string(kTopLevelModuleRanges[module].name));
}

/** Constructor arguments of a layer. */
auto LayerArgs(TopLevelModule module, std::uint32_t layerIndex)
{
    return std::make_tuple(std::string(kTopLevelModuleRanges[module].name), layerIndex);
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
    // A position that is not a number of beats keeps the last one.
    if (std::isfinite(data.songPosition))
        context.songPosition = data.songPosition;
    context.playing = data.playing;
    context.offline = data.offline == 1 ? 1 : 0;
    context.hostWord = data.hostWord;
    context.hostValue = data.hostValue;
}

/** A float vector of `size` zeros, and the addresses of its halves. */
void ResizeStereo(dsp::AlignedFloatVector& buffer, std::uint32_t framesPerChannel, float* halves[2])
{
    dsp::ResizeZeroed(buffer, 2 * static_cast<std::size_t>(framesPerChannel));
    halves[0] = framesPerChannel > 0 ? buffer.data() : nullptr;
    halves[1] = framesPerChannel > 0 ? buffer.data() + framesPerChannel : nullptr;
}

/** "MasterVolume" as a gain: 0 at the parameter's minimum (silence, not the
    decibel value of the minimum). */
float ProductGainOf(dsp::ModuleParam& masterVolume)
{
    const float value = masterVolume.GetValue();
    return value == masterVolume.ValueOf(0.0f) ? 0.0f : DecibelsToGain(value);
}

/** Sets a gain smoother's target when it differs (the snap threshold follows). */
void RetargetGain(dsp::SmootherLPF& gain, float value)
{
    if (static_cast<double>(value) != gain.mTarget)
        gain.SetTarget(value);
}

/** Prepares a gain smoother for a sample rate (one step per frame). */
void PrepareGain(dsp::SmootherLPF& gain, float sampleRate)
{
    gain.mSampleRate = sampleRate;
    gain.UpdateCoefficients();
}
} // namespace

Vornak::Vornak()
    : VornakBase(std::make_tuple(), std::make_tuple(), LayerArgs(kLayerAModule, 0), LayerArgs(kLayerBModule, 1),
                 NamedModule(kMultiSample1Module), NamedModule(kMultiSample2Module), NamedModule(kSynth1Module),
                 NamedModule(kSynth2Module), std::make_tuple(), std::make_tuple(),
                 std::make_tuple(static_cast<engine::ArpSeq::INoteHelper*>(&mArpNoteHelper)),
                 NamedModule(kMasterVuLModule), NamedModule(kMasterVuRModule))
{
    mLayerPartRouting.fill(kNoPart);
    GetLayerA().SetModulations(&GetModulations().GetMatrix());
    GetLayerB().SetModulations(&GetModulations().GetMatrix());
    GliderModule& glider = GetGlider();
    glider.SetParameter(kGliderContinuousTuning, 1.0f);
    glider.SetParameter(kGliderStartFromLastTarget, 0.0f);

    CheckModuleRanges();
    BuildOwnTable();
    mMtsClient = mtsesp::MTS_RegisterClient();

    mChordOutput.Initialise();
    mArpOutput.Initialise();
    mLastVoiceFrequency.fill(-1.0f);
    mGlideStart.fill(-1.0f);
    for (std::uint32_t part = 0; part < kPartCount; ++part)
        mPartInputs[part].assign(PartModulationInputCount(part), nullptr);
    // The sample parts' instruments keep the heads of their samples in
    // memory and stream the rest: played in real time or, offline, waiting
    // for their streams (MultiSampleEngine::AudioPass).
    SfzPlayer::SetStreaming(true);
    mWavetables.Initialise(kMaxPathSize);

    InstallVoiceFinishedTests();
    // Slot A1 plays MultiSample1, A2 MultiSample2, B1 Synth1, B2 Synth2.
    ApplyLayerPartsRouting({kMultiSample1Part, kMultiSample2Part, kSynth1Part, kSynth2Part});
    AdjustModuleParameters();
}

Vornak::~Vornak()
{
    // The render workers and the sample manager's worker end before anything
    // they could reach.
    StopWorkers();
    mSampleManager.StopWorker();
    mtsesp::MTS_DeregisterClient(mMtsClient);
    mMtsClient = nullptr;
}

void Vornak::CheckModuleRanges()
{
    std::size_t k = 0;
    ForEachChild([&](auto& module) {
        const TopLevelModuleRange& range = kTopLevelModuleRanges[k++];
        if (module.name != range.name || module.GetNumParameters() != range.count)
            QUILVANE_THROW("Vornak: top-level module " + std::to_string(k - 1) + " (\"" + module.name.str() + "\", " +
                           std::to_string(module.GetNumParameters()) + " parameters) does not fill ids " +
                           std::to_string(range.firstId) + " to " + std::to_string(range.LastId()));
    });
}

void Vornak::BuildOwnTable()
{
    // In id order: host controls, MPE expression, product parameters.
    for (const auto& group : {OwnHostControlSpecs(), OwnMpeSpecs(), OwnProductSpecs()})
    {
        for (const OwnParameterSpec& entry : group)
            AddOwnParameter(BuildOwnParameter(entry));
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
    SetParamMapping(glider(kGliderTime), kExponentialMappingType, false, 0.0f, 10.0f, 4.4f, 0.5f);
    SetParameterValue(glider(kGliderSpeed), 0.0f);
    SetParameterValue(glider(kGliderOn), 1.0f);
    SetParamMapping(ArpClockId(dsp::IGenerator::kRateUnSynced), kExponentialMappingType, false, 0.4666f, 40.0f, 2.0f,
                    0.5f);
    SetParamMapping(ArpClockId(dsp::IGenerator::kSwing), kLinearMappingType, false, 50.0f, 75.0f, 1.0f, 0.5f);
    SetParamStepped(ArpClockId(dsp::IGenerator::kRateSyncedType), 5, 0.0f, 1.0f);
    SetParameter(ArpOwnId(ArpSeqModule::kVelocityAmount), 0.0f);
    SetParameterValue(ArpOwnId(ArpSeqModule::kRandomizeRate), 1.0f);
    SetParameterValue(ArpOwnId(ArpSeqModule::kRandomizeMode), 1.0f);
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

void Vornak::OnTerminate()
{
    mSampleManager.StopWorker();
}

// ---------------------------------------------------------------------------
// Preparation and reset

void Vornak::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mMaxFrames = maxFrames;
    mSampleRate = sampleRate;
    PrepareGain(mFrameworkGain, sampleRate);
    dsp::ResizeZeroed(mFrameworkGainBuffer, dsp::RoundUpToFour(maxFrames));
    mOutputMeter.Prepare(maxFrames, sampleRate);
    PrepareEngine(maxFrames, sampleRate);
}

void Vornak::PrepareEngine(std::uint32_t maxFrames, float sampleRate)
{
    PrepareGain(mProductGain, sampleRate);
    mSampleManager.SetEngineRate(sampleRate);
    dsp::ResizeZeroed(mProductGainBuffer, maxFrames);
    GetCpuLimiter().SetScale(sampleRate, maxFrames);

    const auto framesPerChannel = static_cast<std::uint32_t>(dsp::RoundUpToFour(maxFrames));
    ResizeStereo(mLayerBuffers[0], framesPerChannel, mLayerOutputs[0]);
    ResizeStereo(mLayerBuffers[1], framesPerChannel, mLayerOutputs[1]);
    ResizeStereo(mMasterBuffer, framesPerChannel, mMasterOutputs);

    const ModulationBuffers buffers(*this);
    for (std::uint32_t layer = 0; layer < 2; ++layer)
    {
        BindLayerModulationInputs(layer, mLayerInputs[layer], buffers);
        BindFilterEnvelopeInputs(layer, OwnValue(kLayerAFilterEnvPolyId + layer) != 0.0f, mLayerInputs[layer], buffers);
    }
    mGliderInputs[0] = buffers.Shared(8);
    mArpInputs = {buffers.Shared(171), nullptr};
    BindMasterEffectsInputs(mMasterEffectsInputs, mLayerOutputs[0], mLayerOutputs[1], buffers);
    for (std::uint32_t part = 0; part < kPartCount; ++part)
        BindPartModulationInputs(part, mPartInputs[part], buffers);
    PrepareExpression(maxFrames, sampleRate);
}

void Vornak::ResetImpl(bool hard)
{
    mFrameworkGain.Reset(DecibelsToGain(OwnValue(kSynthMasterVolumeId)));
    mOutputMeter.Reset(hard);
    mOutputMeter.ClearChanged(true);
    ResetEngine(hard);
}

void Vornak::ResetEngine(bool)
{
    ClearHeldNotes();
    engine::VoiceManager16::Reset();
    mVoiceSounding.fill(false);
    mLastVoiceFrequency.fill(-1.0f);
    ResetExpression();
    mProductGain.Reset(ProductGainOf(GetOwnParam(Own(kMasterVolumeId))));
}

void Vornak::OnPresetLoading(bool loading)
{
    if (loading)
    {
        UpdateArpSeqPendingFlag();
        return;
    }
    engine::CpuUsageLimiter& limiter = GetCpuLimiter();
    if (limiter.IsEnabled())
        limiter.ClearStatistics();
    // Sustain and mod wheel start released after a preset.
    for (const std::uint32_t id : {kCtrlSustainOnOffId, kCtrlModWheelId})
    {
        SetParameter(id, 0.0f);
        ReportParameter(id, 0.0f);
    }
}

// ---------------------------------------------------------------------------
// Control pass

bool Vornak::ControlPass(const dsp::ProcessContext& context)
{
    if (OwnChanged(kGuiVisibleId))
        mMetersEnabled = OwnValue(kGuiVisibleId) >= 0.5f;
    if (OwnChanged(kSynthMasterVolumeId))
        RetargetGain(mFrameworkGain, DecibelsToGain(OwnValue(kSynthMasterVolumeId)));
    if (mMtsClient != nullptr)
        GetOwnParam(Own(kMtsHasMasterId)).StorePosition(mtsesp::MTS_HasMaster(mMtsClient) ? 1.0f : 0.0f);
    return ProductControlPass(context);
}

bool Vornak::ProductControlPass(const dsp::ProcessContext&)
{
    // The response curves follow their parameters before this block's
    // notes and expression pass values through them.
    GetModulations().UpdateCurves();
    if (!IsAnyOwnChanged())
        return true;
    if (AnyOwnChanged(kVibratoOnFirstId, 4))
        ApplyVibratoRouting();
    if (AnyOwnChanged(kTremoloOnFirstId, 4))
        ApplyTremoloRouting();
    ApplyExpressionChanges();
    if (OwnChanged(kPolyphonyId))
        ApplyPolyphony();
    if (OwnChanged(kPolyModeId))
    {
        ApplyPolyModeToArpeggiator();
        SetAllocationMode(OwnValue(kPolyModeId) > 0.0f ? 0 : 1);
    }
    if (OwnChanged(kMasterVolumeId))
        RetargetGain(mProductGain, ProductGainOf(GetOwnParam(Own(kMasterVolumeId))));
    if (OwnChanged(kArpSeqOnId))
    {
        ArpSeqModule& arp = GetArpSeq();
        arp.Reset(true);
        mArpOn = OwnPosition(kArpSeqOnId) > 0.5f;
        SetParameterValue(ArpOwnId(ArpSeqModule::kArpSeqMode), mArpOn ? 1.0f : 0.0f);
    }
    if (OwnChanged(kMulticoreId))
        SetMulticore(OwnValue(kMulticoreId) > 0.5f);
    if (OwnChanged(kMpeEnabledId))
    {
        SetMpeEnabled(OwnValue(kMpeEnabledId) > 0.5f);
        ApplyPolyModeToArpeggiator();
        UpdateArpSeqPendingFlag();
    }
    // An all-notes-off message (a value above 0; its release to 0 does
    // nothing) makes the arpeggiator record whether notes are still in play.
    if (OwnChanged(kCtrlAllNotesOffId) && OwnValue(kCtrlAllNotesOffId) > 0.0f)
        UpdateArpSeqPendingFlag();
    if (OwnChanged(kArpSeqArpModeInternalId))
    {
        static constexpr std::array<float, 6> kArpModes = {2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 0.0f};
        const float mode = OwnValue(kArpSeqArpModeInternalId);
        const auto index = static_cast<std::int32_t>(mode);
        if (mode >= 0.0f && index < 6 && static_cast<float>(index) == mode)
            SetParameterValue(ArpOwnId(ArpSeqModule::kArpMode), kArpModes[index]);
    }
    if (OwnChanged(kPolyMaxAllowedCpuId))
        GetCpuLimiter().SetBudget(std::max(OwnValue(kPolyMaxAllowedCpuId), 0.0f));
    for (std::uint32_t part = 0; part < 2; ++part)
    {
        if (!OwnChanged(kMultiSample1ReleaseModeId + part))
            continue;
        const float position = OwnPosition(kMultiSample1ReleaseModeId + part);
        MultiSampleEnginesModule& engine = part == 0 ? GetMultiSample1() : GetMultiSample2();
        engine.GetEngine().GetPlayers().SetParameter(kPlayerReleaseMode, position);
        GetModulations().GetPartAmpEnvelope(part).SetParameter(kEnvelopeReleaseMode, position);
        GetModulations().WakeWalk();
    }
    const ModulationBuffers buffers(*this);
    for (std::uint32_t layer = 0; layer < 2; ++layer)
    {
        if (OwnChanged(kLayerAFilterEnvPolyId + layer))
            BindFilterEnvelopeInputs(layer, OwnValue(kLayerAFilterEnvPolyId + layer) != 0.0f, mLayerInputs[layer],
                                     buffers);
    }
    if (OwnChanged(kGuiVisibleId) && mMetersEnabled)
    {
        for (std::uint32_t part = 0; part < 2; ++part)
        {
            if (!mMultiSampleWasLoading[part])
                SendPlayableNotes(part);
        }
    }
    if (AnyOwnChanged(kBypassFirstId, 4) || AnyOwnChanged(kSoloFirstId, 4))
        ApplyBypassAndSolo();
    return true;
}

void Vornak::ApplyExpressionChanges()
{
    if (OwnChanged(kAfterTouchId))
        OnChannelPressure(OwnValue(kAfterTouchId));
    if (OwnChanged(kPitchBendId) || OwnChanged(kPitchBendRangeId))
        OnPitchBend(OwnValue(kPitchBendRangeId) * OwnValue(kPitchBendId));
    if (OwnChanged(kMpeGlobalBrightnessId) && IsMpeEnabled())
        OnGlobalBrightness(OwnValue(kMpeGlobalBrightnessId));
    if (!(OwnValue(kMpeEnabledId) > 0.5f))
        return;
    const bool rangeChanged = OwnChanged(kMpePitchRangeId);
    for (std::uint32_t channel = 0; channel < kChannelCount; ++channel)
    {
        if (rangeChanged || OwnChanged(kMpePitchBendFirstId + channel))
            OnChannelPitchBend(channel, OwnValue(kMpePitchRangeId) * OwnValue(kMpePitchBendFirstId + channel));
        if (OwnChanged(kMpeAftertouchFirstId + channel))
            OnChannelAftertouch(channel, OwnValue(kMpeAftertouchFirstId + channel));
        if (OwnChanged(kMpeBrightnessFirstId + channel))
            OnChannelBrightness(channel, OwnValue(kMpeBrightnessFirstId + channel));
    }
}

bool Vornak::AnyOwnChanged(std::uint32_t firstId, std::uint32_t count) const
{
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (OwnChanged(firstId + i))
            return true;
    }
    return false;
}

void Vornak::ApplyPolyphony()
{
    const auto value = static_cast<std::int32_t>(OwnValue(kPolyphonyId));
    const std::uint32_t arpMode = engine::VoiceManager16::ApplyPolyphony(value);
    SetParameterValue(ArpOwnId(ArpSeqModule::kPlayMode), static_cast<float>(arpMode));
}

void Vornak::ApplyPolyModeToArpeggiator()
{
    const bool poly = OwnValue(kPolyModeId) > 0.0f || OwnValue(kMpeEnabledId) > 0.5f;
    SetParameterValue(ArpOwnId(ArpSeqModule::kAllowDuplicatedNotes), poly ? 1.0f : 0.0f);
}

void Vornak::UpdateArpSeqPendingFlag()
{
    ArpSeqModule& arp = GetArpSeq();
    arp.ArpSeqPendingFlag = arp.HasNotesInPlay() ? 1 : 0;
}

void Vornak::ApplyBypassAndSolo()
{
    bool anySolo = false;
    for (std::uint32_t part = 0; part < kPartCount; ++part)
        anySolo = anySolo || OwnValue(kSoloFirstId + part) > 0.5f;
    static constexpr std::array<std::uint32_t, kPartCount> kBypassIds = {
        ModuleParameterId(kMultiSample1Module, kMultiSampleBypass),
        ModuleParameterId(kMultiSample2Module, kMultiSampleBypass), ModuleParameterId(kSynth1Module, kSynthBypass),
        ModuleParameterId(kSynth2Module, kSynthBypass)};
    for (std::uint32_t part = 0; part < kPartCount; ++part)
    {
        const bool bypassed =
            anySolo ? !(OwnValue(kSoloFirstId + part) > 0.5f) : OwnValue(kBypassFirstId + part) > 0.5f;
        SetParameterValue(kBypassIds[part], bypassed ? 1.0f : 0.0f);
    }
}

// ---------------------------------------------------------------------------
// Layer-part routing

bool Vornak::ApplyLayerPartsRouting(const LayerPartRouting& routing)
{
    for (std::size_t i = 0; i < routing.size(); ++i)
    {
        if (routing[i] >= kPartCount)
            return false;
        for (std::size_t j = i + 1; j < routing.size(); ++j)
        {
            if (routing[i] == routing[j])
                return false;
        }
    }
    for (std::size_t slot = 0; slot < routing.size(); ++slot)
    {
        if (routing[slot] == mLayerPartRouting[slot])
            continue;
        mLayerSlots[slot] = LayerSlot{};
        mLayerSlots[slot] = PartSlot(routing[slot]);
        mLayerPartRouting[slot] = routing[slot];
        LayerModule& layer = slot < 2 ? GetLayerA() : GetLayerB();
        layer.SetPart(static_cast<std::uint32_t>(slot % 2), PartInterface(routing[slot]), mLayerSlots[slot].inputs,
                      mLayerSlots[slot].inputCount);
        MoveBindingGeneration();
    }
    ApplyVibratoRouting();
    ApplyTremoloRouting();
    ApplyLayerSourceRouting(0);
    ApplyLayerSourceRouting(1);
    return true;
}

Vornak::LayerSlot Vornak::PartSlot(std::uint32_t part)
{
    std::vector<float*>& table = mPartInputs[part];
    return LayerSlot{static_cast<std::uint8_t>(part), table.data(), static_cast<std::uint32_t>(table.size())};
}

ILayerPart* Vornak::PartInterface(std::uint32_t part)
{
    switch (part)
    {
    case kMultiSample1Part:
        return &GetMultiSample1();
    case kMultiSample2Part:
        return &GetMultiSample2();
    case kSynth1Part:
        return &GetSynth1();
    case kSynth2Part:
        return &GetSynth2();
    default:
        return nullptr;
    }
}

void Vornak::SetRouteEnabled(std::uint32_t source, std::uint32_t destination, float enabled)
{
    GetModulations().GetMatrix().SetParameterValue(kMatrixRoutes + destination * kMatrixSources + source, enabled);
    GetModulations().WakeWalk();
}

void Vornak::ApplyVibratoRouting()
{
    for (std::uint32_t slot = 0; slot < 4; ++slot)
    {
        const std::uint8_t part = mLayerPartRouting[slot];
        const std::uint32_t destination = part < kPartCount ? kVoiceDestinations[part] + 1 : 0;
        SetRouteEnabled(kVibratoSource, destination, OwnValue(kVibratoOnFirstId + slot));
    }
}

void Vornak::ApplyTremoloRouting()
{
    for (std::uint32_t slot = 0; slot < 4; ++slot)
    {
        const std::uint8_t part = mLayerPartRouting[slot];
        const std::uint32_t destination = part < kPartCount ? kTremoloDestinations[part] : 0;
        SetRouteEnabled(kTremoloSource, destination, OwnValue(kTremoloOnFirstId + slot));
    }
}

void Vornak::ApplyLayerSourceRouting(std::uint32_t layer)
{
    const std::uint32_t source = kLayerASource + layer;
    const std::uint32_t otherSource = kLayerASource + (1 - layer);
    for (std::uint32_t slot = 2 * layer; slot < 2 * layer + 2; ++slot)
    {
        const std::uint8_t part = mLayerPartRouting[slot];
        const std::uint32_t t1 = kEnvelopeDestinations[part];
        for (const std::uint32_t destination : {t1, t1 + 1, t1 + 2, t1 + 4, kVoiceDestinations[part] + 1})
        {
            SetRouteEnabled(source, destination, 1.0f);
            SetRouteEnabled(otherSource, destination, 0.0f);
        }
    }
}

// ---------------------------------------------------------------------------
// The block

bool Vornak::AudioPass(const dsp::ProcessContext& context)
{
    mRenderReport = 0;
    mAuxiliaryWritten.store(false, std::memory_order_relaxed);
    const bool result = ProcessAudioImpl(context);
    const bool outputsZero =
        mOutputsZero && context.frameCount <= static_cast<std::uint32_t>(mProductGainBuffer.size());
    // A settled framework gain of 0 (of either sign) clears the outputs; one finite and
    // positive multiplies their +0 into +0.
    const bool stageKeepsZero =
        SettledGainKeepsZero(mFrameworkGain) || (IsSettled(mFrameworkGain) && mFrameworkGain.mTarget == 0.0);
    SilenceNonFiniteBlock(context);
    RunMasterStage(context);
    const bool outputsStayZero = outputsZero && stageKeepsZero;
    // Every feedback buffer was cleared by the processor before the passes.
    mRenderReport = (mAuxiliaryWritten.load(std::memory_order_relaxed) ? 0u : kRenderReportFeedbackZero) |
                    (outputsStayZero ? kRenderReportOutputsZero : 0u);
    return result;
}

void Vornak::SilenceNonFiniteBlock(const dsp::ProcessContext& context)
{
    float* outputs[2] = {context.Output(0), context.Output(1)};
    const std::uint32_t frames = context.frameCount;
    // Outputs the block cleared whole are finite.
    if (std::exchange(mOutputsZero, false) && frames <= static_cast<std::uint32_t>(mProductGainBuffer.size()))
        return;
    bool finite = true;
    for (const float* output : outputs)
        finite = finite && (output == nullptr || dsp::AllFinite(output, frames));
    if (finite)
        return;
    for (float* output : outputs)
    {
        if (output != nullptr)
            std::memset(output, 0, sizeof(float) * frames);
    }
    mNonFiniteReset = true;
}

void Vornak::RunMasterStage(const dsp::ProcessContext& context)
{
    float* left = context.Output(0);
    float* right = context.Output(1);
    const std::uint32_t frames =
        std::min<std::uint32_t>(context.frameCount, static_cast<std::uint32_t>(mFrameworkGainBuffer.size()));
    // A settled gain of exactly 1 leaves the output as it is, 0 silences it.
    const bool settled = IsSettled(mFrameworkGain);
    if (left != nullptr && right != nullptr && !(settled && mFrameworkGain.mTarget == 1.0))
    {
        if (settled && mFrameworkGain.mTarget == 0.0)
        {
            std::memset(left, 0, sizeof(float) * frames);
            std::memset(right, 0, sizeof(float) * frames);
        }
        else
        {
            FillGainRamp(mFrameworkGain, mFrameworkGainBuffer.data(), frames);
            MultiplyByGains(left, mFrameworkGainBuffer.data(), frames);
            MultiplyByGains(right, mFrameworkGainBuffer.data(), frames);
        }
    }
    if (context.offline == 1 || mPresetLoading || !mPresetLoaded || !mMetersEnabled)
        return;
    float* meterInputs[2] = {left, right};
    dsp::RunModule(mOutputMeter, context.WithChannels(meterInputs, 2, nullptr, 0));
    GetOwnParam(Own(kVuLevelLeftId)).StorePosition(mOutputMeter.GetParameter(0));
    GetOwnParam(Own(kVuLevelRightId)).StorePosition(mOutputMeter.GetParameter(1));
}

void Vornak::GetParameterName(std::uint32_t id, BoundedTextWriter& out)
{
    // A text of the call's own: a thread-local one would leave a destructor
    // on the host's thread, which keeps the library loaded after the host
    // unloads it.
    std::string text;
    GetParameterName(id, text);
    out.Append(text);
}

bool Vornak::ControlPass(const BlockContext& block)
{
    // A NaN or an infinity reached the last block's output: every state it
    // may sit in (filters, effects, voices) starts again, as after a panic.
    if (mNonFiniteReset)
    {
        mNonFiniteReset = false;
        Reset(true);
    }
    mQuietSliceRepeats = false;
    FillProcessContext(mContext, block);
    mContext.auxiliaryWritten = &mAuxiliaryWritten;
    return ControlPass(mContext);
}

bool Vornak::AudioPass(const BlockContext& block)
{
    mOutputsCleared = block.outputsCleared;
    mEnvironmentSet = block.environmentSet;
    const bool result = AudioPass(mContext);
    mOutputsCleared = false;
    mEnvironmentSet = false;
    return result;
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

bool Vornak::AmpEnvelopeFinished(void* envelopes, std::uint32_t voice)
{
    // Read through the const accessor: a read leaves the cloner untouched.
    const auto& cloner = *static_cast<const PartAmpEnvelopeModule*>(envelopes);
    if (voice >= PartAmpEnvelopeModule::kCloneCount)
        return true;
    const auto& envelope = cloner.Clone(voice);
    return envelope.PeekPosition(kEnvelopeGateIn) < 0.5f && envelope.PeekPosition(kEnvelopeOutState) == 0.0f;
}

bool Vornak::IsPartVoiceFinished(std::uint32_t part, std::uint32_t voice)
{
    return part < kPartCount && AmpEnvelopeFinished(&GetModulations().GetPartAmpEnvelope(part), voice);
}

// ---------------------------------------------------------------------------
// Output lists

void Vornak::ReportParameter(std::uint32_t id, float position)
{
    if (mPresetLoading)
        return;
    if (!mOutputPackets.AddParameterChange(static_cast<std::int32_t>(id), position))
        CLog::LogParts("audio_engine", CLog::kError,
                       "OutputPacketManager buffer full : ", "processorsdk/tools/OutputPacketManager", 45);
}

void Vornak::ReportPacket(std::int32_t id, void* data, std::int64_t size)
{
    if (mPresetLoading)
        return;
    if (!mOutputPackets.AddDataPacket(id, data, size))
        CLog::LogParts("audio_engine", CLog::kError,
                       "OutputPacketManager buffer full : ", "processorsdk/tools/OutputPacketManager", 45);
}

std::uint32_t Vornak::CountHeldKeys() const
{
    std::uint32_t held = 0;
    for (std::uint32_t key = 0; key < 128; ++key)
        held += GetHeldKeyCount(key);
    return held;
}

// ---------------------------------------------------------------------------
// The modulation system's buffers: the matrix's destination blocks and the
// envelopes' output blocks, valid from the modulation system's preparation.

float* Vornak::ModulationBuffers::Shared(std::uint32_t destination) const
{
    if (destination >= dsp::PolyModulations::kDestinations)
        return nullptr;
    return mOwner.GetModulations().GetMatrix().GetDestinationBuffer(destination);
}

float* Vornak::ModulationBuffers::PerVoice(std::uint32_t voice, std::uint32_t destination) const
{
    if (voice >= dsp::PolyModulations::kVoices || destination >= dsp::PolyModulations::kDestinations)
        return nullptr;
    return mOwner.GetModulations().GetMatrix().GetVoiceDestinationBuffer(voice, destination);
}

float* Vornak::ModulationBuffers::Envelope(std::uint32_t table, std::uint32_t voice) const
{
    return mOwner.GetModulations().GetEnvelopeOutput(table, voice);
}
} // namespace Processor
} // namespace Quilvane
