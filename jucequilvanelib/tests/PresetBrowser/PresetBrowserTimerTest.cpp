// Timer 0 on the message thread: a refresh request recounts the lists and
// re-runs the filter query, a changed "UpdateCounter" recounts once, and a
// "DBUpdate" of 0 ends a wait with one database-changed notice; held ticks
// do nothing. Ticks are called directly, as the toolkit would.

#include "BrowserControllerTestSupport.h"

#include <gtest/gtest.h>

using namespace browsertest;

class PresetBrowserTimer : public MessageManagerTest
{
protected:
    void SetUp() override
    {
        mDatabase = presetdbtest::FreshDatabasePath("timer");
        mController =
            std::make_unique<PresetBrowserController>(mDatabase, nullptr, std::vector<std::string>{"Orvella"});
        mController->Initialize(false, false, false);
    }

    void SetStatus(const std::string& name, const std::string& value)
    {
        mController->GetModel().SetStatus(name, value);
    }

    std::string mDatabase;
    std::unique_ptr<PresetBrowserController> mController;
};

TEST_F(PresetBrowserTimer, ARefreshRequestRecountsTheListsAndRerunsTheQuery)
{
    mController->Fill().RequestRefresh();
    mController->timerCallback(0);
    EXPECT_EQ(mController->mFilterRecounts, 1);
    EXPECT_EQ(mController->mFilterQueries, 1);
    EXPECT_FALSE(mController->Fill().IsRefreshRequested());
    // Another timer's id does nothing.
    mController->Fill().RequestRefresh();
    mController->timerCallback(1);
    EXPECT_EQ(mController->mFilterRecounts, 1);
    EXPECT_TRUE(mController->Fill().IsRefreshRequested());
    // Held ticks leave the request for the first tick after they are let go.
    mController->HoldTicks(true);
    mController->timerCallback(0);
    EXPECT_EQ(mController->mFilterQueries, 1);
    EXPECT_TRUE(mController->Fill().IsRefreshRequested());
    mController->HoldTicks(false);
    mController->timerCallback(0);
    EXPECT_EQ(mController->mFilterQueries, 2);
}

TEST_F(PresetBrowserTimer, AChangedUpdateCounterRecountsOnceWithoutTheQuery)
{
    SetStatus("UpdateCounter", "0");
    mController->timerCallback(0);
    EXPECT_EQ(mController->mFilterRecounts, 0);
    SetStatus("UpdateCounter", "4");
    mController->timerCallback(0);
    mController->timerCallback(0);
    EXPECT_EQ(mController->mFilterRecounts, 1);
    EXPECT_EQ(mController->mFilterQueries, 0);
}

TEST_F(PresetBrowserTimer, AFinishedFillEndsTheWaitOnceAndOnlyWhileWaiting)
{
    SetStatus("UpdateCounter", "0");
    SetStatus("DBUpdate", "0");
    mController->timerCallback(0);
    EXPECT_EQ(mController->mDatabaseChangedNotices, 0);

    mController->Fill().Status().SetWaitingForUpdate(true);
    mController->Fill().SetFillRunning(true);
    SetStatus("DBUpdate", "1");
    mController->timerCallback(0);
    EXPECT_TRUE(mController->Fill().Status().IsWaitingForUpdate());
    SetStatus("DBUpdate", "0");
    mController->timerCallback(0);
    mController->timerCallback(0);
    EXPECT_FALSE(mController->Fill().Status().IsWaitingForUpdate());
    EXPECT_FALSE(mController->Fill().IsFillRunning());
    EXPECT_EQ(mController->mDatabaseChangedNotices, 1);
}
