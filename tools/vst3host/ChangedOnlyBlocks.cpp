#include "ChangedOnlyBlocks.h"

#include "HostCommands.h"

#include <algorithm>

namespace Quilvane {
namespace Vst3Host {
Steinberg::tresult ChangedOnlyBlocks::Queue::getPoint (Steinberg::int32 index, Steinberg::int32& offset,
                                                       Steinberg::Vst::ParamValue& value)
{
    if (index < 0 || index >= mCount)
        return Steinberg::kResultFalse;
    offset = mOffsets[static_cast<size_t> (index)];
    value = mValues[static_cast<size_t> (index)];
    return Steinberg::kResultOk;
}

Steinberg::tresult ChangedOnlyBlocks::Queue::addPoint (Steinberg::int32 offset, Steinberg::Vst::ParamValue value,
                                                       Steinberg::int32& index)
{
    if (mCount >= kPoints)
    {
        index = kPoints - 1;
        mOffsets[static_cast<size_t> (index)] = offset;
        mValues[static_cast<size_t> (index)] = value;
        return Steinberg::kResultOk;
    }
    index = mCount++;
    mOffsets[static_cast<size_t> (index)] = offset;
    mValues[static_cast<size_t> (index)] = value;
    return Steinberg::kResultOk;
}

Steinberg::Vst::IParamValueQueue* ChangedOnlyBlocks::Changes::getParameterData (Steinberg::int32 index)
{
    return index >= 0 && index < mCount ? &mQueues[static_cast<size_t> (index)] : nullptr;
}

Steinberg::Vst::IParamValueQueue* ChangedOnlyBlocks::Changes::addParameterData (const Steinberg::Vst::ParamID& id,
                                                                                Steinberg::int32& index)
{
    for (Steinberg::int32 i = 0; i < mCount; ++i)
        if (mQueues[static_cast<size_t> (i)].mId == id)
        {
            index = i;
            return &mQueues[static_cast<size_t> (i)];
        }
    if (!mWritable || mCount >= static_cast<Steinberg::int32> (mQueues.size ()))
        return nullptr;
    index = mCount++;
    Queue& queue = mQueues[static_cast<size_t> (index)];
    queue.mId = id;
    queue.mCount = 0;
    return &queue;
}

ChangedOnlyBlocks::ChangedOnlyBlocks (juce::AudioPluginInstance& plugin)
    : mPlugin (plugin)
{
    mOutputChanges.mWritable = true;
    mOutputChanges.mQueues.resize (static_cast<size_t> (std::max (1, plugin.getParameters ().size ())));
    Steinberg::Vst::IComponent* component = ComponentOf (plugin);
    void* found = nullptr;
    if (component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, &found) == Steinberg::kResultOk)
        mProcessor = static_cast<Steinberg::Vst::IAudioProcessor*> (found);
    // The plug-in's output changes go to its controller, as the toolkit's
    // dispatcher takes them there; without a controller in the component the
    // toolkit's blocks are the only ones.
    found = nullptr;
    if (component->queryInterface (Steinberg::Vst::IEditController::iid, &found) == Steinberg::kResultOk)
        mController = static_cast<Steinberg::Vst::IEditController*> (found);
    mPlugin.addListener (this);
}

ChangedOnlyBlocks::~ChangedOnlyBlocks ()
{
    mPlugin.removeListener (this);
    if (mController != nullptr)
        mController->release ();
    if (mProcessor != nullptr)
        mProcessor->release ();
}

bool ChangedOnlyBlocks::DirectPossible () const
{
    // The toolkit's block with no play head carries a context of the rate
    // alone; inputs would need the toolkit's channel mapping.
    if (mProcessor == nullptr || mController == nullptr || mPlugin.getPlayHead () != nullptr ||
        mPlugin.isUsingDoublePrecision () || mPlugin.getBusCount (true) != 0 || mPlugin.getBusCount (false) < 1)
        return false;
    for (int i = 0; i < mPlugin.getBusCount (false); ++i)
    {
        const juce::AudioProcessor::Bus* bus = mPlugin.getBus (false, i);
        // Mono and stereo buses take the buffer's channels in their order.
        if (bus == nullptr || !bus->isEnabled () ||
            (bus->getCurrentLayout () != juce::AudioChannelSet::mono () &&
             bus->getCurrentLayout () != juce::AudioChannelSet::stereo ()))
            return false;
    }
    return true;
}

void ChangedOnlyBlocks::Process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Taken before the block: a change reported while it runs (a mapped
    // controller message) sends the next block through the toolkit too.
    const bool pending = mPending.exchange (false, std::memory_order_acq_rel);
    if (pending || !midi.isEmpty () || buffer.getNumChannels () < mPlugin.getTotalNumOutputChannels () ||
        !DirectPossible ())
    {
        mPlugin.processBlock (buffer, midi);
        ++mToolkit;
    }
    else
    {
        ProcessDirect (buffer);
        ++mDirect;
    }
    midi.clear ();
}

void ChangedOnlyBlocks::ProcessDirect (juce::AudioBuffer<float>& buffer)
{
    using namespace Steinberg::Vst;
    const int frames = buffer.getNumSamples ();
    // The toolkit clears every channel past the inputs.
    buffer.clear ();

    const int buses = mPlugin.getBusCount (false);
    mOutputs.resize (static_cast<size_t> (buses));
    mChannels.resize (static_cast<size_t> (mPlugin.getTotalNumOutputChannels ()));
    int channel = 0;
    for (int i = 0; i < buses; ++i)
    {
        const int count = mPlugin.getBus (false, i)->getNumberOfChannels ();
        AudioBusBuffers& out = mOutputs[static_cast<size_t> (i)];
        out = AudioBusBuffers ();
        out.numChannels = count;
        out.silenceFlags = 0;
        out.channelBuffers32 = mChannels.data () + channel;
        for (int c = 0; c < count; ++c, ++channel)
            mChannels[static_cast<size_t> (channel)] = buffer.getWritePointer (channel);
    }

    mContext = ProcessContext ();
    mContext.sampleRate = mPlugin.getSampleRate ();
    mInputChanges.mCount = 0;
    mOutputChanges.mCount = 0;

    ProcessData data;
    data.processMode = mPlugin.isNonRealtime () ? kOffline : kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    data.numInputs = 0;
    data.numOutputs = buses;
    data.inputs = nullptr;
    data.outputs = mOutputs.data ();
    data.inputParameterChanges = &mInputChanges;
    data.outputParameterChanges = &mOutputChanges;
    data.inputEvents = &mInputEvents;
    data.outputEvents = &mOutputEvents;
    data.processContext = &mContext;
    mProcessor->process (data);

    // The last value of each output change, as the toolkit's dispatcher
    // hands them to the controller on the message thread (in single
    // precision, as it keeps them).
    for (Steinberg::int32 i = 0; i < mOutputChanges.mCount; ++i)
    {
        const Queue& queue = mOutputChanges.mQueues[static_cast<size_t> (i)];
        if (queue.mCount > 0)
            mController->setParamNormalized (queue.mId, static_cast<float> (queue.mValues[static_cast<size_t> (queue.mCount - 1)]));
    }
}

} // namespace Vst3Host
} // namespace Quilvane
