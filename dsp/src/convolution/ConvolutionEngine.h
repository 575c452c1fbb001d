#pragma once
// Zero-latency partitioned convolution: a directly convolved head, then
// groups of equal partitions convolved in the frequency domain, each group's
// FFT work done on one of the "ConvoEngine" worker threads that the engines
// of the process share, or inline.

#include "convolution/ConvolutionHead.h"
#include "convolution/FDLThread.h"
#include "convolution/PartitionBuffers.h"
#include "framework/AlignedAllocator.h"
#include "framework/UnitModule.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Quilvane::dsp
{
/** Convolves one or two inputs with a two-channel impulse (a mono impulse
    serves both channels). Set the plan, then Prepare; AudioPass runs on the
    audio thread without allocating, locking or waiting. */
class ConvolutionEngine : public UnitModule
{
public:
    using Channel = AlignedFloatVector;
    using StartCallback = ConvolutionEngineFDLThread::StartCallback;
    using FDLThread = ConvolutionEngineFDLThread;

    /** A group of `count` partitions of `size` samples, computed by worker
        `worker` (-1: always inline on the audio thread). */
    struct Group
    {
        std::uint64_t size = 0;
        std::uint64_t count = 0;
        std::int64_t worker = -1;
    };

    struct GroupState;

    /** One collected input block of one partition size, handed to a worker
        and returned with its output. */
    struct FDLRequest
    {
        enum State : std::int32_t
        {
            kFree = 0,
            kCollecting = 1,
            kFull = 2,
            kComputing = 3,
            kOutputReady = 4
        };

        /** 2 x N4 floats: channel 0, then channel 1. */
        IppFloatBuffer storage;
        float* channel[2] = {nullptr, nullptr};
        std::int64_t outputTime = -1;
        std::int64_t inputTime = -1;
        std::atomic<std::int32_t> state{kFree};
        std::uint64_t collected = 0;
        std::uint64_t size = 0;
        std::atomic<bool> cancel{false};

        /** The group this request belongs to. */
        GroupState* group = nullptr;
        /** Output channels of the job (1 or 2), set when it is dispatched. */
        std::uint32_t outputs = 1;

        /** The job body: the run path computes the block (stopping early and
            freeing the request when its worker starts cancelling); the cancel
            path frees the request. */
        void Compute(bool cancelled, const std::atomic<std::int32_t>& cancelCount);
        /** Back to free: nothing collected, times unset, cancel cleared. */
        void Free();
    };

    /** The run-time state of one partition group. */
    struct GroupState
    {
        StereoFDL* fdl = nullptr;
        std::uint64_t size = 0;
        /** First impulse sample the group covers. */
        std::uint64_t offset = 0;
        /** Worker index, or -1 for inline. */
        std::int64_t worker = -1;
        /** The group's requests: mRequests[firstRequest .. endRequest). */
        std::size_t firstRequest = 0;
        std::size_t endRequest = 0;
        /** Jobs of this group queued to or running on its worker; the audio
            thread computes inline only when it is 0. */
        std::atomic<std::int32_t> pendingJobs{0};
        /** Set by a reset: the lines forget their input before the next
            block is pushed (on whichever thread pushes it). */
        std::atomic<bool> resetPending{false};
    };

    ConvolutionEngine();
    ~ConvolutionEngine() override;

    /** Sets the plan for the next PrepareImpl: head length, impulse channels
        (an empty right channel means a mono impulse), groups and the worker
        start callback. Not for the audio thread. */
    void SetPlan(std::uint64_t headLength, Channel left, Channel right, std::vector<Group> groups,
                 StartCallback startCallback = {});

    /** Detaches from the shared workers and frees the job queues. */
    void StopWorkers();
    void Terminate() override;
    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** Worker indices (job queues) of the current preparation. */
    std::size_t GetWorkerCount() const { return mWorkers.size(); }
    /** Requests of all groups. */
    std::size_t GetRequestCount() const { return mRequests.size(); }
    /** Requests of partition size `size`. */
    std::size_t GetRequestCount(std::uint64_t size) const;
    /** Requests now in `state` (read while no block is rendered). */
    std::size_t CountRequests(FDLRequest::State state) const;
    /** Jobs queued to or running on the workers; an offline renderer that
        runs faster than real time can wait for 0 between blocks. */
    std::int32_t GetPendingJobCount() const;
    /** The head length h actually used (at most the impulse length). */
    std::uint64_t GetTapCount() const { return mTaps; }

    /** Written by the owner on the audio thread before each block: false
        computes every block inline on the audio thread. */
    bool mUseWorkers = true;

private:
    void ClearRequests();
    /** Takes the group's collecting request, else a free one; null if none. */
    FDLRequest* TakeRequest(GroupState& group, std::uint64_t startTime);
    void Dispatch(FDLRequest& request, std::uint32_t outputs);
    void ComputeInline(FDLRequest& request, std::uint32_t outputs);
    void AddReadyOutputs(const ProcessContext& context, std::uint32_t outputs);

    // Head filter state.
    ConvolutionHeadFilter mHead;
    std::uint64_t mTaps = 0;

    std::vector<std::unique_ptr<StereoFDL>> mFDLs;
    std::vector<std::unique_ptr<FDLRequest>> mRequests;
    std::vector<std::unique_ptr<GroupState>> mGroups;
    std::atomic<std::uint64_t> mTotal{0};
    std::unordered_map<std::uint64_t, std::int64_t> mWorkerOfSize;
    std::vector<std::unique_ptr<FDLThread>> mWorkers;
    StartCallback mStartCallback;
    bool mJustPrepared = false;

    // The plan.
    std::uint64_t mHeadLength = 0;
    Channel mLeft;
    Channel mRight;
    std::vector<Group> mPlanGroups;
    std::uint32_t mBlockSize = 0;
};
} // namespace Quilvane::dsp
