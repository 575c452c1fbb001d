// The values a host sets through the VST2 entry reach the plug-in's processor at
// the start of the next block: each waiting parameter once, with the last value
// the host gave it, in the order of the parameters' indices, and none again in
// the block after.

#include "Vst2TestHost.h"
#include "vst2platform/Vst2Wrapper.h"
#include "vst3platform/SingleComponentEffect.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace
{
using namespace Steinberg;
using namespace Steinberg::Vst;
namespace Vst2 = Quilvane::Vst2;

/** Ids of the probe's parameters: not their indices, so that a mix-up shows. */
constexpr ParamID IdOfIndex(std::int32_t index)
{
    return static_cast<ParamID>(1000 + 3 * index);
}

/** A stereo instrument with many automatable parameters that records each block's changes. */
class ValuesProbe : public SingleComponentEffect
{
public:
    static constexpr std::int32_t kParameters = 200;

    tresult PLUGIN_API initialize(FUnknown* context) override
    {
        const tresult result = SingleComponentEffect::initialize(context);
        addAudioOutput(STR16("Out"), SpeakerArr::kStereo);
        for (std::int32_t i = 0; i < kParameters; ++i)
            parameters.addParameter(STR16("P"), nullptr, 0, 0.5, ParameterInfo::kCanAutomate, IdOfIndex(i));
        return result;
    }
    tresult PLUGIN_API process(ProcessData& data) override
    {
        std::vector<std::pair<ParamID, double>>& block = blocks.emplace_back();
        if (data.inputParameterChanges == nullptr)
            return kResultOk;
        for (int32 q = 0; q < data.inputParameterChanges->getParameterCount(); ++q)
        {
            IParamValueQueue* queue = data.inputParameterChanges->getParameterData(q);
            for (int32 p = 0; queue != nullptr && p < queue->getPointCount(); ++p)
            {
                int32 offset = -1;
                ParamValue value = -1.0;
                if (queue->getPoint(p, offset, value) == kResultOk && offset == 0)
                    block.emplace_back(queue->getParameterId(), value);
            }
        }
        return kResultOk;
    }

    std::vector<std::vector<std::pair<ParamID, double>>> blocks;
};

class ValuesWrapper : public Vst2::Vst2Wrapper
{
public:
    ValuesWrapper(FUnknown* plugin, Vst2::HostCallback host, const Vst2::PluginInfo& info)
        : Vst2Wrapper(plugin, host, info)
    {
    }
};
} // namespace

TEST(Vst2HostValues, EachWaitingParameterReachesTheNextBlockOnceWithItsLastValueInIndexOrder)
{
    auto* probe = new ValuesProbe();
    probe->addRef(); // kept past the effect's close
    Vst2::AEffect* effect = Vst2::Vst2Wrapper::Create<ValuesWrapper>(static_cast<IAudioProcessor*>(probe),
                                                                     &vst2test::AnswerOnlyTheVersion, {});
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->numParams, ValuesProbe::kParameters);
    effect->dispatcher(effect, Vst2::kEffSetSampleRate, 0, 0, nullptr, 48000.0f);
    effect->dispatcher(effect, Vst2::kEffSetBlockSize, 0, 64, nullptr, 0.0f);
    effect->dispatcher(effect, Vst2::kEffMainsChanged, 0, 1, nullptr, 0.0f);
    std::vector<float> left(64), right(64);
    float* outputs[] = {left.data(), right.data()};
    effect->processReplacing(effect, nullptr, outputs, 64);
    probe->blocks.clear();

    // Set out of order, across the ends of groups of 64, one twice, one out of range (held at 1).
    const std::vector<std::pair<std::int32_t, float>> set = {{199, 0.25f}, {64, 0.5f},  {0, 0.125f}, {63, 0.75f},
                                                             {127, 0.0f},  {65, 0.3f},  {128, 1.0f}, {64, 0.875f},
                                                             {191, 2.0f},  {192, 0.6f}, {-1, 0.9f},  {200, 0.9f}};
    for (const auto& [index, value] : set)
        effect->setParameter(effect, index, value);
    effect->processReplacing(effect, nullptr, outputs, 64);
    effect->processReplacing(effect, nullptr, outputs, 64);
    // A value set between the blocks reaches the next one alone.
    effect->setParameter(effect, 130, 0.4f);
    effect->processReplacing(effect, nullptr, outputs, 64);
    effect->dispatcher(effect, Vst2::kEffMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, Vst2::kEffClose, 0, 0, nullptr, 0.0f);

    ASSERT_EQ(probe->blocks.size(), 3u);
    const std::vector<std::pair<ParamID, double>> first = {
        {IdOfIndex(0), 0.125}, {IdOfIndex(63), 0.75},  {IdOfIndex(64), 0.875},
        {IdOfIndex(65), 0.3f}, {IdOfIndex(127), 0.0},  {IdOfIndex(128), 1.0},
        {IdOfIndex(191), 1.0}, {IdOfIndex(192), 0.6f}, {IdOfIndex(199), 0.25}};
    EXPECT_EQ(probe->blocks[0], first);
    EXPECT_TRUE(probe->blocks[1].empty());
    const std::vector<std::pair<ParamID, double>> third = {{IdOfIndex(130), 0.4f}};
    EXPECT_EQ(probe->blocks[2], third);
    probe->release();
}
