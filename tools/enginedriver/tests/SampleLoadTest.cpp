// Sample files sent to the processor library as data parameters, through the
// processor interface as the plug-in's handler sends them: the library stays
// busy while it loads and stops being busy once the file is installed or
// refused; files that are not regular files never stall it; destroying the
// processor leaves no thread behind.

#include "EngineHost.h"

#include "DriverTestSupport.h"
#include "../../../basictools/tests/ThreadCounting.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

using namespace Quilvane::EngineDriver;

namespace
{
constexpr uint32_t kFirstSampleSlotId = 20102;

/** Host blocks of one slice each until the processor is no longer busy (or
    20 s have passed); answers whether it finished and how many blocks it took. */
std::pair<bool, int> RunUntilIdle(EngineHost& host)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int blocks = 0;
    while (std::chrono::steady_clock::now() < deadline)
    {
        host.ProcessSlice(nullptr, 0, nullptr, 0);
        host.EndBlock();
        ++blocks;
        if (!host.IsProcessorBusy())
            return {true, blocks};
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {false, blocks};
}

bool Send(EngineHost& host, uint32_t slot, const std::string& path)
{
    return host.SendDataParameter(kFirstSampleSlotId + slot, path.data(), static_cast<uint32_t>(path.size()));
}

class SampleLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mHost.Load(drivertest::kProcessorLibrary)) << mHost.GetError();
        ASSERT_TRUE(mHost.CreateProcessor()) << mHost.GetError();
        ASSERT_TRUE(mHost.Prepare(48000.0f)) << mHost.GetError();
        mFolder = drivertest::TestScratchFolder();
    }

    EngineHost mHost;
    std::string mFolder;
};
} // namespace

TEST_F(SampleLoad, ASoxFileKeepsTheProcessorBusyUntilItIsLoaded)
{
    SKIP_WITHOUT_TOOL("sox");
    const std::string path = mFolder + "/tone.wav";
    ASSERT_EQ(testsupport::RunCommand("sox -q -n -r 48000 -c 2 -b 24 " + testsupport::ShellQuote(path) +
                                      " synth 1.5 sine 220 gain -3"),
              0);
    EXPECT_FALSE(mHost.IsProcessorBusy());
    ASSERT_TRUE(Send(mHost, 0, path));
    ASSERT_TRUE(Send(mHost, 11, path));
    // Busy from the request on: the load runs on a background thread, which
    // may finish it before the first block ends, so only the idle state it
    // reaches and the sample it leaves are checked after that.
    EXPECT_TRUE(mHost.IsProcessorBusy());
    const auto [idle, blocks] = RunUntilIdle(mHost);
    EXPECT_TRUE(idle);
    EXPECT_GE(blocks, 1);
    // The same path again is already there: nothing to load.
    ASSERT_TRUE(Send(mHost, 0, path));
    EXPECT_FALSE(mHost.IsProcessorBusy());
}

TEST_F(SampleLoad, FoldersFifosDevicesAndBrokenFilesAreRefusedWithoutStallingTheProcessor)
{
    const std::string fifo = mFolder + "/pipe.wav";
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = mFolder + "/folder.wav";
    std::filesystem::create_directories(folder);
    const std::string broken = mFolder + "/broken.vexx";
    testsupport::WriteFileBytes(broken, std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16));
    const std::string paths[] = {fifo, folder, "/dev/zero", broken, mFolder + "/missing.wav"};
    for (uint32_t slot = 0; slot < 5; ++slot)
        ASSERT_TRUE(Send(mHost, slot, paths[slot]));
    EXPECT_TRUE(mHost.IsProcessorBusy());
    EXPECT_TRUE(RunUntilIdle(mHost).first);
    // A path longer than a data parameter takes is refused at once.
    const std::string tooLong(300, 'x');
    EXPECT_FALSE(Send(mHost, 6, tooLong));
    EXPECT_FALSE(mHost.IsProcessorBusy());
}

TEST(SampleLoadLifetime, DestroyingTheProcessorWhileItLoadsLeavesNoThread)
{
    SKIP_WITHOUT_TOOL("sox");
    const std::string folder = drivertest::TestScratchFolder();
    const std::string path = folder + "/long.wav";
    ASSERT_EQ(
        testsupport::RunCommand("sox -q -n -r 96000 -c 2 " + testsupport::ShellQuote(path) + " synth 20 sine 100"), 0);
    const std::size_t before = threads::SettledCount();
    {
        EngineHost host;
        ASSERT_TRUE(host.Load(drivertest::kProcessorLibrary)) << host.GetError();
        ASSERT_TRUE(host.CreateProcessor()) << host.GetError();
        ASSERT_TRUE(host.Prepare(96000.0f)) << host.GetError();
        EXPECT_GT(threads::SettledCount(), before);
        for (uint32_t slot = 0; slot < 12; ++slot)
            ASSERT_TRUE(Send(host, slot, slot % 3 == 0 ? path : path + std::string(slot, 'x')));
        host.ProcessSlice(nullptr, 0, nullptr, 0);
        host.EndBlock();
    }
    EXPECT_EQ(threads::SettledCount(), before);
}
