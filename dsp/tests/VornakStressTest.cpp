// The processor rendering while notes, parameter changes and sample loads
// arrive from other threads, the way a host collects them and hands them to
// its audio thread: no crash, no sample that is not a finite number, every
// thread gone after destruction. Meant to run under both sanitizer builds.

#include "SampleFilesSupport.h"
#include "../../basictools/tests/ThreadCounting.h"
#include "VornakHost.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace vornaktest;
using namespace Quilvane::Processor;

namespace
{
/** What a producer thread hands to the audio thread. */
struct HostEvent
{
    enum Kind
    {
        kParameter,
        kMidi,
        kData
    } kind = kParameter;
    std::uint32_t id = 0;
    float value = 0.0f;
    std::uint8_t midi[3] = {};
    std::string bytes;
};

/** The host's hand-over from its other threads to its audio thread. */
class EventInbox
{
public:
    void Push(HostEvent event)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mEvents.push_back(std::move(event));
    }
    std::vector<HostEvent> TakeAll()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<HostEvent> taken;
        taken.swap(mEvents);
        return taken;
    }

private:
    std::mutex mMutex;
    std::vector<HostEvent> mEvents;
};

/** Own parameters a user plays with while the instrument sounds. */
const std::vector<std::uint32_t> kLiveParameters = {
    kPitchBendId,      kAfterTouchId,         kMpeEnabledId,        kMpePitchBendFirstId + 1,  kMpeAftertouchFirstId,
    kPolyphonyId,      kPolyModeId,           kMasterVolumeId,      kSynthMasterVolumeId,      kMulticoreId,
    kGuiVisibleId,     kBypassFirstId,        kSoloFirstId + 2,     kVibratoOnFirstId + 1,     kTremoloOnFirstId,
    kArpSeqOnId,       kOutRangeVoicesModeId, kPolyMaxAllowedCpuId, kLayerAFilterEnvPolyId,    kMasterTuneId,
    kPitchBendRangeId, kGliderModeId,         kVeloAmpCurveOnId,    kMpeBrightnessFirstId + 3, kPresetLoadingId};
} // namespace

TEST(VornakStress, RendersWhileNotesParametersAndSamplesArriveFromOtherThreads)
{
    SKIP_WITHOUT_TOOL("sox");
    std::vector<std::string> paths = {samplefiles::MakeSine("stress-a.wav", 44100, 1, "0.2"),
                                      samplefiles::MakeSine("stress-b.wav", 48000, 2, "0.3"),
                                      samplefiles::MakeSine("stress-c.flac", 96000, 2, "0.1")};
    for (const std::string& path : paths)
        ASSERT_FALSE(path.empty());
    const std::string vexx = samplefiles::ScratchPath("stress.vexx");
    std::filesystem::copy_file(paths[1], vexx, std::filesystem::copy_options::overwrite_existing);
    const std::string fifo = samplefiles::ScratchPath("stress.fifo");
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    paths.insert(paths.end(), {vexx, fifo, samplefiles::ScratchPath("missing.wav"), std::string(), "/dev/zero",
                               samplefiles::ScratchPath("")});

    const std::size_t threadsBefore = threads::SettledCount();
    auto host = std::make_unique<VornakHost>(48000.0f);
    host->Set(kGuiVisibleId, 1.0f);
    host->LoadPreset();

    EventInbox inbox;
    std::atomic<bool> stop{false};
    const auto producer = [&](unsigned seed, auto make) {
        return std::thread([&, seed, make] {
            std::mt19937 random(seed);
            while (!stop.load())
            {
                inbox.Push(make(random));
                std::this_thread::sleep_for(std::chrono::microseconds(200 + random() % 800));
            }
        });
    };
    std::vector<std::thread> producers;
    producers.push_back(producer(1, [](std::mt19937& random) {
        HostEvent event;
        event.kind = HostEvent::kMidi;
        const std::uint8_t channel = random() % 4;
        const std::uint8_t kind = static_cast<std::uint8_t>(random() % 10);
        event.midi[0] = static_cast<std::uint8_t>((kind < 5 ? 0x90 : kind < 9 ? 0x80 : 0xA0) | channel);
        event.midi[1] = static_cast<std::uint8_t>(30 + random() % 60);
        event.midi[2] = static_cast<std::uint8_t>(random() % 128);
        return event;
    }));
    producers.push_back(producer(2, [](std::mt19937& random) {
        HostEvent event;
        event.kind = HostEvent::kParameter;
        event.id = kLiveParameters[random() % kLiveParameters.size()];
        event.value = static_cast<float>(random() % 1001) / 1000.0f;
        return event;
    }));
    producers.push_back(producer(3, [&paths](std::mt19937& random) {
        HostEvent event;
        event.kind = HostEvent::kData;
        event.id = static_cast<std::uint32_t>(kSynth1SampleFilePathFirstId + random() % 12);
        event.bytes = paths[random() % paths.size()];
        if (random() % 20 == 0)
            event.id = random() % 2 ? kSynth1WavetableFilePathId : kLayerPartsRoutingId;
        if (event.id == kLayerPartsRoutingId)
            event.bytes = random() % 2 ? std::string("\x03\x02\x01\x00", 4) : std::string("\x00\x01\x02\x03", 4);
        return event;
    }));

    std::size_t slices = 0;
    std::size_t nonFinite = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < deadline)
    {
        for (HostEvent& event : inbox.TakeAll())
        {
            switch (event.kind)
            {
            case HostEvent::kParameter:
                host->Set(event.id, event.value);
                break;
            case HostEvent::kMidi:
                host->Midi(event.midi[0], event.midi[1], event.midi[2]);
                break;
            case HostEvent::kData:
                host->SetData(event.id, event.bytes);
                break;
            }
        }
        host->Slice();
        if (host->Interface().IsBusy())
            host->Interface().RunPendingCommands();
        for (std::size_t channel = 0; channel < 2; ++channel)
            for (const float sample : host->Output(channel))
                nonFinite += !std::isfinite(sample);
        for (std::size_t channel = 0; channel < 4; ++channel)
            for (const float sample : host->Auxiliary(channel))
                nonFinite += !std::isfinite(sample);
        ++slices;
    }
    stop = true;
    for (std::thread& thread : producers)
        thread.join();

    EXPECT_GT(slices, 100u);
    EXPECT_EQ(nonFinite, 0u);
    // Loads still running end with the processor.
    host.reset();
    EXPECT_EQ(threads::SettledCount(), threadsBefore);
}
