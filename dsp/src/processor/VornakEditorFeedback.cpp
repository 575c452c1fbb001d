// The editor feedback's passes. Audio thread: every record is preallocated.

#include "processor/VornakEditorFeedback.h"

#include "processor/Vornak.h"

#include "oscillators/HarmonicOsc.h"
#include "oscillators/SampleGranularOsc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace Quilvane
{
namespace Processor
{
namespace
{
/** Gated blocks per snapshot: a sample every fourth block, the send in the
    last one. */
constexpr std::int32_t kSnapshotPeriod = 32;
constexpr std::int32_t kSamplePeriod = 4;
constexpr std::int32_t kSnapshotBuffers = 3;

/** The destinations whose values the editor's visualizers draw, in order. */
constexpr std::array<std::uint32_t, kVisualizedDestinationCount> kVisualizedDestinations = {
    29, 30, 32, 33, 34, 35, 34, 35, 31, 37, 38, 40, 41, 42, 43, 42, 43,
    39, 45, 46, 46, 45, 46, 45, 46, 47, 57, 58, 58, 57, 58, 57, 58, 59};

/** Children of the modulation system whose displayed voice is reported. */
enum ModulationChild : std::uint32_t
{
    kVibratoChild = 0,
    kTremoloChild = 1,
    kLfo1Child = 2,
    kLfo2Child = 3,
    kFunction1Child = 8,
    kFunction2Child = 9,
    kSynth1EnvelopeChild = 10,
    kSynth2EnvelopeChild = 11,
    kMultiSample1EnvelopeChild = 12,
    kMultiSample2EnvelopeChild = 13,
    kLayerAFilterEnvelopeChild = 14,
    kLayerBFilterEnvelopeChild = 15,
};

/** The matrix sources of those children (their bit in the shared mask). */
enum ModulationSource : std::uint32_t
{
    kLfo1Source = 5,
    kLfo2Source = 6,
    kFunction1Source = 9,
    kFunction2Source = 10,
    kSynth1EnvelopeSource = 11,
    kSynth2EnvelopeSource = 12,
    kMultiSample1EnvelopeSource = 13,
    kMultiSample2EnvelopeSource = 14,
    kLayerAFilterEnvelopeSource = 15,
    kLayerBFilterEnvelopeSource = 16,
};

/** The macro each of destinations 0-7 modulates. */
constexpr std::array<std::uint32_t, 8> kMacroOfDestination = {
    Modulations::kColour, Modulations::kTime, Modulations::kMorph, Modulations::kMovement,
    Modulations::kFxA,    Modulations::kFxB,  Modulations::kDelay, Modulations::kReverb};

/** The glider's "Time", which destination 8 modulates. */
constexpr std::uint32_t kGliderTimeParameter = 1;

/** First destinations of the modules the matrix drives. */
constexpr std::uint32_t kFirstPartDestination = 13;
constexpr std::uint32_t kPartDestinations = 8;
constexpr std::uint32_t kFirstLayerVoiceDestination = 45;
constexpr std::uint32_t kLayerVoiceDestinations = 12;
constexpr std::uint32_t kFirstLfoDestination = 69;
constexpr std::uint32_t kFirstModuleDestination = 75;
constexpr std::uint32_t kLastModuleDestination = 122;
constexpr std::uint32_t kFirstLayerFxDestination = 123;
constexpr std::uint32_t kLayerFxDestinations = 17;
constexpr std::uint32_t kFirstMasterDelayDestination = 157;
constexpr std::uint32_t kFirstMasterReverbDestination = 166;
constexpr std::uint32_t kArpTransposeDestination = 171;

/** Sample slots per synth part in the sample manager. */
constexpr std::uint32_t kSlotsPerSynthPart = 6;

/** A source display value (−1..1) as a snapshot byte. */
std::uint8_t SourceByte(float value)
{
    return static_cast<std::uint8_t>(std::clamp(value, -1.0f, 1.0f) * 127.5f + 127.5f);
}

/** A destination display value (0..1) as a snapshot byte. */
std::uint8_t DestinationByte(float value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f);
}

/** A slot number as the editor reads it: the int32 bits taken as unsigned. */
/** The editor's sample memory slot of a synth part's slot (six per part,
    part 2's from 6); no slot (-1) is read as unsigned. */
float SlotNumber(std::int32_t slot, std::uint32_t synthPart)
{
    if (slot < 0)
        return static_cast<float>(static_cast<std::uint32_t>(slot));
    return static_cast<float>(static_cast<std::uint32_t>(slot) + kSlotsPerSynthPart * synthPart);
}

/** The position of an LFO cloner's parameter behind its modulation input:
    0 rate (the synced one while "MidiSync" is on), 1 amplitude, 2 start
    phase. */
float LfoInputPosition(LfoCloner& lfo, std::uint32_t input)
{
    switch (input)
    {
    case dsp::LFO::kRateInput:
    {
        const bool synced = lfo.GetParameter(dsp::IGenerator::kMidiSync) >= 0.5f;
        return lfo.GetParameter(synced ? dsp::IGenerator::kRateSynced : dsp::IGenerator::kRateUnSynced);
    }
    case dsp::LFO::kAmpInput:
        return lfo.GetParameter(dsp::LFO::kAmp);
    case dsp::LFO::kPhaseInput:
        return lfo.GetParameter(dsp::IGenerator::kPhaseInit);
    default:
        return 0.0f;
    }
}

/** The voice whose engine a synth part displays: the last started one, or
    null when none is. */
EngineVariant* DisplayedSynthVoice(SynthEngine& engine)
{
    const std::vector<std::uint32_t>& voices = engine.GetStartedVoices();
    if (voices.empty() || voices.back() >= SynthEngine::kVoiceCount)
        return nullptr;
    return &engine.GetVoice(voices.back());
}

/** The engine type (0-3) a voice plays. */
std::int32_t EngineType(EngineVariant& voice)
{
    return static_cast<std::int32_t>(voice.OwnValue(EngineVariant::kModuleType));
}

/** Partial i at (offset × stretch + 1) × base, with its left and right gains
    while the oscillator sums it. */
void FillSpectrum(const dsp::HarmonicOsc& osc, SpectrumRecord& spectrum)
{
    const float stretch = osc.PartialStretch();
    const float base = osc.CurrentFrequency();
    const std::uint32_t summed = std::min(osc.Limit(), osc.RenderCount());
    const bool stereo = osc.StereoActive();
    for (std::uint32_t i = 0; i < kSpectrumEntries; ++i)
    {
        SpectrumEntry& entry = spectrum[i];
        entry.frequency = (osc.FrequencyPosition(i) * stretch + 1.0f) * base;
        if (i < summed && !(entry.frequency > dsp::HarmonicOsc::FrequencyLimit()))
        {
            entry.amplitudeA = osc.CurrentGain(i, 0);
            entry.amplitudeB = osc.CurrentGain(i, stereo ? 1 : 0);
        }
        else
        {
            entry.amplitudeA = 0.0f;
            entry.amplitudeB = 0.0f;
        }
    }
}

/** The sample oscillator's playheads: its one read position, or its grains
    in list order (oldest first, unison voice by unison voice). */
void FillPlayheads(dsp::SampleGranularOsc& osc, std::uint32_t synthPart, const VornakSampleManager& samples,
                   PlayheadRecord& playheads)
{
    using Osc = dsp::SampleGranularOsc;
    playheads.count = 0;
    if (osc.GetParameterValue(Osc::Position(Osc::kGranularOn)) == 0.0f)
    {
        const std::int32_t slot = osc.CurrentSlot();
        playheads.slots[0] = SlotNumber(slot, synthPart);
        playheads.positions[0] = 0.0f;
        if (slot < 0)
            return;
        const std::uint32_t index = static_cast<std::uint32_t>(slot) + kSlotsPerSynthPart * synthPart;
        if (index >= VornakSampleManager::kSlotCount)
            return;
        const auto& sample = samples.GetSample(index);
        if (sample == nullptr || sample->IsEmpty() || sample->frames == 0)
            return;
        playheads.count = 1;
        playheads.positions[0] = static_cast<float>(osc.ReadPosition(0, 0) / static_cast<double>(sample->frames));
        return;
    }
    for (std::uint32_t voice = 0; voice < Osc::kMaxVoices; ++voice)
    {
        const dsp::GrainPool& pool = osc.Grains(voice);
        for (std::uint16_t g = pool.Oldest(); g != dsp::GrainPool::kNone; g = pool[g].next)
        {
            if (playheads.count >= static_cast<std::int32_t>(kMaxPlayheads))
                return;
            const dsp::GrainRecord& grain = pool[g];
            const auto k = static_cast<std::uint32_t>(playheads.count++);
            playheads.slots[k] = SlotNumber(grain.slot, synthPart);
            playheads.positions[k] =
                grain.frames > 0 ? static_cast<float>(grain.read / static_cast<double>(grain.frames)) : 0.0f;
        }
    }
}
} // namespace

bool VornakEditorFeedback::Produce(const dsp::ProcessContext& context)
{
    const std::int32_t counter = mFeedbackCounter;
    if (counter % kSamplePeriod == 0)
    {
        SampleModulationSnapshot(static_cast<std::uint32_t>(counter / kSamplePeriod));
    }
    else if (counter == kSnapshotPeriod - 1)
    {
        mHost.ReportPacket(kBigChunkPacket, &mFeedback.snapshots[mFeedbackBuffer], sizeof(ModulationSnapshot));
        mHost.ReportPacket(kVisualizersPacket, mFeedback.destinationValues[mFeedbackBuffer].data(),
                           sizeof(DestinationValues));
        mFeedbackCounter = 0;
        mFeedbackBuffer = (mFeedbackBuffer + 1) % kSnapshotBuffers;
        ReportAssignedSourcesAndDestinations();
        ReportSynthPartDisplays(0);
        ReportSynthPartDisplays(1);
        ReportPlayedZone(0);
        ReportPlayedZone(1);
        ReportDisplayedVoice();
        return WriteAuxiliaryDisplays(context);
    }
    ++mFeedbackCounter;
    return WriteAuxiliaryDisplays(context);
}

void VornakEditorFeedback::SampleModulationSnapshot(std::uint32_t sample)
{
    ModulationSnapshot& snapshot = mFeedback.snapshots[mFeedbackBuffer];
    const dsp::PolyModulations& matrix = mModules.modulations.GetMatrix();
    for (std::uint32_t source = 0; source < kFeedbackSources; ++source)
        snapshot.sources[source * kSnapshotSamples + sample] = SourceByte(matrix.GetDisplaySourceValue(source));
    for (std::uint32_t destination = 0; destination < kFeedbackDestinations; ++destination)
        snapshot.destinations[destination * kSnapshotSamples + sample] =
            DestinationByte(GetDestinationDisplayValue(destination));
    DestinationValues& values = mFeedback.destinationValues[mFeedbackBuffer];
    for (std::uint32_t j = 0; j < kVisualizedDestinationCount; ++j)
        values[j] = GetDestinationDisplayValue(kVisualizedDestinations[j]);
}

float VornakEditorFeedback::GetDestinationPosition(std::uint32_t destination)
{
    ModulationsModule& modulations = mModules.modulations;
    const std::uint32_t d = destination;
    if (d < kMacroOfDestination.size())
        return modulations.GetParameter(Modulations::kFirstOwnPosition + kMacroOfDestination[d]);
    if (d == 8)
        return mModules.glider.GetParameter(kGliderTimeParameter);
    // Vibrato and tremolo: amplitude, then rate.
    if (d >= 9 && d <= 12)
    {
        LfoCloner& lfo = d <= 10 ? modulations.Child<kVibratoChild>() : modulations.Child<kTremoloChild>();
        return LfoInputPosition(lfo, (d - 9) % 2 == 0 ? dsp::LFO::kAmpInput : dsp::LFO::kRateInput);
    }
    if (d < kFirstLayerVoiceDestination)
    {
        const std::uint32_t part = (d - kFirstPartDestination) / kPartDestinations;
        const std::uint32_t type = (d - kFirstPartDestination) % kPartDestinations;
        switch (part)
        {
        case Vornak::kMultiSample1Part:
            return mModules.multiSample1.GetDestinationValue(type);
        case Vornak::kMultiSample2Part:
            return mModules.multiSample2.GetDestinationValue(type);
        case Vornak::kSynth1Part:
            return mModules.synth1.GetDestinationValue(type);
        default:
            return mModules.synth2.GetDestinationValue(type);
        }
    }
    if (d < kFirstLfoDestination)
    {
        const std::uint32_t k = d - kFirstLayerVoiceDestination;
        return LayerAt(k / kLayerVoiceDestinations).GetVoiceDestinationPosition(k % kLayerVoiceDestinations);
    }
    if (d < kFirstModuleDestination)
    {
        LfoCloner& lfo =
            d < kFirstLfoDestination + 3 ? modulations.Child<kLfo1Child>() : modulations.Child<kLfo2Child>();
        return LfoInputPosition(lfo, (d - kFirstLfoDestination) % 3);
    }
    if (d <= kLastModuleDestination)
        return modulations.GetModuleDestinationPosition(d);
    if (d < kFirstMasterDelayDestination)
    {
        const std::uint32_t u = d - kFirstLayerFxDestination;
        return LayerAt(u / kLayerFxDestinations).GetFxDestinationPosition(u % kLayerFxDestinations);
    }
    if (d < kFirstMasterReverbDestination)
        return mModules.masterFX.GetDelayModDestPosition(d - kFirstMasterDelayDestination);
    if (d < kArpTransposeDestination)
        return mModules.masterFX.GetReverbModDestPosition(d - kFirstMasterReverbDestination);
    if (d == kArpTransposeDestination)
        return mModules.arpSeq.GetParameter(engine::ArpSeq::Position(engine::ArpSeq::kPitchScaleTranspose));
    return 0.0f;
}

float VornakEditorFeedback::GetDestinationDisplayValue(std::uint32_t destination)
{
    // The parameter behind the destination plus the modulation the matrix
    // shows for the displayed voice.
    if (destination >= kFeedbackDestinations)
        return 0.0f;
    const float modulation = mModules.modulations.GetMatrix().GetDisplayValue(destination);
    return std::clamp(GetDestinationPosition(destination) + modulation, 0.0f, 1.0f);
}

void VornakEditorFeedback::ReportAssignedSourcesAndDestinations()
{
    const dsp::PolyModulations& matrix = mModules.modulations.GetMatrix();
    AssignedSources sources{};
    for (std::uint32_t source = 0; source < kFeedbackSources; ++source)
        sources[source] = matrix.GetLiveDestinations(source).Any() ? 0xFF : 0;
    if (sources != mFeedback.assignedSources)
    {
        mFeedback.assignedSources = sources;
        mHost.ReportPacket(kAssignedSourcesPacket, mFeedback.assignedSources.data(), sizeof(AssignedSources));
    }
    // A destination is assigned while the marker ahead of its modulation
    // carries the live value.
    AssignedDestinations destinations{};
    for (std::uint32_t destination = 0; destination < kFeedbackDestinations; ++destination)
        destinations[destination] = matrix.IsDestinationModulated(destination) ? 1 : 0;
    if (destinations != mFeedback.assignedDestinations)
    {
        mFeedback.assignedDestinations = destinations;
        mHost.ReportPacket(kAssignedDestinationsPacket, mFeedback.assignedDestinations.data(),
                           sizeof(AssignedDestinations));
    }
}

void VornakEditorFeedback::ReportSynthPartDisplays(std::uint32_t synthPart)
{
    PlayheadRecord& playheads = mFeedback.playheads[synthPart];
    SpectrumRecord& spectrum = mFeedback.spectra[synthPart];
    playheads.count = 0;
    SynthEngine& engine = (synthPart == 0 ? mModules.synth1 : mModules.synth2).GetEngine();
    EngineVariant* voice = DisplayedSynthVoice(engine);
    const std::int32_t type = voice != nullptr ? EngineType(*voice) : -1;
    if (type == EngineVariant::kHarmonic)
        FillSpectrum(voice->Harmonic().Engine(), spectrum);
    else if (type == EngineVariant::kSampleGranular)
        FillPlayheads(voice->SampleGranular().Engine(), synthPart, mModules.samples, playheads);
    else
        std::memset(spectrum.data(), 0, sizeof(SpectrumRecord));
    mHost.ReportPacket(static_cast<std::int32_t>(kGrainsFeedbackPacket + synthPart), &playheads,
                       sizeof(PlayheadRecord));
    mHost.ReportPacket(static_cast<std::int32_t>(kHarmonicsFeedbackPacket + synthPart), spectrum.data(),
                       sizeof(SpectrumRecord));
}

static_assert(static_cast<std::uint32_t>(kPlayedZonePacket) == static_cast<std::uint32_t>(kPlayedZoneFirstId),
              "the played zones' packets are their parameters'");

void VornakEditorFeedback::ReportPlayedZone(std::uint32_t part)
{
    const MultiSampleEngine& engine = (part == 0 ? mModules.multiSample1 : mModules.multiSample2).GetEngine();
    if (engine.StartedNotes() == mReportedZoneNotes[part])
        return;
    mReportedZoneNotes[part] = engine.StartedNotes();
    PlayedZoneRecord& reported = mFeedback.playedZones[part];
    const PlayedZoneRecord& played = engine.LastPlayedZone();
    // Another note in the same zone shows nothing new.
    if (std::memcmp(&reported, &played, sizeof(PlayedZoneRecord)) == 0)
        return;
    reported = played;
    mHost.ReportPacket(static_cast<std::int32_t>(kPlayedZonePacket + part), &reported, sizeof(PlayedZoneRecord));
}

bool VornakEditorFeedback::IsMultiSampleVoiceShown(std::uint32_t part, std::uint32_t voice)
{
    MultiSampleEnginesModule& module =
        part == Vornak::kMultiSample1Part ? mModules.multiSample1 : mModules.multiSample2;
    return module.GetEngine().IsVoicePlaying(voice) && !mHost.IsPartVoiceFinished(part, voice);
}

void VornakEditorFeedback::ReportDisplayedVoice()
{
    // The displayed voice is the one the modulation system shows: its newest
    // held voice. A source that runs shared shows its one clone.
    ModulationsModule& modulations = mModules.modulations;
    const dsp::PolyModulations& matrix = modulations.GetMatrix();
    const std::uint32_t voice = modulations.GetLastStartedVoice();
    const auto cloneOf = [&](std::uint32_t source) { return matrix.IsSourceGlobal(source) ? 0u : voice; };
    const auto envelopeRow = [&](auto& cloner, std::uint32_t firstId, std::uint32_t source, bool shown) {
        const auto& clone = std::as_const(cloner).Clone(cloneOf(source));
        mHost.ReportParameter(firstId + kEnvelopeOutState, shown ? clone.PeekPosition(kEnvelopeOutState) : 0.0f);
        mHost.ReportParameter(firstId + kEnvelopeOutValue, shown ? clone.PeekPosition(kEnvelopeOutValue) : 0.0f);
    };
    const auto plainRow = [&](auto& cloner, std::uint32_t firstId, std::uint32_t source, std::uint32_t first) {
        auto& clone = cloner.Clone(cloneOf(source));
        mHost.ReportParameter(firstId + first, clone.GetParameterValue(first));
        mHost.ReportParameter(firstId + first + 1, clone.GetParameterValue(first + 1));
    };
    envelopeRow(modulations.Child<kSynth1EnvelopeChild>(), 890, kSynth1EnvelopeSource,
                !mHost.IsPartVoiceFinished(Vornak::kSynth1Part, voice));
    envelopeRow(modulations.Child<kSynth2EnvelopeChild>(), 927, kSynth2EnvelopeSource,
                !mHost.IsPartVoiceFinished(Vornak::kSynth2Part, voice));
    envelopeRow(modulations.Child<kMultiSample1EnvelopeChild>(), 964, kMultiSample1EnvelopeSource,
                IsMultiSampleVoiceShown(Vornak::kMultiSample1Part, voice));
    envelopeRow(modulations.Child<kMultiSample2EnvelopeChild>(), 1001, kMultiSample2EnvelopeSource,
                IsMultiSampleVoiceShown(Vornak::kMultiSample2Part, voice));
    envelopeRow(modulations.Child<kLayerAFilterEnvelopeChild>(), 1038, kLayerAFilterEnvelopeSource, true);
    envelopeRow(modulations.Child<kLayerBFilterEnvelopeChild>(), 1075, kLayerBFilterEnvelopeSource, true);
    // A function's next point k of its N is reported as the editor reads
    // every value, normalised (k / (N - 1)), with the position in its segment.
    const auto functionRow = [&](auto& cloner, std::uint32_t firstId, std::uint32_t source, std::uint32_t first) {
        auto& clone = cloner.Clone(cloneOf(source));
        mHost.ReportParameter(firstId + first, clone.GetParameter(first));
        mHost.ReportParameter(firstId + first + 1, clone.GetParameter(first + 1));
    };
    functionRow(modulations.Child<kFunction1Child>(), 188, kFunction1Source, 18);
    functionRow(modulations.Child<kFunction2Child>(), 539, kFunction2Source, 18);
    plainRow(modulations.Child<kLfo1Child>(), 50, kLfo1Source, 23);
    plainRow(modulations.Child<kLfo2Child>(), 75, kLfo2Source, 23);
    // The controller curves keep where the value they last shaped fell:
    // their next point and the position in its segment. That value is the
    // last note's velocity, the pressure, wheel and MPE value, and the key
    // pitch of whichever sounding voice last changed it (bends, glides and
    // vibrato shape it again per voice), not necessarily the newest note's.
    const auto curveRow = [&](dsp::FunctionTool& curve, std::uint32_t firstId) {
        for (const std::uint32_t p :
             {dsp::FunctionTool::kFeedbackNextPoint, dsp::FunctionTool::kFeedbackPositionInSegment})
            mHost.ReportParameter(firstId + p, curve.GetParameter(p));
    };
    curveRow(modulations.Child<Modulations::kVeloCurve>(), 1112);
    curveRow(modulations.Child<Modulations::kAtCurve>(), 1138);
    curveRow(modulations.Child<Modulations::kMwCurve>(), 1164);
    curveRow(modulations.Child<Modulations::kKbdCurve>(), 1190);
    curveRow(modulations.Child<Modulations::kMpeCurve>(), 1216);
}

bool VornakEditorFeedback::WriteAuxiliaryDisplays(const dsp::ProcessContext& context)
{
    // Auxiliary outputs 2p and 2p + 1 carry synth part p's display signals
    // while its displayed voice plays the harmonic engine, else silence.
    if (context.auxiliaryOutputs == nullptr)
        return false;
    bool written = false;
    const std::uint32_t frames = context.frameCount;
    for (std::uint32_t synthPart = 0; synthPart < 2; ++synthPart)
    {
        const dsp::HarmonicOsc* osc = nullptr;
        SynthEngine& engine = (synthPart == 0 ? mModules.synth1 : mModules.synth2).GetEngine();
        EngineVariant* voice = DisplayedSynthVoice(engine);
        if (voice != nullptr && EngineType(*voice) == EngineVariant::kHarmonic)
            osc = &voice->Harmonic().Engine();
        for (std::uint32_t channel = 0; channel < 2; ++channel)
        {
            const std::uint32_t index = 2 * synthPart + channel;
            float* buffer = index < context.auxiliaryCount ? context.auxiliaryOutputs[index] : nullptr;
            if (buffer == nullptr)
                continue;
            const std::uint32_t copied = osc != nullptr ? std::min(frames, osc->DisplayFrames()) : 0;
            if (copied > 0)
            {
                std::memcpy(buffer, osc->DisplaySignal(channel), sizeof(float) * copied);
                written = true;
            }
            std::memset(buffer + copied, 0, sizeof(float) * (frames - copied));
        }
    }
    return written;
}
} // namespace Processor
} // namespace Quilvane
