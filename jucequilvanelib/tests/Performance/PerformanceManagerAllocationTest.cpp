// The audio and render threads' pushes into the performance manager allocate
// nothing: a copy into a ring made when the manager was.

#include "debug/PerformanceManagerImpl.h"

#include "../../../basictools/tests/AllocationCounting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Quilvane::JuceQuilvaneLib::Performance;

TEST(PerformanceManagerAllocation, PushesOfTheAudioAndRenderThreadsAllocateNothing)
{
    PerformanceManagerImpl manager;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!manager.IsAudioStatisticsActive() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The first frame with a GPU time records the first paint (a named data point) once.
    const OpenGLStatistics frame{16.0f, 1.0f, 0.0f, 0.5f, 0.25f, 0.125f, 0.5f};
    manager.PushRenderStatistics(frame);
    AudioProcessingStatistics block;
    block.mTotalMilliseconds = 0.5f;
    block.mSampleCount = 512;
    block.mSampleRate = 48000.0f;
    bool active = true;
    const int allocations = CountAllocations([&] {
        for (int round = 0; round < 1000; ++round)
        {
            active = manager.IsAudioStatisticsActive() && active;
            manager.PushAudioStatistics(block);
            manager.PushRenderStatistics(frame);
        }
    });
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(active);
}
