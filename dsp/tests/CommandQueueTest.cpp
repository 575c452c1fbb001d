// CommandQueue: order, capacity, refusal, cancellation, teardown and a
// two-thread stress run (also run under ThreadSanitizer).

#include "framework/CommandQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Quilvane::dsp::CommandQueue;

namespace
{
// Records what the commands did, in order.
struct QueueRecorder
{
    std::vector<int> mValues;
    void Add(int value) { mValues.push_back(value); }
    void AddText(unsigned slot, const std::string& text) { mValues.push_back(static_cast<int>(slot + text.size())); }
    void Keep(unsigned slot, std::shared_ptr<int> owner)
    {
        mKept = std::move(owner);
        mValues.push_back(static_cast<int>(slot));
    }
    std::shared_ptr<int> mKept;
};

static_assert(CommandQueue<64, 12>::kCapacity == 13);
static_assert(CommandQueue<64, 10>::kCapacity == 11);
static_assert(CommandQueue<64, 12>::kEntrySize == 80);
static_assert(CommandQueue<328, 10>::kEntrySize == 336);

TEST(CommandQueueTest, RunsCommandsInTheOrderQueued)
{
    CommandQueue<64, 12> queue;
    QueueRecorder recorder;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(queue.Enqueue(recorder, &QueueRecorder::Add, i));
    EXPECT_FALSE(queue.IsEmpty());
    queue.Drain();
    EXPECT_EQ(recorder.mValues, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_FALSE(queue.RunNext(false));
}

TEST(CommandQueueTest, MemberArgumentsConvertToTheMembersSignature)
{
    CommandQueue<96, 12> queue;
    QueueRecorder recorder;
    // An int literal for an unsigned parameter, a string literal for a
    // const std::string& parameter: captured as unsigned and std::string.
    ASSERT_TRUE(queue.Enqueue(recorder, &QueueRecorder::AddText, 3, "abcd"));
    queue.Drain();
    EXPECT_EQ(recorder.mValues, (std::vector<int>{7}));
}

TEST(CommandQueueTest, HoldsMCommandsAndRefusesOneMore)
{
    CommandQueue<64, 12> queue;
    QueueRecorder recorder;
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(queue.Enqueue(recorder, &QueueRecorder::Add, i)) << i;
    EXPECT_TRUE(queue.IsFull());
    EXPECT_FALSE(queue.Enqueue(recorder, &QueueRecorder::Add, 12));
    EXPECT_FALSE(queue.Enqueue(recorder, &QueueRecorder::Add, 12));

    ASSERT_TRUE(queue.RunNext(false));
    EXPECT_FALSE(queue.IsFull());
    EXPECT_TRUE(queue.Enqueue(recorder, &QueueRecorder::Add, 12));
    EXPECT_FALSE(queue.Enqueue(recorder, &QueueRecorder::Add, 13));
}

TEST(CommandQueueTest, KeepsOrderAcrossFullAndNotFull)
{
    CommandQueue<64, 4> queue;
    QueueRecorder recorder;
    std::vector<int> expected;
    int next = 0;
    // Fill, get refused, drain a little, refill, many times round the ring.
    for (int round = 0; round < 10; ++round)
    {
        while (queue.Enqueue(recorder, &QueueRecorder::Add, next))
            expected.push_back(next++);
        for (int i = 0; i <= round % 4; ++i)
            ASSERT_TRUE(queue.RunNext(false));
    }
    queue.Drain();
    EXPECT_EQ(recorder.mValues, expected);
    EXPECT_GT(next, 20);
}

TEST(CommandQueueTest, RefusedCommandReleasesItsOwnerAtOnce)
{
    CommandQueue<64, 1> queue;
    QueueRecorder recorder;
    auto owner = std::make_shared<int>(7);
    ASSERT_TRUE(queue.Enqueue(recorder, &QueueRecorder::Keep, 0, owner));
    EXPECT_EQ(owner.use_count(), 2);
    EXPECT_FALSE(queue.Enqueue(recorder, &QueueRecorder::Keep, 1, owner));
    EXPECT_EQ(owner.use_count(), 2);
    EXPECT_FALSE(queue.Enqueue([owner] {}, [owner] {}));
    EXPECT_EQ(owner.use_count(), 2);

    // The queued owner moves into the member, not a copy of it.
    queue.Drain();
    EXPECT_EQ(owner.use_count(), 2);
    EXPECT_EQ(recorder.mKept, owner);
}

TEST(CommandQueueTest, CapturedValuesAreMovedNotCopied)
{
    struct Counted
    {
        Counted() = default;
        Counted(const Counted& other) : mCopies(other.mCopies + 1) {}
        Counted(Counted&& other) noexcept : mCopies(other.mCopies) {}
        int mCopies = 0;
    };
    struct Sink
    {
        int mCopies = -1;
        void Take(Counted value) { mCopies = value.mCopies; }
    } sink;

    CommandQueue<64, 2> queue;
    ASSERT_TRUE(queue.Enqueue(sink, &Sink::Take, Counted{}));
    queue.Drain();
    EXPECT_EQ(sink.mCopies, 0);
}

TEST(CommandQueueTest, FlagChoosesBetweenRunAndCancel)
{
    CommandQueue<64, 4> queue;
    QueueRecorder recorder;
    std::vector<std::string> calls;
    ASSERT_TRUE(queue.Enqueue([&] { calls.push_back("run"); }, [&] { calls.push_back("cancel"); }));
    ASSERT_TRUE(queue.Enqueue([&] { calls.push_back("run"); }, [&] { calls.push_back("cancel"); }));
    ASSERT_TRUE(queue.Enqueue(recorder, &QueueRecorder::Add, 1));
    EXPECT_TRUE(queue.RunNext(false));
    EXPECT_TRUE(queue.RunNext(true));
    // A cancelled member command does nothing.
    EXPECT_TRUE(queue.RunNext(true));
    EXPECT_EQ(calls, (std::vector<std::string>{"run", "cancel"}));
    EXPECT_TRUE(recorder.mValues.empty());
}

TEST(CommandQueueTest, CommandQueuedDuringADrainRunsInTheSameDrain)
{
    CommandQueue<64, 4> queue;
    QueueRecorder recorder;
    ASSERT_TRUE(queue.Enqueue(
        [&] {
            recorder.Add(1);
            queue.Enqueue(recorder, &QueueRecorder::Add, 2);
        },
        [] {}));
    queue.Drain();
    EXPECT_EQ(recorder.mValues, (std::vector<int>{1, 2}));
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(CommandQueueTest, DestroyingTheQueueDestroysCommandsWithoutRunningThem)
{
    auto owner = std::make_shared<int>(0);
    int ran = 0;
    {
        CommandQueue<64, 4> queue;
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(queue.Enqueue([owner, &ran] { ++ran; }, [owner, &ran] { ++ran; }));
        ASSERT_TRUE(queue.RunNext(false));
        EXPECT_EQ(owner.use_count(), 5); // two captures per command still queued
    }
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(owner.use_count(), 1);
}

TEST(CommandQueueTest, ClearDestroysWithoutRunningAndTheQueueStaysUsable)
{
    CommandQueue<64, 3> queue;
    QueueRecorder recorder;
    auto owner = std::make_shared<int>(0);
    for (unsigned i = 0; i < 3; ++i)
        ASSERT_TRUE(queue.Enqueue(recorder, &QueueRecorder::Keep, i, owner));
    queue.Clear();
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(owner.use_count(), 1);
    ASSERT_TRUE(queue.Enqueue(recorder, &QueueRecorder::Add, 9));
    queue.Drain();
    EXPECT_EQ(recorder.mValues, (std::vector<int>{9}));
}

// One producer thread hands a million numbered commands to one consumer
// thread through a small ring; every number must arrive once, in order, and
// every shared owner captured on the way must be released.
TEST(CommandQueueTest, StressOneMillionCommandsBetweenTwoThreads)
{
    constexpr std::uint64_t kCount = 1000000;
    struct Checker
    {
        std::uint64_t mExpected = 0;
        std::uint64_t mOutOfOrder = 0;
        void Receive(std::uint64_t value, std::shared_ptr<int> owner)
        {
            if (value != mExpected || !owner)
                ++mOutOfOrder;
            mExpected = value + 1;
        }
    } checker;

    CommandQueue<64, 12> queue;
    auto owner = std::make_shared<int>(0);
    std::atomic<bool> producerDone{false};

    std::thread consumer([&] {
        while (checker.mExpected < kCount)
        {
            if (!queue.RunNext(false))
            {
                if (producerDone.load(std::memory_order_acquire) && queue.IsEmpty())
                    break;
                std::this_thread::yield();
            }
        }
    });

    std::uint64_t refusals = 0;
    for (std::uint64_t i = 0; i < kCount; ++i)
    {
        while (!queue.Enqueue(checker, &Checker::Receive, i, owner))
        {
            ++refusals;
            std::this_thread::yield();
        }
    }
    producerDone.store(true, std::memory_order_release);
    consumer.join();

    EXPECT_EQ(checker.mExpected, kCount);
    EXPECT_EQ(checker.mOutOfOrder, 0u);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(owner.use_count(), 1);
    // Not a measure of speed: only a sign that the full-queue path was taken.
    RecordProperty("refusals", std::to_string(refusals));
}
} // namespace
