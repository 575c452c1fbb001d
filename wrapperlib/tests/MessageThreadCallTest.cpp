// Work handed to the toolkit's message thread and waited for: it runs there
// and nowhere else, between two timer callbacks, and what it throws comes
// back to the caller.

#include "Processing/MessageThreadCall.h"

#include "vst3platform/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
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
