#pragma once
// The controller's initialisation and termination: the steps of `initialize`
// (preset services, hardware and contents, parameters, processing and the
// initial state, the reserved listeners, the MIDI configuration, completion)
// and of `terminate` (run on the message thread), with the flags they set:
// initialised, initialising, terminating and a teardown still queued.
// BaseController keeps `initialize` and `terminate` and forwards here; its
// other callers ask this class for the flags and the host facts
// (BaseController::Lifecycle()). It owns the contents loader; the controller
// hands it the three records it builds and takes down for it and the record of
// the timings (Records), and the faces it works through (Faces): the steps
// themselves are the controller's (ILifecycleHost). The running controllers of
// the process are counted by their lifecycles.

#include "Memory/FreshPages.h"
#include "VST3/ControllerHostFacts.h"
#include "VST3/ILifecycleHost.h"
#include "Preset/IPresetManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Steinberg
{
class FUnknown;
namespace Vst
{
class SingleComponentEffect;
}
} // namespace Steinberg

namespace Quilvane::JuceQuilvaneLib
{
class MidiConfigManager;
}

namespace Quilvane::WrapperLib
{
class BaseControllerMessageListener;
class ControllerConsole;
class ControllerMidiControl;
class ControllerPerformanceManager;
class ControllerSlotActions;
class ControllerSlotPreferences;
class HardwareControllerLink;
class IControllerFace;
class IControllerMessages;
class IParamAction;
class IParamListener;
class IPresetManagerHost;
class IProductHooks;
class OutputMidiManager;
class PresetManager;
struct SlotData;

class ControllerLifecycle
{
public:
    /** The controller's records that initialize makes and terminate takes down. */
    struct Records
    {
        std::unique_ptr<BaseControllerMessageListener>& mMessageListener;
        std::unique_ptr<PresetManager>& mPresetManager;
        /** The actions of the slots' actions XML: built at start-up, released by terminate. */
        const std::unique_ptr<ControllerSlotActions>& mSlotActions;
        /** The timings the preset loads are recorded in (made after the lifecycle). */
        const FreshObject<ControllerPerformanceManager>& mPerformance;
        /** The text console's owner: terminate closes the console. */
        ControllerConsole& mConsole;
        /** The slots' preferences: applied at start-up, saved by terminate. */
        const std::unique_ptr<ControllerSlotPreferences>& mSlotPreferences;
        /** The hardware controller's link, whose long presses the mailbox's timers time. */
        const std::unique_ptr<HardwareControllerLink>& mHardware;
        /** The MIDI control, whose configurations the start-up loads (made after the lifecycle). */
        const std::unique_ptr<ControllerMidiControl>& mMidiControl;
    };

    /** The controller as the steps reach it: its component base (the base's own
        initialisation and termination, its buses and host context, the reference count held
        while terminate waits for the message thread), its face, host parameters, the
        operations of its mailbox, the listener of its reserved parameters, the preset
        manager's host and listener and the product's hooks. */
    struct Faces
    {
        Steinberg::Vst::SingleComponentEffect& mComponent;
        ILifecycleHost& mHost;
        IControllerFace& mFace;
        IHostParamsHost& mParams;
        IControllerMessages& mMessages;
        IParamListener& mReservedListener;
        IPresetManagerHost& mPresetHost;
        JuceQuilvaneLib::IPresetManager::IListener& mPresetListener;
        /** The product's decisions: the preset browser controller initialize installs. */
        IProductHooks& mProductHooks;
    };

    ControllerLifecycle(const Faces& faces, const Records& records);
    ~ControllerLifecycle();
    ControllerLifecycle(const ControllerLifecycle&) = delete;
    ControllerLifecycle& operator=(const ControllerLifecycle&) = delete;

    // The answers are the host's result codes (0: done, 1: false).
    std::int32_t Initialize(Steinberg::FUnknown* context);
    std::int32_t Terminate();

    /** Set once `initialize` completed, cleared by the termination. */
    bool IsInitialized() const;
    /** Sets or clears that flag outside the two sequences (tests take a controller back to
        before the end of `initialize`). */
    void SetInitialized(bool initialized);
    /** True while the slots' engines start during `initialize`. */
    bool IsInitialising() const;
    /** Set first by terminate, cleared by initialize. */
    bool IsTerminating() const;
    /** While `initialize` sets up (until it hands its work to the message thread), keeps
        `post`, an action that posts work to the message thread, and runs it at the hand-over,
        in order with the others kept: true. Otherwise false, and `post` is not run. The host
        calls in on a thread of its own while our message thread runs, and nothing posted may
        meet the steps of initialize still to come. */
    bool HoldWhileSettingUp(std::function<void()> post);
    /** True while `initialize` sets up (HoldWhileSettingUp keeps what is given). */
    bool IsSettingUp() const;
    /** Runs `call` on the message thread later; while `initialize` sets up, posted at the hand-over. */
    void PostToMessageThread(std::function<void()> call);

    /** The host and contents facts initialize wrote (tests set them directly). */
    ControllerHostFacts& Facts() { return mFacts; }
    const ControllerHostFacts& Facts() const { return mFacts; }
    /** What the steps make and fill, as they hand it over: the timings the preset loads (and
        the editor and the console) record and the controller's mailbox (null outside
        initialize and terminate). */
    ControllerPerformanceManager& Performance() const { return *mRecords.mPerformance; }
    BaseControllerMessageListener* MessageListener() const { return mRecords.mMessageListener.get(); }
    /** Destroys the contents loader (the controller's destructor, before the parameters). */
    void ReleaseContentLoader();

private:
    /** The steps of `initialize` after the re-entry guard (throw on failure). */
    std::int32_t RunInitialize(Steinberg::FUnknown* context);
    void InitPresetServices();
    /** Makes the product's preset browser controller and hands it to the preset manager. */
    void InstallPresetBrowser(const std::string& databasePath, const std::vector<std::string>& instruments);
    void InitHardwareAndContentLoader();
    /** The MIDI controller to select among the connected devices and the musician's last choice. */
    std::string ChooseControllerName(const std::vector<std::string>& devices, const std::string& preference) const;
    /** Loads the hardware-controller descriptions into the output manager and listens to their parameters. */
    void LoadControllerDescriptions(OutputMidiManager& output, const ParamNameToId& resolver);
    bool InitContentAndParameters();
    bool LoadSlotProcessors(const SlotData& context);
    void ApplySlotInitialValues(std::int32_t slot);
    /** Publishes the unit tree and program lists of slot 0. */
    void PublishUnits();
    bool InitProcessingAndState();
    /** Applies the default-preset record when its bank text is set; a failure is logged. */
    void ApplyDefaultPresetAtStartUp();
    void RegisterReservedListeners();
    void InitMidiConfiguration();
    void CompleteInitialisation();
    /** Hands the message thread the work initialize kept from it (also after a failure). */
    void PublishToMessageThread();
    void WriteSessionData();
    void ApplyAccessibilityState();
    void SendInstallStatistics();
    /** terminate after its terminating flag, run on the message thread. */
    std::int32_t TerminateOnMessageThread();
    /** After a failed termination: releases the host's parameters and buses and the edit
        controller, and leaves the process-wide list of live controllers (the last one shuts
        the GUI library down). */
    void ReleaseHostParameters();
    /** The steps of terminate between the terminating flag and the host's release. */
    void RunTerminationSteps();

    struct Flags;

    Faces mFaces;
    Records mRecords;
    ControllerHostFacts mFacts;
    /** Owned. */
    Flags* mFlags;
};
} // namespace Quilvane::WrapperLib
