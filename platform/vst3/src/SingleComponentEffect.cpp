#include "vst3platform/SingleComponentEffect.h"

#include <utility>

namespace Steinberg {
namespace Vst {

SingleComponentEffect::SingleComponentEffect ()
    : audioInputs (kAudio, kInput), audioOutputs (kAudio, kOutput), eventInputs (kEvent, kInput), eventOutputs (kEvent, kOutput)
{
    processSetup.processMode = kRealtime;
    processSetup.symbolicSampleSize = kSample32;
    processSetup.maxSamplesPerBlock = 1024;
    processSetup.sampleRate = 44100.0;
}

SingleComponentEffect::~SingleComponentEffect () = default;

uint32 PLUGIN_API SingleComponentEffect::release ()
{
    const uint32 left = refs.Release ();
    if (left == 0)
    {
        lastReleased ();
        delete this;
    }
    return left;
}

tresult PLUGIN_API SingleComponentEffect::initialize (FUnknown* context)
{
    return EditControllerEx1::initialize (context);
}

tresult PLUGIN_API SingleComponentEffect::terminate ()
{
    parameters.removeAll ();
    removeAllBusses ();
    return EditControllerEx1::terminate ();
}

tresult PLUGIN_API SingleComponentEffect::getControllerClassId (TUID /*classId*/)
{
    // The controller is this very object; there is no class to name.
    return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setIoMode (IoMode /*mode*/)
{
    return kNotImplemented;
}

BusList* SingleComponentEffect::getBusList (MediaType type, BusDirection dir)
{
    if (type == kAudio)
        return dir == kInput ? &audioInputs : dir == kOutput ? &audioOutputs
                                                             : nullptr;
    if (type == kEvent)
        return dir == kInput ? &eventInputs : dir == kOutput ? &eventOutputs
                                                             : nullptr;
    return nullptr;
}

int32 PLUGIN_API SingleComponentEffect::getBusCount (MediaType type, BusDirection dir)
{
    const BusList* list = getBusList (type, dir);
    return list != nullptr ? static_cast<int32> (list->size ()) : 0;
}

tresult PLUGIN_API SingleComponentEffect::getBusInfo (MediaType type, BusDirection dir, int32 index, BusInfo& info)
{
    BusList* list = getBusList (type, dir);
    if (list == nullptr || index < 0 || index >= static_cast<int32> (list->size ()))
        return kInvalidArgument;
    Bus* bus = list->at (static_cast<size_t> (index));
    info.mediaType = type;
    info.direction = dir;
    return bus->getInfo (info) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::getRoutingInfo (RoutingInfo& /*inInfo*/, RoutingInfo& /*outInfo*/)
{
    return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::activateBus (MediaType type, BusDirection dir, int32 index, TBool state)
{
    BusList* list = getBusList (type, dir);
    if (list == nullptr || index < 0 || index >= static_cast<int32> (list->size ()))
        return kInvalidArgument;
    list->at (static_cast<size_t> (index))->setActive (state);
    return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::setActive (TBool /*state*/)
{
    return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setState (IBStream* /*state*/)
{
    return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::getState (IBStream* /*state*/)
{
    return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setComponentState (IBStream* /*state*/)
{
    return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setBusArrangements (SpeakerArrangement* inputs, int32 numIns,
                                                              SpeakerArrangement* outputs, int32 numOuts)
{
    if (numIns < 0 || numOuts < 0)
        return kInvalidArgument;
    if (numIns > static_cast<int32> (audioInputs.size ()) || numOuts > static_cast<int32> (audioOutputs.size ()))
        return kResultFalse;
    if ((numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr))
        return kInvalidArgument;

    auto apply = [] (BusList& list, const SpeakerArrangement* arrangements, int32 count) {
        for (int32 i = 0; i < count; ++i)
            if (auto* audioBus = FCast<AudioBus> (list.at (static_cast<size_t> (i)).get ()))
                audioBus->setArrangement (arrangements[i]);
    };
    apply (audioInputs, inputs, numIns);
    apply (audioOutputs, outputs, numOuts);
    return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::getBusArrangement (BusDirection dir, int32 index, SpeakerArrangement& arr)
{
    BusList* list = getBusList (kAudio, dir);
    if (list == nullptr || index < 0 || index >= static_cast<int32> (list->size ()))
        return kInvalidArgument;
    auto* audioBus = FCast<AudioBus> (list->at (static_cast<size_t> (index)).get ());
    if (audioBus == nullptr)
        return kResultFalse;
    arr = audioBus->getArrangement ();
    return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::canProcessSampleSize (int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API SingleComponentEffect::getLatencySamples ()
{
    return 0;
}

tresult PLUGIN_API SingleComponentEffect::setupProcessing (ProcessSetup& setup)
{
    if (canProcessSampleSize (setup.symbolicSampleSize) != kResultTrue)
        return kResultFalse;
    processSetup = setup;
    return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setProcessing (TBool /*state*/)
{
    return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::process (ProcessData& /*data*/)
{
    return kNotImplemented;
}

uint32 PLUGIN_API SingleComponentEffect::getTailSamples ()
{
    return kNoTail;
}

uint32 PLUGIN_API SingleComponentEffect::getProcessContextRequirements ()
{
    return processContextRequirements;
}

namespace {

// Appends a new bus to a list and answers it (the list holds the reference).
template <class BusType, class... Args>
BusType* AppendBus (BusList& list, Args&&... args)
{
    IPtr<BusType> bus = owned (new BusType (std::forward<Args> (args)...));
    list.push_back (IPtr<Vst::Bus> (bus));
    return bus;
}

} // namespace

AudioBus* SingleComponentEffect::addAudioInput (const TChar* name, SpeakerArrangement arr, BusType busType, int32 flags)
{
    return AppendBus<AudioBus> (audioInputs, name, busType, flags, arr);
}

AudioBus* SingleComponentEffect::addAudioOutput (const TChar* name, SpeakerArrangement arr, BusType busType, int32 flags)
{
    return AppendBus<AudioBus> (audioOutputs, name, busType, flags, arr);
}

EventBus* SingleComponentEffect::addEventInput (const TChar* name, int32 channels, BusType busType, int32 flags)
{
    return AppendBus<EventBus> (eventInputs, name, busType, flags, channels);
}

EventBus* SingleComponentEffect::addEventOutput (const TChar* name, int32 channels, BusType busType, int32 flags)
{
    return AppendBus<EventBus> (eventOutputs, name, busType, flags, channels);
}

tresult SingleComponentEffect::removeAudioBusses ()
{
    audioInputs.clear ();
    audioOutputs.clear ();
    return kResultOk;
}

tresult SingleComponentEffect::removeEventBusses ()
{
    eventInputs.clear ();
    eventOutputs.clear ();
    return kResultOk;
}

tresult SingleComponentEffect::removeAllBusses ()
{
    removeAudioBusses ();
    removeEventBusses ();
    return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::queryInterface (const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    QUERY_INTERFACE (iid, obj, IComponent::iid, IComponent)
    QUERY_INTERFACE (iid, obj, IAudioProcessor::iid, IAudioProcessor)
    QUERY_INTERFACE (iid, obj, IProcessContextRequirements::iid, IProcessContextRequirements)
    // IPluginBase, FUnknown, the controller faces, IConnectionPoint, IUnitInfo.
    return EditControllerEx1::queryInterface (iid, obj);
}

} // namespace Vst
} // namespace Steinberg
