#pragma once
// The controller's gateway to a hardware MIDI controller: it owns the
// controller descriptions, selects the current controller and opens its output
// port, turns changes of the parameters its actions use into messages paced by
// a 1 ms message-thread timer, and runs the send thread "OutputMidiMgr" that
// drains the rings the audio side fills.

#include "LockFreeRing.h"
#include "Midi/ActionSender.h"
#include "Midi/ControllerDescriptions.h"
#include "Midi/MidiAssignments.h"
#include "Params/IParamListener.h"

#include <semaphore.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Quilvane::WrapperLib
{
/** The manager's pacing timer (a message-thread timer in the plug-in; tests tick it by hand). */
class IOutputTimer
{
public:
    virtual void Start(int milliseconds) = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
    virtual ~IOutputTimer() = default;
};

/** What the manager asks of the controller that owns it; every member may be empty. */
struct OutputMidiServices
{
    /** The names of the MIDI output devices, in the toolkit's order. */
    std::function<std::vector<std::string>()> listOutputDevices;
    /** The hardware connection state (0 when no device was found). */
    std::function<void(std::int32_t)> sendBrowserCommand;
    /** The current controller changed (its name). */
    std::function<void(const std::string&)> controllerChanged;
    /** The display's goodbye text, before the old controller's port closes. */
    std::function<void()> sendDisplayQuit;
    /** True on the message thread. */
    std::function<bool()> isMessageThread;
    /** Runs a call on the message thread later (a change heard on another thread goes there). */
    std::function<void(std::function<void()>)> postToMessageThread;
    /** True while a parameter is being automated. */
    std::function<bool()> isAutomating;
    /** A parameter's current value. */
    std::function<ParamValue(std::uint32_t)> currentValue;
    /** Registers the manager as a parameter's listener. */
    std::function<void(std::uint32_t, IParamListener*)> addListener;
    /** The preference "MidiController" (empty when unset). */
    std::function<std::string()> preferredController;
};

class OutputMidiManager : public IParamListener, public ActionSender
{
public:
    /** Parameter-change origins the routing tells apart. */
    enum Origin : std::int32_t
    {
        kOriginNone = 0,
        kOriginMidiCC = 5,
        kOriginOutputRing = 6,
        kOriginRpn = 12
    };

    /** A parameter output, note record or pressure for the hardware. */
    struct ParameterEntry
    {
        std::int32_t mParamId;
        std::int32_t mOffset;
        float mValue;
        std::uint8_t mChannelOrPitch;
    };

    /** A three-byte MIDI word. */
    struct NoteWord
    {
        std::uint8_t mBytes[3];
    };

    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    /** With no timer the manager makes its own message-thread timer; with no clock it reads the steady clock. */
    explicit OutputMidiManager(std::unique_ptr<IMidiOutputPortFactory> factory = nullptr,
                               OutputMidiServices services = {}, ParamIdOf paramIdOf = nullptr,
                               ParamFactsOf paramFactsOf = nullptr, std::unique_ptr<IOutputTimer> timer = nullptr,
                               Clock clock = nullptr);
    ~OutputMidiManager() override;

    // Descriptions.
    ControllerDescriptions& GetDescriptions() { return mDescriptions; }
    /** What the manager asks of its controller (set before the descriptions are loaded). */
    OutputMidiServices& Services() { return mServices; }
    /** Reads the main description file, then selects the start controller (the preference, else the default). */
    bool LoadMIDIControllersFile(const std::string& path);
    const ControllerDescription& FindController(const std::string& name) const
    {
        return mDescriptions.FindController(name);
    }
    void GetConnectedControllers(std::vector<std::string>& out) const;
    const std::string& GetCurrentController() const { return mCurrentController; }
    const std::string& GetRequestedOutputName() const { return mRequestedOutputName; }
    /** The output port the standalone host opened for the controller. */
    void RecordOutputPortName(const std::string& name) { mRequestedOutputName = name; }
    std::string GetInputDeviceName() const;
    std::string GetOutputDeviceName() const;
    IMidiOutputPortFactory* GetPortFactory() const { return mFactory.get(); }

    // Selection.
    /** On the message thread only: makes the named controller current; false when its port failed. */
    bool SelectController(const std::string& name);
    /** 0 port failed, 1 port open, 2 no port needed or no device found. */
    std::int32_t SetCurrentController(const ControllerDescription& description, const std::vector<std::string>& devices,
                                      std::string inputName, std::string outputName);
    std::int32_t SetMidiOutput(const ControllerDescription& description, const std::string& inputName,
                               const std::string& outputName, std::int32_t index);
    bool SelectControllerForPort(const std::string& portName);
    void CloseControllerForPort(const std::string& portName);
    void SendInitActions(const ControllerDescription& description);
    void SendCloseActions(const ControllerDescription& description);

    // Routing.
    /** A change heard on another thread than the message thread (the host's, while it sets up
        the plug-in) is routed on the message thread, where the routing's state lives. */
    void ParamChanged(std::uint32_t id, const ParamValue& value, std::int32_t origin) override;
    /** Sends pending changes: one that produced output per tick when the controller asks for pauses. */
    void timerCallback();
    void SendCurrentValues();
    /** The RPN and NRPN assignments of a MIDI configuration (by channel × 16384 + number)
        become "rpn" and "nrpn" actions (protocol 1, item id the number) of the last loaded
        description of the configuration's name; a parameter that has an action keeps it, and
        an assignment that drives nothing makes none. */
    void AddRpnAssignmentsAsActions(const std::string& configName, const MidiRpnTable& rpn, const MidiRpnTable& nrpn);
    /** Listens to every parameter some description's actions use. */
    void RegisterParamListeners();
    const std::set<std::uint32_t>& GetListenedParameters() const { return mListenedParameters; }
    /** Binds the controller-number actions to the parameters learned for those numbers (-1: all numbers). */
    void SyncControllerAssignments(const std::function<std::int32_t(std::int32_t)>& paramOfController,
                                   std::int32_t controller);
    std::size_t GetPendingCount() const { return mPendingChanges.size(); }

    // The audio side (no allocation, no lock).
    bool IsActive() const { return mForwardingEnabled.load(std::memory_order_acquire); }
    std::int32_t GetMode() const { return mForwardMode.load(std::memory_order_acquire); }
    /** Switches forwarding; switching it on starts the send thread (nothing is queued while it
        is off, so an instance that never forwards has no thread of its own). Message thread. */
    void SetActive(bool active);
    void SetMode(std::int32_t mode) { mForwardMode.store(mode, std::memory_order_release); }
    /** Queues a note for forwarding (mode 1: its channel; mode 2: the part's channel). */
    virtual void SendNote(std::uint8_t pitch, std::uint8_t velocity, bool on, std::uint32_t slot, std::uint8_t channel);
    /** Wakes the send thread after the rings were filled; a wake-up is never lost. */
    void Wake();
    bool QueuesEmpty() const { return mNoteQueue.IsEmpty() && mParameterQueue.IsEmpty(); }
    /** Ends the send thread after a last drain (it does not start again); the rings are then
        the caller's to drain. */
    void StopSendThread();
    /** Drains of the send thread. */
    void DrainControlRing();
    void DrainParameterRing();
    void DrainForwardRing();
    /** How many times the send thread has drained the rings. */
    std::uint64_t GetDrainPasses() const { return mDrainPasses.load(std::memory_order_acquire); }

    /** The current controller's option: parameter changes made by MIDI controllers reset the
        editors' tooltip and message displays and are reported to the hardware output.
        Read on the thread that handles the host's controller changes. */
    bool mReportMidiChanges = false;

    LockFreeRing<NoteWord, 1024> mNoteQueue;
    LockFreeRing<ParameterEntry, 4096> mParameterQueue;
    LockFreeRing<ParameterEntry, 512> mControlQueue;

private:
    bool IsIgnoredOrigin(std::int32_t origin) const;
    bool IsCcEchoWindowOver(const ActionEntry& action) const;
    void Route(ActionEntry& action, std::uint32_t id, const ParamValue& value, std::int32_t origin);
    void Record(const ActionEntry& action, std::uint32_t id, const ParamValue& value);
    void Dispatch(const ActionEntry& action, std::uint32_t id, const ParamValue& value);
    bool DispatchIfChanged(const ActionEntry& action, const ParamValue& value);
    ActionEntry* ControlActionOf(ControllerDescription& description, std::uint32_t id);
    void StartTimer();
    void WaitAndSendQueueDataToOutput();

    /** What a call posted to the message thread reaches: the manager while it lives. */
    struct Reachable
    {
        std::mutex mMutex;
        OutputMidiManager* mManager;
    };
    std::shared_ptr<Reachable> mReachable;
    std::unique_ptr<IMidiOutputPortFactory> mFactory;
    OutputMidiServices mServices;
    ControllerDescriptions mDescriptions;
    std::unique_ptr<IOutputTimer> mTimer;
    Clock mClock;
    std::set<std::uint32_t> mListenedParameters;
    std::string mCurrentController;
    std::string mInputDeviceName;
    std::string mOutputDeviceName;
    std::string mRequestedOutputName;
    std::list<std::pair<std::uint32_t, ParamValue>> mPendingChanges;

    std::atomic<bool> mForwardingEnabled{false};
    std::atomic<std::int32_t> mForwardMode{0};
    std::atomic<bool> mStopRequested{false};
    std::atomic<bool> mWakePending{false};
    std::atomic<std::uint64_t> mDrainPasses{0};
    sem_t mWakeCount;
    std::thread mSendThread;
    bool mSendThreadEnded = false;
};
} // namespace Quilvane::WrapperLib
