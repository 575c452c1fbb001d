#pragma once
// Stand-ins for what the plug-in's host and controller hand the processing
// path: a host's event list and parameter changes of one block, a block's
// stereo output, and a parameters modifier that knows no current values and no
// editor.

#include "Processing/IParametersModifier.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace testsupport
{
/** A host block of `frames` frames with one stereo output bus over buffers of its own, filled
    with `fill`. */
struct StereoOutputBlock
{
    explicit StereoOutputBlock(std::size_t frames, float fill = 0.0f)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            mChannels[channel].assign(frames, fill);
            mPointers[channel] = mChannels[channel].data();
        }
        mBus.numChannels = 2;
        mBus.channelBuffers32 = mPointers;
        mData.numOutputs = 1;
        mData.outputs = &mBus;
        mData.numSamples = static_cast<Steinberg::int32>(frames);
    }
    StereoOutputBlock(const StereoOutputBlock&) = delete;
    StereoOutputBlock& operator=(const StereoOutputBlock&) = delete;

    std::vector<float> mChannels[2];
    float* mPointers[2] = {};
    Steinberg::Vst::AudioBusBuffers mBus{};
    Steinberg::Vst::ProcessData mData{};
};

/** The host's events of one block, in the order they were added. */
class HostEventList : public Steinberg::Vst::IEventList
{
public:
    using Event = Steinberg::Vst::Event;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::int32 PLUGIN_API getEventCount() override { return static_cast<Steinberg::int32>(mEvents.size()); }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Event& event) override
    {
        event = mEvents.at(static_cast<std::size_t>(index));
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API addEvent(Event& event) override
    {
        mEvents.push_back(event);
        return Steinberg::kResultOk;
    }

    std::vector<Event> mEvents;
};

/** A modifier without current values, open editors or set-up parameters. */
class NullParametersModifier : public Quilvane::WrapperLib::IParametersModifier
{
public:
    std::optional<float> GetCurrentFloatValue(std::uint32_t, const Quilvane::WrapperLib::SlotParameterRecord&) override
    {
        return 0.0f;
    }
    bool GetCurrentData(std::uint32_t, std::uint32_t&, const std::uint8_t*&) override { return false; }
    bool IsSlotEditorOpen(std::uint32_t) override { return false; }
    std::int32_t GetPresetLoadingParamId(std::uint32_t) override { return -1; }
    const std::vector<std::uint32_t>* GetParamsToSendOnSetUp(std::uint32_t) override { return nullptr; }
};

/** One host parameter's automation points. */
class HostParamPoints final : public Steinberg::Vst::IParamValueQueue
{
public:
    HostParamPoints(Steinberg::Vst::ParamID id, std::vector<std::pair<Steinberg::int32, double>> points)
        : mId(id), mPoints(std::move(points))
    {
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32>(mPoints.size()); }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& offset,
                                           Steinberg::Vst::ParamValue& value) override
    {
        offset = mPoints[static_cast<std::size_t>(index)].first;
        value = mPoints[static_cast<std::size_t>(index)].second;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32, Steinberg::Vst::ParamValue, Steinberg::int32&) override
    {
        return Steinberg::kResultFalse;
    }
    Steinberg::Vst::ParamID mId;
    std::vector<std::pair<Steinberg::int32, double>> mPoints;
};

/** The host's parameter changes of one block. */
class HostParamChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32>(mQueues.size()); }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override
    {
        return &mQueues[static_cast<std::size_t>(index)];
    }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID&,
                                                                  Steinberg::int32&) override
    {
        return nullptr;
    }
    std::vector<HostParamPoints> mQueues;
};
} // namespace testsupport
