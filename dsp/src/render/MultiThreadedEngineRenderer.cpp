#include "render/MultiThreadedEngineRenderer.h"

#include "DenormalFlush.h"

#include "CLog.h"
#include "ThreadName.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace Quilvane::engine
{
namespace
{
static_assert(sizeof(std::atomic<std::uint32_t>) == 4 && std::atomic<std::uint32_t>::is_always_lock_free,
              "futex words are plain 32-bit atomics");
static_assert(sizeof(std::atomic<std::int32_t>) == 4 && std::atomic<std::int32_t>::is_always_lock_free,
              "futex words are plain 32-bit atomics");

/** How long a waiting thread spins before it sleeps. Short: a real-time
    worker that spins on the core of the thread it waits for keeps that thread
    from running. */
constexpr auto kSpinTime = std::chrono::microseconds(20);
/** Pause instructions between two looks at the clock. */
constexpr int kSpinBurst = 16;
/** The real-time priority the workers ask for (SCHED_FIFO, else SCHED_RR). */
constexpr int kWorkerPriority = 70;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

/** Sleeps while the 32-bit word at `word` holds `expected` (returns at once
    when it does not, and may return spuriously). */
void FutexWait(const void* word, std::uint32_t expected)
{
    ::syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

/** Wakes up to `count` threads sleeping on the word. */
void FutexWake(const void* word, int count)
{
    ::syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

/** Spins a while for `ready`; true as soon as it holds. */
template <class Ready>
bool SpinFor(Ready ready)
{
    const auto end = std::chrono::steady_clock::now() + kSpinTime;
    do
    {
        for (int i = 0; i < kSpinBurst; ++i)
        {
            if (ready())
                return true;
            CpuRelax();
        }
    } while (std::chrono::steady_clock::now() < end);
    return ready();
}

/** Gives the calling worker a real-time policy when the system allows it;
    otherwise it stays at normal priority and this is logged once. */
void SetRealtimePriority()
{
    static std::atomic<bool> refusalLogged{false};
    int error = 0;
    for (const int policy : {SCHED_FIFO, SCHED_RR})
    {
        sched_param parameters{};
        parameters.sched_priority =
            std::clamp(kWorkerPriority, sched_get_priority_min(policy), sched_get_priority_max(policy));
        error = ::pthread_setschedparam(::pthread_self(), policy, &parameters);
        if (error == 0)
            return;
    }
    if (!refusalLogged.exchange(true))
        CLog::LogParts("audio_engine", CLog::kWarning, "Processing Thread: real-time scheduling refused (",
                       std::strerror(error), "), running at normal priority");
}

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
struct MultiThreadedEngineRenderer<C, D, S, B>::Worker
{
    std::thread thread;
    std::atomic<bool> stop{false};
    /** The block the worker was last woken for. */
    std::atomic<std::uint32_t> wakeEpoch{0};
    /** Futex word: changes with every wake-up, post or stop meant for it. */
    std::atomic<std::uint32_t> signal{0};
    std::atomic<bool> sleeping{false};
    std::atomic<pid_t> threadId{0};
};

template <std::size_t C, std::size_t D, std::size_t S, std::size_t B>
MultiThreadedEngineRenderer<C, D, S, B>::MultiThreadedEngineRenderer() : mWorkers(new Worker[kWorkerCount])
{
    for (std::size_t i = 0; i < C; ++i)
        mJobs[i].index = static_cast<std::uint32_t>(i);
    try
    {
        for (std::size_t i = 0; i < kWorkerCount; ++i)
        {
            Worker& worker = mWorkers[i];
            worker.thread = std::thread([this, &worker] { WorkerMain(worker); });
        }
    }
    catch (...)
    {
        StopWorkers();
        throw;
    }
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
    for (std::size_t i = 0; i < mWorkerCount; ++i)
    {
        Worker& worker = mWorkers[i];
        if (!worker.thread.joinable())
            continue;
        worker.stop.store(true, std::memory_order_release);
        Signal(worker);
        worker.thread.join();
    }
}

template <std::size_t C, std::size_t D, std::size_t S, std::size_t B>
pid_t MultiThreadedEngineRenderer<C, D, S, B>::GetWorkerThreadId(std::size_t worker) const
{
    return worker < mWorkerCount ? mWorkers[worker].threadId.load() : 0;
}

template <std::size_t C, std::size_t D, std::size_t S, std::size_t B>
void MultiThreadedEngineRenderer<C, D, S, B>::Signal(Worker& worker)
{
    worker.signal.fetch_add(1, std::memory_order_seq_cst);
    if (worker.sleeping.load(std::memory_order_seq_cst))
        FutexWake(&worker.signal, 1);
}

template <std::size_t C, std::size_t D, std::size_t S, std::size_t B>
void MultiThreadedEngineRenderer<C, D, S, B>::WakeWorkers(std::size_t count)
{
    mEngagedWorkers = std::min(count, mWorkerCount);
    mEpoch = mEpoch + 1 == 0 ? 1 : mEpoch + 1;
    mEpochReserved = true;
    for (std::size_t i = 0; i < mEngagedWorkers; ++i)
    {
        mWorkers[i].wakeEpoch.store(mEpoch, std::memory_order_release);
        Signal(mWorkers[i]);
    }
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
        mEpochReserved = false;
        return;
    }
    BeginJobs(context);
    if (!mEpochReserved)
        mEpoch = mEpoch + 1 == 0 ? 1 : mEpoch + 1;
    // Publishing the take word hands the finished graph to every thread.
    mTake.store(PackTake(mEpoch, posted, 0), std::memory_order_release);
    if (mEpochReserved)
    {
        for (std::size_t i = 0; i < mEngagedWorkers; ++i)
            Signal(mWorkers[i]);
    }

    RunJobs();
    WaitOn(mCompleted, mCompletionWaiters, [posted](std::uint32_t done) { return done >= posted; });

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

template <std::size_t C, std::size_t D, std::size_t S, std::size_t B>
void MultiThreadedEngineRenderer<C, D, S, B>::WorkerMain(Worker& worker)
{
    worker.threadId.store(static_cast<pid_t>(::gettid()));
    SetRealtimePriority();
    SetCurrentThreadName(kWorkerName);
    const ScopedDenormalFlush flushDenormals;

    std::uint32_t handled = 0;
    for (;;)
    {
        const std::uint32_t signal = worker.signal.load(std::memory_order_acquire);
        if (worker.stop.load(std::memory_order_acquire))
            break;
        const std::uint32_t wake = worker.wakeEpoch.load(std::memory_order_acquire);
        if (wake != handled)
        {
            // Woken for a block: help once its jobs are published (or run
            // nothing when that block has already finished).
            if (Published(wake))
            {
                handled = wake;
                RunJobs();
                continue;
            }
            // The audio thread is still building the block: wait a little
            // before going to sleep; publishing signals this worker again.
            if (SpinFor([&] { return Published(wake) || worker.signal.load(std::memory_order_acquire) != signal; }))
                continue;
        }
        worker.sleeping.store(true, std::memory_order_seq_cst);
        if (worker.signal.load(std::memory_order_seq_cst) == signal)
            FutexWait(&worker.signal, signal);
        worker.sleeping.store(false, std::memory_order_relaxed);
    }
    worker.threadId.store(0);
}

template class MultiThreadedEngineRenderer<36, 16, 128, 128>;
} // namespace Quilvane::engine
