#include "convolution/ConvolutionEngine.h"

#include "convolution/CopyFloats.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <thread>

namespace Quilvane::dsp
{
namespace
{
void AddFloats(const float* from, float* to, std::uint64_t n)
{
    for (std::uint64_t i = 0; i < n; ++i)
        to[i] += from[i];
}

/** Both lines forget their input, as a fresh set-up leaves them. */
void ResetLines(StereoFDL& fdl)
{
    ClearPartitionInput(fdl.left);
    ClearPartitionInput(fdl.right);
}

/** Pushes one channel's block through a line and takes its N output
    samples back into the same buffer; false when cancelled part-way. */
template <class Feed>
bool PushBlock(FDL& line, float* samples, std::uint64_t n, Feed feed)
{
    if (!feed(line, samples))
        return false;
    return line.Unread() >= n && line.TakeOutput(samples, n);
}
} // namespace

// ---------------------------------------------------------------------------
// Requests

void ConvolutionEngine::FDLRequest::Free()
{
    collected = 0;
    outputTime = -1;
    inputTime = -1;
    cancel.store(false);
    state.store(kFree, std::memory_order_release);
}

void ConvolutionEngine::FDLRequest::Compute(bool cancelled, const std::atomic<std::int32_t>& cancelCount)
{
    GroupState& g = *group;
    bool done = false;
    if (!cancelled && cancelCount.load() <= 0)
    {
        StereoFDL& fdl = *g.fdl;
        if (g.resetPending.exchange(false))
            ResetLines(fdl);
        auto feed = [&](FDL& line, float* samples) {
            return cancelCount.load() <= 0 && FeedPartitionCancellable(line, size, samples, cancelCount) &&
                   cancelCount.load() <= 0;
        };
        done = PushBlock(fdl.left, channel[0], size, feed);
        if (done && outputs == 2)
            done = PushBlock(fdl.right, channel[1], size, feed);
        done = done && cancelCount.load() <= 0;
    }
    if (done)
    {
        outputTime = inputTime + static_cast<std::int64_t>(g.offset);
        state.store(kOutputReady, std::memory_order_release);
    }
    else
        Free();
    g.pendingJobs.fetch_sub(1, std::memory_order_release);
}

// ---------------------------------------------------------------------------
// Engine

ConvolutionEngine::ConvolutionEngine() : UnitModule("ConvolutionEngine", 2, 2, std::vector<std::string>{})
{
}

ConvolutionEngine::~ConvolutionEngine()
{
    StopWorkers();
}

void ConvolutionEngine::SetPlan(std::uint64_t headLength, Channel left, Channel right, std::vector<Group> groups,
                                StartCallback startCallback)
{
    mHeadLength = headLength;
    mLeft = std::move(left);
    mRight = std::move(right);
    mPlanGroups = std::move(groups);
    mStartCallback = std::move(startCallback);
}

void ConvolutionEngine::StopWorkers()
{
    // Last to first; each destructor detaches its queue from the shared
    // worker (the last queue of a worker joins it), then discards the jobs
    // it still held.
    while (!mWorkers.empty())
        mWorkers.pop_back();
}

void ConvolutionEngine::Terminate()
{
    StopWorkers();
}

void ConvolutionEngine::ClearRequests()
{
    mRequests.clear();
}

void ConvolutionEngine::PrepareImpl(std::uint32_t maxFrames, float /*sampleRate*/)
{
    mBlockSize = maxFrames;
    for (auto it = mWorkers.rbegin(); it != mWorkers.rend(); ++it)
        (*it)->Stop();

    // Head.
    const bool mono = mRight.empty();
    SetupHead(mHead, mHeadLength, mono);
    mTaps = std::min<std::uint64_t>(mHeadLength, mLeft.size());
    if (mHeadLength > 0)
    {
        LoadHeadTaps(mHead, 0, mLeft.data(), mTaps);
        if (mono)
            LoadHeadTaps(mHead, 1, mLeft.data(), mTaps);
        else
            LoadHeadTaps(mHead, 1, mRight.data(), std::min<std::uint64_t>(mTaps, mRight.size()));
    }

    // Partition lines and the worker of each size (a later group of the
    // same size takes the size over).
    mFDLs.clear();
    mGroups.clear();
    mWorkerOfSize.clear();
    mWorkerOfSize.max_load_factor(1.0f);
    const Channel& right = mono ? mLeft : mRight;
    std::uint64_t offset = mTaps;
    std::int64_t highestWorker = -1;
    for (const Group& plan : mPlanGroups)
    {
        if (plan.size == 0 || plan.count == 0)
            continue;
        auto fdl = std::make_unique<StereoFDL>();
        InitPartition(fdl->left, mLeft.size(), mLeft.data(), plan.size, plan.count, offset);
        InitPartition(fdl->right, right.size(), right.data(), plan.size, plan.count, offset);
        auto group = std::make_unique<GroupState>();
        group->fdl = fdl.get();
        group->size = plan.size;
        group->offset = offset;
        mFDLs.push_back(std::move(fdl));
        mGroups.push_back(std::move(group));
        mWorkerOfSize[plan.size] = plan.worker;
        highestWorker = std::max(highestWorker, plan.worker);
        offset += plan.size * plan.count;
    }
    for (auto& group : mGroups)
        group->worker = mWorkerOfSize[group->size];

    // Workers: one per index the plan uses.
    StopWorkers();
    for (std::int64_t w = 0; w <= highestWorker; ++w)
        mWorkers.push_back(std::make_unique<FDLThread>(static_cast<std::uint64_t>(w), mStartCallback));

    // Requests, enough for the head's and one block's worth of lead time.
    ClearRequests();
    for (auto& group : mGroups)
    {
        const std::uint64_t N = group->size;
        const auto blocks = static_cast<std::uint64_t>(std::ceil(static_cast<float>(mTaps + mBlockSize) / float(N)));
        // A request stays claimed from its first input sample until its
        // output window has passed (offset + N + one block later): a group
        // deep in the impulse needs more than the head-based count, or it
        // would run out of requests and lose input.
        const std::uint64_t inFlight = (group->offset + N + mBlockSize + N - 1) / N + 1;
        const std::uint64_t count = std::max<std::uint64_t>({4, 2 * blocks, inFlight});
        const std::uint64_t N4 = (N + 3) / 4 * 4;
        group->firstRequest = mRequests.size();
        for (std::uint64_t i = 0; i < count; ++i)
        {
            auto request = std::make_unique<FDLRequest>();
            request->storage = IppFloatBuffer(2 * N4);
            request->channel[0] = request->storage.data();
            request->channel[1] = request->storage.data() + N4;
            request->size = N;
            request->group = group.get();
            mRequests.push_back(std::move(request));
        }
        group->endRequest = mRequests.size();
    }

    for (auto& worker : mWorkers)
        worker->Start();
    mTotal.store(0);
    mJustPrepared = true;
}

void ConvolutionEngine::ResetImpl(bool /*hard*/)
{
    if (mJustPrepared)
    {
        mJustPrepared = false;
        mTotal.store(0);
        ClearHead(mHead);
        return;
    }

    // Each group's lines forget their input on the thread that owns them:
    // its worker (a queued reset, or the next job if the queue is full), or
    // this thread for inline groups.
    for (auto& group : mGroups)
    {
        group->resetPending.store(true);
        if (group->worker < 0)
        {
            group->resetPending.store(false);
            ResetLines(*group->fdl);
            continue;
        }
        FDLThread& worker = *mWorkers[static_cast<std::size_t>(group->worker)];
        GroupState* g = group.get();
        auto reset = [g] {
            g->resetPending.store(false);
            ResetLines(*g->fdl);
            g->pendingJobs.fetch_sub(1, std::memory_order_release);
        };
        g->pendingJobs.fetch_add(1);
        if (!worker.mJobs.Enqueue(reset, reset))
            g->pendingJobs.fetch_sub(1);
    }

    for (auto& worker : mWorkers)
    {
        if (worker->IsRunning())
        {
            // A reset may come from the audio thread (the master bus resets
            // its effects there): the worker is woken without a lock.
            worker->CancelJobs();
            worker->WakeLockFree();
        }
        else
            worker->CancelQueuedJobsHere();
    }

    for (auto& request : mRequests)
    {
        request->cancel.store(true);
        if (request->state.load(std::memory_order_acquire) != FDLRequest::kComputing)
            request->Free();
    }

    mTotal.store(0, std::memory_order_release);
    ClearHead(mHead);
}

bool ConvolutionEngine::ControlPass(const ProcessContext& /*context*/)
{
    return true;
}

ConvolutionEngine::FDLRequest* ConvolutionEngine::TakeRequest(GroupState& group, std::uint64_t startTime)
{
    FDLRequest* free = nullptr;
    for (std::size_t i = group.firstRequest; i < group.endRequest; ++i)
    {
        FDLRequest& r = *mRequests[i];
        const std::int32_t state = r.state.load(std::memory_order_acquire);
        if (state == FDLRequest::kCollecting)
            return &r;
        if (state == FDLRequest::kFree && free == nullptr)
            free = &r;
    }
    if (free != nullptr)
    {
        free->inputTime = static_cast<std::int64_t>(startTime);
        free->cancel.store(false);
        free->collected = 0;
    }
    return free;
}

void ConvolutionEngine::ComputeInline(FDLRequest& request, std::uint32_t outputs)
{
    GroupState& g = *request.group;
    if (g.resetPending.exchange(false))
        ResetLines(*g.fdl);
    auto feed = [&](FDL& line, float* samples) { return FeedPartition(line, request.size, samples); };
    PushBlock(g.fdl->left, request.channel[0], request.size, feed);
    if (outputs == 2)
        PushBlock(g.fdl->right, request.channel[1], request.size, feed);
    request.outputTime = request.inputTime + static_cast<std::int64_t>(g.offset);
    request.state.store(FDLRequest::kOutputReady, std::memory_order_release);
}

void ConvolutionEngine::Dispatch(FDLRequest& request, std::uint32_t outputs)
{
    GroupState& g = *request.group;
    request.outputs = outputs;
    request.state.store(FDLRequest::kComputing, std::memory_order_release);
    if (g.worker < 0)
    {
        ComputeInline(request, outputs);
        return;
    }
    FDLThread& worker = *mWorkers[static_cast<std::size_t>(g.worker)];
    if (!mUseWorkers)
    {
        // Offline: every block is computed here, on time. Jobs the group
        // still has on its worker (a queued reset, say) finish first, so
        // that only one thread at a time touches its lines; a block handed
        // to the worker instead could come back too late and be lost.
        if (g.pendingJobs.load(std::memory_order_acquire) > 0 && worker.IsRunning())
        {
            worker.WakeLockFree();
            while (g.pendingJobs.load(std::memory_order_acquire) > 0)
                std::this_thread::yield();
        }
        if (g.pendingJobs.load(std::memory_order_acquire) == 0)
        {
            ComputeInline(request, outputs);
            return;
        }
    }
    FDLRequest* r = &request;
    const std::atomic<std::int32_t>* cancelCount = &worker.mCancelCount;
    g.pendingJobs.fetch_add(1, std::memory_order_acq_rel);
    if (!worker.mJobs.Enqueue([r, cancelCount] { r->Compute(false, *cancelCount); },
                              [r, cancelCount] { r->Compute(true, *cancelCount); }))
    {
        // The worker's queue is full: the block is dropped and its request
        // returns to the free list instead of staying claimed forever.
        g.pendingJobs.fetch_sub(1, std::memory_order_acq_rel);
        request.Free();
        return;
    }
    worker.WakeLockFree();
}

void ConvolutionEngine::AddReadyOutputs(const ProcessContext& context, std::uint32_t outputs)
{
    const std::int64_t T = static_cast<std::int64_t>(mTotal.load(std::memory_order_relaxed));
    const std::int64_t n = context.frameCount;
    for (auto& requestPtr : mRequests)
    {
        FDLRequest& r = *requestPtr;
        if (r.state.load(std::memory_order_acquire) != FDLRequest::kOutputReady)
            continue;
        if (r.cancel.load())
        {
            r.Free();
            continue;
        }
        const std::int64_t N = static_cast<std::int64_t>(r.size);
        const std::int64_t t0 = r.outputTime;
        std::int64_t from = -1;
        std::int64_t to = 0;
        std::int64_t count = 0;
        if (T <= t0 && t0 < T + n)
        {
            from = 0;
            to = t0 - T;
            count = std::min(T + n - t0, N);
        }
        else if (t0 <= T && T < t0 + N)
        {
            from = T - t0;
            to = 0;
            count = std::min(n, t0 + N - T);
        }
        if (from >= 0)
            for (std::uint32_t c = 0; c < outputs; ++c)
                AddFloats(r.channel[c] + from, context.Output(c) + to, static_cast<std::uint64_t>(count));
        if (T + n >= t0 + N)
            r.Free();
    }
}

bool ConvolutionEngine::AudioPass(const ProcessContext& context)
{
    const std::uint32_t n = context.frameCount;
    const std::uint32_t inputs = context.Input(1) != nullptr ? 2 : 1;
    const std::uint32_t outputs = context.Output(1) != nullptr ? 2 : 1;
    const float* in[2] = {context.Input(0), context.Input(inputs - 1)};
    if (in[0] == nullptr || context.Output(0) == nullptr)
        return true;

    if (mHeadLength != 0)
        ProcessHead(mHead, context);
    else
        for (std::uint32_t c = 0; c < outputs; ++c)
            std::fill(context.Output(c), context.Output(c) + n, 0.0f);

    const std::uint64_t total = mTotal.load(std::memory_order_relaxed);
    const bool secondChannel = inputs == 2 || outputs == 2;
    for (auto& group : mGroups)
    {
        std::uint64_t a = 0;
        while (a < n)
        {
            FDLRequest* r = TakeRequest(*group, total + a);
            if (r == nullptr)
                break; // no room: this group misses the rest of the block
            const std::uint64_t c = std::min<std::uint64_t>(n - a, r->size - r->collected);
            CopyFloats(in[0] + a, r->channel[0] + r->collected, c);
            if (secondChannel)
                CopyFloats(in[1] + a, r->channel[1] + r->collected, c);
            r->collected += c;
            a += c;
            if (r->collected == r->size)
            {
                r->state.store(FDLRequest::kFull, std::memory_order_relaxed);
                Dispatch(*r, outputs);
            }
            else
                r->state.store(FDLRequest::kCollecting, std::memory_order_relaxed);
        }
    }

    AddReadyOutputs(context, outputs);
    mTotal.store(total + n, std::memory_order_release);
    return true;
}

std::size_t ConvolutionEngine::GetRequestCount(std::uint64_t size) const
{
    std::size_t count = 0;
    for (const auto& r : mRequests)
        count += r->size == size ? 1 : 0;
    return count;
}

std::size_t ConvolutionEngine::CountRequests(FDLRequest::State state) const
{
    std::size_t count = 0;
    for (const auto& r : mRequests)
        count += r->state.load() == state ? 1 : 0;
    return count;
}

std::int32_t ConvolutionEngine::GetPendingJobCount() const
{
    std::int32_t count = 0;
    for (const auto& g : mGroups)
        count += g->pendingJobs.load(std::memory_order_acquire);
    return count;
}
} // namespace Quilvane::dsp
