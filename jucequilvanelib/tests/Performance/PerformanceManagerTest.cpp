// The performance manager: records pushed from the audio and render threads
// reach its history and recordings, and its report is valid JSON of one test
// suite, names with quotes included; the summaries and copies of its
// histories.

#include "debug/PerformanceManagerImpl.h"

#include "../../../basictools/tests/ExternalTool.h"
#include "../../../basictools/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <tuple>
#include <utility>
#include <string>
#include <thread>

namespace Quilvane::JuceQuilvaneLib::Performance
{
/** Holds a manager's lock on the test's thread: the process-wide thread waits
    for it before it takes anything from that manager, while this thread's own
    calls go through (the lock is recursive). */
struct PerformanceManagerDrainHold
{
    explicit PerformanceManagerDrainHold(PerformanceManagerImpl& manager) : mManager(manager), mHold(manager.mLock) {}
    /** The records waiting in the audio and the render ring. */
    std::pair<std::size_t, std::size_t> Waiting() const
    {
        return {mManager.mAudio.mQueue.read_available(), mManager.mRender.mQueue.read_available()};
    }

    PerformanceManagerImpl& mManager;
    std::unique_lock<std::recursive_mutex> mHold;
};
} // namespace Quilvane::JuceQuilvaneLib::Performance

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

/** A frame whose seven timings tell apart: the frame time, then a tenth more for each step. */
OpenGLStatistics Frame(float frameTime, float gpu = 0.0f)
{
    return {10.0f * frameTime, frameTime, frameTime + 0.1f, frameTime + 0.2f, frameTime + 0.3f, frameTime + 0.4f, gpu};
}

