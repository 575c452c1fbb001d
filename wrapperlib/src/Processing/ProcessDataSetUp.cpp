// Filling a slot's block record before a block and emptying it afterwards.
// Everything here runs on the thread that processes the slot: it touches only
// that slot's queues, reads the controller's state without locks, allocates
// nothing and writes no log line (faults are counted in the manager's
// diagnostics and reported from the message thread).

#include "Processing/ParameterScaling.h"
#include "Processing/PlugInHandler.h"
#include "Processing/PlugInsManager.h"
#include "Processing/ProcessDataManager.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParameterDescriptor.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <algorithm>
#include <cstring>

namespace Quilvane::WrapperLib
{
using Capacity = ProcessDataCapacity;

namespace
{
using Steinberg::Vst::Event;

constexpr std::uint32_t kMaxSupportedChannels = 2;
/** The controller number under which the MIDI-CC helpers list aftertouch. */
constexpr std::int32_t kPolyPressureController = 131;

std::uint8_t ToMidiByte(float value)
{
    const float scaled = value * 127.0f;
    return scaled >= 127.0f ? 127 : scaled > 0.0f ? static_cast<std::uint8_t>(scaled) : 0;
}

std::uint8_t StatusOf(const MidiRecord& packet)
{
    return packet.bytes[0] & 0xF0;
}

bool IsNoteOn(const MidiRecord& packet)
{
    return StatusOf(packet) == 0x90 && packet.bytes[2] != 0;
}

bool IsNoteMessage(const MidiRecord& packet)
{
    return StatusOf(packet) == 0x80 || StatusOf(packet) == 0x90;
}

bool IsNoteOff(const MidiRecord& packet)
{
    return IsNoteMessage(packet) && !IsNoteOn(packet);
}
} // namespace

void FillTransportFromHost(QuilvaneProcessData& record, const Steinberg::Vst::ProcessData& host,
                           std::int32_t interfaceLevel)
{
    using Context = Steinberg::Vst::ProcessContext;
    const Context* context = host.processContext;
    const bool tempoValid = context != nullptr && (context->state & Context::kTempoValid) != 0;
    const bool musicValid = context != nullptr && (context->state & Context::kProjectTimeMusicValid) != 0;
    const bool playing = context != nullptr && (context->state & Context::kPlaying) != 0;
    const float sampleRate = context != nullptr ? static_cast<float>(context->sampleRate) : record.header.sampleRate;
    const float tempo = tempoValid ? static_cast<float>(context->tempo) : 120.0f;
    const std::int32_t offline = host.processMode == Steinberg::Vst::kOffline ? 1 : 0;

    if (interfaceLevel >= 3)
    {
        record.offline = offline;
        record.sampleRate = sampleRate;
        record.tempo = tempo;
        record.playing = playing ? 1 : 0;
        if (context == nullptr)
            record.songPosition = 0.0f;
        else if (!playing || (tempoValid && musicValid))
            record.songPosition = static_cast<float>(context->projectTimeMusic);
        else
            record.songPosition =
                sampleRate > 0.0f
                    ? static_cast<float>(static_cast<float>(context->projectTimeSamples) * tempo / (60.0 * sampleRate))
                    : 0.0f;
    }
    record.header.offline = offline;
    record.header.sampleRate = sampleRate;
    record.header.tempo = tempo;
    record.header.playing = playing ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Before the block

bool ProcessDataManager::SetUpQuilvaneProcessData(Steinberg::Vst::ProcessData& host, ProcessDataWithBuffers& record,
                                                  std::uint32_t slot, PlugInHandler& handler, bool withParameters)
{
    if (!IsSetUp())
        mDiagnostics.Note(ProcessingDiagnostics::kManagerNotSetUp);
    if (slot >= kSlotIndexCount)
    {
        // No queues exist for it: nothing may be touched.
        mDiagnostics.Note(ProcessingDiagnostics::kWrongSlot);
        return false;
    }
    record.midiIn.count = 0;
    record.midiOut.count = 0;
    record.parametersIn.count = 0;
    record.parametersOut.count = 0;
    record.dataOut.count = 0;
    record.dataIn.count = 0;
    record.RestoreOwnLists();

    SetUpAudio(host, record, handler);
    const bool result = withParameters ? SetUpParams(host.inputParameterChanges, record, slot, handler) : true;

    // The slot MIDI output lists start every block empty.
    record.midiOut.count = 0;
    const Processor::Info_V6& info = handler.GetInfo();
    const std::uint32_t lists =
        info.interfaceLevel >= 6 && info.partCount > 0 ? static_cast<std::uint32_t>(info.partCount) : 0;
    if (lists > Capacity::kSlotMidiOutputLists)
        mDiagnostics.NoteDetails(ProcessingDiagnostics::kTooManySlotMidiOutputs, lists);
    record.partCount = std::min(lists, Capacity::kSlotMidiOutputLists);
    for (std::uint32_t list = 0; list < record.partCount; ++list)
        record.SlotMidiOutputList(list)->count = 0;
    return result;
}

void ProcessDataManager::SetUpAudio(Steinberg::Vst::ProcessData& host, ProcessDataWithBuffers& record,
                                    PlugInHandler& handler)
{
    using Steinberg::Vst::AudioBusBuffers;
    record.frameCount = host.numSamples > 0 ? static_cast<std::uint32_t>(host.numSamples) : 0;
    const bool hasOutputBus = host.numOutputs > 0 && host.outputs != nullptr;
    const std::uint32_t outputChannels =
        hasOutputBus && host.outputs[0].numChannels > 0 ? static_cast<std::uint32_t>(host.outputs[0].numChannels) : 0;

    // Which host input bus feeds the main input and which the auxiliary one.
    auto channelsOf = [&host](std::int32_t bus) -> std::uint32_t {
        return bus < host.numInputs && host.inputs[bus].numChannels > 0
                   ? static_cast<std::uint32_t>(host.inputs[bus].numChannels)
                   : 0;
    };
    std::uint32_t inputCount = 0;
    std::uint32_t auxiliaryCount = 0;
    std::int32_t auxiliaryBus = -1;
    if (host.numInputs > 0 && host.inputs != nullptr)
    {
        if (record.inputCount == 0 && record.extraEventCount > 0)
        {
            auxiliaryCount = channelsOf(0);
            auxiliaryBus = 0;
        }
        else if (handler.GetInterfaceLevel() != 0)
        {
            inputCount = channelsOf(0);
            auxiliaryCount = host.numInputs >= 2 ? channelsOf(1) : 0;
            auxiliaryBus = 1;
        }
    }

    if (!hasOutputBus)
    {
        mDiagnostics.Note(ProcessingDiagnostics::kNoOutputBus);
    }
    else
    {
        record.inputCount = 0;
        record.inputs = nullptr;
        if (inputCount > kMaxSupportedChannels)
        {
            mDiagnostics.NoteDetails(ProcessingDiagnostics::kUnsupportedChannels, inputCount);
        }
        else if (inputCount > 0)
        {
            float** channels = host.inputs[0].channelBuffers32;
            if (channels != nullptr && channels[0] != nullptr)
            {
                record.inputs = channels;
                record.inputCount = inputCount;
            }
        }

        if (outputChannels >= 1 && outputChannels <= kMaxSupportedChannels)
        {
            record.outputs = host.outputs[0].channelBuffers32;
            record.outputCount = record.outputs != nullptr ? outputChannels : 0;
        }
        else
        {
            // Pointers of an earlier block may no longer be valid: nothing is
            // written to the host rather than into stale buffers.
            mDiagnostics.NoteDetails(ProcessingDiagnostics::kUnsupportedChannels, outputChannels);
            record.outputs = nullptr;
            record.outputCount = 0;
        }

        record.extraEvents = nullptr;
        record.extraEventCount = 0;
        if (auxiliaryCount > kMaxSupportedChannels)
        {
            mDiagnostics.NoteDetails(ProcessingDiagnostics::kUnsupportedAuxChannels, auxiliaryCount);
        }
        else if (auxiliaryCount > 0)
        {
            const AudioBusBuffers& bus = host.inputs[auxiliaryBus];
            if (bus.channelBuffers32 != nullptr && bus.channelBuffers32[0] != nullptr)
            {
                record.extraEvents = bus.channelBuffers32;
                record.extraEventCount = auxiliaryCount;
            }
        }
    }

    record.auxiliaryBuffers = handler.GetFeedbackBuffers();
    record.auxiliaryCount = handler.GetFeedbackCount();
}

bool ProcessDataManager::PassesChannelFilter(const MidiRecord& packet)
{
    if (!mMidiChannelParamFound || mController == nullptr || StatusOf(packet) >= 0xF0)
        return true;
    const std::int32_t selection =
        static_cast<std::int32_t>(mController->GetParamNormalized(mMidiChannelParamId) * 16.0f);
    if (selection <= 0)
        return true;
    const std::int32_t channel = packet.bytes[0] & 0x0F;
    if (IsNoteOn(packet))
        mDiagnostics.NoteDetails(ProcessingDiagnostics::kChannelFiltered, channel, selection);
    return channel == selection - 1;
}

void ProcessDataManager::SetUpMidi(Steinberg::Vst::ProcessData& host, ProcessDataWithBuffers& record,
                                   std::uint32_t slot, PlugInHandler& handler, std::atomic<std::int32_t>& swapState)
{
    if (slot >= kSlotIndexCount)
    {
        mDiagnostics.Note(ProcessingDiagnostics::kWrongSlot);
        return;
    }
    SlotQueues& queues = (*mQueues)[slot];

    // A block that carries a restored state's values: its MIDI waits for the
    // next block, so that notes play with the restored values (the processor
    // takes values at slice starts, and the block's first frames may belong to
    // a slice that took its values before this block).
    const bool waitsForSnapshot = queues.mMidiWaitsForSnapshot;
    queues.mMidiWaitsForSnapshot = false;
    mMidiWaitsForSnapshot = waitsForSnapshot;
    mMidiFromFrame = queues.mMidiFromFrame;
    queues.mMidiFromFrame = 0;

    // Deferred MIDI first, in order. A note-on that meets a starting swap
    // stays at the head of the queue and everything behind it waits.
    MidiRecord packet{};
    while (!waitsForSnapshot && swapState.load(std::memory_order_acquire) != kSwapDeferring &&
           queues.mDeferredMidiQueue.Peek(packet))
    {
        if (swapState.load(std::memory_order_acquire) == kSwapStarting && IsNoteOn(packet))
        {
            swapState.store(kSwapDeferring, std::memory_order_release);
            break;
        }
        queues.mDeferredMidiQueue.Pop(packet);
        ForwardMidi(packet, record, slot, swapState);
    }

    OnMidiInput(slot, handler, host, record, swapState);

    if (swapState.load(std::memory_order_acquire) != kSwapDeferring)
    {
        while (queues.mUiMidiQueue.Pop(packet))
            ForwardMidi(packet, record, slot, swapState);
    }

    if (host.inputEvents != nullptr)
        ReadHostEvents(*host.inputEvents, record, slot, swapState);
    mMidiWaitsForSnapshot = false;
    mMidiFromFrame = 0;
}

void ProcessDataManager::ReadHostEvents(Steinberg::Vst::IEventList& events, ProcessDataWithBuffers& record,
                                        std::uint32_t slot, std::atomic<std::int32_t>& swapState)
{
    std::int32_t count = events.getEventCount();
    const std::int32_t room = static_cast<std::int32_t>(Capacity::kMidiInput - record.midiIn.count);
    if (count > room)
    {
        mDiagnostics.Note(ProcessingDiagnostics::kMidiInputOverflow);
        count = room;
    }
    for (std::int32_t index = 0; index < count; ++index)
    {
        Event event{};
        if (events.getEvent(index, event) != Steinberg::kResultOk)
        {
            mDiagnostics.Note(ProcessingDiagnostics::kEventReadError);
            continue;
        }
        MidiRecord packet{};
        switch (event.type)
        {
        case Event::kNoteOnEvent:
            packet = MakeMidiRecord(static_cast<std::uint8_t>(0x90 | (event.noteOn.channel & 0x0F)),
                                    static_cast<std::uint8_t>(event.noteOn.pitch & 0x7F),
                                    ToMidiByte(event.noteOn.velocity), event.sampleOffset);
            mDiagnostics.NoteDetails(ProcessingDiagnostics::kNoteOnReceived, packet.bytes[1], packet.bytes[2]);
            break;
        case Event::kNoteOffEvent:
            packet = MakeMidiRecord(static_cast<std::uint8_t>(0x80 | (event.noteOff.channel & 0x0F)),
                                    static_cast<std::uint8_t>(event.noteOff.pitch & 0x7F),
                                    ToMidiByte(event.noteOff.velocity), event.sampleOffset);
            mDiagnostics.Note(ProcessingDiagnostics::kNoteOffReceived);
            break;
        case Event::kPolyPressureEvent:
            packet = MakeMidiRecord(static_cast<std::uint8_t>(0xA0 | (event.polyPressure.channel & 0x0F)),
                                    static_cast<std::uint8_t>(event.polyPressure.pitch & 0x7F),
                                    ToMidiByte(event.polyPressure.pressure), event.sampleOffset);
            mDiagnostics.NoteDetails(ProcessingDiagnostics::kPolyPressureReceived, packet.bytes[1], packet.bytes[2]);
            break;
        case Event::kDataEvent:
        {
            const std::uint8_t first = event.data.bytes != nullptr && event.data.size > 0 ? event.data.bytes[0] : 0;
            if (first >= 0xA0 && first <= 0xEF)
            {
                static constexpr ProcessingDiagnostics::Kind kIgnored[] = {
                    ProcessingDiagnostics::kPolyAftertouchIgnored, ProcessingDiagnostics::kControlChangeIgnored,
                    ProcessingDiagnostics::kProgramChangeIgnored, ProcessingDiagnostics::kChannelAftertouchIgnored,
                    ProcessingDiagnostics::kPitchbendIgnored};
                mDiagnostics.Note(kIgnored[(first >> 4) - 0x0A]);
            }
            else if (event.data.type == Steinberg::Vst::DataEvent::kMidiSysEx || first >= 0xF0)
                mDiagnostics.Note(ProcessingDiagnostics::kSysexIgnored);
            else
                mDiagnostics.Note(ProcessingDiagnostics::kDataEventIgnored);
            continue;
        }
        default:
            mDiagnostics.NoteDetails(ProcessingDiagnostics::kUnhandledEventType, event.type);
            continue;
        }
        if (!PassesChannelFilter(packet))
            continue;
        ForwardMidi(packet, record, slot, swapState);
    }
}

void ProcessDataManager::ForwardMidi(const MidiRecord& packet, ProcessDataWithBuffers& record, std::uint32_t slot,
                                     std::atomic<std::int32_t>& swapState)
{
    SlotQueues& queues = (*mQueues)[slot];
    const std::int32_t state = swapState.load(std::memory_order_acquire);
    MidiRecord deferred = packet;
    deferred.sampleOffset = 0;
    if (state == kSwapDeferring || mMidiWaitsForSnapshot)
    {
        queues.mDeferredMidiQueue.Push(deferred);
        return;
    }

    if (IsNoteMessage(packet))
    {
        const std::uint8_t pitch = packet.bytes[1] & 0x7F;
        const bool wasHeld = mHeldNotes[slot].test(pitch);
        if (IsNoteOn(packet))
        {
            mHeldNotes[slot].set(pitch);
            mHeldNoteCount[slot] += wasHeld ? 0 : 1;
        }
        else
        {
            mHeldNotes[slot].reset(pitch);
            mHeldNoteCount[slot] -= wasHeld ? 1 : 0;
        }
    }
    else if (!AcceptMidiMessage(packet))
    {
        return;
    }

    if (slot >= 1)
    {
        const std::int32_t instrument = mController != nullptr ? mController->GetSlotInstrumentId(slot) : 0;
        if (instrument == 0 && (mPlugInsManager == nullptr || mPlugInsManager->GetEngineCacheMode() == 0))
            return;
    }

    bool append = true;
    if (state == kSwapNoteOffsOnly)
        append = IsNoteOff(packet);
    else if (state == kSwapStarting)
        append = !IsNoteOn(packet);
    if (append)
    {
        MidiRecord timed = packet;
        if (timed.sampleOffset < static_cast<std::int64_t>(mMidiFromFrame))
            timed.sampleOffset = static_cast<std::int32_t>(mMidiFromFrame);
        AppendMidi(record.midiIn, Capacity::kMidiInput, timed);
    }

    if (state == kSwapStarting && IsNoteOn(packet))
    {
        queues.mDeferredMidiQueue.Push(deferred);
        swapState.store(kSwapDeferring, std::memory_order_release);
    }
}

// ---------------------------------------------------------------------------
// After the block

bool ProcessDataManager::ParamIdOfEngineId(std::uint32_t instrument, std::uint32_t slot, std::int32_t engineId,
                                           std::uint32_t& paramId)
{
    const ParameterDescriptors* set = mDescriptors->FindDescriptorSet(instrument);
    if (set == nullptr)
        return false;
    const auto found = set->mEngineIdToParamId.find(static_cast<std::uint32_t>(engineId));
    if (found == set->mEngineIdToParamId.end())
        return false;
    const std::uint32_t slotFreeId = static_cast<std::uint32_t>(found->second);
    const std::size_t count = IsInternalParamId(slotFreeId) ? set->GetInternalParamCount() : set->GetVstParamCount();
    if ((slotFreeId & ~kInternalParamFlag) >= count)
        return false;
    paramId = ParamIdInSlot(slotFreeId, slot);
    return true;
}

const ParameterDescriptor* ProcessDataManager::DescriptorOf(std::uint32_t instrument, std::uint32_t paramId) const
{
    const ParameterDescriptors* set = mDescriptors->FindDescriptorSet(instrument);
    if (set == nullptr)
        return nullptr;
    const std::uint32_t index = IndexOfParamId(paramId);
    if (IsInternalParamId(paramId))
        return index < set->mInternalParamDescriptors.size() ? &set->mInternalParamDescriptors[index] : nullptr;
    return index < set->mVstParamDescriptors.size() ? &set->mVstParamDescriptors[index] : nullptr;
}

bool ProcessDataManager::PushOwedOutputMarker(SlotQueues& queues)
{
    if (!queues.mOutputMarkerOwed)
        return true;
    const ParameterOutputEntry marker{ParameterSnapshot::kMarkerParamId,
                                      static_cast<std::int32_t>(queues.mOutputMarkerGeneration), 0.0f};
    if (!queues.mParameterOutputQueue.Push(marker))
        return false;
    queues.mOutputMarkerOwed = false;
    return true;
}

bool ProcessDataManager::PushParameterOutput(std::uint32_t slot, const ParameterOutputEntry& entry)
{
    SlotQueues& queues = (*mQueues)[slot];
    // A restored state's mark goes first: this value follows the restored ones.
    if (PushOwedOutputMarker(queues) && queues.mParameterOutputQueue.Push(entry))
        return true;
    mDiagnostics.Note(ProcessingDiagnostics::kParameterOutputQueueFull);
    return false;
}

void ProcessDataManager::PushMidiManagerParameter(const OutputMidiManager::ParameterEntry& entry)
{
    if (!mOutputMidiManager->mParameterQueue.Push(entry))
        mDiagnostics.Note(ProcessingDiagnostics::kMidiParameterQueueFull);
}

bool ProcessDataManager::TearDownQuilvaneProcessData(ProcessDataWithBuffers& record, Steinberg::Vst::ProcessData& host,
                                                     std::uint32_t slot, PlugInHandler& handler, bool engineOutputs)
{
    if (slot >= kSlotIndexCount)
    {
        mDiagnostics.NoteDetails(ProcessingDiagnostics::kTearDownWrongSlot, slot);
        return false;
    }
    const std::uint32_t instrument = static_cast<std::uint32_t>(handler.GetInstrumentIndex());
    if (mDescriptors->FindDescriptorSet(instrument) == nullptr)
    {
        mDiagnostics.NoteDetails(ProcessingDiagnostics::kTearDownWrongInstrument, instrument);
        return false;
    }

    if (engineOutputs)
    {
        TearDownDataOutput(record, slot, handler, instrument);
        if (mOutputOverflow[slot].load(std::memory_order_acquire) == 0)
            TearDownParameterOutput(record, slot, handler, instrument);
    }
    record.dataOut.count = 0;
    record.parametersOut.count = 0;

    // Data sent to the engine is freed on the message thread.
    SlotQueues& queues = (*mQueues)[slot];
    for (std::uint32_t index = 0; index < record.dataIn.count; ++index)
    {
        if (!queues.mReleaseQueue.Push(record.dataIn.records[index]))
            mDiagnostics.Note(ProcessingDiagnostics::kReleaseQueueFull);
    }
    record.dataIn.count = 0;

    if (engineOutputs)
        TearDownFeedback(record, slot);
    if (host.outputEvents != nullptr && mMidiOutput.mOn && mMidiOutput.mMode != 0)
    {
        OnMidiOutput(slot, handler, host, record);
        SendMidiToHost(record, host, slot);
    }
    if (slot == 0 || engineOutputs)
        UpdateNoteDisplay(record, slot, instrument);
    if (mOutputMidiManager != nullptr && !mOutputMidiManager->QueuesEmpty())
        mOutputMidiManager->Wake();
    return true;
}

void ProcessDataManager::TearDownDataOutput(ProcessDataWithBuffers& record, std::uint32_t slot, PlugInHandler&,
                                            std::uint32_t instrument)
{
    std::uint32_t count = record.dataOut.records != nullptr ? record.dataOut.count : 0;
    if (count > kMaxDataOutputPerBlock)
    {
        mDiagnostics.Note(ProcessingDiagnostics::kDataOutputOverflow);
        count = kMaxDataOutputPerBlock;
    }
    SlotQueues& queues = (*mQueues)[slot];
    for (std::uint32_t index = 0; index < count; ++index)
    {
        const DataPacket& packet = record.dataOut.records[index];
        std::uint32_t paramId = 0;
        if (!ParamIdOfEngineId(instrument, slot, packet.id, paramId))
        {
            mDiagnostics.NoteDetails(ProcessingDiagnostics::kEngineParamNotFound, packet.id);
            continue;
        }
        // A full queue drops the message before a pool block is taken, so that
        // blocks are always released in the order they were taken.
        if (queues.mMessageOutputQueue.IsFull())
            continue;
        const std::size_t size = packet.size > 0 ? static_cast<std::size_t>(packet.size) : 0;
        std::uint8_t* block = size > 0 ? queues.mMessagePool.Allocate(size) : nullptr;
        if (size > 0 && block == nullptr)
        {
            // No room in the pool, and no allocation on this thread.
            const ParameterDescriptor* descriptor = DescriptorOf(instrument, paramId);
            if (descriptor == nullptr || !descriptor->mCanLoseMessageFromProcessor)
                mDiagnostics.NoteDetails(ProcessingDiagnostics::kDataMessageDropped, static_cast<std::int64_t>(size));
            continue;
        }
        if (size > 0 && packet.data != nullptr)
            std::memcpy(block, packet.data, size);
        queues.mMessageOutputQueue.Push(EngineDataMessage{static_cast<std::int32_t>(paramId), 1, size, block});
    }
}

void ProcessDataManager::TearDownParameterOutput(ProcessDataWithBuffers& record, std::uint32_t slot,
                                                 PlugInHandler& handler, std::uint32_t instrument)
{
    if (record.parametersOut.records == nullptr)
        return;
    for (std::uint32_t index = 0; index < record.parametersOut.count; ++index)
    {
        const ParameterChange& change = record.parametersOut.records[index];
        std::uint32_t paramId = 0;
        const ParameterDescriptor* descriptor = nullptr;
        if (!ParamIdOfEngineId(instrument, slot, change.id, paramId) ||
            (descriptor = DescriptorOf(instrument, paramId)) == nullptr)
        {
            mDiagnostics.NoteDetails(ProcessingDiagnostics::kEngineParamNotFound, change.id);
            continue;
        }
        const std::int32_t valueCount = descriptor->mTarget == ParameterDescriptor::kTargetPreProcessor
                                            ? handler.GetPreProcessorValueCount(change.id)
                                            : handler.GetProcessorValueCount(change.id);
        bool mapped = true;
        const float value = ScaleIProcessorValueToParamQuietly(*descriptor, valueCount, change.value, mapped);
        if (!mapped)
            mDiagnostics.NoteDetails(ProcessingDiagnostics::kWrongValueToMap, change.id);
        const ParameterOutputEntry entry{static_cast<std::int32_t>(paramId), change.sampleOffset, value};
        if (!PushParameterOutput(slot, entry))
        {
            mOutputOverflow[slot].store(1, std::memory_order_release);
            return;
        }
        if (descriptor->HasFlag(ParameterDescriptor::kRealtimeMidi) && mOutputMidiManager != nullptr)
            PushMidiManagerParameter({entry.mParamId, entry.mSampleOffset, entry.mValue, 0});
    }
}

void ProcessDataManager::TearDownFeedback(ProcessDataWithBuffers& record, std::uint32_t slot)
{
    SlotQueues& queues = (*mQueues)[slot];
    if (record.auxiliaryCount > queues.mFeedbackQueues.size())
    {
        mDiagnostics.Note(ProcessingDiagnostics::kTooManyFeedbackStreams);
        return;
    }
    // The feedback buffers hold at most this many frames of a block.
    const std::uint32_t frames = std::min(record.frameCount, PlugInHandler::kFeedbackFrames);
    if (record.auxiliaryBuffers != nullptr)
        for (std::uint32_t stream = 0; stream < record.auxiliaryCount; ++stream)
            if (SampleFifo* ring = queues.mFeedbackQueues[stream].mRing.get())
                ring->Write(record.auxiliaryBuffers[stream], frames);
    // The streams after the auxiliary outputs carry the slot's outputs, as the processor
    // rendered them (the editor's scopes and spectra of what the slot plays).
    if (record.outputs == nullptr)
        return;
    for (std::uint32_t channel = 0; channel < record.outputCount; ++channel)
    {
        const std::size_t stream = static_cast<std::size_t>(record.auxiliaryCount) + channel;
        if (stream >= queues.mFeedbackQueues.size())
            break;
        SampleFifo* ring = queues.mFeedbackQueues[stream].mRing.get();
        if (ring != nullptr && record.outputs[channel] != nullptr)
            ring->Write(record.outputs[channel], frames);
    }
}

void ProcessDataManager::SendMidiToHost(ProcessDataWithBuffers& record, Steinberg::Vst::ProcessData& host,
                                        std::uint32_t slot)
{
    const MidiOutputSettings& settings = mMidiOutput;
    if (settings.mMode == 3 || (settings.mMode == 1 && slot != 0) || settings.mRouting[slot] == 2)
        return;
    const bool sendOutput = settings.mMode != 1 && settings.mRouting[slot] != 0;
    const auto& list = sendOutput ? record.midiOut : record.midiIn;
    if (list.records == nullptr)
        return;
    for (std::uint32_t index = 0; index < list.count; ++index)
    {
        const MidiRecord& packet = list.records[index];
        std::uint8_t channel = packet.bytes[0] & 0x0F;
        if (slot >= 1 && settings.mChannelOn[slot])
            channel = settings.mChannel[slot];
        else if (settings.mCommonChannelOn)
            channel = settings.mCommonChannel;

        Event event{};
        event.busIndex = 0;
        event.sampleOffset = packet.sampleOffset;
        const std::uint8_t status = StatusOf(packet);
        if (IsNoteOn(packet))
        {
            event.type = Event::kNoteOnEvent;
            event.noteOn = {static_cast<Steinberg::int16>(channel),
                            static_cast<Steinberg::int16>(packet.bytes[1]),
                            0.0f,
                            packet.bytes[2] / 127.0f,
                            0,
                            -1};
        }
        else if (IsNoteMessage(packet))
        {
            event.type = Event::kNoteOffEvent;
            event.noteOff = {static_cast<Steinberg::int16>(channel), static_cast<Steinberg::int16>(packet.bytes[1]),
                             packet.bytes[2] / 127.0f, -1, 0.0f};
        }
        else if (status == 0xA0 || status == 0xB0 || status == 0xD0 || status == 0xE0)
        {
            event.type = Event::kLegacyMIDICCOutEvent;
            event.midiCCOut.channel = static_cast<Steinberg::int8>(channel);
            if (status == 0xA0)
            {
                event.midiCCOut.controlNumber = Steinberg::Vst::kCtrlPolyPressure;
                event.midiCCOut.value = static_cast<Steinberg::int8>(packet.bytes[1]);
                event.midiCCOut.value2 = static_cast<Steinberg::int8>(packet.bytes[2]);
            }
            else if (status == 0xB0)
            {
                event.midiCCOut.controlNumber = packet.bytes[1];
                event.midiCCOut.value = static_cast<Steinberg::int8>(packet.bytes[2]);
            }
            else if (status == 0xD0)
            {
                event.midiCCOut.controlNumber = Steinberg::Vst::kAfterTouch;
                event.midiCCOut.value = static_cast<Steinberg::int8>(packet.bytes[1]);
            }
            else
            {
                event.midiCCOut.controlNumber = Steinberg::Vst::kPitchBend;
                event.midiCCOut.value = static_cast<Steinberg::int8>(packet.bytes[1]);
                event.midiCCOut.value2 = static_cast<Steinberg::int8>(packet.bytes[2]);
            }
        }
        else
        {
            continue;
        }
        host.outputEvents->addEvent(event);
    }
}

void ProcessDataManager::UpdateNoteDisplay(ProcessDataWithBuffers& record, std::uint32_t slot, std::uint32_t instrument)
{
    const std::optional<std::uint32_t> notes = GetSlotNoteParamBase(slot);
    if (!notes)
        return;
    const std::uint32_t base = *notes;
    const bool toMidiManager = mOutputMidiManager != nullptr && mOutputMidiManager->IsActive();
    if (toMidiManager && !mAftertouchLookedUp)
    {
        mAftertouchLookedUp = true;
        if (const ParameterDescriptors* set = mDescriptors->FindDescriptorSet(instrument))
        {
            const auto helpers = set->mMidiCCHelpers.find(kPolyPressureController);
            if (helpers != set->mMidiCCHelpers.end())
            {
                for (const ParameterDescriptors::MidiCCHelper& helper : helpers->second)
                {
                    if (helper.mPresent)
                    {
                        mAftertouchParamId = MakeVstParamId(slot, helper.mVstIndex);
                        mAftertouchFound = true;
                        break;
                    }
                }
            }
        }
    }

    // A block without MIDI in or out leaves every record unused, pushes nothing and tells the
    // MIDI manager nothing: the loops below would only clear records that are already clear.
    const auto hasEntries = [](const Processor::RecordList<const MidiRecord>& list) {
        return list.records != nullptr && list.count > 0;
    };
    if (!hasEntries(record.midiOut) && !hasEntries(record.midiIn) && !mNoteRecordsFilled[slot])
        return;

    std::array<NoteRecord, 128>& records = mNoteRecords[slot];
    for (NoteRecord& note : records)
        note = NoteRecord{};
    mNoteRecordsFilled[slot] = false;
    auto collectNotes = [&](const Processor::RecordList<const MidiRecord>& list) {
        if (list.records == nullptr)
            return;
        for (std::uint32_t index = 0; index < list.count; ++index)
        {
            const MidiRecord& packet = list.records[index];
            const std::uint8_t pitch = packet.bytes[1] & 0x7F;
            const std::uint8_t channel = packet.bytes[0] & 0x0F;
            if (IsNoteMessage(packet))
            {
                NoteRecord& note = records[pitch];
                mNoteRecordsFilled[slot] = true;
                note.mParamId = static_cast<std::int32_t>(base + pitch);
                note.mValue = IsNoteOn(packet) ? packet.bytes[2] / 127.0f : 0.0f;
                note.mChannel = channel;
                if (toMidiManager)
                {
                    PushMidiManagerParameter({note.mParamId, 0, note.mValue, channel});
                    if (mOutputMidiManager->GetMode() == 1)
                        mOutputMidiManager->SendNote(pitch, static_cast<std::uint8_t>(note.mValue * 127.0f),
                                                     IsNoteOn(packet), slot, channel);
                }
            }
            else if (StatusOf(packet) == 0xA0 && toMidiManager && mAftertouchFound)
            {
                PushMidiManagerParameter(
                    {static_cast<std::int32_t>(mAftertouchParamId), 0, packet.bytes[2] / 127.0f, pitch});
            }
        }
    };
    collectNotes(record.midiOut);
    collectNotes(record.midiIn);

    const std::int64_t common = mCommonNoteParamBase.load(std::memory_order_relaxed);
    for (std::uint32_t pitch = 0; pitch < 128; ++pitch)
    {
        const NoteRecord& note = records[pitch];
        if (note.mParamId == NoteRecord::kUnused)
            continue;
        PushParameterOutput(slot, {note.mParamId, 0, note.mValue});
        if (slot >= 1 && common >= 0)
            PushParameterOutput(slot, {static_cast<std::int32_t>(common + pitch), 0, note.mValue});
    }
}
} // namespace Quilvane::WrapperLib
