// The host core against the real processor library: the set-up sequence as
// the processor sees it, the per-block exchanges, and its failures.

#include "EngineHost.h"
#include "OfflineRender.h"

#include "DriverTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

using namespace Quilvane::EngineDriver;
using namespace Quilvane::Processor;

namespace
{
/** A host with an initialised processor of the built library. */
struct LoadedHost : ::testing::Test
{
    EngineHost host;

    void SetUp() override
    {
        ASSERT_TRUE(host.Load(drivertest::kProcessorLibrary)) << host.GetError();
        ASSERT_TRUE(host.CreateProcessor()) << host.GetError();
    }
};

/** What `body` writes to stderr. */
template <class TBody>
std::string CaptureStderr(TBody&& body)
{
    const std::string path = drivertest::TestScratchFolder() + "/stderr.txt";
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, 2);
    ::close(file);
    body();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    return testsupport::ReadFileBytes(path);
}
} // namespace

TEST_F(LoadedHost, InitialisationFillsTheParameterCountAndEveryDescription)
{
    EXPECT_EQ(host.GetInfo().parameterCount, 20180);
    ASSERT_EQ(host.GetParameters().size(), 20180u);
    for (uint32_t id = 0; id < 20180; ++id)
        ASSERT_EQ(host.GetParameters()[id].id, id);
    const ParameterDescription& tooltip = host.GetParameters()[20179];
    EXPECT_EQ(tooltip.name, "ToolTipText");
    EXPECT_TRUE(tooltip.isData);
    EXPECT_EQ(tooltip.dataSize, 256);
    // Value parameters keep the host's default range.
    EXPECT_FALSE(host.GetParameters()[0].isData);
    EXPECT_EQ(host.GetParameters()[0].minimum, 0.0f);
    EXPECT_EQ(host.GetParameters()[0].maximum, 1.0f);
}

TEST_F(LoadedHost, PreparationWritesTheSliceSizeIntoTheProcessorsRecord)
{
    struct Case
    {
        float rate;
        uint32_t slice;
    };
    for (const Case& c : {Case{44100.0f, 44}, Case{96000.0f, 96}, Case{48000.0f, 48}, Case{384000.0f, 384}})
    {
        ASSERT_TRUE(host.Prepare(c.rate)) << host.GetError();
        EXPECT_EQ(host.GetPreparedSliceSize(), c.slice);
        // The record the processor itself reads holds the written-back size.
        EXPECT_EQ(host.GetInfo().sliceSize, static_cast<int32_t>(c.slice)) << c.rate;
        EXPECT_EQ(host.GetOutputCount(), 2u);
    }
}

TEST_F(LoadedHost, RatesOutsideTheRecordsRangeAreRefused)
{
    for (const float rate : {22050.0f, 44099.0f, 384001.0f, 0.0f, -48000.0f})
    {
        EXPECT_FALSE(host.AcceptsSampleRate(rate)) << rate;
        EXPECT_FALSE(host.Prepare(rate)) << rate;
        EXPECT_NE(host.GetError().find("refused"), std::string::npos) << host.GetError();
    }
    EXPECT_TRUE(host.AcceptsSampleRate(44100.0f));
    EXPECT_TRUE(host.AcceptsSampleRate(384000.0f));
}

TEST_F(LoadedHost, TheTooltipRequestOfASliceIsAnsweredAtTheEndOfTheBlock)
{
    ASSERT_TRUE(host.Prepare(48000.0f));
    const ParameterChange request{20178, 0, 12.0f};
    ASSERT_TRUE(host.ProcessSlice(&request, 1, nullptr, 0));
    EXPECT_EQ(host.GetDataPacketsOut(), 0u);
    host.EndBlock();
    EXPECT_EQ(host.GetDataPacketsOut(), 1u);
    // A one-shot: the next block hands out nothing.
    ASSERT_TRUE(host.ProcessSlice(nullptr, 0, nullptr, 0));
    host.EndBlock();
    EXPECT_EQ(host.GetDataPacketsOut(), 1u);
}

