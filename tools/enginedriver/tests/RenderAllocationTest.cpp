// Proves that the render path allocates and frees nothing once the processor
// is prepared: every allocation function of the process is replaced by a
// counting one, armed only on the rendering thread while slices run.
//
// operator new and delete (every form) are replaced in every build. The C
// allocation functions are replaced too, except under a sanitizer, whose
// runtime owns malloc and free itself; there the C++ forms still count.

#include "EngineHost.h"
#include "OfflineRender.h"

#include "DriverTestSupport.h"

#define ORVELLA_COUNT_C_ALLOCATIONS 1
#include "../../../basictools/tests/AllocationCounting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using allocationcounting::CountOnThisThread;
using allocationcounting::Counts;

using namespace Quilvane::EngineDriver;
using namespace Quilvane::Processor;

namespace
{
/** Runs `body` on a thread of its own, as an audio thread that never
    rendered before, and counts its allocations there. */
template <class TBody>
Counts CountOnRenderingThread(TBody&& body)
{
    Counts counts;
    std::thread rendering([&] { counts = CountOnThisThread(body); });
    rendering.join();
    return counts;
}
} // namespace

TEST(RenderAllocation, TheCountersSeeAllocationsMadeInsideTheLibrary)
{
    // Without this the test below could pass with counters that see nothing.
    // Through a volatile pointer the block escapes, so the optimiser may not
    // elide the new/delete pair.
    const Counts local = CountOnThisThread([] {
        int* volatile block = new int(3);
        delete block;
    });
    EXPECT_EQ(local.allocations, 1);
    EXPECT_EQ(local.frees, 1);

    EngineHost host;
    ASSERT_TRUE(host.Load(drivertest::kProcessorLibrary)) << host.GetError();
    // Creating a processor allocates its information record (and, where the C
    // functions are counted, its block) inside the library.
    const Counts creation = CountOnThisThread([&] { ASSERT_TRUE(host.CreateProcessor()); });
    EXPECT_GT(creation.allocations, 0);
#if defined(ORVELLA_COUNTS_MALLOC)
    const Counts cLevel = CountOnThisThread([] { std::free(std::malloc(16)); });
    EXPECT_EQ(cLevel.allocations, 1);
    EXPECT_EQ(cLevel.frees, 1);
#endif
}

TEST(RenderAllocation, SlicesAfterPreparationAllocateAndFreeNothing)
{
    for (const float rate : {44100.0f, 48000.0f, 96000.0f, 384000.0f})
    {
        EngineHost host;
        ASSERT_TRUE(host.Load(drivertest::kProcessorLibrary)) << host.GetError();
        ASSERT_TRUE(host.CreateProcessor()) << host.GetError();
        ASSERT_TRUE(host.Prepare(rate)) << host.GetError();

        RenderRequest request;
        request.seconds = 0.25;
        request.parameters = {{5, 0.25f}, {20036, 1.0f}, {20178, 7.0f}};
        for (int i = 0; i < 24; ++i)
            request.notes.push_back({0.01 * i, static_cast<uint8_t>(36 + i), 100, 0.05});
        OfflineRender render(host, request);

        // Slices with what the interface reacts to: a panic, the start and end
        // of a preset load, a tooltip request, more MIDI than a slice takes,
        // an id the processor refuses.
        const std::vector<std::vector<ParameterChange>> sliceParameters = {
            {{20036, 0, 1.0f}}, {{20037, 0, 1.0f}}, {{20037, 0, 0.0f}, {20178, 0, 2.0f}}, {{20180, 0, 0.5f}}};
        std::vector<MidiRecord> flood;
        for (int i = 0; i < 300; ++i)
            flood.push_back(MakeMidiMessage(i % 2 == 0 ? 0x90 : 0x80, static_cast<uint8_t>(i % 128), 64));

        bool rendered = true;
        const Counts counts = CountOnRenderingThread([&] {
            rendered &= render.Run();
            for (const auto& parameters : sliceParameters)
            {
                rendered &= host.ProcessSlice(parameters.data(), static_cast<uint32_t>(parameters.size()), flood.data(),
                                              static_cast<uint32_t>(flood.size()));
                host.EndBlock();
            }
        });
        EXPECT_TRUE(rendered) << rate;
        EXPECT_GT(render.GetSliceCount(), 0u);
        EXPECT_EQ(counts.allocations, 0) << "at " << rate << " Hz";
        EXPECT_EQ(counts.frees, 0) << "at " << rate << " Hz";
        // The tooltip requests were answered, so the block ends ran.
        EXPECT_EQ(host.GetDataPacketsOut(), 2u);
    }
}

TEST(RenderAllocation, SampleLoadsNotesAndParallelBlocksAllocateNothingOnTheRenderingThread)
{
    SKIP_WITHOUT_TOOL("sox");
    const std::string folder = drivertest::TestScratchFolder();
    const std::string mono = folder + "/mono.wav";
    const std::string stereo = folder + "/stereo.aiff";
    ASSERT_EQ(
        testsupport::RunCommand("sox -q -n -r 44100 -c 1 " + testsupport::ShellQuote(mono) + " synth 0.3 sine 330"), 0);
    ASSERT_EQ(
        testsupport::RunCommand("sox -q -n -r 48000 -c 2 " + testsupport::ShellQuote(stereo) + " synth 0.3 sine 440"),
        0);
    const std::string paths[] = {mono, stereo, folder, folder + "/missing.vexx", std::string()};
    const std::string routing("\x03\x02\x01\x00", 4);

    EngineHost host;
    ASSERT_TRUE(host.Load(drivertest::kProcessorLibrary)) << host.GetError();
    ASSERT_TRUE(host.CreateProcessor()) << host.GetError();
    ASSERT_TRUE(host.Prepare(48000.0f)) << host.GetError();
    // The editor is open, a preset has been loaded, multicore rendering is on
    // with 16 voices. (This host renders offline, so no editor feedback runs.)
    const ParameterChange opening[] = {
        {20038, 0, 1.0f}, {20037, 0, 1.0f}, {20037, 0, 0.0f}, {20164, 0, 1.0f}, {20126, 0, 1.0f}};
    ASSERT_TRUE(host.ProcessSlice(opening, 5, nullptr, 0));
    host.EndBlock();
    std::vector<MidiRecord> chord;
    for (uint8_t key = 48; key < 56; ++key)
        chord.push_back(MakeMidiMessage(0x90, key, 100));

    bool rendered = true;
    bool idle = false;
    const Counts counts = CountOnRenderingThread([&] {
        for (uint32_t slot = 0; slot < 10; ++slot)
        {
            const std::string& path = paths[slot % 5];
            host.SendDataParameter(20102 + slot, path.data(), static_cast<uint32_t>(path.size()));
        }
        host.SendDataParameter(20115, routing.data(), 4);
        rendered &= host.ProcessSlice(nullptr, 0, chord.data(), static_cast<uint32_t>(chord.size()));
        host.EndBlock();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int block = 0; std::chrono::steady_clock::now() < deadline; ++block)
        {
            const ParameterChange bend{20031, 0, static_cast<float>(block % 100) / 100.0f};
            rendered &= host.ProcessSlice(&bend, 1, nullptr, 0);
            host.EndBlock();
            if (block > 64 && !host.IsProcessorBusy())
            {
                idle = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    EXPECT_TRUE(rendered);
    EXPECT_TRUE(idle);
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.frees, 0);
}