template <class Condition>
bool PollUntil(Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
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
            manager.PushRenderStatistics(Frame(2.5f, frame == 1 ? 0.0f : 0.75f));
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
    // The six frame timings, each a column of its own (the frame interval is never written).
    const std::pair<const char*, const char*> frameColumns[] = {
        {"RenderFrame", "2.5,2.5,2.5,2.5,2.5"},
        {"RenderFrame::MessageManagerLock", "2.6,2.6,2.6,2.6,2.6"},
        {"RenderFrame::Repaint", "2.7,2.7,2.7,2.7,2.7"},
        {"RenderFrame::RenderOpenGL", "2.8,2.8,2.8,2.8,2.8"},
        {"RenderFrame::SwapBuffers", "2.9,2.9,2.9,2.9,2.9"},
        {"GPU", "0,0.75,0.75,0.75,0.75"}};
    for (const auto& [name, values] : frameColumns)
        EXPECT_NE(report.find(std::string("\"name\": \"") + name + "\",\n              \"unit\": \"ms\",\n" +
                              "              \"values\":[" + values + "]"),
                  std::string::npos)
            << name << "\n"
            << report;
    EXPECT_EQ(report.find("25,25"), std::string::npos);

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
    // Through the interface that the rest of the system holds.
    PerformanceManagerImpl implementation;
    IPerformanceManager& manager = implementation;
    for (const float total : {1.0f, 4.0f, 2.5f, 0.5f})
        ASSERT_TRUE(manager.PushAudioStatistics(Block(480, 48000.0f, total)));
    for (int frame = 1; frame <= 3; ++frame)
        ASSERT_TRUE(manager.PushRenderStatistics(Frame(static_cast<float>(frame), 0.5f * static_cast<float>(frame))));
    AudioProcessingStatistics blocks[2];
    OpenGLStatistics frames[100];
    ASSERT_TRUE(PollUntil(
        [&] { return manager.CopyAudioHistory(blocks, 0) == 4 && manager.CopyRenderHistory(frames, 100) == 3; }));
    // Drained, but not summarised while the statistics are off.
    EXPECT_EQ(manager.GetAudioStatisticsSummary().maximum.mTotalMilliseconds, 0.0f);

    manager.SetStatisticsEnabled(true);
    ASSERT_TRUE(PollUntil([&] { return manager.GetRenderStatisticsSummary().maximum.mFrameTime == 3.0f; }));
    const StatisticsSummary<AudioProcessingStatistics> audio = manager.GetAudioStatisticsSummary();
    EXPECT_EQ(audio.minimum.mTotalMilliseconds, 0.5f);
    EXPECT_EQ(audio.maximum.mTotalMilliseconds, 4.0f);
    EXPECT_EQ(audio.mean.mTotalMilliseconds, 2.0f);
    EXPECT_EQ(audio.mean.mMainSlot, 0.25f);
    // Only the timing columns are summarised.
    EXPECT_EQ(audio.mean.mSampleCount, 0);
    EXPECT_EQ(audio.maximum.mSampleRate, 0.0f);
    const StatisticsSummary<OpenGLStatistics> render = manager.GetRenderStatisticsSummary();
    // All seven frame timings are summarised, each in its own column.
    const std::tuple<const char*, float OpenGLStatistics::*, float, float, float> frameColumns[] = {
        {"interval", &OpenGLStatistics::mFrameInterval, 10.0f, 30.0f, 20.0f},
        {"frame", &OpenGLStatistics::mFrameTime, 1.0f, 3.0f, 2.0f},
        {"lock", &OpenGLStatistics::mMessageLockWait, 1.1f, 3.1f, 2.1f},
        {"repaint", &OpenGLStatistics::mRepaint, 1.2f, 3.2f, 2.2f},
        {"render", &OpenGLStatistics::mRenderOpenGL, 1.3f, 3.3f, 2.3f},
        {"swap", &OpenGLStatistics::mSwapBuffers, 1.4f, 3.4f, 2.4f},
        {"gpu", &OpenGLStatistics::mGpu, 0.5f, 1.5f, 1.0f}};
    for (const auto& [name, column, minimum, maximum, mean] : frameColumns)
    {
        EXPECT_FLOAT_EQ(render.minimum.*column, minimum) << name;
        EXPECT_FLOAT_EQ(render.maximum.*column, maximum) << name;
        EXPECT_FLOAT_EQ(render.mean.*column, mean) << name;
    }

    // The newest records, oldest of them first; the audio copy tells the history's size.
    EXPECT_EQ(manager.CopyAudioHistory(blocks, 2), 4u);
    EXPECT_EQ(blocks[0].mTotalMilliseconds, 2.5f);
    EXPECT_EQ(blocks[1].mTotalMilliseconds, 0.5f);
    EXPECT_EQ(manager.CopyRenderHistory(frames, 2), 2u);
    EXPECT_EQ(frames[0].mFrameTime, 2.0f);
    EXPECT_EQ(frames[1].mFrameTime, 3.0f);

    // Switched off, the summaries keep their last values.
    manager.SetStatisticsEnabled(false);
    ASSERT_TRUE(manager.PushAudioStatistics(Block(480, 48000.0f, 9.0f)));
    ASSERT_TRUE(PollUntil([&] { return manager.CopyAudioHistory(blocks, 0) == 5; }));
    implementation.UpdateSummaries();
    EXPECT_EQ(manager.GetAudioStatisticsSummary().maximum.mTotalMilliseconds, 4.0f);
}

