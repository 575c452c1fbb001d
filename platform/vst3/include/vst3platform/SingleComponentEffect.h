#pragma once

// One object that is at the same time the VST3 component, the audio
// processor and the edit controller of a plug-in. Derived classes add their
// buses and parameters in `initialize` and implement `process`, `setState`
// and `getState` (one pair serves both the component and the controller).

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "public.sdk/source/vst/vstbus.h"
#include "public.sdk/source/vst/vsteditcontroller.h"
#include "vst3platform/RefCount.h"

namespace Steinberg {
namespace Vst {

class SingleComponentEffect : public EditControllerEx1,
                              public IComponent,
                              public IAudioProcessor,
                              public IProcessContextRequirements
{
public:
    SingleComponentEffect ();
    ~SingleComponentEffect () override;

    // IPluginBase (shared by the component and the controller faces)
    tresult PLUGIN_API initialize (FUnknown* context) SMTG_OVERRIDE;
    tresult PLUGIN_API terminate () SMTG_OVERRIDE;

    // IComponent
    tresult PLUGIN_API getControllerClassId (TUID classId) SMTG_OVERRIDE;
    tresult PLUGIN_API setIoMode (IoMode mode) SMTG_OVERRIDE;
    int32 PLUGIN_API getBusCount (MediaType type, BusDirection dir) SMTG_OVERRIDE;
    tresult PLUGIN_API getBusInfo (MediaType type, BusDirection dir, int32 index, BusInfo& bus) SMTG_OVERRIDE;
    tresult PLUGIN_API getRoutingInfo (RoutingInfo& inInfo, RoutingInfo& outInfo) SMTG_OVERRIDE;
    tresult PLUGIN_API activateBus (MediaType type, BusDirection dir, int32 index, TBool state) SMTG_OVERRIDE;
    tresult PLUGIN_API setActive (TBool state) SMTG_OVERRIDE;
    // The component's and the controller's state calls are one and the same.
    tresult PLUGIN_API setState (IBStream* state) SMTG_OVERRIDE;
    tresult PLUGIN_API getState (IBStream* state) SMTG_OVERRIDE;

    // IEditController: there is no separate component whose state the
    // controller would mirror.
    tresult PLUGIN_API setComponentState (IBStream* state) SMTG_OVERRIDE;

    // IAudioProcessor
    tresult PLUGIN_API setBusArrangements (SpeakerArrangement* inputs, int32 numIns,
                                           SpeakerArrangement* outputs, int32 numOuts) SMTG_OVERRIDE;
    tresult PLUGIN_API getBusArrangement (BusDirection dir, int32 index, SpeakerArrangement& arr) SMTG_OVERRIDE;
    tresult PLUGIN_API canProcessSampleSize (int32 symbolicSampleSize) SMTG_OVERRIDE;
    uint32 PLUGIN_API getLatencySamples () SMTG_OVERRIDE;
    tresult PLUGIN_API setupProcessing (ProcessSetup& setup) SMTG_OVERRIDE;
    tresult PLUGIN_API setProcessing (TBool state) SMTG_OVERRIDE;
    tresult PLUGIN_API process (ProcessData& data) SMTG_OVERRIDE;
    uint32 PLUGIN_API getTailSamples () SMTG_OVERRIDE;

    // IProcessContextRequirements
    uint32 PLUGIN_API getProcessContextRequirements () SMTG_OVERRIDE;

    // Bus set-up for derived classes (call from `initialize`).
    AudioBus* addAudioInput (const TChar* name, SpeakerArrangement arr, BusType busType = kMain,
                             int32 flags = BusInfo::kDefaultActive);
    AudioBus* addAudioOutput (const TChar* name, SpeakerArrangement arr, BusType busType = kMain,
                              int32 flags = BusInfo::kDefaultActive);
    EventBus* addEventInput (const TChar* name, int32 channels = 16, BusType busType = kMain,
                             int32 flags = BusInfo::kDefaultActive);
    EventBus* addEventOutput (const TChar* name, int32 channels = 16, BusType busType = kMain,
                              int32 flags = BusInfo::kDefaultActive);
    tresult removeAudioBusses ();
    tresult removeEventBusses ();
    tresult removeAllBusses ();

    // The bus list of a media type and direction, or null for an unknown pair.
    BusList* getBusList (MediaType type, BusDirection dir);

    // FUnknown: every face of the object answers through one reference count,
    // which the host's threads and the plug-in's message thread change at once.
    OBJ_METHODS (SingleComponentEffect, EditControllerEx1)
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) SMTG_OVERRIDE;
    uint32 PLUGIN_API addRef () SMTG_OVERRIDE { return refs.Add (); }
    // The last release destroys the object.
    uint32 PLUGIN_API release () SMTG_OVERRIDE;

protected:
    // Run by the last release, once, before any destructor: a derived class ends there
    // the work of other threads that reaches into it, even into the members a class derived
    // from it adds (their destructors run first). The count is spent by then: a reference
    // taken here keeps nothing alive, and is given back before this returns.
    virtual void lastReleased () noexcept {}

    ProcessSetup processSetup;
    uint32 processContextRequirements = 0;

    BusList audioInputs;
    BusList audioOutputs;
    BusList eventInputs;
    BusList eventOutputs;

private:
    Quilvane::Vst3Platform::RefCount refs;
};

} // namespace Vst
} // namespace Steinberg
