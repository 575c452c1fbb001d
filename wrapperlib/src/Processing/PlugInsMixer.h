#pragma once
// Renders the processor slots of the plug-ins manager for one host block.
// Slot 0 runs on the host's audio thread; the other slots run on the same
// thread and, when the controller's parallel-rendering switch is on, one of
// them on the worker thread "Slot B". Their outputs feed slot 0's processor
// as audio inputs. During a swap the outgoing processor of a slot keeps
// playing and fades out. The mixer also measures and publishes its load,
// polls the engines' output values about every 30 ms of audio and reports
// block statistics to the performance manager.
//
// Nothing on the audio thread allocates, sleeps, logs or waits for another
// thread's lock: slots are reached through the manager's lock words, and the
// only blocking operation is the brief mutex that wakes the worker.

#include "Memory/FreshPages.h"
#include "Processing/HostBlockLimit.h"
#include "Processing/ProcessDataWithBuffers.h"
#include "Processing/SlotSwapState.h"

#include "PerfLogger.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace Quilvane::WrapperLib
{
class IPerformanceManager;
class PlugInHandler;
class PlugInsManager;
class ProcessDataManager;

class PlugInsMixer
{
public:
    /** Frames of the mix and silence buffers: the longest host block. Longer blocks
        are refused (the set-up refuses a host that would send them). */
    static constexpr std::uint32_t kMaxFrames = kLargestHostBlock;
    static constexpr std::uint32_t kLaneCount = 4;

    /** The performance counters, in index order. */
    enum Counter : int
    {
        kCounterProcess = 0,
        kCounterSlot0 = 1,
        kCounterAudioWait = 7,
        kCounterCallback = 8
    };

    /** Allocates every buffer and registers the counters; starts no thread. */
    PlugInsMixer(PlugInsManager& plugInsManager, ProcessDataManager& processDataManager);
    ~PlugInsMixer();
    PlugInsMixer(const PlugInsMixer&) = delete;
    PlugInsMixer& operator=(const PlugInsMixer&) = delete;

    /** From the host's processing set-up: applies the rate (and a block size
        the host promises) to every slot and sets the polling period. */
    void SetSampleRate(std::optional<std::int32_t> blockSize, float sampleRate);
    /** From the host's activation: starts or stops the worker thread; an activation resets
        every slot's handler (silence, no slice in progress). */
    void SetActive(bool on);
    /** One host block; true when a lane rendered. */
    bool Process(Steinberg::Vst::ProcessData& data, SlotSwapState& swap);
    /** Whether the last Process call left +0 in every frame of every channel of the
        host's outputs (its one bus), every bit clear. */
    bool HandedOutSilence() const { return mHandedOutSilence; }
    /** Passes the host's parameter changes of a call without frames to every slot. */
    void FlushParameters(Steinberg::Vst::IParameterChanges* changes);

    void SetPerformanceManager(IPerformanceManager* manager) { mStatistics = manager; }
    void SetCpuLoadParamId(std::int32_t paramId) { mCpuLoadParamId = paramId; }
    float GetSmoothedLoad() const { return mSmoothedLoad; }
    float GetPublishedLoad() const { return mPublishedLoad; }
    std::int32_t GetPollingPeriod() const { return mPollingPeriod; }
    float GetSampleRate() const { return mSampleRate; }
    bool IsActive() const { return mActive; }
    bool IsWorkerRunning() const { return mWorker.joinable(); }
    /** Channel `channel` of mix pair `pair` (the sum of slot pair + 1's output), kMaxFrames frames. */
    const float* MixBuffer(std::uint32_t pair, std::uint32_t channel) const { return mMix[pair][channel]; }
    /** kMaxFrames frames of silence. */
    const float* Silence() const { return mSilence; }
    /** The counters (tests read whether a counter ran). */
    PerfLogger::MeasureSet& GetCounters() { return *mCounters; }

private:
    struct Lane
    {
        std::uint32_t mSlot = 0;
        bool mAlternate = false;
        std::atomic<std::int32_t> mWorkerState{1};
        std::condition_variable mCondition;
        std::shared_ptr<std::mutex> mMutex = std::make_shared<std::mutex>();
        std::atomic<bool> mSpin{false};
        bool mLockHeld = false;
        std::unique_ptr<ProcessDataWithBuffers> mRecord = std::make_unique<ProcessDataWithBuffers>();
        PlugInHandler* mHandler = nullptr;
        std::int64_t mRenderCost = 0;
        float mWorkerLoad = 0.0f;
        /** The lane's swap code of this block, as the MIDI set-up may change it. */
        std::atomic<std::int32_t> mSwapCode{0};
        float* mOutputs[2] = {};
        float* mInputs[4] = {};
        float* mAuxiliary[2] = {};
    };

    void HandlePendingSlot(std::uint32_t slot, Steinberg::Vst::ProcessData& data, SlotSwapState& swap);
    bool AcquireLane(std::uint32_t slot, std::uint32_t lane, SlotSwapState& swap);
    void AcquireAlternateLane(std::uint32_t lane, Steinberg::Vst::ProcessData& data, SlotSwapState& swap);
    std::int32_t PrepareLane(std::uint32_t lane, Steinberg::Vst::ProcessData& data, SlotSwapState& swap);
    void RunLaneEvents(std::uint32_t lane, Steinberg::Vst::ProcessData& data, SlotSwapState& swap);
    void FinishLane(std::uint32_t lane, Steinberg::Vst::ProcessData& data, SlotSwapState& swap);
    bool PushSlotParameterChanges(Steinberg::Vst::IParameterChanges* changes, std::uint32_t slot,
                                  PlugInHandler& handler);
    bool PollSlotOutputValues(std::uint32_t slot);
    void RenderLane(std::uint32_t lane);
    void ReleaseLaneLocks();
    void WakeWorker();
    void WorkerMain();
    bool EveryoneReady(const SlotSwapState& swap) const;
    void StartFade(std::uint32_t slot, SlotSwapState& swap);
    void StartFadeWithStepB(std::uint32_t slot, SlotSwapState& swap);
    bool HoldsMainHandler(std::uint32_t slot) const;

    std::unique_ptr<ProcessDataWithBuffers> mSpareRecord = std::make_unique<ProcessDataWithBuffers>();
    ProcessDataManager& mProcessData;
    PlugInsManager& mPlugIns;
    /** The mix buffers and the silence, kMaxFrames each, in fresh zero pages:
        only the frames a block really writes come into memory, and the
        silence never does, as processors of interface level 2 and up only
        read it (their rebufferizer copies it into its own inputs; a level-1
        processor is handed the lane's record itself and could write its
        inputs in place). All of them lie in the first array; under
        AddressSanitizer each in an array of its own, whose end a guard page
        follows, so that an overrun of any of them stops the program. */
    FreshArray<float> mBufferPages[7];
    float* mMix[3][2] = {};
    float* mSilence = nullptr;
    static_assert(std::extent_v<decltype(mBufferPages)> ==
                      std::extent_v<decltype(mMix)> * std::extent_v<decltype(mMix), 1> + 1,
                  "one array of pages for each mix buffer and one for the silence");
    float mSmoothedLoad = 0.0f;
    float mPublishAccumulator = 0.0f;
    float mWorkerLoadMaximum = 0.0f;
    std::unique_ptr<PerfLogger::MeasureSet> mCounters;
    IPerformanceManager* mStatistics = nullptr;
    /** The block records statistics: its lanes' render costs are timed (set before any
        lane of the block renders, the worker's lane included). */
    std::atomic<bool> mTimeLanes{false};
    float mSampleRate = 44100.0f;
    /** Only -1 means none: the load's parameter is an internal one, whose
        id has bit 31 set and reads as negative. */
    static constexpr std::int32_t kNoCpuLoadParam = -1;
    std::int32_t mCpuLoadParamId = kNoCpuLoadParam;
    float mPublishedLoad = 0.0f;
    std::int32_t mPollingPeriod = 1320;
    std::int32_t mPollingAccumulator = 0;
    std::array<bool, 3> mPollingDue{};
    bool mActive = false;
    /** A block was processed since the processors were last prepared by an activation: the
        next activation prepares them again, so that nothing of what they played sounds on. */
    std::atomic<bool> mPlayedSincePrepared{false};
    std::atomic<bool> mStop{false};
    std::thread mWorker;
    std::array<Lane, kLaneCount> mLanes;
    std::uint32_t mPreviousFrames = 0;
    bool mHandedOutSilence = false;
    std::int64_t mCallbackStart = 0;
    bool mTransportRunning = false;
};
} // namespace Quilvane::WrapperLib
