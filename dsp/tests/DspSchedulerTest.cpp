// The DSP scheduler: node tables, the evaluation order of module sources with
// chains and loops, and the hand-over between the audio thread and the
// scheduler's background task.

#include "../../basictools/tests/ThreadCounting.h"
#include "RunnersHeld.h"

#include "modsystem/DspScheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <utility>
#include <vector>

using Quilvane::dsp::GetModuleFromModDest;
using Quilvane::dsp::GetModuleFromModSrc;
using Quilvane::dsp::ModulationsScheduler30x172;
using Quilvane::dsp::ProcessContext;
using Quilvane::dsp::Scheduler;
using runnersheld::RunnersHeld;

namespace
{
constexpr std::uint32_t kNodes = 25;
using Order = std::vector<std::uint32_t>;

/** A graph of 25 nodes whose root depends on every node, plus the edges
    (dependent, dependency). */
std::vector<std::uint8_t> Graph(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& edges)
{
    std::vector<std::uint8_t> matrix((kNodes + 1) * kNodes, 0);
    for (std::uint32_t node = 0; node < kNodes; ++node)
        matrix[kNodes * kNodes + node] = 1;
    for (const auto& [dependent, dependency] : edges)
        matrix[dependent * kNodes + dependency] = 1;
    return matrix;
}

/** 0 to 24 with `middle` in place of the nodes first..last. */
Order Identity(std::uint32_t first = 25, std::uint32_t last = 0, const Order& middle = {})
{
    Order order;
    for (std::uint32_t node = 0; node < kNodes; ++node)
    {
        if (node == first)
            order.insert(order.end(), middle.begin(), middle.end());
        if (node < first || node > last)
            order.push_back(node);
    }
    return order;
}

/** Waits (a generous while, not a timing check) for the thread's result and
    takes it. */
bool WaitAndTake(Scheduler& scheduler)
{
    for (int attempt = 0; attempt < 5000; ++attempt)
    {
        if (scheduler.TakeResult())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

/** A scheduler whose first order has come back and been taken. */
void TakeTheFirstOrder(ModulationsScheduler30x172& scheduler)
{
    scheduler.AudioPass(ProcessContext{});
    ASSERT_TRUE(WaitAndTake(scheduler));
}

ProcessContext Offline()
{
    ProcessContext context;
    context.offline = 1;
    return context;
}
} // namespace

TEST(DspScheduler, NodesOfSourcesAndDestinations)
{
    for (std::uint32_t source = 0; source < 30; ++source)
        EXPECT_EQ(GetModuleFromModSrc(source), source >= 5 && source <= 24 ? static_cast<int>(source) : -1) << source;

    const std::pair<std::uint32_t, int> destinations[] = {
        {0, 18},   {1, 19},   {2, 17},   {3, 20},   {4, 21},   {5, 22},   {6, 23},   {7, 24},   {8, -1},
        {68, -1},  {69, 5},   {71, 5},   {72, 6},   {74, 6},   {75, 7},   {78, 7},   {79, 8},   {82, 8},
        {83, 9},   {84, 9},   {85, 10},  {86, 10},  {87, 11},  {92, 11},  {93, 12},  {98, 12},  {99, 13},
        {104, 13}, {105, 14}, {110, 14}, {111, 15}, {116, 15}, {117, 16}, {122, 16}, {123, -1}, {171, -1}};
    for (const auto& [destination, node] : destinations)
        EXPECT_EQ(GetModuleFromModDest(destination), node) << destination;
}

TEST(DspScheduler, OrdersOfChainsAndLoops)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
        Order order;
    };
    const Case cases[] = {
        {"no links", {}, Identity()},
        {"node 5 after node 6", {{5, 6}}, Identity(5, 6, {6, 5})},
        {"a chain 5 <- 6 <- 7", {{5, 6}, {6, 7}}, Identity(5, 7, {7, 6, 5})},
        {"5 and 6 modulate each other", {{5, 6}, {6, 5}}, Identity(5, 6, {6, 5})},
        // The loop 7 -> 8 -> 9 -> 7; node 10 depends on 8, so 8 runs last in the loop.
        {"the loop member others depend on runs last",
         {{7, 8}, {8, 9}, {9, 7}, {10, 8}},
         Identity(7, 10, {7, 9, 8, 10})},
        // The loop {5, 6} needs node 12 from outside: 12 runs first.
        {"a loop after what it depends on",
         {{5, 6}, {6, 5}, {5, 12}},
         [] {
             Order order = {0, 1, 2, 3, 4, 12, 6, 5};
             for (std::uint32_t node = 7; node < kNodes; ++node)
                 if (node != 12)
                     order.push_back(node);
             return order;
         }()},
        {"a module modulating itself", {{9, 9}}, Identity()},
        // Two loops joined by a shared node are one group.
        {"loops sharing a node", {{5, 6}, {6, 5}, {6, 7}, {7, 6}}, Identity(5, 7, {7, 6, 5})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scheduler::ComputeOrder(Graph(c.edges), kNodes), c.order) << c.name;
}

TEST(DspScheduler, ADenselyLoopedGraphIsOrderedAtOnce)
{
    // Every module source modulating every other: countless loops through the
    // same twenty nodes, one group. Nothing outside depends on them, so the
    // members run in descending order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
    for (std::uint32_t a = 5; a < kNodes; ++a)
        for (std::uint32_t b = 5; b < kNodes; ++b)
            if (a != b)
                edges.emplace_back(a, b);
    Order expected = {0, 1, 2, 3, 4};
    for (std::uint32_t node = kNodes - 1; node >= 5; --node)
        expected.push_back(node);
    EXPECT_EQ(Scheduler::ComputeOrder(Graph(edges), kNodes), expected);
}

TEST(DspScheduler, AStopEndsTheComputationWithoutAResult)
{
    EXPECT_TRUE(Scheduler::ComputeOrder(Graph({{5, 6}}), kNodes, [] { return true; }).empty());
}

TEST(DspScheduler, RouteChangesReachTheThreadAndComeBackAsTheOrder)
{
    ModulationsScheduler30x172 scheduler;
    EXPECT_EQ(scheduler.name, "Scheduler");
    EXPECT_EQ(scheduler.GetOrder(), Identity());
    EXPECT_TRUE(scheduler.IsDirty()) << "the root's row waits to be published";

    const ProcessContext context;
    EXPECT_TRUE(scheduler.AudioPass(context));
    ASSERT_TRUE(WaitAndTake(scheduler));
    EXPECT_EQ(scheduler.GetOrder(), Identity());
    EXPECT_EQ(scheduler.GetState(), Scheduler::kIdle);

    // Source 6 modulates a parameter of node 5 (destination 70).
    scheduler.OnRouteChanged(6, 70, true, 0.5f);
    EXPECT_TRUE(scheduler.GetDependency(5, 6));
    EXPECT_TRUE(scheduler.IsDirty());
    scheduler.AudioPass(context);
    EXPECT_FALSE(scheduler.IsDirty());
    ASSERT_TRUE(WaitAndTake(scheduler));
    EXPECT_EQ(scheduler.GetOrder(), Identity(5, 6, {6, 5}));
    EXPECT_FALSE(scheduler.TakeResult()) << "nothing new";
}

TEST(DspScheduler, AnEdgeStaysWhileAnyRouteBetweenTheNodesDoes)
{
    ModulationsScheduler30x172 scheduler;
    const ProcessContext context;
    scheduler.AudioPass(context);
    ASSERT_TRUE(WaitAndTake(scheduler));

    scheduler.OnModulationChanged(6, 69, true);
    scheduler.OnModulationChanged(6, 70, true);
    scheduler.AudioPass(context);
    ASSERT_TRUE(WaitAndTake(scheduler));
    ASSERT_FALSE(scheduler.IsDirty());

    scheduler.OnModulationChanged(6, 69, false);
    EXPECT_TRUE(scheduler.GetDependency(5, 6));
    EXPECT_FALSE(scheduler.IsDirty());
    scheduler.OnModulationChanged(6, 70, false);
    EXPECT_FALSE(scheduler.GetDependency(5, 6));
    EXPECT_TRUE(scheduler.IsDirty());

    // Links that involve no module source, or no module's parameter, change nothing.
    ModulationsScheduler30x172 other;
    other.AudioPass(context);
    ASSERT_TRUE(WaitAndTake(other));
    for (const auto& [source, destination] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
             {0, 70}, {4, 70}, {25, 70}, {29, 1}, {6, 50}, {6, 171}, {30, 70}, {6, 172}})
    {
        other.OnModulationChanged(source, destination, true);
        EXPECT_FALSE(other.IsDirty()) << source << " -> " << destination;
    }
}

