// Work handed to the toolkit's message thread and waited for: it runs there
// and nowhere else, between two timer callbacks, and what it throws comes
// back to the caller.

#include "Processing/MessageThreadCall.h"

#include "vst3platform/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

using namespace Quilvane::WrapperLib;

namespace
{
/** Counts its callbacks and notes when two would overlap an action. */
struct BusyTimer : juce::Timer
{
    void timerCallback() override
    {
        if (mInAction->load())
            mOverlapped.store(true);
        mTicks.fetch_add(1);
    }
    std::atomic<bool>* mInAction = nullptr;
    std::atomic<bool> mOverlapped{false};
    std::atomic<int> mTicks{0};
};
} // namespace

TEST(MessageThreadCall, RunsAtOnceWithoutAMessageManager)
{
    ASSERT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id ranOn;
    CallOnMessageThread([&] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, caller);
    EXPECT_THROW(CallOnMessageThread([] { throw std::runtime_error("direct"); }), std::runtime_error);
}

TEST(MessageThreadCall, RunsOnTheMessageThreadBetweenTimerCallbacksAndPassesErrorsBack)
{
    Quilvane::Vst3Platform::AcquireMessageLoop();
    std::atomic<bool> inAction{false};
    auto timer = std::make_unique<BusyTimer>();
    timer->mInAction = &inAction;
    timer->startTimer(1);

    // From another thread than the message thread: the action runs there, and
    // the caller sees its results when the call returns.
    bool onMessageThread = false;
    int steps = 0;
    for (int round = 0; round < 20; ++round)
        CallOnMessageThread([&] {
            inAction.store(true);
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            std::this_thread::sleep_for(std::chrono::milliseconds(3)); // longer than a timer period
            ++steps;
            inAction.store(false);
        });
    EXPECT_TRUE(onMessageThread);
    EXPECT_EQ(steps, 20);

    // An error of the action reaches the caller; the message thread goes on.
    EXPECT_THROW(CallOnMessageThread([] { throw std::logic_error("on the message thread"); }), std::logic_error);
    const int ticks = timer->mTicks.load();
    CallOnMessageThread([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    CallOnMessageThread([] {});
    EXPECT_GT(timer->mTicks.load(), ticks);
    EXPECT_FALSE(timer->mOverlapped.load());

    // Destroyed there, the timer cannot be in a callback while it goes.
    CallOnMessageThread([&] { timer.reset(); });
    Quilvane::Vst3Platform::ReleaseMessageLoop();
}

TEST(MessageThreadCall, ABoundedCallGivesUpOnABusyMessageThreadAndWithdrawsOrDefersItsAction)
{
    Quilvane::Vst3Platform::AcquireMessageLoop();
    const auto limit = kMessageThreadWaitLimit;
    const auto margin = std::chrono::seconds(2);
    const auto timed = [](auto&& call) {
        const auto start = std::chrono::steady_clock::now();
        call();
        return std::chrono::steady_clock::now() - start;
    };

    // A free message thread: the action runs there, the caller waits for its end and
    // gets its error back.
    std::atomic<bool> onMessageThread{false};
    EXPECT_TRUE(CallOnMessageThreadWithin(
        [&] {
            std::this_thread::sleep_for(limit + std::chrono::milliseconds(100)); // a started action is waited for
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        },
        "free", LateCall::kWithdraw));
    EXPECT_TRUE(onMessageThread.load());
    EXPECT_THROW(CallOnMessageThreadWithin([] { throw std::logic_error("on the message thread"); }, "throwing",
                                           LateCall::kWithdraw),
                 std::logic_error);

    // A busy message thread: both forms give up after the limit; the withdrawn action
    // never runs, the deferred one runs once the thread is free.
    std::promise<void> free;
    std::shared_future<void> freed = free.get_future().share();
    std::promise<void> busy;
    juce::MessageManager::callAsync([&busy, freed] {
        busy.set_value();
        freed.wait();
    });
    busy.get_future().wait();
    std::atomic<int> withdrawnRuns{0};
    std::atomic<int> deferredRuns{0};
    bool answer = true;
    auto waited =
        timed([&] { answer = CallOnMessageThreadWithin([&] { ++withdrawnRuns; }, "withdrawn", LateCall::kWithdraw); });
    EXPECT_FALSE(answer);
    EXPECT_GE(waited, limit);
    EXPECT_LT(waited, limit + margin);
    waited = timed([&] {
        answer = CallOnMessageThreadWithin(
            [&] {
                ++deferredRuns;
                throw std::runtime_error("logged, not thrown");
            },
            "deferred", LateCall::kRunLater);
    });
    EXPECT_FALSE(answer);
    EXPECT_LT(waited, limit + margin);
    free.set_value();
    CallOnMessageThread([] {});
    EXPECT_EQ(withdrawnRuns.load(), 0);
    EXPECT_EQ(deferredRuns.load(), 1);
    Quilvane::Vst3Platform::ReleaseMessageLoop();
}
