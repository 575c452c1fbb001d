#pragma once
// The DSP scheduler: keeps the dependency graph of the modules that are
// modulation sources with parameters of their own (LFOs, envelopes, random
// generators, ...) and computes in a worker task on the process's shared
// background threads (BackgroundTask), woken by the audio pass that publishes a graph, the order in which they must run
// so that a modulated module runs after the modules that modulate it; modules that modulate each other in a loop run
// together, the one most others depend on last. The audio thread only records edges and publishes a snapshot when the
// graph changed, and later picks up the finished order; it never waits for the thread. A block the host renders
// offline computes the order itself instead, on the audio thread and in storage sized at construction (it allocates
// nothing), so that it plays with the order of its own graph however busy the shared threads are.
//
// How the modulation system uses it (the ModulationsScheduler is the last
// child of the modulation container, registered as a listener of its matrix):
//   - the matrix calls OnRouteChanged (-> OnModulationChanged) for every
//     route that starts or stops contributing, on whichever thread sets the
//     route (the host's parameter thread or the audio thread): the edges and
//     the route sets are atomics, so an edit never races with the audio
//     pass that publishes the graph, and an edit made while a computation
//     runs is published by a later pass;
//   - the container runs the scheduler's passes each block (its audio pass
//     publishes a changed graph to the thread, or offline orders it);
//   - once per block, before running its sources: TakeResult(), then runs the
//     sources in GetOrder();
//   - Terminate() (from the module framework, before destruction, on the
//     host's thread) stops the worker task; the destructor does too.

#include "framework/BackgroundTask.h"
#include "framework/UnitModule.h"
#include "modsystem/ModulationsBase.h"

