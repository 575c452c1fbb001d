// Data parameters (file paths and the layer-part routing) and the pending
// commands that move loads between the audio thread and the workers.
// Everything here runs on the audio thread: no allocation, lock or file I/O
// (an offline block alone may wait for the loads it needs).

#include "processor/Vornak.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace Quilvane
{
namespace Processor
{
namespace
{
/** The longest an offline block waits for what the processor loads (as the
    convolution reverb waits for its impulse response's builds). */
constexpr std::chrono::seconds kOfflineLoadWait{10};

/** Ids whose content leaves the processor only: accepted and ignored. */
bool IsOutgoingOnly(std::uint32_t id)
{
    switch (id)
    {
    case kSynth1GrainsFeedbackId:
    case kSynth2GrainsFeedbackId:
    case kFeedbackBigChunkId:
    case kVisualizersFeedbacksId:
    case kAssignedSourcesId:
    case kAssignedDestinationsId:
    case kPlayedZoneFirstId:
    case kPlayedZoneFirstId + 1:
        return true;
    default:
        return false;
    }
}

/** A path's text: it may come padded with zero bytes to its parameter's size
    (a stored state holds every path at full size), and ends at the first. */
std::uint32_t PathLength(const void* bytes, std::uint32_t size)
{
    if (bytes == nullptr)
        return 0;
    const auto* text = static_cast<const char*>(bytes);
    return static_cast<std::uint32_t>(std::find(text, text + size, '\0') - text);
}

/** A path longer than the processor takes: the size comes back as 256. */
bool RefuseLongPath(std::uint32_t* size)
{
    *size = Vornak::kMaxPathSize;
    return false;
}
} // namespace

bool Vornak::SetDataParameter(std::uint32_t id, const void* bytes, std::uint32_t* size)
{
    if (size == nullptr || (bytes == nullptr && *size != 0))
        return false;
    const std::uint32_t length = *size;
    if (id >= kMultiSample1Mic1FilePathId && id <= kMultiSample2Mic2FilePathId)
        return length <= kMaxPathSize && SetMicrophonePath(id, bytes, PathLength(bytes, length));
    if (id == kSynth1WavetableFilePathId || id == kSynth2WavetableFilePathId)
    {
        if (length > kMaxPathSize)
            return RefuseLongPath(size);
        mWavetables.SetPath(id - kSynth1WavetableFilePathId, static_cast<const char*>(bytes),
                            PathLength(bytes, length));
        return true;
    }
    if (id >= kSynth1SampleFilePathFirstId && id < kSynth2SampleFilePathFirstId + 6)
    {
        if (length > kMaxPathSize)
            return RefuseLongPath(size);
        return mSampleManager.SetRequestedPath(id - kSynth1SampleFilePathFirstId, static_cast<const char*>(bytes),
                                               PathLength(bytes, length));
    }
    if (id == kImpulseResponseFilePathId)
    {
        if (length > kMaxPathSize)
            return RefuseLongPath(size);
        // The reverb takes the path over without locking or allocating; its
        // own passes hand it to the worker that builds the engine.
        GetMasterFX().GetReverbSlot().GetVariant().Child<1>().GetConvolution().SetImpulsePath(
            static_cast<const char*>(bytes), PathLength(bytes, length), false, true, mSampleRate);
        return true;
    }
    if (id == kLayerPartsRoutingId)
    {
        if (length != 4)
            return false;
        LayerPartRouting routing{};
        std::memcpy(routing.data(), bytes, routing.size());
        return ApplyLayerPartsRouting(routing);
    }
    return IsOutgoingOnly(id);
}

bool Vornak::SetMicrophonePath(std::uint32_t id, const void* bytes, std::uint32_t size)
{
    const std::uint32_t microphone = id - kMultiSample1Mic1FilePathId;
    const std::uint32_t part = microphone / 2;
    if (microphone % 2 == 0)
        mKeyWindows.MarkStale(part);
    MultiSampleEnginesModule& sample = part == 0 ? GetMultiSample1() : GetMultiSample2();
    return sample.GetEngine().SetInstrumentPath(size, static_cast<const char*>(bytes), microphone % 2);
}

bool Vornak::RunPendingCommands()
{
    // Nothing queued, asked, loading or unstored: each step below would
    // return at once, so the block skips them all.
    if (mSampleManager.AudioSideIdle() && mWavetables.Idle(0) && mWavetables.Idle(1) &&
        MultiSampleStatusStands(0, GetMultiSample1().GetEngine().StatusChanges()) &&
        MultiSampleStatusStands(1, GetMultiSample2().GetEngine().StatusChanges()))
        return true;
    RunPendingSteps();
    return false;
}

void Vornak::RunPendingSteps()
{
    mSampleManager.RunHandOvers();
    std::array<std::uint32_t, VornakSampleManager::kSlotCount> changed{};
    const std::uint32_t changedCount = mSampleManager.TakeChangedSlots(changed);
    for (std::uint32_t i = 0; i < changedCount; ++i)
        InstallSlotSample(changed[i]);
    mSampleManager.ReleaseReplaced();
    mSampleManager.SendRequests();
    mWavetables.Update(0);
    mWavetables.Update(1);
    UpdateMultiSampleStatus(0);
    UpdateMultiSampleStatus(1);
}

void Vornak::WaitForLoads()
{
    // The loads run on the loaders' threads; their results come in through
    // the pending commands, which also send the requests they still hold.
    const auto deadline = std::chrono::steady_clock::now() + kOfflineLoadWait;
    while (IsBusy() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        RunPendingCommands();
    }
}

void Vornak::InstallSlotSample(std::uint32_t slot)
{
    // Slots 0-5 are Synth1's sample slots, 6-11 Synth2's. The slot keeps the
    // record alive until the next one is installed here.
    constexpr std::uint32_t kSlotsPerPart = 6;
    if (slot >= 2 * kSlotsPerPart)
        return;
    SynthEnginesModule& part = slot < kSlotsPerPart ? GetSynth1() : GetSynth2();
    const dsp::SmartSampleData* sample = mSampleManager.GetSample(slot).get();
    for (std::uint32_t voice = 0; voice < kVoiceCount; ++voice)
        part.GetEngine().GetVoice(voice).SampleGranular().Engine().SetSlotSample(sample, slot % kSlotsPerPart);
}

void Vornak::UpdateMultiSampleStatus(std::uint32_t part)
{
    // Stored instrument paths go to the loader from here, on the audio thread.
    MultiSampleEngine& engine = (part == 0 ? GetMultiSample1() : GetMultiSample2()).GetEngine();
    // While neither the path setter nor the loader changed anything since a
    // block that left nothing waiting, the engine would give the same again.
    MultiSampleStatus& status = mMultiSampleStatus[part];
    const std::uint32_t changes = engine.StatusChanges();
    if (!status.current || changes != status.changes)
    {
        status.current = engine.StartPendingLoads();
        status.changes = changes;
        status.loading = engine.IsBusy();
        for (std::uint32_t slot = 0; slot < status.stereo.size(); ++slot)
        {
            const SfzPlayer::InstrumentInfo* info = engine.LoadedInstrumentInfo(slot);
            status.stereo[slot] = info != nullptr && info->channelCount >= 2;
        }
        status.randomStart = engine.ControllerFlag(0);
        status.releaseSamples = engine.ControllerFlag(23);
        status.tremoloRate = engine.ControllerFlag(24);
        status.tremoloDepth = engine.ControllerFlag(25);
        status.stored = false;
    }
    // Stored, and nothing written through the container since (the status
    // parameters take no other writes): storing them again changes nothing.
    if (status.stored && status.storedWrites == mWrites)
        return;
    const bool loading = status.loading;
    const std::array<bool, 2>& stereo = status.stereo;
    const bool randomStart = status.randomStart;
    const bool releaseSamples = status.releaseSamples;
    const bool tremoloRate = status.tremoloRate;
    const bool tremoloDepth = status.tremoloDepth;

    const auto store = [this](std::uint32_t id, bool on) { GetOwnParam(Own(id)).StoreValue(on ? 1.0f : 0.0f); };
    store(kIsLoadingFirstId + part, loading);
    if (mMultiSampleWasLoading[part] && !loading)
        SendPlayableNotes(part);
    mMultiSampleWasLoading[part] = loading;
    store(kRandStartDefinedFirstId + part, randomStart);
    store(kHasReleaseSamplesFirstId + part, releaseSamples);
    store(kMicIsStereoFirstId + 2 * part, stereo[0]);
    store(kMicIsStereoFirstId + 2 * part + 1, stereo[1]);
    store(kTremoloRateDefinedFirstId + part, tremoloRate);
    store(kTremoloDepthDefinedFirstId + part, tremoloDepth);
    status.stored = true;
    status.storedWrites = mWrites;
}

void Vornak::SendPlayableNotes(std::uint32_t part)
{
    PlayableNotes& notes = mPlayableNotes[part];
    notes.fill(0);
    // The keys at which a loaded instrument of the part has a region.
    MultiSampleEngine& engine = (part == 0 ? GetMultiSample1() : GetMultiSample2()).GetEngine();
    for (std::uint32_t slot = 0; slot < engine.mInstrumentCount; ++slot)
        if (const SfzPlayer::InstrumentInfo* info = engine.LoadedInstrumentInfo(slot);
            info != nullptr && info->keyMap != nullptr)
            for (std::size_t key = 0; key < notes.size(); ++key)
                notes[key] = static_cast<std::uint8_t>(notes[key] | (info->keyMap[key] == 1 ? 1 : 0));
    ReportPacket(static_cast<std::int32_t>(kPlayableNotesFirstId + part), notes.data(),
                 static_cast<std::int64_t>(notes.size()));
}

bool Vornak::IsBusy() const
{
    if (mWavetables.IsBusy())
        return true;
    if (Child<kMultiSample1Module>().Child<0>().IsBusy() || Child<kMultiSample2Module>().Child<0>().IsBusy())
        return true;
    return mSampleManager.HasWork();
}
} // namespace Processor
} // namespace Quilvane