TEST_F(LoadedHost, ParameterIdMinusOneIsSkippedWithThePluginsMessage)
{
    ASSERT_TRUE(host.Prepare(48000.0f));
    // Were id -1 delivered, it would reach the processor as 0xFFFFFFFF; the
    // tooltip request after it shows the rest of the list still arrives.
    const ParameterChange changes[] = {{-1, 0, 0.5f}, {20178, 0, 1.0f}};
    bool rendered = false;
    const std::string logged = CaptureStderr([&] { rendered = host.ProcessSlice(changes, 2, nullptr, 0); });
    EXPECT_TRUE(rendered);
    EXPECT_EQ(logged, "Trying to send param id -1 to engine\n");
    host.EndBlock();
    EXPECT_EQ(host.GetDataPacketsOut(), 1u);
}

TEST_F(LoadedHost, NothingRendersBeforeAPreparationHasSucceeded)
{
    EXPECT_FALSE(host.ProcessSlice(nullptr, 0, nullptr, 0));
    ASSERT_TRUE(host.Prepare(48000.0f));
    EXPECT_TRUE(host.ProcessSlice(nullptr, 0, nullptr, 0));
    // A refused rate leaves the host unprepared rather than at the old rate.
    EXPECT_FALSE(host.Prepare(22050.0f));
    EXPECT_FALSE(host.ProcessSlice(nullptr, 0, nullptr, 0));
    RenderRequest request;
    request.seconds = 0.01;
    OfflineRender render(host, request);
    EXPECT_FALSE(render.Run());
}

TEST_F(LoadedHost, AnOfflineRenderRunsWholeBlocksOfSlices)
{
    ASSERT_TRUE(host.Prepare(44100.0f));
    RenderRequest request;
    request.seconds = 0.1; // 4410 frames, 101 slices of 44
    request.parameters.push_back({20178, 3.0f});
    request.notes.push_back({0.0, 60, 100, 0.05});
    OfflineRender render(host, request);
    EXPECT_EQ(render.GetFrameCount(), 4410u);
    EXPECT_EQ(render.GetSliceCount(), 101u);
    ASSERT_TRUE(render.Run());
    EXPECT_EQ(render.GetInterleaved().size(), 2u * 4410u);
    // The tooltip set with the first slice came back with the first block.
    EXPECT_EQ(host.GetDataPacketsOut(), 1u);
}

TEST(EngineHostHandler, LogsGoToStderrWithTheirLevel)
{
    StderrProcessorHandler handler;
    const std::string logged = CaptureStderr([&] {
        handler.Log("Param name too long", IProcessorHandler::kLogError);
        handler.Log("careful", IProcessorHandler::kLogWarning);
        handler.Log("hello", 7);
    });
    EXPECT_EQ(logged, "[external] error: Param name too long\n"
                      "[external] warning: careful\n"
                      "[external] notice: hello\n");
}

TEST(EngineHostLoad, FailuresSayWhy)
{
    EngineHost host;
    EXPECT_FALSE(host.Load("/nonexistent/liborvellaProcessor.so"));
    EXPECT_NE(host.GetError().find("cannot open /nonexistent/liborvellaProcessor.so"), std::string::npos)
        << host.GetError();
    EXPECT_FALSE(host.CreateProcessor());
    EXPECT_EQ(host.GetError(), "no processor library loaded");

    EXPECT_FALSE(host.Load("libm.so.6"));
    EXPECT_NE(host.GetError().find("no GetProcessorFactory in libm.so.6"), std::string::npos) << host.GetError();

    // A host can load again after a failure, and twice in a row.
    ASSERT_TRUE(host.Load(drivertest::kProcessorLibrary)) << host.GetError();
    ASSERT_TRUE(host.CreateProcessor());
    ASSERT_TRUE(host.Load(drivertest::kProcessorLibrary)) << host.GetError();
    ASSERT_TRUE(host.CreateProcessor());
    EXPECT_EQ(host.GetProductName(), "Orvella");
}