#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Quilvane::dsp
{
class Scheduler : public UnitModule
{
public:
    enum State : std::int32_t
    {
        kStopped = 0,   ///< the worker computes nothing more
        kIdle = 1,      ///< the worker task polls every 10 ms
        kRequested = 2, ///< a snapshot is published; the thread computes
        kResultReady = 3
    };

    /** A graph of `nodeCount` nodes plus a root that depends on all of them;
        starts the worker task. */
    explicit Scheduler(std::uint32_t nodeCount);
    /** Stops the worker task. */
    ~Scheduler() override;

    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    /** Stops the worker task, waiting for a computation under way (never on the audio thread). */
    void Terminate() override;
    void PrepareImpl(std::uint32_t, float) override {}
    void ResetImpl(bool) override {}
    bool ControlPass(const ProcessContext&) override { return true; }
    /** In real time, publishes the edited graph to the thread when it
        changed and no computation runs. Offline, orders the edited graph at
        once when it changed, or when the thread computes one not yet taken:
        the block's TakeResult takes it. Never waits. Always true. */
    bool AudioPass(const ProcessContext& context) override;
    /** Whether a block of `context`'s mode finds work in AudioPass or
        TakeResult (an order to hand over or drop, an edit to publish or
        order). Audio thread; asked by every resting block, so kept inline. */
    bool HasWork(const ProcessContext& context) const
    {
        const std::int32_t state = mState.load();
        if (state == kResultReady)
            return true;
        if (state == kStopped)
            return false;
        if (context.offline != 0)
            return mDirty.load() || (state == kRequested && !mDropResult);
        return mDirty.load() && state != kRequested;
    }

    /** Audio thread, once per block before the order is used: a finished
        order becomes the active one (the thread's order of a graph older
        than the active order's is dropped). Answers whether one did. */
    bool TakeResult();
    /** The order in which the owner runs its nodes (0 to N - 1 at first). */
    const std::vector<std::uint32_t>& GetOrder() const { return mActiveOrder; }

    /** Records that `dependent` depends on `dependency` (or no longer does);
        marks the graph changed when the edge changed. Any thread; lock-free. */
    void SetDependency(std::uint32_t dependent, std::uint32_t dependency, bool on);
    bool GetDependency(std::uint32_t dependent, std::uint32_t dependency) const;

    std::uint32_t GetNodeCount() const { return mNodeCount; }
    std::int32_t GetState() const { return mState.load(); }
    bool IsDirty() const { return mDirty.load(); }

    /** The order of a graph given as (N + 1) x N bytes (row r, column c is 1
        when r depends on c; row N is the root), as the thread computes it.
        `stopped` is asked between the phases; when it answers true the
        computation ends and answers an empty order. */
    static std::vector<std::uint32_t> ComputeOrder(const std::vector<std::uint8_t>& matrix, std::uint32_t nodeCount,
                                                   const std::function<bool()>& stopped = {});

private:
    class OrderComputation;
    struct OfflineOrdering;

    /** The worker task's run: computes a requested order; false: nothing left until the next request. */
    bool Poll();
    void Stop();
    /** The real-time pass: hands a changed graph to the thread. */
    void Publish();
    /** The offline pass: orders the graph on the calling thread. */
    void OrderNow();

    std::uint32_t mNodeCount;
    std::uint32_t mRowCount;
    /** The thread's copy, written by the audio pass only while no
        computation runs. */
    std::vector<std::uint8_t> mPublished;
    /** The graph as the route edits leave it; never swapped with the copy,
        so an edit made after a snapshot survives the result's hand-over. */
    std::vector<std::atomic<std::uint8_t>> mEdited;
    std::atomic<bool> mDirty{true};
    std::vector<std::uint32_t> mResultOrder;
    std::vector<std::uint32_t> mActiveOrder;
    std::atomic<std::int32_t> mState{kIdle};
    // The block's thread only (the host's thread for the offline warm-up
    // block before processing starts, then the audio thread; never both at
    // once): an offline pass's order waits for the block's TakeResult; the
    // thread's next result is of a graph older than the active order's.
    bool mOfflineOrdered = false;
    bool mDropResult = false;
    /** The offline passes' storage (the block's thread only, as above),
        apart from what every block reads. */
    std::unique_ptr<OfflineOrdering> mOffline;
    BackgroundTask mWorker;
};

/** The node of a modulation source: sources 5 to 24 are modules of their own
    (nodes 5 to 24); -1 for the others. */
int GetModuleFromModSrc(std::uint32_t source);
/** The node whose module owns a modulation destination, or -1. */
int GetModuleFromModDest(std::uint32_t destination);

/** The scheduler of the modulation container's module sources, fed by the
    matrix's route changes. */
template <std::uint32_t Sources, std::uint32_t Destinations, int (*SourceNode)(std::uint32_t),
          int (*DestinationNode)(std::uint32_t)>
class ModulationsScheduler : public Scheduler, public ModulationsListener
{
public:
    static constexpr std::uint32_t kNodeCount = 25;

    ModulationsScheduler() : Scheduler(kNodeCount) {}

    /** A route from `source` to `destination` was connected or disconnected.
        The edge between their nodes stays while any route from the source
        reaches a destination of that node. Any thread; lock-free. */
    void OnModulationChanged(std::uint32_t source, std::uint32_t destination, bool connected);

    void OnRouteChanged(std::uint32_t source, std::uint32_t destination, bool active, float) override
    {
        OnModulationChanged(source, destination, active);
    }

private:
    static constexpr std::uint32_t kWords = (Destinations + 63) / 64;
    /** Whether a route from `source` still reaches a destination of `node`. */
    bool StillLinked(std::uint32_t source, int node) const;

    /** Per source, the destinations its active routes reach. */
    std::atomic<std::uint64_t> mRoutes[Sources][kWords] = {};
};

using ModulationsScheduler30x172 = ModulationsScheduler<30, 172, GetModuleFromModSrc, GetModuleFromModDest>;
extern template class ModulationsScheduler<30, 172, GetModuleFromModSrc, GetModuleFromModDest>;
} // namespace Quilvane::dsp
