#pragma once

// The render's blocks handed to the plug-in as a host that passes only what
// changed: the toolkit's VST3 hosting polls a change flag of every parameter
// on every block (for a plug-in with thousands of parameters, more work than a
// small plug-in's whole block), where a host that knows what it changed hands
// over a list of just those. A block with nothing new for the plug-in goes
// straight to its audio processor with an empty change list and an empty
// event list, as the toolkit's block would reach it; any block that carries
// something goes through the toolkit as before.

#include <juce_audio_processors/juce_audio_processors.h>

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <array>
#include <atomic>
#include <vector>

namespace Quilvane {
namespace Vst3Host {

class ChangedOnlyBlocks final : private juce::AudioProcessorListener
{
public:
    // `plugin` must outlive this object and be the instance's only processing
    // caller while it lives; it is prepared before the first Process.
    explicit ChangedOnlyBlocks (juce::AudioPluginInstance& plugin);
    ~ChangedOnlyBlocks () override;
    ChangedOnlyBlocks (const ChangedOnlyBlocks&) = delete;
    ChangedOnlyBlocks& operator= (const ChangedOnlyBlocks&) = delete;

    // The host itself set a parameter (through `setValue`, which the toolkit
    // reports to no listener) or restored a state: the next block goes
    // through the toolkit, which hands the flagged values over.
    void MarkChanged () noexcept { mPending.store (true, std::memory_order_release); }

    // One block, as `plugin.processBlock (buffer, midi)`; `midi` is emptied
    // (the plug-in's own events are not kept).
    void Process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    // Blocks that went straight to the processor / through the toolkit.
    long long DirectBlocks () const noexcept { return mDirect; }
    long long ToolkitBlocks () const noexcept { return mToolkit; }

private:
    // Changes reported by the toolkit: a controller's edit, a program change,
    // a mapped controller message (each `setValueNotifyingHost`), or a
    // refresh of the parameters.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { MarkChanged (); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { MarkChanged (); }

    // An interface of an object this one owns: it answers for itself and
    // counts no references.
    template <class Interface>
    class Unowned : public Interface
    {
    public:
        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID asked, void** object) override
        {
            const bool known = Steinberg::FUnknownPrivate::iidEqual (asked, Steinberg::FUnknown::iid) ||
                               Steinberg::FUnknownPrivate::iidEqual (asked, Interface::iid);
            *object = known ? this : nullptr;
            return known ? Steinberg::kResultOk : Steinberg::kNoInterface;
        }
        Steinberg::uint32 PLUGIN_API addRef () override { return 1; }
        Steinberg::uint32 PLUGIN_API release () override { return 1; }
    };

    // A value queue of up to kPoints points (the plug-in's output changes);
    // past them a point replaces the last one, so the last value stays.
    class Queue final : public Unowned<Steinberg::Vst::IParamValueQueue>
    {
    public:
        static constexpr int kPoints = 16;
        Steinberg::Vst::ParamID PLUGIN_API getParameterId () override { return mId; }
        Steinberg::int32 PLUGIN_API getPointCount () override { return mCount; }
        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& offset,
                                                Steinberg::Vst::ParamValue& value) override;
        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 offset, Steinberg::Vst::ParamValue value,
                                                Steinberg::int32& index) override;
        Steinberg::Vst::ParamID mId = 0;
        Steinberg::int32 mCount = 0;
        std::array<Steinberg::int32, kPoints> mOffsets{};
        std::array<Steinberg::Vst::ParamValue, kPoints> mValues{};
    };

    // A change list with room for every parameter of the plug-in (made once);
    // the input one stays empty.
    class Changes final : public Unowned<Steinberg::Vst::IParameterChanges>
    {
    public:
        Steinberg::int32 PLUGIN_API getParameterCount () override { return mCount; }
        Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
        Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                       Steinberg::int32& index) override;
        Steinberg::int32 mCount = 0;
        bool mWritable = false;
        std::vector<Queue> mQueues;
    };

    // An event list that holds nothing: the input one has no events, and the
    // plug-in's own events are dropped, as the render drops them.
    class Events final : public Unowned<Steinberg::Vst::IEventList>
    {
    public:
        Steinberg::int32 PLUGIN_API getEventCount () override { return 0; }
        Steinberg::tresult PLUGIN_API getEvent (Steinberg::int32, Steinberg::Vst::Event&) override
        {
            return Steinberg::kResultFalse;
        }
        Steinberg::tresult PLUGIN_API addEvent (Steinberg::Vst::Event&) override { return Steinberg::kResultOk; }
    };

    // True when a block can go straight to the processor: the layout the
    // toolkit would hand over is one this object builds alike.
    bool DirectPossible () const;
    void ProcessDirect (juce::AudioBuffer<float>& buffer);

    juce::AudioPluginInstance& mPlugin;
    Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
    Steinberg::Vst::IEditController* mController = nullptr;
    std::atomic<bool> mPending{true};
    Changes mInputChanges;
    Changes mOutputChanges;
    Events mInputEvents;
    Events mOutputEvents;
    Steinberg::Vst::ProcessContext mContext{};
    std::vector<Steinberg::Vst::AudioBusBuffers> mOutputs;
    std::vector<float*> mChannels;
    long long mDirect = 0;
    long long mToolkit = 0;
};

} // namespace Vst3Host
} // namespace Quilvane