TEST(DspScheduler, ANewerSnapshotReplacesAnUntakenResult)
{
    ModulationsScheduler30x172 scheduler;
    const ProcessContext context;
    scheduler.OnModulationChanged(6, 70, true);
    scheduler.AudioPass(context);
    // Wait until the first result is ready, but do not take it.
    for (int attempt = 0; attempt < 5000 && scheduler.GetState() != Scheduler::kResultReady; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(scheduler.GetState(), Scheduler::kResultReady);
    scheduler.OnModulationChanged(7, 72, true); // node 6 now depends on node 7
    scheduler.AudioPass(context);
    ASSERT_TRUE(WaitAndTake(scheduler));
    EXPECT_EQ(scheduler.GetOrder(), Identity(5, 7, {7, 6, 5}));
}

TEST(DspScheduler, TerminateStopsItsTaskAndNothingIsPublishedAfter)
{
    const std::size_t before = threads::SettledCount();
    {
        // Alone in the process, its task starts the shared background threads.
        ModulationsScheduler30x172 scheduler;
        EXPECT_EQ(Quilvane::dsp::BackgroundTask::RunningCount(), 1);
        EXPECT_EQ(threads::SettledCount(), before + Quilvane::dsp::BackgroundTask::kThreadCount);

        scheduler.OnModulationChanged(6, 70, true);
        scheduler.Terminate();
        EXPECT_EQ(threads::SettledCount(), before);
        EXPECT_EQ(scheduler.GetState(), Scheduler::kStopped);
        scheduler.AudioPass(ProcessContext{});
        EXPECT_EQ(scheduler.GetState(), Scheduler::kStopped);
        EXPECT_FALSE(scheduler.TakeResult());
        EXPECT_EQ(scheduler.GetOrder(), Identity());
    }
    EXPECT_EQ(threads::SettledCount(), before);
}

TEST(DspScheduler, AtRestItsTaskTakesNoRunAndTheNextChangeStillComesBack)
{
    ModulationsScheduler30x172 scheduler;
    const ProcessContext context;
    scheduler.AudioPass(context);
    ASSERT_TRUE(WaitAndTake(scheduler));
    ASSERT_EQ(Quilvane::dsp::BackgroundTask::RunningCount(), 1);
    // Nothing published: the shared threads sleep (a 10 ms poll would wake one of them ten times).
    const auto switches = [] { return threads::ContextSwitchesOfNamed(Quilvane::dsp::BackgroundTask::kThreadName); };
    std::uint64_t before = 0;
    ASSERT_TRUE(threads::SettledSwitchesOfNamed(Quilvane::dsp::BackgroundTask::kThreadName,
                                                Quilvane::dsp::BackgroundTask::kThreadCount, before));
    for (int block = 0; block < 10; ++block)
    {
        scheduler.AudioPass(context);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(switches(), before);
    EXPECT_EQ(scheduler.GetState(), Scheduler::kIdle);

    // The next route's order comes back.
    scheduler.OnModulationChanged(6, 70, true);
    scheduler.AudioPass(context);
    ASSERT_TRUE(WaitAndTake(scheduler));
    EXPECT_EQ(scheduler.GetOrder(), Identity(5, 6, {6, 5}));
}

TEST(DspScheduler, AnOfflineBlockTakesTheOrderOfItsGraphInThatBlockWithoutWaitingForTheSharedThreads)
{
    ModulationsScheduler30x172 scheduler;
    TakeTheFirstOrder(scheduler);
    scheduler.OnModulationChanged(6, 70, true); // node 5 now depends on node 6
    // Held for far longer than an offline block takes: a block that waited
    // for them would come back only once they let go by themselves.
    RunnersHeld held(5.0);
    ASSERT_TRUE(held.Holding());
    EXPECT_TRUE(scheduler.AudioPass(Offline()));
    EXPECT_TRUE(held.Holding()) << "the block waited for the shared threads";
    ASSERT_TRUE(scheduler.TakeResult()) << "the order of an offline block's graph depends on the load";
    EXPECT_EQ(scheduler.GetOrder(), Identity(5, 6, {6, 5}));
    EXPECT_FALSE(scheduler.IsDirty());
    EXPECT_FALSE(scheduler.TakeResult()) << "nothing new";
    // A block that changes nothing orders nothing.
    scheduler.AudioPass(Offline());
    EXPECT_FALSE(scheduler.TakeResult());
    EXPECT_EQ(scheduler.GetState(), Scheduler::kIdle);
}

TEST(DspScheduler, AnOfflineBlockOrdersWhatARealTimeBlockLeftToTheThreadAndTheThreadsOlderOrderIsDropped)
{
    // A real-time block hands the graph with 5 after 6 to the held thread;
    // the host then renders offline.
    struct Case
    {
        const char* name;
        bool editedSince;
        Order order;
    };
    const Case cases[] = {
        {"the graph as handed over", false, Identity(5, 6, {6, 5})},
        {"the graph edited since (6 now after 7)", true, Identity(5, 7, {7, 6, 5})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ModulationsScheduler30x172 scheduler;
        TakeTheFirstOrder(scheduler);
        RunnersHeld held(5.0);
        ASSERT_TRUE(held.Holding());
        scheduler.OnModulationChanged(6, 70, true);
        scheduler.AudioPass(ProcessContext{});
        ASSERT_EQ(scheduler.GetState(), Scheduler::kRequested);
        ASSERT_FALSE(scheduler.TakeResult());
        if (c.editedSince)
            scheduler.OnModulationChanged(7, 72, true);
        EXPECT_TRUE(scheduler.HasWork(Offline()));
        scheduler.AudioPass(Offline());
        EXPECT_TRUE(held.Holding()) << "the block waited for the shared threads";
        ASSERT_TRUE(scheduler.TakeResult());
        EXPECT_EQ(scheduler.GetOrder(), c.order);
        EXPECT_FALSE(scheduler.HasWork(Offline())) << "the order already follows the graph under way";

        // The thread's order, of the graph handed over, comes and goes.
        held.Release();
        for (int attempt = 0; attempt < 5000 && scheduler.GetState() != Scheduler::kResultReady; ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(scheduler.GetState(), Scheduler::kResultReady);
        EXPECT_FALSE(scheduler.TakeResult()) << "an older order replaced the block's";
        EXPECT_EQ(scheduler.GetOrder(), c.order);
        EXPECT_EQ(scheduler.GetState(), Scheduler::kIdle);

        // Real time again, the next edit still comes back from the thread.
        scheduler.OnModulationChanged(8, 75, true); // node 7 depends on node 8
        scheduler.AudioPass(ProcessContext{});
        ASSERT_TRUE(WaitAndTake(scheduler));
        const Order& order = scheduler.GetOrder();
        EXPECT_LT(std::find(order.begin(), order.end(), 8), std::find(order.begin(), order.end(), 7));
    }
}

TEST(DspScheduler, ARealTimeBlockNeverWaitsForTheThreadNorOrdersItself)
{
    ModulationsScheduler30x172 scheduler;
    TakeTheFirstOrder(scheduler);
    scheduler.OnModulationChanged(6, 70, true);
    RunnersHeld held(5.0);
    ASSERT_TRUE(held.Holding());
    EXPECT_TRUE(scheduler.AudioPass(ProcessContext{}));
    EXPECT_TRUE(held.Holding()) << "the pass waited for the shared threads";
    EXPECT_FALSE(scheduler.TakeResult());
    EXPECT_EQ(scheduler.GetOrder(), Identity());
    EXPECT_FALSE(scheduler.HasWork(ProcessContext{})) << "a computation runs: nothing to publish";
    held.Release();
    ASSERT_TRUE(WaitAndTake(scheduler)) << "the order comes back at a later block";
    EXPECT_EQ(scheduler.GetOrder(), Identity(5, 6, {6, 5}));
}

// The worker free, blocks switching between real time and offline at random
// while routes change: every offline block plays the order of the graph as it
// is in that block (never an older order the thread finishes meanwhile), and
// real time comes back to the graph's order once the edits stop. The thread
// computes while offline blocks order, so a race between them shows under
// ThreadSanitizer.
TEST(DspScheduler, BlocksSwitchingModesWhileRoutesChangeEachPlayTheOrderTheirModePromises)
{
    ModulationsScheduler30x172 scheduler;
    const auto currentOrder = [&scheduler] {
        std::vector<std::uint8_t> matrix((kNodes + 1) * kNodes, 0);
        for (std::uint32_t dependent = 0; dependent <= kNodes; ++dependent)
            for (std::uint32_t dependency = 0; dependency < kNodes; ++dependency)
                matrix[dependent * kNodes + dependency] = scheduler.GetDependency(dependent, dependency) ? 1 : 0;
        return Scheduler::ComputeOrder(matrix, kNodes);
    };
    std::mt19937 random(2027);
    const auto chance = [&random](int percent) { return static_cast<int>(random() % 100) < percent; };
    bool offline = false;
    int offlineBlocks = 0;
    int switchesToOffline = 0;
    int stale = 0;
    for (int block = 0; block < 20000; ++block)
    {
        if (chance(3))
        {
            offline = !offline;
            switchesToOffline += offline ? 1 : 0;
        }
        if (chance(30))
        {
            // A module source (5 to 24) to a parameter of nodes 5 to 16 (69 to 122).
            const auto source = static_cast<std::uint32_t>(5 + random() % 20);
            const auto destination = static_cast<std::uint32_t>(69 + random() % 54);
            scheduler.OnModulationChanged(source, destination, chance(50));
        }
        const ProcessContext context = offline ? Offline() : ProcessContext{};
        scheduler.AudioPass(context);
        scheduler.TakeResult();
        if (offline)
        {
            ++offlineBlocks;
            stale += scheduler.GetOrder() != currentOrder() ? 1 : 0;
        }
        // Now and then a pause long enough for the thread to finish.
        if (chance(2))
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    EXPECT_EQ(stale, 0) << "offline blocks whose order was not their graph's, of " << offlineBlocks;
    EXPECT_GT(switchesToOffline, 100);

    // Real time again: the thread's order of the final graph comes back.
    bool settled = false;
    for (int attempt = 0; attempt < 5000 && !settled; ++attempt)
    {
        scheduler.AudioPass(ProcessContext{});
        scheduler.TakeResult();
        settled = !scheduler.IsDirty() && scheduler.GetState() == Scheduler::kIdle;
        if (!settled)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(settled);
    EXPECT_EQ(scheduler.GetOrder(), currentOrder());
}
