// The parameter input of a slot's block: values and data queued by the user
// interface, values forwarded from other slots, the host's automation with
// its MIDI-CC helpers and their assignments, and the values the macro
// mappings derive. Runs on the thread that processes the slot: no lock, no
// allocation, no log line (faults are counted in the diagnostics).

#include "Processing/PlugInHandler.h"
#include "Processing/PlugInsManager.h"
#include "Processing/ProcessDataManager.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParameterDescriptor.h"
#include "Params/ParameterDescriptors.h"
#include "Processing/ParameterScaling.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace Quilvane::WrapperLib
{
using Capacity = ProcessDataCapacity;

namespace
{
/** Host parameters that stand for MIDI controllers: 16 channels x 130 controllers. */
constexpr std::uint32_t kMidiHelperControllers = 130;
constexpr std::uint32_t kMidiHelperCount = 16 * kMidiHelperControllers;
/** The relative encoder's centre, 64 / 127. */
constexpr float kRelativeCentre = 0.503937f;
/** Reset all controllers (CC 121) and the controllers it returns to rest: pitch
    bend, channel pressure, the sustain, sostenuto and soft pedals, expression,
    mod wheel and breath. */
constexpr std::int32_t kResetAllControllers = 121;
constexpr std::array<std::int32_t, 8> kControllersAtRest = {129, 128, 64, 66, 67, 11, 1, 2};
constexpr std::int32_t kChannelPressure = 128;
/** Longest link chain followed; longer ones are taken as a loop. */
constexpr int kMaxLinkHops = 64;
constexpr int kMaxMappingDepth = 16;

/** The controller and channel a MIDI-CC helper of `set` stands for; false for any other id. */
bool MidiHelperOf(const ParameterDescriptors* set, std::uint32_t hostId, std::int32_t& controller,
                  std::int32_t& channel)
{
    if (set == nullptr || IsInternalParamId(hostId) || set->mFirstMIDIHelper == ParameterDescriptors::kNoMidiHelper)
        return false;
    const std::uint32_t index = IndexOfParamId(hostId);
    const std::uint32_t first = set->mFirstMIDIHelper;
    if (index < first || index >= first + kMidiHelperCount)
        return false;
    controller = static_cast<std::int32_t>((index - first) % kMidiHelperControllers);
    channel = static_cast<std::int32_t>((index - first) / kMidiHelperControllers);
    return true;
}

/** Visits (controller, parameter index) for each parameter a reset of all controllers on
    `channel` returns to rest: the controller's own parameter and the channel's, where the
    instrument has them, and the channel's expression parameters (MPE). */
template <class Visit>
void ForEachControllerAtRest(const ParameterDescriptors& set, std::int32_t channel, Visit visit)
{
    for (const std::int32_t controller : kControllersAtRest)
    {
        if (const auto helpers = set.mMidiCCHelpers.find(controller); helpers != set.mMidiCCHelpers.end())
            for (const std::size_t entry : {std::size_t{0}, static_cast<std::size_t>(channel) + 1})
                if (entry < helpers->second.size() && helpers->second[entry].mPresent)
                    visit(controller, static_cast<std::uint32_t>(helpers->second[entry].mVstIndex));
        if (const auto route = set.mMidiControllerParams.find({channel, controller});
            route != set.mMidiControllerParams.end())
            visit(controller, static_cast<std::uint32_t>(route->second));
    }
}

/** True when the handler knows the descriptor's engine id, so that a packet
    can be made without the packet maker logging on this thread. */
bool CanMakePacket(PlugInHandler& handler, const ParameterDescriptor& descriptor)
{
    if (!handler.IsInitialized() || descriptor.mEngineParamId == kInvalidParamId)
        return false;
    const PlugInHandler::ParameterInfos& infos = handler.GetParameterInfos(descriptor.mTarget);
    const auto found = infos.find(static_cast<std::int32_t>(descriptor.mEngineParamId));
    return found != infos.end() && found->second.name[0] != '\0';
}
} // namespace

const ProcessDataManager::SlotValueTable* ProcessDataManager::TableOf(std::uint32_t paramId, std::uint32_t& index) const
{
    const std::uint32_t slot = SlotOfParamId(paramId);
    if (slot >= mHostValues.size())
        return nullptr;
    const SlotValues& values = IsInternalParamId(paramId) ? mInternalValues[slot] : mHostValues[slot];
    const SlotValueTable* table = values.mTable.load(std::memory_order_acquire);
    index = IndexOfParamId(paramId);
    return table != nullptr && index < values.mCount.load(std::memory_order_acquire) && index < table->mSize ? table
                                                                                                             : nullptr;
}

std::atomic<float>* ProcessDataManager::SlotValueEntry(std::uint32_t paramId)
{
    std::uint32_t index = 0;
    const SlotValueTable* table = TableOf(paramId, index);
    return table != nullptr ? &table->mEntries[index] : nullptr;
}

float ProcessDataManager::GetSlotValue(std::uint32_t paramId) const
{
    std::uint32_t index = 0;
    const SlotValueTable* table = TableOf(paramId, index);
    return table != nullptr ? table->mEntries[index].load(std::memory_order_relaxed) : 0.0f;
}

void ProcessDataManager::StoreSlotValue(std::uint32_t paramId, float value)
{
    std::atomic<float>* entry = SlotValueEntry(paramId);
    if (entry == nullptr)
        return;
    // A value stored as it stands would still write its page: a page of zeros would take a
    // fault and memory of its own for nothing (a macro's destinations are stored at rest).
    const float held = entry->load(std::memory_order_relaxed);
    if (std::memcmp(&held, &value, sizeof(float)) != 0)
        entry->store(value, std::memory_order_relaxed);
}

std::pair<const void*, std::size_t> ProcessDataManager::SlotValueTableOf(std::uint32_t paramId) const
{
    std::uint32_t index = 0;
    const SlotValueTable* table = TableOf(paramId, index);
    if (table == nullptr)
        return {nullptr, 0};
    return {table->mEntries.get(), table->mSize * sizeof(std::atomic<float>)};
}

bool ProcessDataManager::AppendEngineEntry(ProcessDataWithBuffers& record, std::int32_t engineId, std::int32_t offset,
                                           float value)
{
    if (record.parametersIn.count >= Capacity::kParameterInput)
        return false;
    record.parametersIn.records = record.ParameterInputStorage();
    record.ParameterInputStorage()[record.parametersIn.count++] = ParameterChange{engineId, offset, value};
    return true;
}

void ProcessDataManager::AppendQueuedValue(ProcessDataWithBuffers& record, std::uint32_t slot, PlugInHandler& handler,
                                           std::uint32_t paramId, float value, std::int32_t offset,
                                           const ParameterSnapshot* snapshot)
{
    const std::uint32_t instrument =
        mController != nullptr ? static_cast<std::uint32_t>(mController->GetSlotInstrumentId(slot)) : 0;
    const ParameterDescriptor* descriptor = DescriptorOf(instrument, paramId);
    if (descriptor == nullptr || !CanMakePacket(handler, *descriptor))
    {
        mDiagnostics.NoteDetails(ProcessingDiagnostics::kParameterPacketFailed, paramId);
        return;
    }
    // A restored value the host has changed since: the engine keeps the host's.
    if (snapshot != nullptr && snapshot->IsSuperseded(descriptor->mEngineParamId))
        return;
    // All notes off and all sounds off reach the engine as a pulse, from every road, whole or
    // not at all: a value left above 0 would hold the engine's panic (silence) on.
    const bool panic = IsPanicMessage(slot, paramId);
    const bool pulse = panic && value > 0.0f && Capacity::kParameterInput - record.parametersIn.count >= 2;
    for (const float sent : {pulse ? 1.0f : (panic ? 0.0f : value), 0.0f})
    {
        ParameterChange packet{};
        CreateParameterPacket(handler, *descriptor, &packet, sent);
        AppendEngineEntry(record, packet.id, offset, packet.value);
        if (descriptor->mSecondEngineParamId)
            AppendEngineEntry(record, static_cast<std::int32_t>(*descriptor->mSecondEngineParamId), offset,
                              packet.value);
        if (!pulse)
            break;
    }
}

bool ProcessDataManager::IsPanicMessage(std::uint32_t slot, std::uint32_t paramId) const
{
    const std::uint32_t slotFree = SlotFreeParamId(paramId);
    return slot == 0 && SlotOfParamId(paramId) == 0 &&
           ((mAllNotesOffFound.load(std::memory_order_relaxed) &&
             slotFree == mAllNotesOffId.load(std::memory_order_relaxed)) ||
            (mAllSoundsOffFound.load(std::memory_order_relaxed) &&
             slotFree == mAllSoundsOffId.load(std::memory_order_relaxed)));
}

void ProcessDataManager::TakeSnapshot(SlotQueues& queues, std::uint32_t generation)
{
    // Taken first, read after: the message thread deletes only what it takes back itself.
    ParameterSnapshot* taken = queues.mPendingSnapshot.exchange(nullptr, std::memory_order_acq_rel);
    if (taken == nullptr)
        return;
    if (static_cast<std::int32_t>(taken->mGeneration - generation) > 0)
    {
        // A later state's: it waits for its own marker, unless a still later one replaced it meanwhile.
        // (Freed on the message thread; with no room to hand it back, which 64 places
        // never leave, it is kept rather than freed here.)
        ParameterSnapshot* empty = nullptr;
        if (!queues.mPendingSnapshot.compare_exchange_strong(empty, taken, std::memory_order_acq_rel))
            queues.mPlayedSnapshots.Push(taken);
        return;
    }
    if (queues.mPlayingSnapshot != nullptr && !queues.mPlayedSnapshots.Push(queues.mPlayingSnapshot))
    {
        // No room to hand the played one back (never with 64 places): the new one waits.
        ParameterSnapshot* empty = nullptr;
        if (!queues.mPendingSnapshot.compare_exchange_strong(empty, taken, std::memory_order_acq_rel))
            queues.mPlayedSnapshots.Push(taken);
        return;
    }
    // What the host changed while this state waited is newer than its values.
    if (taken->mGeneration == queues.mWaitingGeneration)
        queues.mWaiting.AddTo(taken->mSuperseded);
    queues.mPlayingSnapshot = taken;
    queues.mSnapshotCursor = 0;
}

bool ProcessDataManager::PlaySnapshot(ProcessDataWithBuffers& record, std::uint32_t slot, PlugInHandler& handler,
                                      SlotQueues& queues, std::int32_t currentInstrument, std::uint32_t hostRoom)
{
    ParameterSnapshot* playing = queues.mPlayingSnapshot;
    if (playing == nullptr)
        return true;
    // While the state has values left for later blocks, the block's MIDI waits for them.
    queues.mMidiWaitsForSnapshot = true;
    queues.mMidiFromFrame = 0;
    // Values of an instrument the slot no longer has are dropped, as queued ones are.
    if (playing->mInstrumentId == currentInstrument)
    {
        const ParameterSnapshot::Values& values = *playing->mValues;
        while (queues.mSnapshotCursor < values.size())
        {
            if (Capacity::kParameterInput - record.parametersIn.count <= 1 + hostRoom)
                return false;
            const ParameterSnapshot::Value& entry = values[queues.mSnapshotCursor++];
            AppendQueuedValue(record, slot, handler, static_cast<std::uint32_t>(entry.mParamId), entry.mValue, 0,
                              playing);
        }
        // The engine ids given newer values while the state played or waited take them again
        // after its last value, in the order they were given: the engine may tie other values of
        // the state to one of them (a value that drives others), which would otherwise keep the
        // state's. The kept values' list holds that order; each id the state marked is sent and
        // leaves the list, and so does one nobody waits for. What does not fit waits for the
        // next block (which hears the state's values until then): the ids its host gives
        // meanwhile move to the list's tail, after the rest. A later state handed over waits to
        // take the ids given since then again after its own values: those stay in the list.
        const bool laterStateWaits = queues.mWaitingGeneration != playing->mGeneration;
        for (std::uint32_t id = queues.mKeptHead; id != SlotQueues::kNoKeptId;)
        {
            const std::uint32_t next = queues.NextKept(id);
            if (playing->IsSuperseded(id))
            {
                if (Capacity::kParameterInput - record.parametersIn.count <= 1 + hostRoom)
                    return false;
                AppendEngineEntry(record, static_cast<std::int32_t>(id), 0, queues.mNewerValues[id]);
                playing->mSuperseded[id / 64u] &= ~(std::uint64_t{1} << (id % 64u));
            }
            if (!laterStateWaits || !queues.mWaiting.IsMarked(static_cast<std::int32_t>(id)))
                queues.UnlistKept(id);
            id = next;
        }
    }
    // What the engine reports from this block on follows the restored values.
    queues.mOutputMarkerGeneration = playing->mGeneration;
    queues.mOutputMarkerOwed = true;
    PushOwedOutputMarker(queues);
    queues.mSnapshotCursor = playing->mValues->size();
    // Every value is in this block's list. When the block's first frame starts a slice (the
    // first block after an activation or a reset, or a block that starts on a slice
    // boundary), every slice of the block takes them before its notes: the notes keep their
    // frames. Otherwise the first frames finish a slice that took its values in an earlier
    // block: the notes on those frames move to the frame where the block's first slice
    // starts, so that they play with the restored values, and the later ones keep their
    // frames. A block that ends before that frame has its MIDI wait for the next block.
    const Rebufferizer& slices = handler.GetRebufferizer();
    const std::uint32_t pending = slices.GetPendingFrames();
    const std::uint32_t firstSlice =
        pending != 0 && pending < slices.GetSliceSize() ? slices.GetSliceSize() - pending : 0;
    queues.mMidiWaitsForSnapshot = pending != 0 && (firstSlice == 0 || firstSlice >= record.frameCount);
    queues.mMidiFromFrame = queues.mMidiWaitsForSnapshot ? 0 : firstSlice;
    // Played: back to the message thread, which frees it (tried again next block when full).
    if (queues.mPlayedSnapshots.Push(playing))
        queues.mPlayingSnapshot = nullptr;
    return true;
}

bool ProcessDataManager::SetUpParams(Steinberg::Vst::IParameterChanges* changes, ProcessDataWithBuffers& record,
                                     std::uint32_t slot, PlugInHandler& handler)
{
    if (slot >= kSlotIndexCount)
    {
        mDiagnostics.Note(ProcessingDiagnostics::kWrongSlot);
        return false;
    }
    SlotQueues& queues = (*mQueues)[slot];

    // Data messages of the user interface.
    DataPacket packet{};
    while (record.dataIn.count < Capacity::kDataInput && queues.mMessageInputQueue.Pop(packet))
    {
        record.dataIn.records = record.DataInputStorage();
        record.DataInputStorage()[record.dataIn.count++] = packet;
    }

    // Queued values, then values forwarded by other slots. A restored state's
    // snapshot plays where its marker was queued; while it has values left, what
    // was queued after it waits.
    // The slot's instrument and the slot count are asked of the controller only when a value
    // needs them (a state that plays, a value popped): a block with nothing queued asks neither,
    // and so does not run the controller's code. Asked later in the block, they are what a block
    // that came a moment later would have read; asked once, they hold for the whole block.
    std::optional<std::int32_t> instrumentOfSlot;
    const auto currentInstrument = [&]() {
        if (!instrumentOfSlot)
            instrumentOfSlot = mController != nullptr ? mController->GetSlotInstrumentId(slot) : 0;
        return *instrumentOfSlot;
    };
    std::optional<std::uint32_t> slotCountNow;
    const auto slotCount = [&]() {
        if (!slotCountNow)
            slotCountNow = mController != nullptr ? mController->GetSlotCount() : 0;
        return *slotCountNow;
    };
    // PlaySnapshot reads the instrument only while a state plays.
    const auto instrumentForState = [&]() { return queues.mPlayingSnapshot != nullptr ? currentInstrument() : 0; };
    PushOwedOutputMarker(queues);
    // A state handed over since the last block: what the host changed before it is older.
    const std::uint32_t published = queues.mOutputMarkerAwaited.load(std::memory_order_acquire);
    if (published != queues.mWaitingGeneration)
    {
        queues.mWaiting.Clear();
        queues.mWaitingGeneration = published;
    }
    // A state that does not fit in this block leaves room for the host's automation of the
    // block, which is newer: the state's rest waits for the next blocks, and so do the queued
    // values beside a state that waits.
    const bool statePlays =
        queues.mPlayingSnapshot != nullptr || queues.mPendingSnapshot.load(std::memory_order_relaxed) != nullptr;
    // With no state left, no kept value waits to be sent again: their list starts afresh.
    if (!statePlays)
        queues.ForgetKeptValues();
    const std::uint32_t hostRoom = changes != nullptr && statePlays ? HostRoom(*changes, slot) : 0;
    bool snapshotPlayed = PlaySnapshot(record, slot, handler, queues, instrumentForState(), hostRoom);
    while (snapshotPlayed && Capacity::kParameterInput - record.parametersIn.count > 1 + hostRoom)
    {
        ParameterInputEntry queued{};
        if (queues.mParamInputQueue.Pop(queued))
        {
            if (queued.mParamId == ParameterSnapshot::kMarkerParamId)
            {
                TakeSnapshot(queues, static_cast<std::uint32_t>(queued.mInstrumentId));
                snapshotPlayed = PlaySnapshot(record, slot, handler, queues, instrumentForState(), hostRoom);
            }
            else if (queued.mInstrumentId == currentInstrument())
                AppendQueuedValue(record, slot, handler, static_cast<std::uint32_t>(queued.mParamId), queued.mValue, 0);
            else
                mDiagnostics.NoteDetails(ProcessingDiagnostics::kWrongInstrumentValue, queued.mInstrumentId);
            continue;
        }
        ForwardedParameterEntry forwarded{};
        if (!queues.mForwardQueue.Pop(forwarded))
            break;
        const auto paramId = static_cast<std::uint32_t>(forwarded.mParamId);
        if (SlotOfParamId(paramId) >= slotCount())
        {
            mDiagnostics.NoteDetails(ProcessingDiagnostics::kParamIdOutOfRange, paramId, SlotOfParamId(paramId));
            continue;
        }
        AppendQueuedValue(record, slot, handler, paramId, forwarded.mValue, forwarded.mSampleOffset);
    }

    // What enters the list from here on is newer than the values of a state still playing.
    const std::uint32_t newerFrom = record.parametersIn.count;

    // A row's curve bent: its macro's destinations in this slot take what the macro gives now;
    // what finds no room in the block's list (beside the host's, while a state plays) waits for
    // the next block.
    if (mController != nullptr)
    {
        const std::uint32_t free = Capacity::kParameterInput - record.parametersIn.count;
        mMappedPairs.clear();
        if (mController->MappingQueries().CollectReappliedMappedValues(
                slot, snapshotPlayed ? free : free - std::min(free, hostRoom), mMappedPairs))
            mDiagnostics.NoteDetails(ProcessingDiagnostics::kMappableOverflow, slot);
        if (!mMappedPairs.empty())
            SendMappedPairs(record, slot, handler, 0);
    }

    // The host's automation.
    bool result = true;
    if (changes != nullptr)
    {
        if (mController != nullptr && mController->MappingQueries().TakeMappingResetFlag())
        {
            mMappingLookup.clear();
            mMappingLookupSecond.clear();
        }
        const Steinberg::int32 count = changes->getParameterCount();
        for (Steinberg::int32 index = 0; index < count; ++index)
        {
            Steinberg::Vst::IParamValueQueue* queue = changes->getParameterData(index);
            if (queue != nullptr && queue->getPointCount() > 0)
                ApplyHostQueue(*queue, record, slot, handler, result);
        }
    }

    // The state's rest, played in later blocks, leaves the engine ids given since as they are;
    // so does a state that still waits, once it plays. Their values are kept for after the
    // state's last one (PlaySnapshot).
    ParameterSnapshot* const unfinished = snapshotPlayed ? nullptr : queues.mPlayingSnapshot;
    if (unfinished != nullptr || statePlays)
        for (std::uint32_t index = newerFrom; index < record.parametersIn.count; ++index)
        {
            const ParameterChange& entry = record.parametersIn.records[index];
            queues.KeepNewerValue(entry.id, entry.value);
            if (unfinished != nullptr)
                unfinished->Supersede(entry.id);
            if (statePlays)
                queues.mWaiting.Mark(entry.id);
        }
    return result;
}

std::uint32_t ProcessDataManager::HostRoom(Steinberg::Vst::IParameterChanges& changes, std::uint32_t slot)
{
    // What the block's points write: two entries a point (a parameter may drive a second
    // engine id, or a derived value), and every destination of a macro it moves. At most half
    // the list, so a state still makes headway in a block that changes everything; no flat
    // share, so a state that fits beside the points plays in as few blocks as it can, as the
    // engine would otherwise hear the rest of the state after the host's values.
    std::uint32_t room = 0;
    const Steinberg::int32 count = changes.getParameterCount();
    for (Steinberg::int32 index = 0; index < count && room < Capacity::kParameterInput / 2; ++index)
    {
        Steinberg::Vst::IParamValueQueue* queue = changes.getParameterData(index);
        const Steinberg::int32 points = queue != nullptr ? queue->getPointCount() : 0;
        if (points <= 0)
            continue;
        // A MIDI-CC helper writes for the parameter its assignment names, and a reset of all
        // controllers the controllers' values at rest (as ApplyHostQueue does).
        std::uint32_t target = queue->getParameterId();
        bool targetWrites = true;
        std::size_t entries = 0;
        const std::uint32_t hostSlot = SlotOfParamId(target);
        const ParameterDescriptors* hostSet = HostSetOf(target);
        std::int32_t controller = 0;
        std::int32_t channel = 0;
        if (MidiHelperOf(hostSet, target, controller, channel))
        {
            if (controller == kResetAllControllers && slot == 0 && hostSlot == 0)
                ForEachControllerAtRest(*hostSet, channel, [&](std::int32_t, std::uint32_t) { entries += 2; });
            MidiAssignment assignment;
            targetWrites = mController != nullptr && AssignmentOf(controller, channel, assignment);
            if (targetWrites)
                target = static_cast<std::uint32_t>(assignment.mParamId);
        }
        Steinberg::int32 offset = 0;
        Steinberg::Vst::ParamValue value = 0.0;
        if (targetWrites)
        {
            entries += 2;
            if (mController != nullptr && queue->getPoint(0, offset, value) == Steinberg::kResultOk)
            {
                mMappedPairs.clear();
                mController->MappingQueries().CollectMappedValues(slot, target, static_cast<float>(value),
                                                                  mMappedPairs);
                entries += mMappedPairs.size();
                mMappedPairs.clear();
            }
        }
        room += static_cast<std::uint32_t>(
            std::min<std::size_t>(entries * static_cast<std::size_t>(points), Capacity::kParameterInput));
    }
    return std::min<std::uint32_t>(room, Capacity::kParameterInput / 2);
}

const ParameterDescriptors* ProcessDataManager::HostSetOf(std::uint32_t hostId) const
{
    const std::uint32_t hostSlot = SlotOfParamId(hostId);
    const std::uint32_t slotCount = mController != nullptr ? mController->GetSlotCount() : 0;
    const std::uint32_t hostInstrument = mController != nullptr && hostSlot < slotCount
                                             ? static_cast<std::uint32_t>(mController->GetSlotInstrumentId(hostSlot))
                                             : 0;
    return mDescriptors->FindDescriptorSet(hostInstrument);
}

bool ProcessDataManager::AssignmentOf(std::int32_t controller, std::int32_t channel, MidiAssignment& assignment) const
{
    IMidiAssignmentQueries& queries = mController->MidiAssignmentQueries();
    return queries.LookupMidiAssignment(controller, channel, assignment) && assignment.mEnabled &&
           assignment.mParamId >= 0 && !queries.IsMidiAssignMode();
}

void ProcessDataManager::ApplyHostQueue(Steinberg::Vst::IParamValueQueue& queue, ProcessDataWithBuffers& record,
                                        std::uint32_t slot, PlugInHandler& handler, bool& result)
{
    const auto hostId = static_cast<std::uint32_t>(queue.getParameterId());
    std::uint32_t target = hostId;
    const std::uint32_t hostSlot = SlotOfParamId(hostId);
    const std::uint32_t slotCount = mController != nullptr ? mController->GetSlotCount() : 0;
    const ParameterDescriptors* hostSet = HostSetOf(hostId);

    // A MIDI-CC helper stands for the parameter its assignment names.
    MidiAssignment assignment;
    bool fromMidi = false;
    bool isHelper = false;
    std::int32_t takeoverMode = 0;
    std::int32_t controller = 0;
    std::int32_t channel = 0;
    if (MidiHelperOf(hostSet, hostId, controller, channel))
    {
        isHelper = true;
        if (!IsSetUp() || mController == nullptr)
            return;
        if (controller == kResetAllControllers && slot == 0 && hostSlot == 0)
            ResetControllers(queue, record, channel, handler, *hostSet);
        if (!AssignmentOf(controller, channel, assignment))
            return;
        // The takeover keeps its memory per controller and channel.
        assignment.mController = controller;
        assignment.mChannel = channel;
        target = static_cast<std::uint32_t>(assignment.mParamId);
        takeoverMode = assignment.mTakeoverMode;
        if (record.offline != 0 && (takeoverMode == 1 || takeoverMode == 2))
            takeoverMode = 0;
        fromMidi = true;
    }

    const std::uint32_t targetSlot = SlotOfParamId(target);
    const std::uint32_t targetInstrument =
        mController != nullptr && targetSlot < slotCount
            ? static_cast<std::uint32_t>(mController->GetSlotInstrumentId(targetSlot))
            : 0;
    const ParameterDescriptor* descriptor = DescriptorOf(targetInstrument, target);
    if (descriptor == nullptr || descriptor->mName.empty())
    {
        mDiagnostics.NoteDetails(ProcessingDiagnostics::kUnknownParamId, target);
        result = false;
        return;
    }
    const bool claimed = mController != nullptr && mController->ClaimsParameter(target);
    if (!descriptor->IsTransmitted() || claimed)
    {
        if (descriptor->mProcessorIndex == kInvalidParamId && slot != 0)
            return;
    }
    else
    {
        if (mPlugInsManager == nullptr || slot >= mPlugInsManager->GetSlotCount())
        {
            mDiagnostics.NoteDetails(ProcessingDiagnostics::kInvalidProcessorSlot, slot);
            return;
        }
        if (static_cast<std::int32_t>(descriptor->mProcessorIndex) !=
            mPlugInsManager->GetMainSlots()[slot].mProcessorId)
            return;
        if (descriptor->mEngineParamId == kInvalidParamId)
        {
            mDiagnostics.NoteDetails(ProcessingDiagnostics::kParamNotConnected, target);
            result = false;
            return;
        }
    }

    const bool mappable = (descriptor->mMappingFlags & ParameterDescriptor::kMappable) != 0 &&
                          ((descriptor->mMappingFlags & ParameterDescriptor::kMapAssignable) != 0 || fromMidi);
    bool mappingRoom = true;
    const Steinberg::int32 points = queue.getPointCount();
    for (Steinberg::int32 point = 0; point < points; ++point)
    {
        Steinberg::int32 offset = 0;
        Steinberg::Vst::ParamValue hostValue = 0.0;
        if (queue.getPoint(point, offset, hostValue) != Steinberg::kResultOk)
        {
            mDiagnostics.Note(ProcessingDiagnostics::kEventReadError);
            continue;
        }
        float value = static_cast<float>(hostValue);
        if (fromMidi)
        {
            const float range = assignment.mMaximum - assignment.mMinimum;
            const float current = GetSlotValue(target);
            if (assignment.mRelative)
            {
                if (takeoverMode == 3)
                {
                    float ignored = 0.0f;
                    mController->MidiAssignmentQueries().ApplyMidiTakeover(assignment, 3, value, current, ignored);
                }
                value =
                    std::clamp((value - kRelativeCentre) * range + current, assignment.mMinimum, assignment.mMaximum);
            }
            else
            {
                // The takeover may refuse the point; a legacy relative value comes back as
                // its step around the centre.
                value = value * range + assignment.mMinimum;
                float moved = value;
                if (!mController->MidiAssignmentQueries().ApplyMidiTakeover(assignment, takeoverMode, value, current,
                                                                            moved))
                    continue;
                value = moved;
            }
        }

        if (IsPanicMessage(slot, target))
        {
            // The pulse whole or not at all (see AppendQueuedValue).
            if (Capacity::kParameterInput - record.parametersIn.count < 2)
            {
                mDiagnostics.NoteDetails(ProcessingDiagnostics::kParameterInputOverflow, target);
                continue;
            }
            AddParameterPacketOnOutputQueue(record, target, offset, slot, handler, 1.0f);
            value = 0.0f;
        }
        if (!(isHelper && slot != 0) || !descriptor->IsTransmitted())
        {
            AddParameterPacketOnOutputQueue(record, target, offset, slot, handler, value);
            UpdateSlotValues(target, value);
        }
        if (claimed && mController->MappingQueries().AreMappingsActive())
        {
            std::uint32_t derivedId = 0;
            float derivedValue = 0.0f;
            if (mController->GetDerivedChange(target, value, derivedId, derivedValue))
            {
                AddParameterPacketOnOutputQueue(record, derivedId, offset, slot, handler, derivedValue);
                UpdateSlotValues(derivedId, derivedValue);
            }
        }

        // Values the macro mappings derive from this one.
        if (!mappable || mController == nullptr || !mappingRoom)
            continue;
        mMappedPairs.clear();
        mController->MappingQueries().CollectMappedValues(slot, target, value, mMappedPairs);
        if (point == 0 && mMappedPairs.size() * static_cast<std::size_t>(points) >
                              Capacity::kParameterInput - record.parametersIn.count)
        {
            mDiagnostics.NoteDetails(ProcessingDiagnostics::kMappableOverflow, target);
            mappingRoom = false;
            continue;
        }
        SendMappedPairs(record, slot, handler, offset);
    }
}

void ProcessDataManager::SendMappedPairs(ProcessDataWithBuffers& record, std::uint32_t slot, PlugInHandler& handler,
                                         std::int32_t offset)
{
    const std::uint32_t slotCount = mController->GetSlotCount();
    for (const auto& [pairId, pairValue] : mMappedPairs)
    {
        const std::uint32_t pairSlot = SlotOfParamId(pairId);
        const std::uint32_t pairInstrument =
            pairSlot < slotCount ? static_cast<std::uint32_t>(mController->GetSlotInstrumentId(pairSlot)) : 0;
        const ParameterDescriptor* pairDescriptor = DescriptorOf(pairInstrument, pairId);
        if (pairDescriptor == nullptr)
            continue;
        if (!pairDescriptor->IsTransmitted())
        {
            if (pairDescriptor->mSingleId < 0)
                continue;
            StoreSlotValue(ParamIdInSlot(static_cast<std::uint32_t>(pairDescriptor->mSingleId), pairSlot),
                           1.0f - pairValue);
            continue;
        }
        StoreSlotValue(pairId, pairValue);
        if (pairSlot == slot && CanMakePacket(handler, *pairDescriptor))
        {
            ParameterChange packet{};
            CreateParameterPacket(handler, *pairDescriptor, &packet, pairValue);
            AppendEngineEntry(record, packet.id, offset, packet.value);
        }
    }
}

void ProcessDataManager::ResetControllers(Steinberg::Vst::IParamValueQueue& queue, ProcessDataWithBuffers& record,
                                          std::int32_t channel, PlugInHandler& handler, const ParameterDescriptors& set)
{
    const auto rest = [&](std::int32_t controller, std::uint32_t index, std::int32_t offset) {
        const std::uint32_t id = ParamIdInSlot(index, 0);
        const ParameterDescriptor* descriptor =
            DescriptorOf(static_cast<std::uint32_t>(mController->GetSlotInstrumentId(0)), id);
        if (descriptor == nullptr || !descriptor->mDefaultValue.IsFloat())
            return;
        // No pressure at rest, whatever the parameter starts at.
        const float value = controller == kChannelPressure ? 0.0f : descriptor->mDefaultValue.GetFloat();
        AddParameterPacketOnOutputQueue(record, id, offset, 0, handler, value);
        UpdateSlotValues(id, value);
        PushParameterOutput(0, ParameterOutputEntry{static_cast<std::int32_t>(id), offset, value});
    };
    const Steinberg::int32 points = queue.getPointCount();
    for (Steinberg::int32 point = 0; point < points; ++point)
    {
        Steinberg::int32 offset = 0;
        Steinberg::Vst::ParamValue ignored = 0.0;
        if (queue.getPoint(point, offset, ignored) != Steinberg::kResultOk)
            continue;
        ForEachControllerAtRest(set, channel,
                                [&](std::int32_t controller, std::uint32_t index) { rest(controller, index, offset); });
    }
}

void ProcessDataManager::AddParameterPacketOnOutputQueue(ProcessDataWithBuffers& record, std::uint32_t paramId,
                                                         std::int32_t sampleOffset, std::uint32_t slot,
                                                         PlugInHandler& handler, float value)
{
    if (mController == nullptr)
        return;
    const std::uint32_t idSlot = SlotOfParamId(paramId);
    if (idSlot >= mController->GetSlotCount() || idSlot >= kSlotIndexCount)
    {
        mDiagnostics.NoteDetails(ProcessingDiagnostics::kParamIdOutOfRange, paramId, idSlot);
        return;
    }
    const auto instrument = static_cast<std::uint32_t>(mController->GetSlotInstrumentId(idSlot));
    std::uint32_t id = paramId;
    const ParameterDescriptor* descriptor = DescriptorOf(instrument, id);
    if (descriptor == nullptr)
    {
        mDiagnostics.NoteDetails(ProcessingDiagnostics::kUnknownParamId, paramId);
        return;
    }

    // A parameter that the processor does not receive passes its value on
    // along its link chain, inverted at each hop.
    for (int hops = 0; !descriptor->IsTransmitted(); ++hops)
    {
        if (descriptor->mSingleId < 0 || hops >= kMaxLinkHops)
        {
            if ((descriptor->mVstFlags & ParameterDescriptor::kVstIsProgramChange) !=
                ParameterDescriptor::kVstIsProgramChange)
                return;
            if (!(*mQueues)[idSlot].mParameterOutputQueue.Push(
                    ParameterOutputEntry{static_cast<std::int32_t>(id), 0, value}))
                mDiagnostics.Note(ProcessingDiagnostics::kParameterOutputQueueFull);
            break;
        }
        const std::uint32_t next = ParamIdInSlot(static_cast<std::uint32_t>(descriptor->mSingleId), idSlot);
        const ParameterDescriptor* linked = DescriptorOf(instrument, next);
        if (linked == nullptr)
            return;
        id = next;
        descriptor = linked;
        value = 1.0f - value;
    }

    if (idSlot != slot)
    {
        if (!(*mQueues)[idSlot].mForwardQueue.Push(
                ForwardedParameterEntry{static_cast<std::int32_t>(id), value, sampleOffset}))
            mDiagnostics.NoteDetails(ProcessingDiagnostics::kForwardQueueFull, idSlot);
        return;
    }
    if (!CanMakePacket(handler, *descriptor))
    {
        mDiagnostics.NoteDetails(ProcessingDiagnostics::kParameterPacketFailed, id);
        return;
    }
    ParameterChange packet{};
    CreateParameterPacket(handler, *descriptor, &packet, value);
    bool appended = AppendEngineEntry(record, packet.id, sampleOffset, packet.value);
    if (descriptor->mSecondEngineParamId)
        appended = AppendEngineEntry(record, static_cast<std::int32_t>(*descriptor->mSecondEngineParamId), sampleOffset,
                                     packet.value) &&
                   appended;
    if (!appended)
        mDiagnostics.NoteDetails(ProcessingDiagnostics::kParameterInputOverflow, id);
}

void ProcessDataManager::UpdateSlotValues(std::uint32_t paramId, float value)
{
    // Follows single mappings iteratively; a chain longer than the bound is a loop.
    for (int depth = 0; depth < kMaxMappingDepth; ++depth)
    {
        StoreSlotValue(paramId, value);
        if (mController == nullptr)
            return;
        const std::uint32_t slot = SlotOfParamId(paramId);
        if (slot >= mController->GetSlotCount())
            return;
        const auto instrument = static_cast<std::uint32_t>(mController->GetSlotInstrumentId(slot));
        const ParameterDescriptor* descriptor = DescriptorOf(instrument, paramId);
        if (descriptor == nullptr || (descriptor->mMappingFlags & ParameterDescriptor::kMappable) == 0)
            return;
        if (descriptor->mMappingCount == 1)
        {
            std::uint32_t destination = 0;
            float contributions = 0.0f;
            if (!mController->MappingQueries().GetMappingDestination(paramId, value, destination, contributions))
                return;
            if (descriptor->mMappedSlot < 0)
            {
                paramId = destination;
                continue;
            }
            if (SlotOfParamId(destination) < 3)
                StoreSlotValue(destination, std::clamp(contributions + value, 0.0f, 1.0f));
            return;
        }
        if (slot == 0 && descriptor->mMappingCount > 4 && mController->GetSlotInstrumentId(0) == 60)
        {
            mMappedPairsSecond.clear();
            mController->MappingQueries().CollectMappedValues(0, paramId, value, mMappedPairsSecond);
            for (const auto& [pairId, pairValue] : mMappedPairsSecond)
            {
                const std::uint32_t pairSlot = SlotOfParamId(pairId);
                if (pairSlot < 1 || pairSlot >= mController->GetSlotCount())
                    continue;
                const ParameterDescriptor* pair =
                    DescriptorOf(static_cast<std::uint32_t>(mController->GetSlotInstrumentId(pairSlot)), pairId);
                if (pair != nullptr && (pair->mMappingFlags & ParameterDescriptor::kMappable) != 0 &&
                    pair->mMappingCount > 1)
                    StoreSlotValue(pairId, pairValue);
            }
        }
        return;
    }
}
} // namespace Quilvane::WrapperLib
