// The plug-ins mixer: one host block over the processor slots, their lanes,
// the worker thread "Slot B", swaps with fades, load and statistics.

#include "Processing/PlugInsMixer.h"

#include "Processing/IPerformanceManager.h"
#include "Processing/PlugInHandler.h"
#include "Processing/PlugInsManager.h"
#include "Processing/ProcessDataManager.h"

#include "CLog.h"
#include "Sanitizers.h"
#include "ThreadName.h"
#include "TickCounter.h"

#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <pthread.h>
#include <sched.h>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORVELLA_PAUSE() _mm_pause()
#else
#define ORVELLA_PAUSE() std::this_thread::yield()
#endif

namespace Quilvane::WrapperLib
{
namespace
{
/** The block's, the lanes' and the worker's times are read from the processor's time-stamp
    counter (a read costs well under half a steady-clock read, and a block at rest reads it four
    times), in nanoseconds by the period the performance logger calibrates against the steady clock. */
std::int64_t NanosecondsSince(std::int64_t startTick, const PerfLogger::MeasureSet& counters)
{
    const std::int64_t ticks = ReadTick() - startTick;
    return ticks > 0 ? static_cast<std::int64_t>(static_cast<double>(ticks) * 1000.0 * counters.MicrosecondsPerTick())
                     : 0;
}

void AddInto(float* destination, const float* source, std::uint32_t frames)
{
    for (std::uint32_t frame = 0; frame < frames; ++frame)
        destination[frame] += source[frame];
}

bool IsNoteOffMessage(const MidiRecord& packet)
{
    const std::uint8_t status = packet.bytes[0] & 0xF0;
    return status == 0x80 || (status == 0x90 && packet.bytes[2] == 0);
}

void ClearEventLists(ProcessDataWithBuffers& record)
{
    record.midiIn.count = 0;
    record.midiOut.count = 0;
    record.parametersIn.count = 0;
    record.parametersOut.count = 0;
    record.dataIn.count = 0;
    record.dataOut.count = 0;
    record.RestoreOwnLists();
}

/** Reads a data value of the engine into the item's own storage when that
    needs no allocation and no release; false otherwise (the item keeps its
    previous bytes). */
bool PollDataInPlace(PlugInHandler& handler, std::int32_t engineId, ParamValue& value)
{
    const bool heap = value.GetTag() == ParamValue::kHeapData;
    const std::size_t capacity = heap ? value.GetCapacity() : ParamValue::kInlineCapacity;
    auto* storage = const_cast<std::uint8_t*>(value.GetData());
    std::uint32_t length = static_cast<std::uint32_t>(capacity);
    if (!handler.GetData(engineId, storage, &length) || length > capacity)
        return false;
    const bool keepsStorage = heap ? length > ParamValue::kInlineCapacity && capacity <= 2 * std::size_t{length} : true;
    if (!keepsStorage)
        return false;
    value.SetData(storage, length);
    return true;
}

std::atomic<bool> gStatisticsQueueFullLogged{false};
std::atomic<bool> gRealtimeRefusedLogged{false};
} // namespace

PlugInsMixer::PlugInsMixer(PlugInsManager& plugInsManager, ProcessDataManager& processDataManager)
    : mProcessData(processDataManager), mPlugIns(plugInsManager)
{
#if defined(ORVELLA_ADDRESS_SANITIZER)
    for (FreshArray<float>& pages : mBufferPages)
        pages = MakeFreshArray<float>(kMaxFrames);
    std::size_t buffer = 0;
    const auto take = [this, &buffer] { return mBufferPages[buffer++].get(); };
#else
    mBufferPages[0] = MakeFreshArray<float>(std::size(mBufferPages) * kMaxFrames);
    float* next = mBufferPages[0].get();
    const auto take = [&next] { return std::exchange(next, next + kMaxFrames); };
#endif
    for (auto& pair : mMix)
        for (float*& channel : pair)
            channel = take();
    mSilence = take();
    for (Lane& lane : mLanes)
    {
        lane.mOutputs[0] = lane.mOutputs[1] = mSilence;
        for (float*& input : lane.mInputs)
            input = mSilence;
        lane.mAuxiliary[0] = lane.mAuxiliary[1] = mSilence;
    }
    mCounters.reset(
        PerfLogger::AddMeasureSet({"process", "slot0", "slot1", "slot2", "slot0'", "slot1'", "slot2'", "audio wait",
                                   "callback", "slot1 wait", "slot2 wait", "slot1 sleep", "slot2 sleep"},
                                  PerfLogger::kMicroseconds));
}

PlugInsMixer::~PlugInsMixer()
{
    SetActive(false);
    if (mWorker.joinable())
    {
        mStop.store(true);
        mLanes[2].mWorkerState.store(0);
        WakeWorker();
        mWorker.join();
    }
}

// ---------------------------------------------------------------------------
// Set-up and activation

void PlugInsMixer::SetSampleRate(std::optional<std::int32_t> blockSize, float sampleRate)
{
    CLog::LogParts("init", CLog::kNotice, "PlugInsMixer : set sample rate to ", sampleRate);
    mSampleRate = sampleRate;
    mPlugIns.SetUpAllSlots(sampleRate, blockSize);
    mPollingPeriod = static_cast<std::int32_t>(static_cast<double>(sampleRate) * 0.03);
    mPollingAccumulator = 0;
}

void PlugInsMixer::WakeWorker()
{
    Lane& lane = mLanes[2];
    while (lane.mSpin.exchange(true, std::memory_order_acquire))
        ORVELLA_PAUSE();
    {
        std::lock_guard<std::mutex> lock(*lane.mMutex);
    }
    lane.mCondition.notify_one();
    lane.mSpin.store(false, std::memory_order_release);
}

void PlugInsMixer::SetActive(bool on)
{
    const std::uint32_t slotCount = mPlugIns.GetSlotCount();
    // The first block after an activation starts a slice, with nothing of the blocks before
    // (their last slice, the frames of one begun) left in the slices: its notes and the values
    // of a restored state play from their frames, whether or not a set-up came between. After
    // blocks were played, the processors are prepared again: no voice, release or effect tail
    // of before the deactivation sounds on into the first block.
    if (on && !mActive)
    {
        if (mPlayedSincePrepared.exchange(false, std::memory_order_acq_rel))
            mPlugIns.PrepareAllSlotsAgain();
        else
            mPlugIns.ResetAllSlots();
    }
    if (on && !mActive && slotCount >= 2)
    {
        mStop.store(false);
        mLanes[2].mWorkerState.store(0);
        WakeWorker();
        mWorker = std::thread([this] { WorkerMain(); });
        while (mLanes[2].mWorkerState.load(std::memory_order_acquire) != 1)
            ORVELLA_PAUSE();
    }
    else if (!on && mActive)
    {
        if (mLanes[0].mLockHeld)
        {
            mPlugIns.ReleaseProcessing(0);
            mLanes[0].mLockHeld = false;
        }
        mPreviousFrames = 0;
        if (mCallbackStart != 0)
            mCounters->Finish(kCounterCallback);
        mCallbackStart = 0;
        if (slotCount >= 2)
        {
            mStop.store(true);
            if (mWorker.joinable())
            {
                mLanes[2].mWorkerState.store(0);
                WakeWorker();
                mWorker.join();
            }
        }
        mPlugIns.ReleaseProcessing(1);
        mPlugIns.ReleaseProcessing(2);
        for (std::uint32_t slot = 0; slot < PlugInsManager::kMaxSlots; ++slot)
            mPlugIns.ReleaseSwap(slot);
        for (Lane& lane : mLanes)
            lane.mLockHeld = false;
    }
    mActive = on;
}

void PlugInsMixer::WorkerMain()
{
    int policy = 0;
    sched_param parameters{};
    if (pthread_getschedparam(pthread_self(), &policy, &parameters) == 0)
    {
        const int minimum = sched_get_priority_min(SCHED_RR);
        const int maximum = sched_get_priority_max(SCHED_RR);
        parameters.sched_priority = minimum + (maximum - minimum) * 9 / 10;
        if (pthread_setschedparam(pthread_self(), SCHED_RR, &parameters) != 0 && !gRealtimeRefusedLogged.exchange(true))
            CLog::LogParts("process", CLog::kNotice,
                           "Slot B: real-time scheduling refused, running at normal priority");
    }
    SetCurrentThreadName("Slot B");

    Lane& lane = mLanes[2];
    lane.mWorkerState.store(1, std::memory_order_release);
    for (;;)
    {
        while (lane.mSpin.exchange(true, std::memory_order_acquire))
            ORVELLA_PAUSE();
        while (lane.mWorkerState.load(std::memory_order_acquire) != 0)
        {
            std::unique_lock<std::mutex> lock(*lane.mMutex);
            lane.mSpin.store(false, std::memory_order_release);
            lane.mCondition.wait(lock);
            lock.unlock();
            while (lane.mSpin.exchange(true, std::memory_order_acquire))
                ORVELLA_PAUSE();
        }
        lane.mSpin.store(false, std::memory_order_release);
        if (mStop.load())
            break;
        if (lane.mLockHeld)
        {
            const std::int64_t start = ReadTick();
            RenderLane(2);
            const double microseconds = static_cast<double>(NanosecondsSince(start, *mCounters)) / 1000.0;
            const std::uint32_t frames = lane.mRecord->frameCount;
            lane.mWorkerLoad = frames > 0 ? static_cast<float>(microseconds * lane.mRecord->sampleRate /
                                                               (static_cast<double>(frames) * 1000000.0))
                                          : 0.0f;
        }
        lane.mWorkerState.store(1, std::memory_order_release);
        if (mStop.load())
            break;
    }
    lane.mWorkerState.store(1, std::memory_order_release);
}

// ---------------------------------------------------------------------------
// Lanes

bool PlugInsMixer::HoldsMainHandler(std::uint32_t slot) const
{
    return slot < mPlugIns.GetSlotCount() && mPlugIns.GetMainSlots()[slot].HasHandler();
}

bool PlugInsMixer::EveryoneReady(const SlotSwapState& swap) const
{
    for (std::uint32_t slot = 0; slot < PlugInsManager::kMaxSlots; ++slot)
        if (!swap.mReady[slot])
            return false;
    return HoldsMainHandler(0);
}

void PlugInsMixer::StartFade(std::uint32_t slot, SlotSwapState& swap)
{
    if (swap.mFadeState[slot] == 2)
    {
        swap.mFadeState[slot] = 1;
    }
    else if (swap.mFadeState[slot] == 0)
    {
        swap.mFadeState[slot] = 1;
        swap.mFadeGain[slot] = 1.0f;
    }
}

void PlugInsMixer::StartFadeWithStepB(std::uint32_t slot, SlotSwapState& swap)
{
    swap.mFadeStartRequest = 0;
    if (swap.mFadeState[slot] == 0)
    {
        swap.mFadeGain[slot] = 1.0f;
        swap.mFadeState[slot] = 2;
    }
}

void PlugInsMixer::HandlePendingSlot(std::uint32_t slot, Steinberg::Vst::ProcessData& data, SlotSwapState& swap)
{
    if (!mPlugIns.TryAcquireProcessing(slot))
    {
        swap.mReady[slot] = false;
        swap.mBusy[slot] = false;
        return;
    }
    bool reachable = true;
    if (slot >= mPlugIns.GetSlotCount())
    {
        mProcessData.GetDiagnostics().NoteDetails(ProcessingDiagnostics::kInvalidProcessorSlot, slot);
    }
    else if (PlugInHandler* handler = mPlugIns.GetMainSlots()[slot].mHandler.get();
             handler != nullptr && handler->IsInitialized())
    {
        if (data.inputParameterChanges != nullptr && data.inputParameterChanges->getParameterCount() > 0 &&
            PushSlotParameterChanges(data.inputParameterChanges, slot, *handler))
            swap.mFadeStartRequest = 1;
        if (handler->PollBusy())
        {
            if (handler->GetInterfaceLevel() >= 7 && handler->GetProcessor() != nullptr)
                static_cast<Processor::IProcessor_V7*>(handler->GetProcessor())->RunPendingCommands();
            reachable = false;
        }
    }
    swap.mBusy[slot] = !reachable;
    swap.mReady[slot] = reachable || !swap.mWaitForLoading;
    mPlugIns.ReleaseProcessing(slot);
}

bool PlugInsMixer::AcquireLane(std::uint32_t slot, std::uint32_t laneIndex, SlotSwapState& swap)
{
    Lane& lane = mLanes[laneIndex];
    const bool reachable = mPlugIns.TryAcquireProcessing(slot);
    lane.mLockHeld = reachable;
    swap.mReady[slot] = reachable;
    swap.mBusy[slot] = false;
    if (!reachable)
        return false;
    lane.mSlot = slot;
    lane.mAlternate = false;
    lane.mHandler = nullptr;
    if (slot >= mPlugIns.GetSlotCount())
        mProcessData.GetDiagnostics().NoteDetails(ProcessingDiagnostics::kInvalidProcessorSlot, slot);
    else
        lane.mHandler = mPlugIns.GetMainSlots()[slot].mHandler.get();
    if (lane.mHandler != nullptr && lane.mHandler->IsInitialized())
    {
        swap.mBusy[slot] = lane.mHandler->PollBusy();
        return true;
    }
    mPlugIns.ReleaseProcessing(slot);
    lane.mLockHeld = false;
    return false;
}

void PlugInsMixer::AcquireAlternateLane(std::uint32_t laneIndex, Steinberg::Vst::ProcessData& data, SlotSwapState& swap)
{
    Lane& lane = mLanes[laneIndex];
    lane.mLockHeld = false;
    if (!lane.mAlternate)
    {
        if (AcquireLane(lane.mSlot, laneIndex, swap))
            lane.mSwapCode.store(PrepareLane(laneIndex, data, swap), std::memory_order_release);
        return;
    }
    const std::uint32_t slot = lane.mSlot;
    if (!mPlugIns.IsSwapRequested(slot) && mPlugIns.TryAcquireSwap(slot))
    {
        PlugInHandler* handler = mPlugIns.GetOutgoingSlots()[slot].mHandler.get();
        if (handler != nullptr && handler->IsInitialized())
        {
            lane.mHandler = handler;
            lane.mLockHeld = true;
        }
        else
        {
            mPlugIns.ReleaseSwap(slot);
        }
    }
    if (lane.mLockHeld)
    {
        lane.mSwapCode.store(PrepareLane(laneIndex, data, swap), std::memory_order_release);
    }
    else if (swap.mSwapMode == 0 || EveryoneReady(swap))
    {
        swap.mFadeState[slot] = 1;
        swap.mFadeGain[slot] = 0.0f;
    }
}

std::int32_t PlugInsMixer::PrepareLane(std::uint32_t laneIndex, Steinberg::Vst::ProcessData& data, SlotSwapState& swap)
{
    Lane& lane = mLanes[laneIndex];
    if (!lane.mLockHeld || lane.mHandler == nullptr)
        return 3;
    ProcessDataWithBuffers& record = *lane.mRecord;
    PlugInHandler& handler = *lane.mHandler;
    const Processor::Info_V6& info = handler.GetInfo();
    const std::uint32_t slot = lane.mSlot;
    const std::int32_t state = swap.mSlotState[slot];

    if (lane.mAlternate && state == SlotSwapState::kSwapping)
    {
        mProcessData.SetUpAudio(data, record, handler);
        ClearEventLists(record);
        const std::uint32_t lists = info.partCount > 0 ? static_cast<std::uint32_t>(info.partCount) : 0;
        if (lists > ProcessDataCapacity::kSlotMidiOutputLists)
            mProcessData.GetDiagnostics().NoteDetails(ProcessingDiagnostics::kTooManySlotMidiOutputs, lists);
        for (std::uint32_t list = 0; list < std::min(lists, ProcessDataCapacity::kSlotMidiOutputLists); ++list)
            record.SlotMidiOutputList(list)->count = 0;
    }
    else
    {
        mProcessData.SetUpQuilvaneProcessData(data, record, slot, handler, !lane.mAlternate);
    }
    FillTransportFromHost(record, data, info.interfaceLevel);

    // Outputs: the other slots render into their mix pairs; slot 0's outgoing
    // processor into the third pair while it fades out beside the new one.
    const std::int32_t state0 = swap.mSlotState[0];
    if (laneIndex == 1 || laneIndex == 2 || (laneIndex == 3 && state0 == SlotSwapState::kSwapping))
    {
        const std::uint32_t pair = laneIndex == 3 ? 2 : laneIndex - 1;
        lane.mOutputs[0] = mMix[pair][0];
        lane.mOutputs[1] = mMix[pair][1];
        record.outputs = lane.mOutputs;
        record.outputCount = 2;
    }

    // Inputs of slot 0's lanes: the other slots' mix pairs.
    const std::uint32_t slotCount = mPlugIns.GetSlotCount();
    if ((laneIndex == 0 || laneIndex == 3) && slotCount >= 2)
    {
        const bool lane0 = laneIndex == 0;
        float* silence = mSilence;
        float* const* mix0 = nullptr;
        float* const* mix1 = nullptr;
        float* first[2] = {mMix[0][0], mMix[0][1]};
        float* second[2] = {mMix[1][0], mMix[1][1]};
        float* quiet[2] = {silence, silence};
        mix0 = first;
        mix1 = second;
        const float* const* inputs12 = mix0;
        const float* const* inputs34 = mix1;
        const std::int32_t state1 = swap.mSlotState[1];
        const std::int32_t state2 = swap.mSlotState[2];
        if (swap.mSwapMode != 0)
        {
            if (state0 == 2 && state1 == 2)
            {
                inputs12 = lane0 ? mix1 : mix0;
                inputs34 = quiet;
            }
            else if (state0 == 2 && state2 == 2)
            {
                inputs12 = quiet;
                inputs34 = lane0 ? mix0 : mix1;
            }
            else if (state0 == 2 && state1 != 1)
            {
                inputs12 = lane0 ? mix0 : quiet;
                inputs34 = lane0 ? quiet : mix1;
            }
            else if (state0 == 2 && state1 == 1)
            {
                inputs12 = lane0 ? quiet : mix0;
                inputs34 = lane0 ? mix1 : quiet;
            }
            else if (state1 == 2)
            {
                inputs34 = quiet;
            }
            else if (state2 == 2)
            {
                inputs12 = quiet;
            }
        }
        lane.mInputs[0] = const_cast<float*>(inputs12[0]);
        lane.mInputs[1] = const_cast<float*>(inputs12[1]);
        lane.mInputs[2] = const_cast<float*>(inputs34[0]);
        lane.mInputs[3] = const_cast<float*>(inputs34[1]);
        // The processor gets as many of these inputs as it declares.
        const std::uint32_t wanted = 2 * (slotCount - 1);
        const std::uint32_t declared = info.inputCount > 0 ? static_cast<std::uint32_t>(info.inputCount) : 0;
        record.inputs = lane.mInputs;
        record.inputCount = std::min(wanted, std::min(declared, 4u));
    }

    if (!lane.mAlternate || swap.mSwapMode == 0)
        return 0;
    const bool everyoneReady = EveryoneReady(swap);
    const bool preparing = state == SlotSwapState::kPreparing;
    if (preparing && !everyoneReady)
        return 0;
    if (swap.mSwapMode == 1)
    {
        if (!everyoneReady)
            return 0;
        return swap.mFadeState[0] != 0 || swap.mFadeState[slot] != 0 ? 2 : 1;
    }
    return preparing ? 1 : 3;
}

void PlugInsMixer::RunLaneEvents(std::uint32_t laneIndex, Steinberg::Vst::ProcessData& data, SlotSwapState& swap)
{
    Lane& lane = mLanes[laneIndex];
    const std::uint32_t slot = lane.mSlot;
    const std::int32_t state = swap.mSlotState[slot];
    const std::int32_t code = lane.mSwapCode.load();
    ProcessDataWithBuffers& record = *lane.mRecord;
    const bool outgoingOfSlot0 = lane.mAlternate && slot == 0 && state == SlotSwapState::kSwapping;

    if (!(lane.mAlternate && state == SlotSwapState::kSwapping))
    {
        mProcessData.SetUpMidi(data, record, slot, *lane.mHandler, lane.mSwapCode);
    }
    else if (slot == 0 && mLanes[0].mLockHeld)
    {
        // The outgoing processor only hears its held notes being released.
        const auto& input = mLanes[0].mRecord->midiIn;
        for (std::uint32_t index = 0; input.records != nullptr && index < input.count; ++index)
        {
            const MidiRecord& packet = input.records[index];
            if (!IsNoteOffMessage(packet))
                continue;
            AppendMidi(record.midiIn, ProcessDataCapacity::kMidiInput, packet);
            const std::uint8_t pitch = packet.bytes[1] & 0x7F;
            if (swap.mOutgoingHeldNotes.test(pitch))
            {
                swap.mOutgoingHeldNotes.reset(pitch);
                --swap.mOutgoingHeldNoteCount;
            }
        }
    }

    const std::int32_t newCode = lane.mSwapCode.load();
    if (code == 1 && newCode == 2)
    {
        if (swap.mSwapMode == 2)
        {
            swap.mPromotionRequest = true;
        }
        else if (swap.mSwapMode == 1 && (slot == 0 || state != 0))
        {
            swap.mFadeStartRequest = 0;
            StartFade(swap.mSlotState[0] != 0 ? 0 : slot, swap);
        }
        return;
    }
    if (swap.mSwapMode == 2 && (newCode == 3 || newCode == 4))
    {
        const std::int32_t held = outgoingOfSlot0 ? swap.mOutgoingHeldNoteCount : mProcessData.GetHeldNoteCount(slot);
        if (held != 0)
            return;
        if (slot == 0)
            StartFadeWithStepB(0, swap);
        else if (swap.mSlotState[0] != SlotSwapState::kSwapping)
            StartFadeWithStepB(slot, swap);
    }
}

void PlugInsMixer::RenderLane(std::uint32_t laneIndex)
{
    Lane& lane = mLanes[laneIndex];
    const int counter = kCounterSlot0 + static_cast<int>(lane.mSlot) + (lane.mAlternate ? 3 : 0);
    mCounters->Start(counter);
    // The lane's cost is read only by the statistics: a block that records none reads no clock.
    const bool timed = mTimeLanes.load(std::memory_order_relaxed);
    const std::int64_t start = timed ? ReadTick() : 0;
    // Only slot 0's main lane is asked whether it handed out silence.
    lane.mHandler->SetSilenceWanted(laneIndex == 0);
    const std::int32_t rendered = lane.mHandler->Process(*lane.mRecord);
    const std::int64_t nanoseconds = timed ? NanosecondsSince(start, *mCounters) : 0;
    mCounters->Finish(counter);
    const std::uint32_t frames = lane.mRecord->frameCount;
    lane.mRenderCost = rendered != 0 && frames > 0 ? nanoseconds / frames : 0;
}

void PlugInsMixer::FinishLane(std::uint32_t laneIndex, Steinberg::Vst::ProcessData& data, SlotSwapState& swap)
{
    Lane& lane = mLanes[laneIndex];
    ProcessDataWithBuffers& record = *lane.mRecord;
    const std::uint32_t slot = lane.mSlot;
    mProcessData.TearDownQuilvaneProcessData(record, data, slot, *lane.mHandler, !lane.mAlternate);
    if (!lane.mAlternate && swap.mSwapMode != 0)
        return;
    if (swap.mFadeState[slot] == 0 || record.outputs == nullptr)
        return;
    const float step = swap.mFadeState[slot] == 1 ? swap.mFadeStepA : swap.mFadeStepB;
    const float gain = swap.mFadeGain[slot];
    for (std::uint32_t channel = 0; channel < record.outputCount; ++channel)
    {
        float* samples = record.outputs[channel];
        if (samples == nullptr)
            continue;
        for (std::uint32_t frame = 0; frame < record.frameCount; ++frame)
            samples[frame] =
                gain > 0.0f ? samples[frame] * std::clamp(gain - static_cast<float>(frame) * step, 0.0f, 1.0f) : 0.0f;
    }
}

bool PlugInsMixer::PushSlotParameterChanges(Steinberg::Vst::IParameterChanges* changes, std::uint32_t slot,
                                            PlugInHandler& handler)
{
    ProcessDataWithBuffers& record = slot == 0 ? *mLanes[0].mRecord : *mSpareRecord;
    ClearEventLists(record);
    mProcessData.SetUpParams(changes, record, slot, handler);
    bool trigger = false;
    for (std::uint32_t index = 0; index < record.parametersIn.count; ++index)
        trigger = handler.SendParameterPacket(record.parametersIn.records[index]) || trigger;
    SlotQueues& queues = mProcessData.GetSlotQueues(slot);
    for (std::uint32_t index = 0; index < record.dataIn.count; ++index)
    {
        const DataPacket& packet = record.dataIn.records[index];
        std::uint32_t size = packet.size > 0 ? static_cast<std::uint32_t>(packet.size) : 0;
        handler.SetData(packet.id, packet.data, &size);
        // The bytes were copied for the engine on the message thread, which frees them.
        if (!queues.mReleaseQueue.Push(packet))
            mProcessData.GetDiagnostics().Note(ProcessingDiagnostics::kReleaseQueueFull);
    }
    record.parametersIn.count = 0;
    record.dataIn.count = 0;
    return trigger;
}

void PlugInsMixer::FlushParameters(Steinberg::Vst::IParameterChanges* changes)
{
    for (std::uint32_t slot = 0; slot < mPlugIns.GetSlotCount(); ++slot)
    {
        if (!mPlugIns.TryAcquireProcessing(slot))
            continue;
        PlugInHandler* handler = mPlugIns.GetMainSlots()[slot].mHandler.get();
        if (handler != nullptr && handler->IsInitialized())
            PushSlotParameterChanges(changes, slot, *handler);
        mPlugIns.ReleaseProcessing(slot);
    }
}

bool PlugInsMixer::PollSlotOutputValues(std::uint32_t slot)
{
    if (slot >= mPlugIns.GetSlotCount() || !HoldsMainHandler(slot))
        return false;
    std::atomic<std::int32_t>& lock = mPlugIns.OutputValueLock(slot);
    std::int32_t expected = PlugInsManager::kLockFree;
    if (!lock.compare_exchange_strong(expected, PlugInsManager::kLockAudio, std::memory_order_acq_rel))
        return false;
    PlugInHandler& handler = *mPlugIns.GetMainSlots()[slot].mHandler;
    std::vector<SlotOutputValues>& back = mPlugIns.GetBackOutputValues();
    const std::vector<SlotOutputValues>& front = mPlugIns.GetFrontOutputValues();
    if (slot < back.size())
    {
        // A value other than the one the message side took at its last read (the front buffer,
        // which it cannot exchange while this thread holds the slot's lock) wakes its sleeping
        // drain. Against the back buffer, a value back at what that buffer held two polls ago
        // would go unnoticed while the GUI still showed the one between.
        bool changed = false;
        auto poll = [&handler, &changed](std::vector<OutputValueItem>& items,
                                         const std::vector<OutputValueItem>* taken) {
            for (std::size_t index = 0; index < items.size(); ++index)
            {
                OutputValueItem& item = items[index];
                if (item.mValue.IsData())
                {
                    PollDataInPlace(handler, item.mEngineId, item.mValue);
                    continue;
                }
                float value = 0.0f;
                if (!handler.GetValue(item.mEngineId, &value))
                    continue;
                const OutputValueItem* last = taken != nullptr && index < taken->size() ? &(*taken)[index] : nullptr;
                changed = changed || last == nullptr || last->mEngineId != item.mEngineId || !last->mValue.IsFloat() ||
                          last->mValue.GetFloat() != value;
                item.mValue.SetFloat(value);
            }
        };
        const SlotOutputValues* taken = slot < front.size() ? &front[slot] : nullptr;
        poll(back[slot].mAlwaysPolled, taken != nullptr ? &taken->mAlwaysPolled : nullptr);
        IParametersModifier* modifier = mPlugIns.GetParametersModifier();
        if (modifier != nullptr && modifier->IsSlotEditorOpen(slot))
            poll(back[slot].mEditorOnly, taken != nullptr ? &taken->mEditorOnly : nullptr);
        if (changed)
            mProcessData.NoteOutputValueChanged();
    }
    mPlugIns.OutputValuesReady().store(true, std::memory_order_release);
    lock.store(PlugInsManager::kLockFree, std::memory_order_release);
    return true;
}

void PlugInsMixer::ReleaseLaneLocks()
{
    for (const std::uint32_t index : {1u, 2u, 3u, 0u})
    {
        const Lane& lane = mLanes[index];
        if (!lane.mLockHeld)
            continue;
        if (lane.mAlternate)
            mPlugIns.ReleaseSwap(lane.mSlot);
        else
            mPlugIns.ReleaseProcessing(lane.mSlot);
    }
}

// ---------------------------------------------------------------------------
// One host block

bool PlugInsMixer::Process(Steinberg::Vst::ProcessData& data, SlotSwapState& swap)
{
    mHandedOutSilence = false;
    mPlayedSincePrepared.store(true, std::memory_order_relaxed);
    const std::uint32_t frames = data.numSamples > 0 ? static_cast<std::uint32_t>(data.numSamples) : 0;
    if (frames != mPreviousFrames && mSampleRate > 0.0f)
    {
        const auto reference = static_cast<std::int64_t>(static_cast<double>(frames) * 1000000.0 / mSampleRate) * 1000;
        for (int counter = kCounterProcess; counter <= 6; ++counter)
            mCounters->SetReference(counter, reference);
        mPreviousFrames = frames;
    }
    if (mCallbackStart != 0)
        mCounters->Finish(kCounterCallback);
    mCounters->Start(kCounterCallback);
    mCallbackStart = 1;
    mCounters->Start(kCounterProcess);
    const std::int64_t blockStart = ReadTick();
    const bool recording = mStatistics != nullptr && mStatistics->IsRecordingStatistics();
    mTimeLanes.store(recording, std::memory_order_relaxed);

    if (frames > kMaxFrames)
    {
        mProcessData.GetDiagnostics().NoteDetails(ProcessingDiagnostics::kBlockTooLarge, frames);
        return false;
    }

    const bool offline = data.processMode == Steinberg::Vst::kOffline;
    IProcessDataController* controller = mProcessData.GetController();
    if (data.processContext != nullptr && controller != nullptr)
    {
        const bool running = offline || (data.processContext->state & Steinberg::Vst::ProcessContext::kPlaying) != 0;
        if (running && !mTransportRunning)
            controller->MidiAssignmentQueries().ResetMidiTakeoverMemory();
        mTransportRunning = running;
        controller->MidiAssignmentQueries().SetTransportRunning(running);
    }

    if (!offline || swap.mHostKind == 4)
    {
        mPollingAccumulator += static_cast<std::int32_t>(frames);
        if (mPollingAccumulator > mPollingPeriod)
        {
            mPollingDue.fill(true);
            while (mPollingAccumulator > mPollingPeriod && mPollingPeriod > 0)
                mPollingAccumulator -= mPollingPeriod;
        }
    }

    mWorkerLoadMaximum = 0.0f;
    const std::uint32_t slotCount = mPlugIns.GetSlotCount();
    if (slotCount >= 2 && frames > 0)
    {
        for (std::uint32_t pair = 0; pair + 1 < slotCount && pair < 3; ++pair)
        {
            std::memset(mMix[pair][0], 0, frames * sizeof(float));
            std::memset(mMix[pair][1], 0, frames * sizeof(float));
        }
    }
    for (std::uint32_t index = 1; index < kLaneCount; ++index)
        mLanes[index].mLockHeld = false;

    Lane& lane0 = mLanes[0];
    Lane& lane3 = mLanes[3];
    try
    {
        // Slots waiting for a new processor get the host's parameters and are polled.
        if (swap.mSlotState[0] == SlotSwapState::kPreparing)
        {
            lane0.mLockHeld = false;
            HandlePendingSlot(0, data, swap);
        }
        else if (!lane0.mLockHeld)
        {
            HandlePendingSlot(0, data, swap);
        }
        else
        {
            swap.mReady[0] = true;
        }
        for (std::uint32_t slot = 1; slot < slotCount; ++slot)
        {
            swap.mReady[slot] = true;
            if (swap.mSlotState[slot] == SlotSwapState::kPreparing)
                HandlePendingSlot(slot, data, swap);
        }

        // Slot 0: its main processor, and its outgoing one during a swap.
        auto tryLane3 = [&] {
            lane3.mSlot = 0;
            lane3.mAlternate = true;
            lane3.mLockHeld = false;
            if (!mPlugIns.IsSwapRequested(0) && mPlugIns.TryAcquireSwap(0))
            {
                PlugInHandler* outgoing = mPlugIns.GetOutgoingSlots()[0].mHandler.get();
                if (outgoing != nullptr && outgoing->IsInitialized())
                {
                    lane3.mHandler = outgoing;
                    lane3.mLockHeld = true;
                    lane3.mSwapCode.store(PrepareLane(3, data, swap), std::memory_order_release);
                    RunLaneEvents(3, data, swap);
                }
                else
                {
                    mPlugIns.ReleaseSwap(0);
                }
            }
            if (!lane3.mLockHeld)
            {
                swap.mFadeStartRequest = 0;
                StartFade(0, swap);
            }
        };
        const std::int32_t state0 = swap.mSlotState[0];
        if (state0 == SlotSwapState::kPreparing)
        {
            tryLane3();
        }
        else
        {
            if (AcquireLane(0, 0, swap))
            {
                lane0.mSwapCode.store(PrepareLane(0, data, swap), std::memory_order_release);
                RunLaneEvents(0, data, swap);
            }
            if (state0 == SlotSwapState::kSwapping)
                tryLane3();
        }
        if (!lane0.mLockHeld && !lane3.mLockHeld)
        {
            ReleaseLaneLocks();
            mCounters->Finish(kCounterProcess);
            return false;
        }

        // The other slots.
        if (slotCount >= 2)
        {
            const std::int32_t state1 = swap.mSlotState[1];
            const std::int32_t state2 = swap.mSlotState[2];
            Lane& lane1 = mLanes[1];
            Lane& lane2 = mLanes[2];
            if (state1 == SlotSwapState::kSwapping)
            {
                lane1.mSlot = 1, lane1.mAlternate = true;
                lane2.mSlot = 1, lane2.mAlternate = false;
            }
            else if (state2 == SlotSwapState::kSwapping)
            {
                lane1.mSlot = 2, lane1.mAlternate = false;
                lane2.mSlot = 2, lane2.mAlternate = true;
            }
            else
            {
                lane1.mSlot = 1, lane1.mAlternate = state1 != 0;
                lane2.mSlot = 2, lane2.mAlternate = state2 != 0;
            }
            if (state1 == SlotSwapState::kSwapping)
            {
                AcquireAlternateLane(2, data, swap);
                AcquireAlternateLane(1, data, swap);
            }
            else
            {
                AcquireAlternateLane(1, data, swap);
                AcquireAlternateLane(2, data, swap);
            }

            if (lane1.mLockHeld)
            {
                RunLaneEvents(1, data, swap);
                RenderLane(1);
                FinishLane(1, data, swap);
            }
            if (lane2.mLockHeld)
            {
                RunLaneEvents(2, data, swap);
                if (swap.mParallelRendering && mWorker.joinable())
                {
                    lane2.mWorkerState.store(0, std::memory_order_release);
                    WakeWorker();
                    mCounters->Start(kCounterAudioWait);
                    while (lane2.mWorkerState.load(std::memory_order_acquire) != 1)
                        ORVELLA_PAUSE();
                    mCounters->Finish(kCounterAudioWait);
                    FinishLane(2, data, swap);
                    mWorkerLoadMaximum = std::max(mWorkerLoadMaximum, lane2.mWorkerLoad);
                }
                else
                {
                    RenderLane(2);
                    FinishLane(2, data, swap);
                }
            }

            if (swap.mSlotState[0] != SlotSwapState::kSwapping)
            {
                if (swap.mSlotState[1] == SlotSwapState::kSwapping)
                {
                    AddInto(mMix[0][0], mMix[1][0], frames);
                    AddInto(mMix[0][1], mMix[1][1], frames);
                }
                else if (swap.mSlotState[2] == SlotSwapState::kSwapping)
                {
                    AddInto(mMix[1][0], mMix[0][0], frames);
                    AddInto(mMix[1][1], mMix[0][1], frames);
                }
            }
        }

        if (lane0.mLockHeld)
        {
            RenderLane(0);
            FinishLane(0, data, swap);
            // The host's one output bus holds what slot 0's processor handed out, no fade
            // applied to it; the outgoing processor's lane, the only other writer, is checked below.
            const ProcessDataWithBuffers& record = *lane0.mRecord;
            mHandedOutSilence = lane0.mHandler->HandedOutSilence() && swap.mFadeState[0] == 0 && data.numOutputs == 1 &&
                                data.outputs != nullptr && record.outputs == data.outputs[0].channelBuffers32 &&
                                static_cast<std::int32_t>(record.outputCount) == data.outputs[0].numChannels;
        }
        if (lane3.mLockHeld)
        {
            mHandedOutSilence = false;
            RenderLane(3);
            FinishLane(3, data, swap);
            if (swap.mSlotState[0] == SlotSwapState::kSwapping && data.numOutputs > 0 && data.outputs != nullptr &&
                data.outputs[0].channelBuffers32 != nullptr)
            {
                for (std::int32_t channel = 0; channel < std::min(2, data.outputs[0].numChannels); ++channel)
                    if (float* out = data.outputs[0].channelBuffers32[channel])
                        AddInto(out, mMix[2][channel], frames);
            }
        }

        for (const std::uint32_t index : {0u, 1u, 2u, 3u})
        {
            const Lane& lane = mLanes[index];
            if (lane.mLockHeld && !lane.mAlternate && lane.mSlot < mPollingDue.size() && mPollingDue[lane.mSlot] &&
                PollSlotOutputValues(lane.mSlot))
                mPollingDue[lane.mSlot] = false;
        }

        if (swap.mPromotionRequest)
        {
            for (std::int32_t& state : swap.mSlotState)
                if (state == SlotSwapState::kPreparing)
                    state = SlotSwapState::kSwapping;
            swap.mPromotionRequest = false;
        }
        if (swap.mFadeStartRequest == 1 && (swap.mSwapMode == 0 || EveryoneReady(swap)))
        {
            if (swap.mSlotState[0] != 0)
            {
                swap.mFadeStartRequest = 0;
                StartFade(0, swap);
            }
            else
            {
                for (std::uint32_t slot = 1; slot < slotCount; ++slot)
                {
                    if (swap.mSlotState[slot] == 0)
                        continue;
                    swap.mFadeStartRequest = 0;
                    StartFade(slot, swap);
                }
            }
        }
    }
    catch (...)
    {
        ReleaseLaneLocks();
        mCounters->Finish(kCounterProcess);
        throw;
    }
    ReleaseLaneLocks();

    // Load: the block's processing time against its duration.
    mCounters->Finish(kCounterProcess);
    const std::int64_t elapsed = NanosecondsSince(blockStart, *mCounters);
    float load = frames > 0 ? static_cast<float>(static_cast<double>(elapsed) * 1e-9 * mSampleRate / frames) : 0.0f;
    load = std::max(load, mWorkerLoadMaximum);
    mSmoothedLoad = 0.1f * load + 0.9f * mSmoothedLoad;
    mPublishAccumulator += static_cast<float>(frames);
    if (mPublishAccumulator >= mSampleRate * 0.5f)
    {
        mPublishAccumulator = 0.0f;
        mPublishedLoad = mSmoothedLoad;
        if (mCpuLoadParamId != kNoCpuLoadParam && !mProcessData.GetSlotQueues(0).mParameterOutputQueue.Push(
                                                      ParameterOutputEntry{mCpuLoadParamId, 0, mPublishedLoad}))
            mProcessData.GetDiagnostics().Note(ProcessingDiagnostics::kParameterOutputQueueFull);
    }

    if (recording)
    {
        AudioStatistics statistics;
        statistics.mProcessingMilliseconds = static_cast<float>(static_cast<double>(elapsed) * 1e-6);
        for (std::uint32_t index = 0; index < kLaneCount; ++index)
            statistics.mLaneCosts[index] =
                mLanes[index].mLockHeld ? static_cast<float>(mLanes[index].mRenderCost) * 0.001f : 0.0f;
        statistics.mFrameCount = static_cast<std::uint16_t>(std::min<std::uint32_t>(frames, 0xFFFF));
        statistics.mInputBusCount = static_cast<std::uint16_t>(data.numInputs & 0xFFFF);
        statistics.mSampleRate = mSampleRate;
        if (!mStatistics->PushAudioStatistics(statistics) && !gStatisticsQueueFullLogged.exchange(true))
            mProcessData.GetDiagnostics().Note(ProcessingDiagnostics::kStatisticsQueueFull);
    }
    return true;
}
} // namespace Quilvane::WrapperLib
