// The performance manager: records pushed from the audio and render threads
// reach its history and recordings, and its report is valid JSON of one test
// suite, names with quotes included; the summaries and copies of its
// histories.

#include "debug/PerformanceManagerImpl.h"

#include "../../../basictools/tests/ExternalTool.h"
#include "../../../basictools/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

using namespace Quilvane::JuceQuilvaneLib::Performance;

namespace
{
AudioProcessingStatistics Block(std::uint16_t samples, float rate = 44100.0f, float total = 1.5f)
{
    AudioProcessingStatistics block;
    block.mTotalMilliseconds = total;
    block.mMainSlot = 0.25f;
    block.mSampleCount = samples;
    block.mSampleRate = rate;
    return block;
}

template <class Condition>
bool PollUntil(Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

/** True when a real JSON parser accepts the file. */
bool IsValidJson(const std::string& path)
{
    return testsupport::RunCommand("/usr/bin/python3 -m json.tool " + testsupport::ShellQuote(path)) == 0;
}

constexpr std::uint64_t kConsoleFlags =
    DumpAudioProcessing | DumpRenderFrames | DumpNamedDataPoints | DumpResetRecording;
} // namespace

TEST(PerformanceManager, RecordsAudioBlocksAndFramesIntoAValidJsonReport)
{
    PerformanceManagerImpl manager;
    ASSERT_TRUE(PollUntil([&] { return manager.IsAudioStatisticsActive(); }));
    manager.StartRecording("t");
    std::thread audio([&] {
        for (int block = 0; block < 20; ++block)
            EXPECT_TRUE(manager.PushAudioStatistics(Block(512)));
    });
    std::thread render([&] {
        for (std::uint64_t frame = 1; frame <= 5; ++frame)
            manager.PushOpenGLStatistics({2.5, 16.0, frame});
    });
    audio.join();
    render.join();
    manager.SetNamedDataPoint("Load \"Quoted\" Preset", "ms", 12.0f);
    manager.SetNamedDataPoint("Bytes", "us/sample", 3.0f);
    ASSERT_TRUE(PollUntil([&] { return manager.GetAudioHistoryCapacity() == 86; })); // 44100 / 512
    ASSERT_TRUE(PollUntil(
        [&] { return manager.BuildReport(DumpRenderFrames).find("[2.5,2.5,2.5,2.5,2.5]") != std::string::npos; }));
    manager.StopRecording();

    const std::string path = testsupport::FreshScratchFolder("perf") + "/report.json";
    ASSERT_TRUE(manager.DumpStatistics(path.c_str(), kConsoleFlags));
    const std::string report = testsupport::ReadFileBytes(path);
    EXPECT_TRUE(IsValidJson(path)) << report;
    EXPECT_NE(report.find("\"name\": \"t\""), std::string::npos) << report;
    EXPECT_NE(report.find("Load \\\"Quoted\\\" Preset"), std::string::npos);
    EXPECT_NE(report.find("\"unit\": \"us\""), std::string::npos); // two characters of a unit are kept
    EXPECT_NE(report.find("\"name\": \"AudioProcessing:NumSamples\",\n              \"unit\": \"count\",\n"
                          "              \"values\":[512]"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\"values\":[1.5,1.5,1.5"), std::string::npos);
    EXPECT_NE(report.find("\"name\": \"First onscreen paint\""), std::string::npos);

    // The reset emptied the recording: the next report comes from the history, "Unnamed".
    const std::string again = manager.BuildReport(kConsoleFlags);
    EXPECT_NE(again.find("\"name\": \"Unnamed\""), std::string::npos);
}

TEST(PerformanceManager, SampleCountsAndHistoryFollowTheBlocks)
{
    PerformanceManagerImpl manager;
    manager.StartRecording("counts");
    for (int block = 0; block < 3; ++block)
        manager.PushAudioStatistics(Block(512));
    manager.PushAudioStatistics(Block(256));
    ASSERT_TRUE(PollUntil([&] { return manager.GetAudioHistoryCapacity() == 172; })); // 44100 / 256
    EXPECT_NE(manager.BuildReport(DumpAudioProcessing).find("\"values\":[512,512,512,256]"), std::string::npos);

    // Without data points of any kind: an empty array between the start and the end.
    PerformanceManagerImpl empty;
    const std::string report = empty.BuildReport(DumpNamedDataPoints);
    EXPECT_NE(report.find("\"dataPoints\": [\n          ]\n"), std::string::npos) << report;
    const std::string path = testsupport::FreshScratchFolder("perf-empty") + "/empty.json";
    ASSERT_TRUE(empty.DumpStatistics(path.c_str(), DumpNamedDataPoints | DumpAudioProcessing | DumpRenderFrames));
    EXPECT_TRUE(IsValidJson(path));
    // A folder that does not exist: nothing written, the failure reported.
    EXPECT_FALSE(empty.DumpStatistics("/nonexistent-folder/x.json", kConsoleFlags));
}

TEST(PerformanceManager, SummarisesAndCopiesItsHistoriesWhileStatisticsAreEnabled)
{
    PerformanceManagerImpl manager;
    for (const float total : {1.0f, 4.0f, 2.5f, 0.5f})
        ASSERT_TRUE(manager.PushAudioStatistics(Block(480, 48000.0f, total)));
    for (std::uint64_t frame = 1; frame <= 3; ++frame)
        manager.PushOpenGLStatistics({static_cast<double>(frame), 10.0 * static_cast<double>(frame), frame});
    AudioProcessingStatistics blocks[2];
    OpenGLStatistics frames[100];
    ASSERT_TRUE(PollUntil(
        [&] { return manager.CopyAudioHistory(blocks, 0) == 4 && manager.CopyRenderHistory(frames, 100) == 3; }));
    // Drained, but not summarised while the statistics are off.
    EXPECT_EQ(manager.GetAudioStatisticsSummary().maximum.mTotalMilliseconds, 0.0f);

    manager.SetStatisticsEnabled(true);
    ASSERT_TRUE(PollUntil([&] { return manager.GetRenderStatisticsSummary().maximum.mRenderMilliseconds == 3.0; }));
    const StatisticsSummary<AudioProcessingStatistics> audio = manager.GetAudioStatisticsSummary();
    EXPECT_EQ(audio.minimum.mTotalMilliseconds, 0.5f);
    EXPECT_EQ(audio.maximum.mTotalMilliseconds, 4.0f);
    EXPECT_EQ(audio.mean.mTotalMilliseconds, 2.0f);
    EXPECT_EQ(audio.mean.mMainSlot, 0.25f);
    // Only the timing columns are summarised.
    EXPECT_EQ(audio.mean.mSampleCount, 0);
    EXPECT_EQ(audio.maximum.mSampleRate, 0.0f);
    const StatisticsSummary<OpenGLStatistics> render = manager.GetRenderStatisticsSummary();
    EXPECT_EQ(render.minimum.mRenderMilliseconds, 1.0);
    EXPECT_EQ(render.mean.mRenderMilliseconds, 2.0);
    EXPECT_EQ(render.mean.mFrameIntervalMilliseconds, 20.0);
    EXPECT_EQ(render.maximum.mFrameNumber, 0u);

    // The newest records, oldest of them first; the audio copy tells the history's size.
    EXPECT_EQ(manager.CopyAudioHistory(blocks, 2), 4u);
    EXPECT_EQ(blocks[0].mTotalMilliseconds, 2.5f);
    EXPECT_EQ(blocks[1].mTotalMilliseconds, 0.5f);
    EXPECT_EQ(manager.CopyRenderHistory(frames, 2), 2u);
    EXPECT_EQ(frames[0].mFrameNumber, 2u);
    EXPECT_EQ(frames[1].mFrameNumber, 3u);

    // Switched off, the summaries keep their last values.
    manager.SetStatisticsEnabled(false);
    ASSERT_TRUE(manager.PushAudioStatistics(Block(480, 48000.0f, 9.0f)));
    ASSERT_TRUE(PollUntil([&] { return manager.CopyAudioHistory(blocks, 0) == 5; }));
    manager.UpdateSummaries();
    EXPECT_EQ(manager.GetAudioStatisticsSummary().maximum.mTotalMilliseconds, 4.0f);
}
