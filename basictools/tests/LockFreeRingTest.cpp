// The lock-free ring's indices: a ring counted at run time walks its places
// exactly as one counted when compiled, runs of entries wrap in order, and a
// producer and a consumer on two threads pass every entry once, in order.

#include "LockFreeRing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

using Quilvane::kPlacesAtRunTime;
using Quilvane::LockFreeRingIndices;

namespace
{
/** Writes `count` numbers from `next` on into a ring over `places`; how many fitted. */
template <class Indices>
std::size_t WriteNumbers(Indices& indices, std::vector<int>& places, std::size_t count, int& next)
{
    return indices.WriteUpTo(count, [&](std::size_t place, std::size_t) { places[place] = next++; });
}

template <class Indices>
std::vector<int> ReadNumbers(Indices& indices, const std::vector<int>& places, std::size_t count)
{
    std::vector<int> taken;
    indices.ReadUpTo(count, [&](std::size_t place, std::size_t index) {
        EXPECT_EQ(taken.size(), index);
        taken.push_back(places[place]);
    });
    return taken;
}
} // namespace

TEST(LockFreeRingIndices, ARingCountedAtRunTimeWalksAsOneCountedWhenCompiled)
{
    constexpr std::size_t kPlaces = 7;
    LockFreeRingIndices<kPlaces> fixed;
    LockFreeRingIndices<kPlacesAtRunTime> counted(kPlaces);
    ASSERT_EQ(kPlaces, counted.PlaceCount());
    std::vector<int> fixedPlaces(kPlaces, -1);
    std::vector<int> countedPlaces(kPlaces, -1);
    int fixedNext = 0;
    int countedNext = 0;
    // Writes and reads of every length, over several laps of the ring and
    // past full and empty: both rings take, keep and give the same numbers.
    struct Step
    {
        std::size_t mWrite;
        std::size_t mRead;
    };
    for (const Step step :
         {Step{3, 1}, Step{9, 2}, Step{0, 4}, Step{5, 9}, Step{6, 6}, Step{1, 0}, Step{4, 3}, Step{2, 7}, Step{7, 1}})
    {
        const std::size_t wrote = WriteNumbers(fixed, fixedPlaces, step.mWrite, fixedNext);
        EXPECT_EQ(wrote, WriteNumbers(counted, countedPlaces, step.mWrite, countedNext));
        EXPECT_LE(fixed.Size(), kPlaces - 1);
        EXPECT_EQ(fixed.Size(), counted.Size());
        EXPECT_EQ(fixed.IsFull(), counted.IsFull());
        const std::vector<int> taken = ReadNumbers(fixed, fixedPlaces, step.mRead);
        EXPECT_EQ(taken, ReadNumbers(counted, countedPlaces, step.mRead));
        EXPECT_EQ(fixed.IsEmpty(), counted.IsEmpty());
    }
    // Numbers come out in the order they went in, none twice.
    LockFreeRingIndices<kPlacesAtRunTime> again(kPlaces);
    std::vector<int> places(kPlaces);
    int next = 0;
    EXPECT_EQ(6u, WriteNumbers(again, places, 10, next));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), ReadNumbers(again, places, 4));
    EXPECT_EQ(4u, WriteNumbers(again, places, 10, next));
    EXPECT_EQ((std::vector<int>{4, 5, 6, 7, 8, 9}), ReadNumbers(again, places, 10));
}

TEST(LockFreeRingIndices, ResetEmptiesTheRingAndOnePlaceHoldsNothing)
{
    LockFreeRingIndices<kPlacesAtRunTime> indices;
    std::vector<int> places(1);
    int next = 0;
    EXPECT_EQ(1u, indices.PlaceCount());
    EXPECT_EQ(0u, WriteNumbers(indices, places, 3, next));
    EXPECT_TRUE(indices.IsFull());
    EXPECT_TRUE(indices.IsEmpty());

    indices.Reset(4);
    places.assign(4, -1);
    EXPECT_EQ(3u, WriteNumbers(indices, places, 5, next));
    indices.Drain();
    EXPECT_TRUE(indices.IsEmpty());
    EXPECT_EQ(3u, WriteNumbers(indices, places, 5, next));
    indices.Reset(0);
    EXPECT_EQ(1u, indices.PlaceCount());
    EXPECT_EQ(0u, indices.Size());
}

TEST(LockFreeRingIndices, AProducerAndAConsumerPassEveryEntryOnceInOrder)
{
    constexpr int kCount = 200000;
    LockFreeRingIndices<kPlacesAtRunTime> indices(61);
    std::vector<int> places(61);
    std::thread producer([&] {
        int next = 0;
        while (next < kCount)
        {
            const std::size_t run = static_cast<std::size_t>(next % 13) + 1;
            indices.WriteUpTo(std::min(run, static_cast<std::size_t>(kCount - next)),
                              [&](std::size_t place, std::size_t) { places[place] = next++; });
        }
    });
    int expected = 0;
    bool inOrder = true;
    while (expected < kCount)
    {
        indices.ReadUpTo(static_cast<std::size_t>(expected % 17) + 1, [&](std::size_t place, std::size_t) {
            inOrder = inOrder && places[place] == expected;
            ++expected;
        });
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(indices.IsEmpty());
}
