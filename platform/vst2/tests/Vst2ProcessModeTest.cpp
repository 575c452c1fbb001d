// The VST2 entry's blocks reach the plug-in in the mode the host's process
// level calls for: offline while the host answers that it renders offline,
// real time otherwise, asked in every block (the level is the asking
// thread's, and a host may start a bounce without resuming the effect).

#include "vst2platform/Vst2Wrapper.h"
#include "vst3platform/SingleComponentEffect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
using namespace Steinberg;
using namespace Steinberg::Vst;
namespace Vst2 = Quilvane::Vst2;

/** The process level the host answers now. */
std::intptr_t gHostLevel = 0;

std::intptr_t HostCallback(Vst2::AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float)
{
    switch (opcode)
    {
    case Vst2::kHostVersion:
        return Vst2::kInterfaceVersion;
    case Vst2::kHostGetCurrentProcessLevel:
        return gHostLevel;
    default:
        return 0;
    }
}

/** A stereo instrument that records the mode of each set-up and each block. */
class ModeProbe : public SingleComponentEffect
{
public:
    tresult PLUGIN_API initialize(FUnknown* context) override
    {
        const tresult result = SingleComponentEffect::initialize(context);
        addAudioOutput(STR16("Out"), SpeakerArr::kStereo);
        return result;
    }
    tresult PLUGIN_API setupProcessing(ProcessSetup& setup) override
    {
        setupModes.push_back(setup.processMode);
        return SingleComponentEffect::setupProcessing(setup);
    }
    tresult PLUGIN_API process(ProcessData& data) override
    {
        blockModes.push_back(data.processMode);
        return kResultOk;
    }

    std::vector<int32> setupModes;
    std::vector<int32> blockModes;
};

class ProbeWrapper : public Vst2::Vst2Wrapper
{
public:
    ProbeWrapper(FUnknown* plugin, Vst2::HostCallback host, const Vst2::PluginInfo& info)
        : Vst2Wrapper(plugin, host, info)
    {
    }
};

constexpr std::intptr_t kUserLevel = 1;
constexpr std::intptr_t kRealtimeLevel = 2;
constexpr std::intptr_t kPrefetchLevel = 3;
constexpr std::intptr_t kOfflineLevel = Vst2::kProcessLevelOffline;
} // namespace

TEST(Vst2ProcessMode, EachBlockTakesTheModeOfTheHostsProcessLevel)
{
    struct Case
    {
        const char* name;
        std::intptr_t resumeLevel;
        /** The level during each call of processReplacing. */
        std::vector<std::intptr_t> callLevels;
        int32 setupMode;
        std::vector<int32> blockModes;
    };
    // Calls of 96 frames with blocks of 64 run in two blocks each.
    const Case cases[] = {
        {"a real-time host",
         kRealtimeLevel,
         {kRealtimeLevel, kRealtimeLevel},
         kRealtime,
         {kRealtime, kRealtime, kRealtime, kRealtime}},
        {"a host resumed for its bounce",
         kOfflineLevel,
         {kOfflineLevel, kOfflineLevel},
         kOffline,
         {kOffline, kOffline, kOffline, kOffline}},
        {"a bounce on a thread of its own, resumed from the user thread",
         kUserLevel,
         {kOfflineLevel, kOfflineLevel},
         kRealtime,
         {kOffline, kOffline, kOffline, kOffline}},
        {"a bounce between real-time calls, without a resume",
         kRealtimeLevel,
         {kRealtimeLevel, kOfflineLevel, kRealtimeLevel},
         kRealtime,
         {kRealtime, kRealtime, kOffline, kOffline, kRealtime, kRealtime}},
        {"a host that knows no levels", 0, {0}, kRealtime, {kRealtime, kRealtime}},
        // A prefetch has deadlines of its own: it must not take the offline waits.
        {"prefetch and user levels answered in calls after an offline one",
         kRealtimeLevel,
         {kOfflineLevel, kPrefetchLevel, kUserLevel},
         kRealtime,
         {kOffline, kOffline, kRealtime, kRealtime, kRealtime, kRealtime}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* probe = new ModeProbe();
        probe->addRef(); // kept past the effect's close
        gHostLevel = c.resumeLevel;
        Vst2::AEffect* effect =
            Vst2::Vst2Wrapper::Create<ProbeWrapper>(static_cast<IAudioProcessor*>(probe), &HostCallback, {});
        ASSERT_NE(effect, nullptr);
        ASSERT_EQ(effect->numOutputs, 2);
        effect->dispatcher(effect, Vst2::kEffSetSampleRate, 0, 0, nullptr, 48000.0f);
        effect->dispatcher(effect, Vst2::kEffSetBlockSize, 0, 64, nullptr, 0.0f);
        effect->dispatcher(effect, Vst2::kEffMainsChanged, 0, 1, nullptr, 0.0f);
        std::vector<float> left(96), right(96);
        float* outputs[] = {left.data(), right.data()};
        for (const std::intptr_t level : c.callLevels)
        {
            gHostLevel = level;
            effect->processReplacing(effect, nullptr, outputs, 96);
        }
        effect->dispatcher(effect, Vst2::kEffMainsChanged, 0, 0, nullptr, 0.0f);
        effect->dispatcher(effect, Vst2::kEffClose, 0, 0, nullptr, 0.0f);
        ASSERT_FALSE(probe->setupModes.empty());
        EXPECT_EQ(probe->setupModes.back(), c.setupMode);
        EXPECT_EQ(probe->blockModes, c.blockModes);
        probe->release();
    }
}
