// What the editor shows of the sound engine, produced at the end of a block
// while the editor is open: modulation snapshots, destination values,
// assigned sources and destinations, sample playheads and spectra, the
// displayed voice's envelope and LFO values and the auxiliary display
// signals. Audio thread: every record is preallocated.

#include "processor/Vornak.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
} // namespace

void Vornak::ProduceEditorFeedback(const dsp::ProcessContext& context)
{
    const std::int32_t counter = mFeedbackCounter;
    if (counter % kSamplePeriod == 0)
    {
        SampleModulationSnapshot(static_cast<std::uint32_t>(counter / kSamplePeriod));
    }
    else if (counter == kSnapshotPeriod - 1)
    {
        ReportPacket(kBigChunkPacket, &mSnapshots[mFeedbackBuffer], sizeof(ModulationSnapshot));
        ReportPacket(kVisualizersPacket, mDestinationValues[mFeedbackBuffer].data(), sizeof(DestinationValues));
        mFeedbackCounter = 0;
        mFeedbackBuffer = (mFeedbackBuffer + 1) % kSnapshotBuffers;
        ReportAssignedSourcesAndDestinations();
        ReportSynthPartDisplays(0);
        ReportSynthPartDisplays(1);
        ReportDisplayedVoice();
        WriteAuxiliaryDisplays(context);
        return;
    }
    ++mFeedbackCounter;
    WriteAuxiliaryDisplays(context);
}

void Vornak::SampleModulationSnapshot(std::uint32_t sample)
{
    ModulationSnapshot& snapshot = mSnapshots[mFeedbackBuffer];
    for (std::uint32_t source = 0; source < kFeedbackSources; ++source)
    {
        // The stand-in modulation sources show their rest value, 0.
        snapshot.sources[source * kSnapshotSamples + sample] = SourceByte(0.0f);
    }
    for (std::uint32_t destination = 0; destination < kFeedbackDestinations; ++destination)
        snapshot.destinations[destination * kSnapshotSamples + sample] =
            DestinationByte(GetDestinationDisplayValue(destination));
    DestinationValues& values = mDestinationValues[mFeedbackBuffer];
    for (std::uint32_t j = 0; j < kVisualizedDestinationCount; ++j)
        values[j] = GetDestinationDisplayValue(kVisualizedDestinations[j]);
}

float Vornak::GetDestinationDisplayValue(std::uint32_t destination)
{
    // The modulation modules' own destinations (75-122) answer from the
    // modulation system: the position behind the destination plus its
    // modulation. The other destinations' owners have no table yet and
    // show 0.
    if (destination < 75 || destination > 122)
        return 0.0f;
    ModulationsModule& modulations = GetModulations();
    const float position = modulations.GetModuleDestinationPosition(destination);
    return std::clamp(position + modulations.GetMatrix().GetDisplayValue(destination), 0.0f, 1.0f);
}

void Vornak::ReportAssignedSourcesAndDestinations()
{
    auto& matrix = GetModulations().GetMatrix();
    AssignedSources sources{};
    for (std::uint32_t source = 0; source < kFeedbackSources; ++source)
        sources[source] = matrix.GetActiveDestinations(source).any() ? 0xFF : 0;
    if (sources != mAssignedSources)
    {
        mAssignedSources = sources;
        ReportPacket(kAssignedSourcesPacket, mAssignedSources.data(), sizeof(AssignedSources));
    }
    // A destination is assigned while its modulation buffer carries the live
    // marker; the stand-in modulation system has no such buffers.
    const AssignedDestinations destinations{};
    if (destinations != mAssignedDestinations)
    {
        mAssignedDestinations = destinations;
        ReportPacket(kAssignedDestinationsPacket, mAssignedDestinations.data(), sizeof(AssignedDestinations));
    }
}

void Vornak::ReportSynthPartDisplays(std::uint32_t synthPart)
{
    // The stand-in synth engines keep no voice list: no voice is displayed,
    // so the spectrum is empty and no playhead runs.
    PlayheadRecord& playheads = mPlayheads[synthPart];
    playheads.count = 0;
    std::memset(mSpectra[synthPart].data(), 0, sizeof(SpectrumRecord));
    ReportPacket(static_cast<std::int32_t>(kGrainsFeedbackPacket + synthPart), &playheads, sizeof(PlayheadRecord));
    ReportPacket(static_cast<std::int32_t>(kHarmonicsFeedbackPacket + synthPart), mSpectra[synthPart].data(),
                 sizeof(SpectrumRecord));
}

void Vornak::ReportDisplayedVoice()
{
    // The stand-in modulation system displays voice 0 and runs every source
    // per voice.
    const std::uint32_t voice = 0;
    ModulationsModule& modulations = GetModulations();
    const auto envelopeRow = [&](auto& cloner, std::uint32_t firstId, bool silent) {
        auto& clone = cloner.Clone(voice);
        ReportParameter(firstId + kEnvelopeOutState, silent ? 0.0f : clone.GetParameter(kEnvelopeOutState));
        ReportParameter(firstId + kEnvelopeOutValue, silent ? 0.0f : clone.GetParameter(kEnvelopeOutValue));
    };
    const auto plainRow = [&](auto& cloner, std::uint32_t firstId, std::uint32_t first) {
        auto& clone = cloner.Clone(voice);
        ReportParameter(firstId + first, clone.GetParameterValue(first));
        ReportParameter(firstId + first + 1, clone.GetParameterValue(first + 1));
    };
    envelopeRow(modulations.Child<kSynth1EnvelopeChild>(), 890, IsPartVoiceFinished(kSynth1Part, voice));
    envelopeRow(modulations.Child<kSynth2EnvelopeChild>(), 927, IsPartVoiceFinished(kSynth2Part, voice));
    // A multi-sample part reports its envelope only while one of its loaded
    // instruments still plays the voice; the stand-in parts play none.
    envelopeRow(modulations.Child<kMultiSample1EnvelopeChild>(), 964, true);
    envelopeRow(modulations.Child<kMultiSample2EnvelopeChild>(), 1001, true);
    envelopeRow(modulations.Child<kLayerAFilterEnvelopeChild>(), 1038, false);
    envelopeRow(modulations.Child<kLayerBFilterEnvelopeChild>(), 1075, false);
    plainRow(modulations.Child<kFunction1Child>(), 188, 18);
    plainRow(modulations.Child<kFunction2Child>(), 539, 18);
    plainRow(modulations.Child<kLfo1Child>(), 50, 23);
    plainRow(modulations.Child<kLfo2Child>(), 75, 23);
}

void Vornak::WriteAuxiliaryDisplays(const dsp::ProcessContext& context)
{
    // Without a displayed harmonic voice the display signals are silent.
    if (context.auxiliaryOutputs == nullptr)
        return;
    const std::uint32_t count = std::min<std::uint32_t>(context.auxiliaryCount, 4);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (float* buffer = context.auxiliaryOutputs[i])
            std::memset(buffer, 0, sizeof(float) * context.frameCount);
    }
}
} // namespace Processor
} // namespace Quilvane
