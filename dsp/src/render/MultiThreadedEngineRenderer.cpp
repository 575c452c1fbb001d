#include "render/MultiThreadedEngineRenderer.h"

#include "render/SpinWait.h"

#include <algorithm>
#include <climits>

namespace Quilvane::engine
{
namespace
{
constexpr std::uint64_t PackTake(std::uint32_t epoch, std::uint32_t count, std::uint32_t index)
{
    return (static_cast<std::uint64_t>(epoch) << 32) | (static_cast<std::uint64_t>(count & 0xFFFF) << 16) |
           (index & 0xFFFF);
}
constexpr std::uint32_t TakeEpoch(std::uint64_t word)
{
    return static_cast<std::uint32_t>(word >> 32);
}
constexpr std::uint32_t TakeCount(std::uint64_t word)
{
    return static_cast<std::uint32_t>(word >> 16) & 0xFFFF;
}
constexpr std::uint32_t TakeIndex(std::uint64_t word)
{
    return static_cast<std::uint32_t>(word) & 0xFFFF;
}

/** Waits until `word` satisfies `ready`: spins first, then sleeps on the
    word's futex, announced through `waiters` so that the thread changing the
    word knows to wake it. */
template <class Word, class Ready>
void WaitOn(const std::atomic<Word>& word, std::atomic<std::uint32_t>& waiters, Ready ready)
{
    if (SpinFor([&] { return ready(word.load(std::memory_order_acquire)); }))
        return;
    waiters.fetch_add(1, std::memory_order_seq_cst);
    for (;;)
    {
        const Word seen = word.load(std::memory_order_seq_cst);
        if (ready(seen))
            break;
        FutexWait(&word, static_cast<std::uint32_t>(seen));
    }
    waiters.fetch_sub(1, std::memory_order_release);
}

/** After changing `word`: wakes its sleepers, if any announced themselves. */
template <class Word>
void WakeWaiters(const std::atomic<Word>& word, const std::atomic<std::uint32_t>& waiters)
{
    if (waiters.load(std::memory_order_seq_cst) != 0)
        FutexWake(&word, INT_MAX);
}
} // namespace

template <std::size_t C, std::size_t D, std::size_t S, std::size_t B>
MultiThreadedEngineRenderer<C, D, S, B>::MultiThreadedEngineRenderer()
{
    for (std::size_t i = 0; i < C; ++i)
        mJobs[i].index = static_cast<std::uint32_t>(i);
    mSeat = RenderWorkerPool::Join(*this);
}

template <std::size_t C, std::size_t D, std::size_t S, std::size_t B>
MultiThreadedEngineRenderer<C, D, S, B>::~MultiThreadedEngineRenderer()
{
    StopWorkers();
    for (std::uint32_t i = 0; i < mPosted; ++i)
    {
        if (mJobs[i].destroyed == 0)
            JobFunction::from_storage(mJobs[i].callable)->~JobFunction();
    }
}

template <std::size_t C, std::size_t D, std::size_t S, std::size_t B>
void MultiThreadedEngineRenderer<C, D, S, B>::StopWorkers()
{
    RenderWorkerPool::Leave(mSeat);
    mSeat = nullptr;
}

template <std::size_t C, std::size_t D, std::size_t S, std::size_t B>
pid_t MultiThreadedEngineRenderer<C, D, S, B>::GetWorkerThreadId(std::size_t worker) const
{
    return mSeat != nullptr ? RenderWorkerPool::WorkerThreadId(worker) : 0;
}

template <std::size_t C, std::size_t D, std::size_t S, std::size_t B>
std::size_t MultiThreadedEngineRenderer<C, D, S, B>::GetWorkerCount() const
{
    return mSeat != nullptr ? kWorkerCount : 0;
}

template <std::size_t C, std::size_t D, std::size_t S, std::size_t B>
bool MultiThreadedEngineRenderer<C, D, S, B>::Help(std::uint32_t epoch)
{
    if (!Published(epoch))
        return false;
    RunJobs();
    return true;
}

template <std::size_t C, std::size_t D, std::size_t S, std::size_t B>
void MultiThreadedEngineRenderer<C, D, S, B>::WakeWorkers(std::size_t count)
{
    mEngagedWorkers = std::min(count, GetWorkerCount());
    mEpoch = mEpoch + 1 == 0 ? 1 : mEpoch + 1;
    mEpochReserved = true;
    if (mSeat != nullptr)
        RenderWorkerPool::Request(*mSeat, mEpoch, mEngagedWorkers);
}

template <std::size_t C, std::size_t D, std::size_t S, std::size_t B>
bool MultiThreadedEngineRenderer<C, D, S, B>::AddDependency(Job* job, Job* dependency)
{
    const auto inTable = [this](const Job* j) { return j >= mJobs && j < mJobs + mPosted; };
    if (!inTable(job) || !inTable(dependency) || dependency->index >= job->index || job->dependencyCount >= D)
        return false;
    job->dependencies[job->dependencyCount++] = dependency;
    job->state.store(kWaiting, std::memory_order_relaxed);
    return true;
}

template <std::size_t C, std::size_t D, std::size_t S, std::size_t B>
bool MultiThreadedEngineRenderer<C, D, S, B>::Published(std::uint32_t epoch) const
{
    const std::uint32_t published = TakeEpoch(mTake.load(std::memory_order_acquire));
    return static_cast<std::int32_t>(published - epoch) >= 0;
}

template <std::size_t C, std::size_t D, std::size_t S, std::size_t B>
void MultiThreadedEngineRenderer<C, D, S, B>::RunPostedJobs(const dsp::ProcessContext& context)
{
    const std::uint32_t posted = mPosted;
    if (posted == 0)
    {
        if (mEpochReserved && mSeat != nullptr)
            RenderWorkerPool::Withdraw(*mSeat);
        mEpochReserved = false;
        return;
    }
    BeginJobs(context);
    if (!mEpochReserved)
        mEpoch = mEpoch + 1 == 0 ? 1 : mEpoch + 1;
    // Publishing the take word hands the finished graph to every thread.
    mTake.store(PackTake(mEpoch, posted, 0), std::memory_order_release);
    if (mEpochReserved && mSeat != nullptr)
        RenderWorkerPool::Published(*mSeat);

    RunJobs();
    WaitOn(mCompleted, mCompletionWaiters, [posted](std::uint32_t done) { return done >= posted; });

    if (mEpochReserved && mSeat != nullptr)
        RenderWorkerPool::Withdraw(*mSeat);
    EndJobs(context);
    for (std::uint32_t i = 0; i < posted; ++i)
    {
        Job& job = mJobs[i];
        if (job.destroyed == 0)
            JobFunction::from_storage(job.callable)->~JobFunction();
        job.destroyed = 1;
    }
    mPosted = 0;
    mCompleted.store(0, std::memory_order_relaxed);
    mEpochReserved = false;
}

template <std::size_t C, std::size_t D, std::size_t S, std::size_t B>
void MultiThreadedEngineRenderer<C, D, S, B>::RunJobs()
{
    for (;;)
    {
        std::uint64_t word = mTake.load(std::memory_order_acquire);
        do
        {
            if (TakeIndex(word) >= TakeCount(word))
                return;
        } while (!mTake.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel, std::memory_order_acquire));
        RunJob(mJobs[TakeIndex(word)]);
    }
}

template <std::size_t C, std::size_t D, std::size_t S, std::size_t B>
void MultiThreadedEngineRenderer<C, D, S, B>::RunJob(Job& job)
{
    if (job.state.load(std::memory_order_acquire) == kWaiting)
    {
        for (std::uint64_t i = 0; i < job.dependencyCount; ++i)
        {
            Job* dependency = job.dependencies[i];
            if (dependency != nullptr)
                WaitOn(dependency->state, dependency->waiters, [](std::int32_t state) { return state == kDone; });
        }
        job.state.exchange(kReady, std::memory_order_acq_rel);
    }
    JobFunction::from_storage(job.callable)->invoke();
    job.state.exchange(kDone, std::memory_order_seq_cst);
    WakeWaiters(job.state, job.waiters);
    mCompleted.fetch_add(1, std::memory_order_seq_cst);
    WakeWaiters(mCompleted, mCompletionWaiters);
}

template class MultiThreadedEngineRenderer<36, 16, 128, 128>;
} // namespace Quilvane::engine
