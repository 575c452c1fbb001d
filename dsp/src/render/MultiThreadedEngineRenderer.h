#pragma once
// The parallel voice renderer: lets the audio thread split a block's layer
// rendering into small jobs with dependencies and run them on the process's
// three shared worker threads ("Processing Thread", RenderWorkerPool)
// together with the audio thread itself.
//
// How the processor calls it (it derives from the renderer; all calls but
// construction and destruction run on the audio thread):
//   - early in a block that will render in parallel (multicore on and at least
//     two active voices): WakeWorkers(min(active voices - 1, 3)), so the
//     workers are up by the time the jobs exist;
//   - to render the layers: RenderBlock(layerContext, builder). The builder
//     (a callable of at most BuilderCallableSize bytes, called with the
//     renderer) posts the block's jobs with PostJob and links them with
//     AddDependency: the layers' start jobs, then one job per voice depending
//     on its layer's start job, then each layer's finish job depending on its
//     voice jobs (on its start job when the layer has no voice). A job may
//     only depend on jobs posted before it. RenderBlock then runs the jobs on
//     the audio thread and the woken workers, waits until every job has run,
//     and destroys the jobs' callables;
//   - the control pass stores the "Multicore" switch with SetMulticore;
//   - teardown: StopWorkers() first thing in the processor's destructor (the
//     renderer's own destructor does it too): the renderer leaves the pool
//     once no worker is inside it any more.
//
// Jobs are taken in the order they were posted through one atomic word, so a
// block's jobs each run exactly once, and none is taken before the whole
// graph is built. Idle workers sleep on the pool's futex; a thread that must
// wait for a dependency or for the block's last job spins briefly, then
// sleeps on the job's own futex word. The audio thread allocates nothing and
// takes no lock: it only waits for its own block's jobs.

#include "framework/ProcessContext.h"
#include "framework/StackFunction.h"
#include "render/RenderWorkerPool.h"

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

namespace Quilvane::engine
{
/** JobCapacity jobs per block, each with at most MaxDependencies
    dependencies and a callable of at most JobCallableSize bytes; the block's
    graph builder holds at most BuilderCallableSize bytes. */
template <std::size_t JobCapacity, std::size_t MaxDependencies, std::size_t JobCallableSize,
          std::size_t BuilderCallableSize>
class MultiThreadedEngineRenderer : private RenderWorkerPool::Client
{
public:
    static_assert(JobCapacity < 0xFFFF, "job indices are 16-bit");

    /** The workers a block can engage (those of the shared pool). */
    static constexpr std::size_t kWorkerCount = RenderWorkerPool::kWorkerCount;
    /** The name every worker gives itself. */
    static constexpr const char* kWorkerName = RenderWorkerPool::kWorkerName;

    using JobFunction = stlutils::stack_function_base<void>;
    using BuildFunction = stlutils::stack_function_base<void, MultiThreadedEngineRenderer&>;

    enum JobState : std::int32_t
    {
        kWaiting = 0, ///< waits for its dependencies
        kReady = 1,   ///< ready or running
        kDone = 2
    };

    /** One job of a block. */
    struct Job
    {
        alignas(16) unsigned char callable[JobCallableSize];
        /** Set once the callable has been destroyed (or holds none). */
        std::uint8_t destroyed = 1;
        std::atomic<std::int32_t> state{kDone};
        /** Threads sleeping until this job is done. */
        std::atomic<std::uint32_t> waiters{0};
        Job* dependencies[MaxDependencies] = {};
        std::uint64_t dependencyCount = 0;
        /** Its position in the table (= its posting order). */
        std::uint32_t index = 0;
    };

    /** Takes a seat in the process's worker pool, starting its three workers
        when it is the first renderer (each tries a real-time policy; when the
        system refuses, it runs at normal priority and this is logged once per
        process). */
    MultiThreadedEngineRenderer();
    /** Leaves the pool, destroys callables still held. */
    virtual ~MultiThreadedEngineRenderer();

    MultiThreadedEngineRenderer(const MultiThreadedEngineRenderer&) = delete;
    MultiThreadedEngineRenderer& operator=(const MultiThreadedEngineRenderer&) = delete;

    /** Hooks around each parallel block, given the block's layer context. */
    virtual void BeginJobs(const dsp::ProcessContext& context) {}
    virtual void EndJobs(const dsp::ProcessContext& context) {}

    /** Wakes the first `count` workers (at most three) for the coming block. */
    void WakeWorkers(std::size_t count);

