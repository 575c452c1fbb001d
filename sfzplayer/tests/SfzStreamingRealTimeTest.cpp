// The audio side of streamed voices keeps the real-time rule: starting,
// playing (across heads and rings, beside a looping voice held whole and a
// long sustain loop streamed, then let go, and layers crossfaded by a
// controller that moves), stopping and killing voices
// allocates nothing, waits for no lock and calls
// no file function on the rendering thread, while the streaming thread reads.

#include "../../wrapperlib/tests/RealTimeCallCounter.h"

#include <sfzplayer/SfzPlayer.h>

#include "ExternalTool.h"
#include "ScratchFolder.h"
#include "PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

using namespace Quilvane::SfzPlayer;

TEST(SfzStreamingRealTime, StreamedVoicesStartLoopAndStopWithoutForbiddenCalls)
{
    SKIP_WITHOUT_TOOL("sox");
    const std::string folder = testsupport::FreshScratchFolder("SfzStreamingRealTime");
    SetSampleFolders({folder});
    ASSERT_TRUE(playertest::WriteLibrary(folder, 8, 1.5));
    // Key 60 loops a short stretch of the first file (held whole), key 61
    // a long one of the second (streamed).
    std::ofstream(folder + "/Library.sfz", std::ios::app)
        << "<region> sample=n0.wav key=60 loop_mode=loop_continuous loop_start=100 loop_end=4000\n"
        << "<region> sample=n1.wav key=61 loop_mode=loop_sustain loop_start=20000 loop_end=60000\n"
        // Key 62: a generator and a streamed sample crossfaded by controller 1,
        // with amplitude and pan on controllers, the sample faded in by velocity.
        << "<region> sample=*saw key=62 xfin_locc1=0 xfin_hicc1=127 amplitude_oncc7=100 pan_oncc10=100\n"
        << "<region> sample=n2.wav key=62 xfout_locc1=0 xfout_hicc1=127 xfin_lovel=1 xfin_hivel=127\n";
    Player* player = Create(16, 4096, 32);
    SetDSPSettings(player, 256, 0, 48000.0);
    SetStreaming(true);
    SetWholeLoopSeconds(0.5);
    const bool loaded = Load(player, (folder + "/Library.sfz").c_str());
    SetWholeLoopSeconds(0);
    SetStreaming(false);
    ASSERT_TRUE(loaded);

    float left[256], right[256];
    long allocations = 0, locks = 0, files = 0;
    const char* first = "none";
    bool looped = false, streamedLooped = false;
    {
        testsupport::RealTimeWatch watch;
        auto next = std::chrono::steady_clock::now();
        for (int block = 0; block < 600; ++block)
        {
            // Voices come and go: a note every 20 blocks on one of the keys,
            // stopped 200 blocks later; the looping voice throughout.
            if (block == 0)
                StartVoice(player, 15, 60, 100), StartVoice(player, 14, 61, 100);
            // Past the file's 1.5 s the streamed loop still sounds; then it is let go.
            if (block == 400)
                streamedLooped = !IsVoiceFinished(player, 14), StopVoice(player, 14);
            if (block % 20 == 0)
                StartVoice(player, (block / 20) % 10, 36 + (block / 20) % 8, 100);
            if (block % 20 == 10 && block >= 200)
                StopVoice(player, ((block - 200) / 20) % 10);
            if (block == 590)
                KillVoice(player, 3);
            // The crossfaded key comes and goes while controller 1 sweeps.
            if (block % 20 == 5)
                StartVoice(player, 12, 62, 100);
            if (block % 20 == 15)
                StopVoice(player, 12);
            SetController(player, -1, 1, static_cast<float>(block % 64) / 63.0f);
            for (int v = 0; v < 16; ++v)
                RenderVoice(player, v, left, right, 256);
            next += std::chrono::microseconds(5333);
            std::this_thread::sleep_until(next);
        }
        looped = !IsVoiceFinished(player, 15);
        allocations = watch.Allocations();
        locks = watch.Locks();
        files = watch.FileCalls();
        first = testsupport::RealTimeWatch::FirstCall();
    }
    EXPECT_TRUE(looped);
    EXPECT_TRUE(streamedLooped);
    EXPECT_TRUE(IsVoiceFinished(player, 14));
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0) << first;
    EXPECT_EQ(files, 0) << first;
    EXPECT_EQ(UnderrunCount(player), 0u);
    Destroy(player);
}
