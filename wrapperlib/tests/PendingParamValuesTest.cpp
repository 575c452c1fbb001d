// The pending value of each parameter between other threads and the message
// thread: the latest value wins, every value stored is taken once by one pass,
// a pass is asked for once however many values arrive, and ids of every slot
// and kind come back as they were stored.

#include "Params/ParamIds.h"
#include "VST3/PendingParamValues.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <tuple>
#include <vector>

using namespace Quilvane::WrapperLib;
using Stored = PendingParamValues::Stored;

namespace
{
using Taken = std::vector<std::tuple<std::uint32_t, float, std::int32_t>>;

Taken DrainAll(PendingParamValues& values)
{
    Taken taken;
    values.Drain([&](std::uint32_t id, float value, std::int32_t source) { taken.emplace_back(id, value, source); });
    return taken;
}
} // namespace

TEST(PendingParamValues, KeepsTheLatestValueOfEachParameterAndAsksForOnePass)
{
    PendingParamValues values;
    EXPECT_FALSE(values.IsDrainDue());
    const std::uint32_t internal = MakeVstParamId(2, 31) | kInternalParamFlag;
    EXPECT_EQ(values.Store(MakeVstParamId(1, 5), 0.25f, 0), Stored::kQueuedFirst);
    EXPECT_EQ(values.Store(MakeVstParamId(1, 5), 0.5f, 5), Stored::kQueued);
    EXPECT_EQ(values.Store(internal, 1.0f, 5), Stored::kQueued);
    EXPECT_EQ(values.Store(MakeVstParamId(0, PendingParamValues::kHostPerSlot - 1), 0.75f, 0), Stored::kQueued);
    EXPECT_TRUE(values.IsDrainDue());
    EXPECT_EQ(DrainAll(values), (Taken{{MakeVstParamId(0, PendingParamValues::kHostPerSlot - 1), 0.75f, 0},
                                       {MakeVstParamId(1, 5), 0.5f, 5},
                                       {internal, 1.0f, 5}}));
    EXPECT_FALSE(values.IsDrainDue());
    EXPECT_TRUE(DrainAll(values).empty());
    // After a pass the next value asks for a pass again.
    EXPECT_EQ(values.Store(MakeVstParamId(1, 5), 0.5f, 0), Stored::kQueuedFirst);
    EXPECT_EQ(DrainAll(values), (Taken{{MakeVstParamId(1, 5), 0.5f, 0}}));
}

// The audio thread's store posts nothing: a host or MIDI value stored after it, new or
// replacing it, must still ask for the pass, or it would wait for the drain's resting tick.
TEST(PendingParamValues, AStoreThatAsksForNoPassLeavesTheAskingToTheNextStore)
{
    PendingParamValues values;
    const std::uint32_t pulse = MakeVstParamId(0, 7) | kInternalParamFlag;
    const std::uint32_t cutoff = MakeVstParamId(0, 40);
    EXPECT_EQ(values.Store(pulse, 1.0f, 5, false), Stored::kQueued);
    EXPECT_TRUE(values.IsDrainDue());
    EXPECT_EQ(values.Store(cutoff, 0.5f, 5), Stored::kQueuedFirst);
    EXPECT_EQ(values.Store(cutoff, 0.6f, 5), Stored::kQueued);
    EXPECT_EQ(values.Store(pulse, 1.0f, 5, false), Stored::kQueued);
    EXPECT_EQ(DrainAll(values), (Taken{{cutoff, 0.6f, 5}, {pulse, 1.0f, 5}}));
    // A store replacing the value the audio thread left asks too.
    EXPECT_EQ(values.Store(pulse, 1.0f, 5, false), Stored::kQueued);
    EXPECT_EQ(values.Store(pulse, 0.0f, 0), Stored::kQueuedFirst);
    EXPECT_EQ(DrainAll(values), (Taken{{pulse, 0.0f, 0}}));
    EXPECT_FALSE(values.IsDrainDue());
}

TEST(PendingParamValues, IdsAndSourcesOutsideTheTableAreLeftToTheCaller)
{
    PendingParamValues values;
    for (const auto& [id, source] : std::vector<std::pair<std::uint32_t, std::int32_t>>{
             {MakeVstParamId(3, 0), 0},
             {MakeVstParamId(0, PendingParamValues::kHostPerSlot), 0},
             {MakeVstParamId(1, PendingParamValues::kInternalPerSlot) | kInternalParamFlag, 0},
             {kInvalidParamId, 0},
             {MakeVstParamId(0, 1), -1}})
        EXPECT_EQ(values.Store(id, 0.5f, source), Stored::kNoRoom) << id << " " << source;
    EXPECT_FALSE(values.IsDrainDue());
}

// Producers store rising values while the consumer drains without pause: each
// parameter's values are taken in the order stored, none twice, and the last
// one always arrives; passes are asked for no more often than they are made.
TEST(PendingParamValues, ConcurrentStoresAreTakenInOrderOnceAndCompletely)
{
    PendingParamValues values;
    constexpr int kThreads = 4;
    constexpr int kIdsPerThread = 40;
    constexpr int kRounds = 400;
    const auto idOf = [](int thread, int index) {
        const auto slot = static_cast<std::uint32_t>(thread % 3);
        const std::uint32_t id = MakeVstParamId(slot, static_cast<std::uint32_t>(thread * kIdsPerThread + index));
        return thread % 2 == 0 ? id : id | kInternalParamFlag;
    };
    std::atomic<int> running{kThreads};
    std::atomic<long> requests{0};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread)
        threads.emplace_back([&, thread] {
            for (int round = 1; round <= kRounds; ++round)
                for (int index = 0; index < kIdsPerThread; ++index)
                    if (values.Store(idOf(thread, index), static_cast<float>(round), thread) == Stored::kQueuedFirst)
                        ++requests;
            --running;
        });
    std::map<std::uint32_t, std::vector<float>> taken;
    long passes = 0;
    const auto pass = [&] {
        ++passes;
        values.Drain([&](std::uint32_t id, float value, std::int32_t source) {
            EXPECT_EQ(SlotOfParamId(id), static_cast<std::uint32_t>(source % 3));
            taken[id].push_back(value);
        });
    };
    while (running > 0)
        pass();
    for (std::thread& thread : threads)
        thread.join();
    pass();
    EXPECT_LE(requests.load(), passes);
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(kThreads * kIdsPerThread));
    for (int thread = 0; thread < kThreads; ++thread)
        for (int index = 0; index < kIdsPerThread; ++index)
        {
            const std::vector<float>& seen = taken[idOf(thread, index)];
            ASSERT_FALSE(seen.empty());
            EXPECT_EQ(seen.back(), static_cast<float>(kRounds)) << thread << " " << index;
            for (std::size_t k = 1; k < seen.size(); ++k)
                ASSERT_LT(seen[k - 1], seen[k]) << thread << " " << index;
        }
}
