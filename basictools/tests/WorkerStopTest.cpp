#include "WorkerStop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace Quilvane
{
namespace
{
TEST(WorkerStopTest, RestWithoutRequestRunsOutAndReportsNoStop)
{
    WorkerStop stop;
    EXPECT_FALSE(stop.Requested());
    EXPECT_FALSE(stop.Rest(std::chrono::milliseconds(1)));
}

TEST(WorkerStopTest, RequestEndsAWorkersRestAndEveryLaterOne)
{
    WorkerStop stop;
    std::atomic<int> rounds{0};
    std::atomic<bool> resting{false};
    // A rest of an hour: only the request can end it; were the wake-up lost,
    // the join below would hang and the test time out.
    std::thread worker([&] {
        while (!stop.Requested())
        {
            resting.store(true);
            if (stop.Rest(std::chrono::hours(1)))
                break;
            ++rounds;
        }
    });
    while (!resting.load())
        std::this_thread::yield();
    stop.Request();
    worker.join();
    EXPECT_EQ(0, rounds.load());
    EXPECT_TRUE(stop.Requested());
    EXPECT_TRUE(stop.Rest(std::chrono::hours(1)));
}
} // namespace
} // namespace Quilvane