    /** Copies a callable into the next job record (state ready, no
        dependencies) and answers it; null when the table is full. */
    template <class F>
    Job* PostJob(F&& function)
    {
        using Impl = stlutils::stack_function_impl<std::decay_t<F>, void>;
        static_assert(stlutils::stack_function_fits_v<std::decay_t<F>, JobCallableSize, 16, void>,
                      "a job's callable must fit its record");
        if (mPosted >= JobCapacity)
            return nullptr;
        Job& job = mJobs[mPosted];
        Impl::construct(job.callable, std::forward<F>(function));
        job.destroyed = 0;
        job.dependencyCount = 0;
        job.waiters.store(0, std::memory_order_relaxed);
        job.state.store(kReady, std::memory_order_relaxed);
        ++mPosted;
        return &job;
    }

    /** Makes `job` wait for `dependency`, which must have been posted before
        it in this block; false (and nothing changes) otherwise or when the job
        already has MaxDependencies. */
    bool AddDependency(Job* job, Job* dependency);

    /** Runs the posted jobs on this thread and the woken workers, waits until
        all have run, then destroys their callables and empties the table. */
    void RunPostedJobs(const dsp::ProcessContext& context);

    /** Builds the block's graph with `build` (called with the renderer), then
        RunPostedJobs. */
    template <class Build>
    void RenderBlock(const dsp::ProcessContext& context, Build&& build)
    {
        using Impl = stlutils::stack_function_impl<std::decay_t<Build>, void, MultiThreadedEngineRenderer&>;
        static_assert(stlutils::stack_function_fits_v<std::decay_t<Build>, BuilderCallableSize, 16, void,
                                                      MultiThreadedEngineRenderer&>,
                      "the graph builder must fit its storage");
        alignas(16) unsigned char storage[BuilderCallableSize];
        BuildFunction* builder = Impl::construct(storage, std::forward<Build>(build));
        builder->invoke(*this);
        RunPostedJobs(context);
        builder->~BuildFunction();
    }

    /** Leaves the worker pool (idempotent; the pool joins its workers when
        the last renderer leaves); later blocks render on the audio thread
        alone. Not on a worker thread. */
    void StopWorkers();

    bool IsMulticore() const { return mMulticore; }
    void SetMulticore(bool on) { mMulticore = on; }
    /** The workers this renderer can engage: three while seated in the pool. */
    std::size_t GetWorkerCount() const;
    std::size_t GetEngagedWorkerCount() const { return mEngagedWorkers; }
    std::size_t GetPostedJobCount() const { return mPosted; }
    /** The system id of a pool worker (0 before it ran, or once this renderer
        left the pool). */
    pid_t GetWorkerThreadId(std::size_t worker) const;

private:
    /** A pool worker's visit: runs jobs once block `epoch` is published. */
    bool Help(std::uint32_t epoch) override;
    /** Takes jobs of the published block and runs them until none is left. */
    void RunJobs();
    void RunJob(Job& job);
    /** True once the block a worker was woken for (or a later one) is published. */
    bool Published(std::uint32_t epoch) const;

    // The renderer is a base of the processor, which lives at a fixed offset
    // in a 16-byte-aligned block: nothing here may need more alignment than
    // The words that all threads write are kept a cache line apart by
    // padding instead.
    /** The take word: block epoch (32 bits), job count (16), next index (16). */
    std::atomic<std::uint64_t> mTake{0};
    unsigned char mTakePadding[64] = {};
    std::atomic<std::uint32_t> mCompleted{0};
    std::atomic<std::uint32_t> mCompletionWaiters{0};
    unsigned char mCompletedPadding[64] = {};
    Job mJobs[JobCapacity];
    std::uint32_t mPosted = 0;
    std::uint32_t mEpoch = 0;
    bool mEpochReserved = false;
    std::size_t mEngagedWorkers = kWorkerCount;
    RenderWorkerPool::Seat* mSeat = nullptr;
    bool mMulticore = true;
};

/** The processor's renderer: 36 jobs (two layers of 16 voices, a start and a
    finish job each), 16 dependencies, 128-byte callables. */
using EngineRenderer = MultiThreadedEngineRenderer<36, 16, 128, 128>;
static_assert(alignof(EngineRenderer) <= 16, "the processor block is 16-byte aligned");
extern template class MultiThreadedEngineRenderer<36, 16, 128, 128>;
} // namespace Quilvane::engine