TEST(PerformanceManager, AnswersNamedDataPointsAndHasNoOptionalStatistics)
{
    PerformanceManagerImpl implementation;
    IPerformanceManager& manager = implementation;
    EXPECT_TRUE(PollUntil([&] { return manager.IsRunning(); }));
    EXPECT_EQ(manager.IsRunning(), manager.IsAudioStatisticsActive());

    // No such statistics: both words cleared, false.
    OptionalStatistics optional{7, 9};
    EXPECT_FALSE(manager.GetOptionalStatistics(&optional));
    EXPECT_EQ(optional.mFirst, 0u);
    EXPECT_EQ(optional.mSecond, 0u);
    EXPECT_FALSE(manager.GetOptionalStatistics(nullptr));

    // An unknown name leaves the outputs as they were.
    const char* unit = "zz";
    float value = -1.0f;
    EXPECT_FALSE(manager.GetNamedDataPoint("Boot", &unit, &value));
    EXPECT_STREQ(unit, "zz");
    EXPECT_EQ(value, -1.0f);
    // The unit's two characters, not a terminated text.
    manager.SetNamedDataPoint("Boot", "us/sample", 2.5f);
    ASSERT_TRUE(manager.GetNamedDataPoint("Boot", &unit, &value));
    EXPECT_EQ(std::string(unit, 2), "us");
    EXPECT_EQ(value, 2.5f);
    manager.SetNamedDataPoint("Short", "s", 1.0f);
    ASSERT_TRUE(manager.GetNamedDataPoint("Short", &unit, &value));
    EXPECT_EQ(unit[0], 's');
    EXPECT_EQ(unit[1], '\0');
    manager.ClearNamedDataPoints();
    EXPECT_FALSE(manager.GetNamedDataPoint("Boot", &unit, &value));

    // "First onscreen paint" waits for the first frame with a GPU time, and is set once.
    float first = 0.0f;
    for (const float gpu : {0.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        manager.PushRenderStatistics(Frame(1.0f, gpu));
        EXPECT_FALSE(manager.GetNamedDataPoint("First onscreen paint", &unit, &first)) << gpu;
    }
    manager.PushRenderStatistics(Frame(1.0f, 0.25f));
    ASSERT_TRUE(manager.GetNamedDataPoint("First onscreen paint", &unit, &first));
    EXPECT_EQ(std::string(unit, 1), "s");
    manager.ClearNamedDataPoints();
    manager.PushRenderStatistics(Frame(1.0f, 0.25f));
    EXPECT_FALSE(manager.GetNamedDataPoint("First onscreen paint", &unit, &first));
}

TEST(PerformanceManager, TakesEveryRecordOfTwoPushingThreadsInOrderWhileItsThreadDrainsAndOthersRead)
{
    // The audio and the render thread push at once while the manager thread drains
    // and a console thread reads, names data points and builds reports (run in the
    // ThreadSanitizer tree too). Fewer records than the rings hold: none is dropped.
    constexpr int kBlocks = 3000;
    constexpr int kFrames = 1000;
    PerformanceManagerImpl implementation;
    IPerformanceManager& manager = implementation;
    ASSERT_TRUE(PollUntil([&] { return manager.IsAudioStatisticsActive(); }));
    manager.SetStatisticsEnabled(true);
    manager.StartRecording("threads");
    std::atomic<int> refused{0};
    std::atomic<bool> pushing{true};
    std::thread audio([&] {
        for (int block = 0; block < kBlocks; ++block)
            if (!manager.PushAudioStatistics(Block(static_cast<std::uint16_t>(256 + block % 256))))
                ++refused;
    });
    std::thread render([&] {
        for (int frame = 0; frame < kFrames; ++frame)
            if (!manager.PushRenderStatistics(Frame(1.0f, frame == 0 ? 0.0f : 0.5f)))
                ++refused;
    });
    std::thread console([&] {
        AudioProcessingStatistics blocks[8];
        OpenGLStatistics frames[8];
        for (int round = 0; pushing.load(); ++round)
        {
            manager.CopyAudioHistory(blocks, 8);
            manager.CopyRenderHistory(frames, 8);
            (void)manager.GetAudioStatisticsSummary();
            (void)manager.GetRenderStatisticsSummary();
            manager.SetNamedDataPoint("Console round", "ms", static_cast<float>(round));
            const char* unit = nullptr;
            float value = 0.0f;
            manager.GetNamedDataPoint("First onscreen paint", &unit, &value);
            (void)implementation.BuildReport(DumpNamedDataPoints);
        }
    });
    audio.join();
    render.join();
    EXPECT_EQ(refused.load(), 0);

    std::string expected = "\"name\": \"AudioProcessing:NumSamples\",\n              \"unit\": \"count\",\n"
                           "              \"values\":[";
    for (int block = 0; block < kBlocks; ++block)
        expected += (block == 0 ? "" : ",") + std::to_string(256 + block % 256);
    expected += "]";
    std::string frameTimes = "\"name\": \"RenderFrame\",\n              \"unit\": \"ms\",\n              \"values\":[1";
    for (int frame = 1; frame < kFrames; ++frame)
        frameTimes += ",1";
    frameTimes += "]";
    EXPECT_TRUE(PollUntil([&] {
        const std::string report = implementation.BuildReport(DumpAudioProcessing | DumpRenderFrames);
        return report.find(expected) != std::string::npos && report.find(frameTimes) != std::string::npos;
    })) << implementation.BuildReport(DumpAudioProcessing | DumpRenderFrames).substr(0, 2000);
    pushing.store(false);
    console.join();
    const char* unit = nullptr;
    float first = 0.0f;
    EXPECT_TRUE(manager.GetNamedDataPoint("First onscreen paint", &unit, &first));
}

// Pushes both rings, the thread kept from draining them, until each has refused at
// least 100 records; answers the refusals (audio, render) the pushes saw.
std::pair<std::uint64_t, std::uint64_t> OverflowBothRings(PerformanceManagerImpl& implementation)
{
    const PerformanceManagerDrainHold hold(implementation);
    IPerformanceManager& manager = implementation;
    std::uint64_t refusedAudio = 0;
    std::uint64_t refusedRender = 0;
    for (std::size_t push = 0; push < 10000000 && (refusedAudio < 100 || refusedRender < 100); ++push)
    {
        refusedAudio += manager.PushAudioStatistics(Block(512)) ? 0 : 1;
        refusedRender += manager.PushRenderStatistics(Frame(1.0f, 0.5f)) ? 0 : 1;
    }
    return {refusedAudio, refusedRender};
}

// The count a report's entry `name` holds, or -1 without such an entry.
long long CountIn(const std::string& report, const std::string& name)
{
    const std::size_t at = report.find("\"name\": \"" + name + "\"");
    if (at == std::string::npos)
        return -1;
    const std::string values = "\"values\":[";
    const std::size_t from = report.find(values, at);
    return from == std::string::npos ? -2 : std::stoll(report.substr(from + values.size()));
}

TEST(PerformanceManager, RecordsAFullRingRefusesAreCountedAndTheReportNamesThem)
{
    // Pushed while the thread does not drain, each ring refuses records; every
    // refused one is counted, and a report of that ring says how many its
    // columns miss. A report without drops has no such entry.
    PerformanceManagerImpl implementation;
    const std::uint64_t flags = DumpAudioProcessing | DumpRenderFrames;
    EXPECT_EQ(implementation.BuildReport(flags).find("dropped"), std::string::npos);
    const auto [refusedAudio, refusedRender] = OverflowBothRings(implementation);
    ASSERT_GT(refusedAudio, 0u) << "the audio ring never filled";
    ASSERT_GT(refusedRender, 0u) << "the render ring never filled";
    EXPECT_EQ(implementation.DroppedAudioRecords(), refusedAudio);
    EXPECT_EQ(implementation.DroppedRenderFrames(), refusedRender);
    // No recording: the report is the history's, and its count is since load.
    const std::string report = implementation.BuildReport(flags);
    for (const auto& [name, count] : {std::pair{"AudioProcessing:dropped since load", refusedAudio},
                                      std::pair{"RenderFrame:dropped since load", refusedRender}})
        EXPECT_EQ(CountIn(report, name), static_cast<long long>(count)) << name << "\n" << report.substr(0, 2000);
    // Only the ring a report covers.
    const std::string renderOnly = implementation.BuildReport(DumpRenderFrames);
    EXPECT_EQ(renderOnly.find("AudioProcessing:dropped"), std::string::npos);
    EXPECT_NE(renderOnly.find("RenderFrame:dropped"), std::string::npos);
    const std::string path = testsupport::FreshScratchFolder("perf-dropped") + "/report.json";
    ASSERT_TRUE(implementation.DumpStatistics(path.c_str(), flags));
    EXPECT_TRUE(IsValidJson(path));
}

TEST(PerformanceManager, ARecordingsReportCountsOnlyTheRecordsDroppedSinceItStartedOrWasReset)
{
    PerformanceManagerImpl implementation;
    IPerformanceManager& manager = implementation;
    const std::uint64_t flags = DumpAudioProcessing | DumpRenderFrames;
    const auto [beforeAudio, beforeRender] = OverflowBothRings(implementation);
    ASSERT_GT(beforeAudio, 0u);
    ASSERT_GT(beforeRender, 0u);
    // A few records into emptied rings all find room: the recording's report names no drop.
    const auto expectNoDropRecorded = [&](const char* when) {
        implementation.ProcessPendingStatistics();
        for (int push = 0; push < 8; ++push)
        {
            ASSERT_TRUE(manager.PushAudioStatistics(Block(256))) << when;
            ASSERT_TRUE(manager.PushRenderStatistics(Frame(2.0f))) << when;
        }
        const std::string report = implementation.BuildReport(flags);
        ASSERT_NE(report.find("AudioProcessing:NumSamples"), std::string::npos) << when;
        EXPECT_EQ(report.find("dropped"), std::string::npos) << when << "\n" << report.substr(0, 3000);
    };
    // A recording started after the drops lost nothing.
    manager.StartRecording("after the drops");
    expectNoDropRecorded("started after the drops");
    // The history's report still tells of the drops since load.
    const std::string history = implementation.BuildReport(flags | DumpFromHistory);
    EXPECT_EQ(CountIn(history, "AudioProcessing:dropped since load"), static_cast<long long>(beforeAudio));
    EXPECT_EQ(CountIn(history, "RenderFrame:dropped since load"), static_cast<long long>(beforeRender));

    // Drops while it records are its own, and only those.
    const auto [duringAudio, duringRender] = OverflowBothRings(implementation);
    ASSERT_GT(duringAudio, 0u);
    ASSERT_GT(duringRender, 0u);
    const std::string during = implementation.BuildReport(flags);
    EXPECT_EQ(CountIn(during, "AudioProcessing:dropped"), static_cast<long long>(duringAudio));
    EXPECT_EQ(CountIn(during, "RenderFrame:dropped"), static_cast<long long>(duringRender));
    EXPECT_EQ(during.find("since load"), std::string::npos);

    // A reset dump starts the count again.
    const std::string path = testsupport::FreshScratchFolder("perf-dropped-reset") + "/report.json";
    ASSERT_TRUE(implementation.DumpStatistics(path.c_str(), flags | DumpResetRecording));
    expectNoDropRecorded("reset after the drops");
    manager.StopRecording();
}

// The values of a report's entry `name` (what its brackets hold), or "none".
std::string ValuesIn(const std::string& report, const std::string& name)
{
    const std::size_t at = report.find("\"name\": \"" + name + "\"");
    const std::string values = "\"values\":[";
    const std::size_t from = at == std::string::npos ? at : report.find(values, at);
    if (from == std::string::npos)
        return "none";
    const std::size_t begin = from + values.size();
    return report.substr(begin, report.find(']', begin) - begin);
}

TEST(PerformanceManager, ARecordingHoldsWhatWasPushedBetweenItsStartAndStopAndCountsOnlyThoseDrops)
{
    // Records still in the rings when a recording starts were pushed before
    // it: its report holds only what came after the start. Once stopped, its
    // report counts the drops up to the stop, not those that came later.
    PerformanceManagerImpl implementation;
    IPerformanceManager& manager = implementation;
    const std::uint64_t flags = DumpAudioProcessing | DumpRenderFrames;
    // The process-wide thread at rest: what is pushed now waits in the rings.
    ASSERT_TRUE(PollUntil([] { return PerformanceManagerImpl::ManagerThreadRests(); }));
    for (int block = 0; block < 10; ++block)
        ASSERT_TRUE(manager.PushAudioStatistics(Block(256, 44100.0f, 100.0f + static_cast<float>(block))));
    for (int frame = 0; frame < 4; ++frame)
        ASSERT_TRUE(manager.PushRenderStatistics(Frame(50.0f + static_cast<float>(frame))));
    manager.StartRecording("after ten blocks");
    for (int block = 1; block <= 3; ++block)
        ASSERT_TRUE(manager.PushAudioStatistics(Block(256, 44100.0f, static_cast<float>(block))));
    for (int frame = 1; frame <= 2; ++frame)
        ASSERT_TRUE(manager.PushRenderStatistics(Frame(static_cast<float>(frame))));
    const auto expectOnlyTheRecorded = [&](const std::string& report, const char* when) {
        EXPECT_EQ(ValuesIn(report, "AudioProcessing:total time"), "1,2,3") << when;
        EXPECT_EQ(ValuesIn(report, "RenderFrame"), "1,2") << when;
        EXPECT_EQ(report.find("dropped"), std::string::npos) << when << "\n" << report.substr(0, 3000);
    };
    expectOnlyTheRecorded(implementation.BuildReport(flags), "while it runs");
    manager.StopRecording();
    // Drops after the stop (the thread only appends to the history then):
    // none of them is the recording's, and the history counts each one.
    const auto [afterAudio, afterRender] = OverflowBothRings(implementation);
    expectOnlyTheRecorded(implementation.BuildReport(flags), "stopped, then both rings were filled");
    const std::string history = implementation.BuildReport(flags | DumpFromHistory);
    const auto expectedCount = [](std::uint64_t drops) { return drops == 0 ? -1 : static_cast<long long>(drops); };
    EXPECT_EQ(CountIn(history, "AudioProcessing:dropped since load"), expectedCount(afterAudio));
    EXPECT_EQ(CountIn(history, "RenderFrame:dropped since load"), expectedCount(afterRender));
}

TEST(PerformanceManager, AStoppedRecordingTakesWhatWasPushedBeforeItsStopAndStillWaitsInTheRings)
{
    // The thread drains a running recording every millisecond, but records
    // pushed just before the stop may still wait in the rings: the stop takes
    // them into the recording. With the thread held off, only the stop can.
    PerformanceManagerImpl implementation;
    IPerformanceManager& manager = implementation;
    {
        PerformanceManagerDrainHold hold(implementation);
        // Pushed before the start: the history's (a report of an empty recording would show them).
        for (int block = 0; block < 10; ++block)
            ASSERT_TRUE(manager.PushAudioStatistics(Block(256, 44100.0f, 100.0f + static_cast<float>(block))));
        ASSERT_TRUE(manager.PushRenderStatistics(Frame(50.0f)));
        manager.StartRecording("stopped with records waiting");
        for (int block = 1; block <= 3; ++block)
            ASSERT_TRUE(manager.PushAudioStatistics(Block(256, 44100.0f, static_cast<float>(block))));
        for (int frame = 1; frame <= 2; ++frame)
            ASSERT_TRUE(manager.PushRenderStatistics(Frame(static_cast<float>(frame))));
        ASSERT_EQ(hold.Waiting(), (std::pair<std::size_t, std::size_t>{3, 2}));
        manager.StopRecording();
        EXPECT_EQ(hold.Waiting(), (std::pair<std::size_t, std::size_t>{0, 0}));
    }
    const std::string report = implementation.BuildReport(DumpAudioProcessing | DumpRenderFrames);
    EXPECT_EQ(ValuesIn(report, "AudioProcessing:total time"), "1,2,3") << report.substr(0, 3000);
    EXPECT_EQ(ValuesIn(report, "RenderFrame"), "1,2") << report.substr(0, 3000);
    // The history has them too, once each, after the earlier ones.
    AudioProcessingStatistics blocks[16];
    ASSERT_EQ(manager.CopyAudioHistory(blocks, 16), 13u);
    EXPECT_EQ(blocks[9].mTotalMilliseconds, 109.0f);
    EXPECT_EQ(blocks[12].mTotalMilliseconds, 3.0f);
}

TEST(PerformanceManager, ItsThreadRestsUntilARecordingTheSummariesOrAFillingRingGiveItWork)
{
    PerformanceManagerImpl implementation;
    IPerformanceManager& manager = implementation;
    // At rest: no pass at all while nothing records or summarises.
    const auto settled = [&] {
        if (!PollUntil([] { return PerformanceManagerImpl::ManagerThreadRests(); }))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // wakes posted earlier are used up
        return PollUntil([] { return PerformanceManagerImpl::ManagerThreadRests(); });
    };
    ASSERT_TRUE(settled());
    std::uint64_t passes = PerformanceManagerImpl::ManagerThreadPasses();
    for (int block = 0; block < 10; ++block)
        ASSERT_TRUE(manager.PushAudioStatistics(Block(512, 48000.0f, static_cast<float>(block))));
    for (int frame = 1; frame <= 5; ++frame)
        ASSERT_TRUE(manager.PushRenderStatistics(Frame(static_cast<float>(frame), 0.5f)));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(PerformanceManagerImpl::ManagerThreadPasses(), passes);
    EXPECT_TRUE(PerformanceManagerImpl::ManagerThreadRests());

    // A reader still sees every record pushed before it reads, newest last.
    AudioProcessingStatistics blocks[2];
    OpenGLStatistics frames[100];
    EXPECT_EQ(manager.CopyAudioHistory(blocks, 2), 10u);
    EXPECT_EQ(blocks[1].mTotalMilliseconds, 9.0f);
    EXPECT_EQ(manager.CopyRenderHistory(frames, 100), 5u);
    EXPECT_EQ(frames[4].mFrameTime, 5.0f);
    EXPECT_EQ(manager.GetAudioHistoryCapacity(), 93u); // 48000 / 512
    EXPECT_NE(implementation.BuildReport(DumpRenderFrames).find("\"values\":[1,2,3,4,5]"), std::string::npos);

    // A ring filling up wakes the thread, which empties it: a whole ring's worth fits again.
    for (std::size_t block = 0; block < PerformanceManagerImpl::kWakeMark; ++block)
        ASSERT_TRUE(manager.PushAudioStatistics(Block(512)));
    ASSERT_TRUE(PollUntil([&] { return PerformanceManagerImpl::ManagerThreadPasses() > passes; }));
    ASSERT_TRUE(settled());
    int refused = 0;
    for (std::size_t block = 0; block < PerformanceManagerImpl::kQueueCapacity; ++block)
        refused += manager.PushAudioStatistics(Block(512)) ? 0 : 1;
    EXPECT_EQ(refused, 0);
    ASSERT_TRUE(settled());
    // So does the render ring at its own half (seconds of an editor's frames): a whole ring fits again.
    passes = PerformanceManagerImpl::ManagerThreadPasses();
    for (std::size_t frame = 0; frame < PerformanceManagerImpl::kRenderQueueCapacity / 2; ++frame)
        ASSERT_TRUE(manager.PushRenderStatistics(Frame(1.0f, 0.5f)));
    ASSERT_TRUE(PollUntil([&] { return PerformanceManagerImpl::ManagerThreadPasses() > passes; }));
    ASSERT_TRUE(settled());
    for (std::size_t frame = 0; frame < PerformanceManagerImpl::kRenderQueueCapacity; ++frame)
        refused += manager.PushRenderStatistics(Frame(1.0f, 0.5f)) ? 0 : 1;
    EXPECT_EQ(refused, 0);
    ASSERT_TRUE(settled());

    // A recording runs the passes every millisecond until it stops.
    passes = PerformanceManagerImpl::ManagerThreadPasses();
    manager.StartRecording("awake");
    EXPECT_TRUE(PollUntil([&] { return PerformanceManagerImpl::ManagerThreadPasses() > passes + 20; }));
    manager.StopRecording();
    ASSERT_TRUE(settled());

    // So do the summaries: a record pushed then is summarised without a reader.
    manager.SetStatisticsEnabled(true);
    ASSERT_TRUE(manager.PushAudioStatistics(Block(512, 48000.0f, 42.0f)));
    EXPECT_TRUE(PollUntil([&] { return manager.GetAudioStatisticsSummary().maximum.mTotalMilliseconds == 42.0f; }));
    passes = PerformanceManagerImpl::ManagerThreadPasses();
    EXPECT_TRUE(PollUntil([&] { return PerformanceManagerImpl::ManagerThreadPasses() > passes + 20; }));
    manager.SetStatisticsEnabled(false);
    EXPECT_TRUE(settled());
}
