#include "Midi/OutputMidiManager.h"
#include "Midi/MessageThreadTimer.h"
#include "Midi/MidiAssignments.h"

#include "CLog.h"

#include <juce_events/juce_events.h>

#include <pthread.h>

#include <algorithm>
#include <cerrno>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr auto kCcEchoWindow = std::chrono::milliseconds(50);

bool IsCurrentValueType(std::uint64_t type)
{
    return type == kSetValue || type == kSetLed || type == kSetValueWide || type == kSetProperty;
}
} // namespace

OutputMidiManager::OutputMidiManager(std::unique_ptr<IMidiOutputPortFactory> factory, OutputMidiServices services,
                                     ParamIdOf paramIdOf, ParamFactsOf paramFactsOf,
                                     std::unique_ptr<IOutputTimer> timer, Clock clock)
    : mReachable(std::make_shared<Reachable>()), mFactory(std::move(factory)), mServices(std::move(services)),
      mDescriptions(std::move(paramIdOf), std::move(paramFactsOf)), mTimer(std::move(timer)), mClock(std::move(clock))
{
    mReachable->mManager = this;
    if (!mTimer)
        mTimer = std::make_unique<MessageThreadTimer>([this] { timerCallback(); });
    if (!mClock)
        mClock = [] { return std::chrono::steady_clock::now(); };
    mSendCurrentValues = [this] { SendCurrentValues(); };
    sem_init(&mWakeCount, 0, 0);
}

OutputMidiManager::~OutputMidiManager()
{
    {
        // A posted change that runs now ends first; later ones find no manager.
        std::lock_guard<std::mutex> lock(mReachable->mMutex);
        mReachable->mManager = nullptr;
    }
    StopSendThread();
    sem_destroy(&mWakeCount);
    mTimer->Stop();
    SetPort(nullptr);
    mFactory.reset();
}

void OutputMidiManager::SetActive(bool active)
{
    if (active && !mSendThread.joinable() && !mSendThreadEnded)
        mSendThread = std::thread([this] { WaitAndSendQueueDataToOutput(); });
    mForwardingEnabled.store(active, std::memory_order_release);
}

void OutputMidiManager::StopSendThread()
{
    mSendThreadEnded = true;
    if (!mSendThread.joinable())
        return;
    mStopRequested.store(true, std::memory_order_release);
    sem_post(&mWakeCount);
    mSendThread.join();
}

bool OutputMidiManager::LoadMIDIControllersFile(const std::string& path)
{
    mTimer->Stop();
    mPendingChanges.clear();
    SetPort(nullptr);
    mCurrentController.clear();
    if (!mDescriptions.LoadMIDIControllersFile(path))
        return false;
    std::string start = mDescriptions.GetDefaultControllerName();
    if (mServices.preferredController)
        if (const std::string preferred = mServices.preferredController(); !preferred.empty())
            start = preferred;
    SelectController(start);
    return true;
}

void OutputMidiManager::GetConnectedControllers(std::vector<std::string>& out) const
{
    mDescriptions.GetConnectedControllers(
        mServices.listOutputDevices ? mServices.listOutputDevices() : std::vector<std::string>{}, out);
}

std::string OutputMidiManager::GetInputDeviceName() const
{
    if (!mInputDeviceName.empty())
        return mInputDeviceName;
    const ControllerDescription& current = FindController(mCurrentController);
    return current.inputNames.empty() ? std::string() : current.inputNames.front();
}

std::string OutputMidiManager::GetOutputDeviceName() const
{
    if (!mOutputDeviceName.empty())
        return mOutputDeviceName;
    const ControllerDescription& current = FindController(mCurrentController);
    return current.outputNames.empty() ? std::string() : current.outputNames.front();
}

bool OutputMidiManager::SelectController(const std::string& name)
{
    if (mServices.isMessageThread && !mServices.isMessageThread())
        return false;
    const std::vector<std::string> devices =
        mServices.listOutputDevices ? mServices.listOutputDevices() : std::vector<std::string>{};
    return SetCurrentController(FindController(name), devices, {}, {}) != 0;
}

std::int32_t OutputMidiManager::SetCurrentController(const ControllerDescription& description,
                                                     const std::vector<std::string>& devices, std::string inputName,
                                                     std::string outputName)
{
    CLog::LogParts("midi", CLog::kNotice, "OutputMidiManager::SetCurrentController ", description.name);
    if (HasPort() && description.name == mCurrentController && inputName.empty() && outputName.empty() &&
        std::find(devices.begin(), devices.end(), mOutputDeviceName) != devices.end())
    {
        inputName = mInputDeviceName;
        outputName = mOutputDeviceName;
    }
    SendCloseActions(FindController(mCurrentController));
    if (mServices.sendDisplayQuit)
        mServices.sendDisplayQuit();
    timerCallback();
    mTimer->Stop();
    mPendingChanges.clear();
    lastSentValues.clear();

    mCurrentController = description.name;
    SetMode(description.midiForward);
    mInputDeviceName.clear();
    mOutputDeviceName.clear();
    SetPort(nullptr);
    SetDeviceBytes(description.patchIdSetValues, description.patchIdGlobal);

    std::int32_t result = 2;
    if (description.openOutput && !description.outputNames.empty())
    {
        std::int32_t index = -1;
        const auto firstOf = [&devices](const std::string& name) {
            const auto found = std::find(devices.begin(), devices.end(), name);
            return found == devices.end() ? -1 : static_cast<std::int32_t>(found - devices.begin());
        };
        if (!outputName.empty())
            index = firstOf(outputName);
        else
            for (const std::string& device : devices)
            {
                CLog::LogParts("midi", CLog::kNotice, "OutputMidiManager::SetCurrentController Device found: ", device);
                for (std::size_t at = 0; at < description.outputNames.size(); ++at)
                {
                    if (description.Matches(device, description.outputNames[at]))
                    {
                        outputName = device;
                        index = firstOf(device);
                    }
                    if (description.Matches(device, description.inputNames[at]))
                        inputName = device;
                }
            }
        mRequestedOutputName = outputName;
        result = SetMidiOutput(description, inputName, outputName, index);
    }
    if (mServices.controllerChanged)
        mServices.controllerChanged(mCurrentController);
    return result;
}

std::int32_t OutputMidiManager::SetMidiOutput(const ControllerDescription& description, const std::string& inputName,
                                              const std::string& outputName, std::int32_t index)
{
    if (index < 0)
    {
        if (mServices.sendBrowserCommand)
            mServices.sendBrowserCommand(0);
        return 2;
    }
    if (IMidiOutputPort* open = GetPort())
        open->UnlockPort();
    mInputDeviceName = inputName;
    mOutputDeviceName = outputName;
    SetPort(mFactory ? mFactory->OpenPort(index) : nullptr);
    if (!HasPort())
    {
        CLog::LogParts("midi", CLog::kError, "OutputMidiManager::SetMidiOutput ", outputName, " Failed to open device");
        return 0;
    }
    CLog::LogParts("midi", CLog::kNotice, "OutputMidiManager::SetMidiOutput ", outputName, " open device");
    SendInitActions(description);
    return 1;
}

bool OutputMidiManager::SelectControllerForPort(const std::string& portName)
{
    const std::vector<std::string> devices =
        mServices.listOutputDevices ? mServices.listOutputDevices() : std::vector<std::string>{};
    std::string outputName;
    const ControllerDescription* found = mDescriptions.FindControllerForInputPort(portName, devices, outputName);
    if (found == nullptr)
        return false;
    SetCurrentController(*found, devices, portName, outputName);
    return true;
}

void OutputMidiManager::CloseControllerForPort(const std::string& portName)
{
    for (const ControllerDescription& description : mDescriptions.GetDescriptions())
        if (description.name == mCurrentController &&
            std::any_of(description.inputNames.begin(), description.inputNames.end(),
                        [&](const std::string& listed) { return description.Matches(portName, listed); }))
        {
            SendCloseActions(description);
            return;
        }
}

void OutputMidiManager::SendInitActions(const ControllerDescription& description)
{
    for (const ActionEntry& action : description.initActions)
        ExecuteAction(action, ParamValue(1.0f));
}

void OutputMidiManager::SendCloseActions(const ControllerDescription& description)
{
    timerCallback();
    for (const ActionEntry& action : description.closeActions)
        ExecuteAction(action, ParamValue(0.0f));
}

bool OutputMidiManager::IsIgnoredOrigin(std::int32_t origin) const
{
    return origin == kOriginNone || origin == kOriginOutputRing || (mServices.isAutomating && mServices.isAutomating());
}

bool OutputMidiManager::IsCcEchoWindowOver(const ActionEntry& action) const
{
    if (action.lastCCTime == std::chrono::steady_clock::time_point{})
        return true;
    return mClock() - action.lastCCTime > kCcEchoWindow;
}

ActionEntry* OutputMidiManager::ControlActionOf(ControllerDescription& description, std::uint32_t id)
{
    for (auto& [number, action] : description.controlActions)
        if (action.paramId >= 0 && static_cast<std::uint32_t>(action.paramId) == id)
            return &action;
    return nullptr;
}

void OutputMidiManager::ParamChanged(std::uint32_t id, const ParamValue& value, std::int32_t origin)
{
    // The send thread's drains stop here, before any state of the message thread is read.
    if (origin == kOriginNone || origin == kOriginOutputRing)
        return;
    if (mServices.isMessageThread && mServices.postToMessageThread && !mServices.isMessageThread())
    {
        mServices.postToMessageThread([reachable = mReachable, id, value, origin] {
            std::lock_guard<std::mutex> lock(reachable->mMutex);
            if (reachable->mManager != nullptr)
                reachable->mManager->ParamChanged(id, value, origin);
        });
        return;
    }
    if (IsIgnoredOrigin(origin) || !HasPort())
        return;
    ControllerDescription& current = mDescriptions.FindController(mCurrentController);
    if (const auto found = current.paramActions.find(id); found != current.paramActions.end())
        Route(found->second, id, value, origin);
    if (ActionEntry* control = ControlActionOf(current, id))
        Route(*control, id, value, origin);
}

void OutputMidiManager::Route(ActionEntry& action, std::uint32_t id, const ParamValue& value, std::int32_t origin)
{
    if (origin == kOriginMidiCC)
    {
        if (action.transmitFromCC)
            return Dispatch(action, id, value);
        action.lastCCTime = mClock();
        return Record(action, id, value);
    }
    if (origin == kOriginRpn)
        return action.transmitFromRPN ? Dispatch(action, id, value) : Record(action, id, value);
    if (action.transmitFromOther)
        Dispatch(action, id, value);
}

void OutputMidiManager::Record(const ActionEntry& action, std::uint32_t id, const ParamValue& value)
{
    lastSentValues[static_cast<std::int32_t>(id)] = value;
    if (action.async)
        mPendingChanges.remove_if([id](const auto& entry) { return entry.first == id; });
}

void OutputMidiManager::Dispatch(const ActionEntry& action, std::uint32_t id, const ParamValue& value)
{
    if (!IsCcEchoWindowOver(action))
        return;
    const auto pending = std::find_if(mPendingChanges.begin(), mPendingChanges.end(),
                                      [id](const auto& entry) { return entry.first == id; });
    if (action.async && pending != mPendingChanges.end())
        pending->second = value;
    else
        mPendingChanges.emplace_back(id, value);
    if (!mTimer->IsRunning())
        StartTimer();
}

void OutputMidiManager::StartTimer()
{
    mTimer->Start(1);
}

bool OutputMidiManager::DispatchIfChanged(const ActionEntry& action, const ParamValue& value)
{
    if (action.onlyIfChanged)
        if (const auto last = lastSentValues.find(action.paramId);
            last != lastSentValues.end() && last->second == value)
            return false;
    ExecuteAction(action, value);
    return true;
}

void OutputMidiManager::timerCallback()
{
    mTimer->Stop();
    ControllerDescription& current = mDescriptions.FindController(mCurrentController);
    for (auto entry = mPendingChanges.begin(); entry != mPendingChanges.end(); ++entry)
    {
        bool executed = false;
        if (const auto found = current.paramActions.find(entry->first); found != current.paramActions.end())
            executed = DispatchIfChanged(found->second, entry->second);
        if (ActionEntry* control = ControlActionOf(current, entry->first))
            executed = DispatchIfChanged(*control, entry->second) || executed;
        if (executed && current.sleepBetweenMessages)
        {
            if (entry->second.IsData())
                CLog::LogParts("midi", CLog::kInfo, "[OutputMidi] Processing ASYNC param ", entry->first,
                               " with value data");
            else
                CLog::LogParts("midi", CLog::kInfo, "[OutputMidi] Processing ASYNC param ", entry->first,
                               " with value ", entry->second.GetFloat());
            mPendingChanges.erase(entry);
            StartTimer();
            return;
        }
    }
    mPendingChanges.clear();
}

void OutputMidiManager::SendCurrentValues()
{
    ControllerDescription& current = mDescriptions.FindController(mCurrentController);
    const auto send = [&](const ActionEntry& action) {
        if (action.paramId == -1 || !IsCurrentValueType(action.type) || !mServices.currentValue)
            return;
        const ParamValue value = mServices.currentValue(static_cast<std::uint32_t>(action.paramId));
        if (current.sleepBetweenMessages)
            mPendingChanges.emplace_back(static_cast<std::uint32_t>(action.paramId), value);
        else
            ExecuteAction(action, value);
    };
    for (const auto& [id, action] : current.paramActions)
        send(action);
    for (const auto& [number, action] : current.controlActions)
        send(action);
    if (current.sleepBetweenMessages)
        StartTimer();
}

void OutputMidiManager::AddRpnAssignmentsAsActions(const std::string& configName, const MidiRpnTable& rpn,
                                                   const MidiRpnTable& nrpn)
{
    std::list<ControllerDescription>& descriptions = mDescriptions.GetDescriptions();
    const auto last = std::find_if(descriptions.rbegin(), descriptions.rend(),
                                   [&configName](const ControllerDescription& d) { return d.name == configName; });
    if (last == descriptions.rend())
        return;
    const auto add = [&last](const MidiRpnTable& table, ActionType type) {
        for (const auto& [key, assignment] : table)
        {
            const std::uint32_t paramId = assignment.mParamId;
            if (paramId == 0xFFFFFFFFu || last->paramActions.count(paramId) != 0)
                continue;
            ActionEntry action;
            action.type = type;
            action.version = 1;
            action.paramId = static_cast<std::int32_t>(paramId);
            action.itemId = key % MidiAssignments::kRpnNumbers;
            action.transmitFromCC = false;
            last->paramActions.emplace(paramId, action);
        }
    };
    add(rpn, kRpn);
    add(nrpn, kNrpn);
}

void OutputMidiManager::RegisterParamListeners()
{
    mListenedParameters.clear();
    for (const ControllerDescription& description : mDescriptions.GetDescriptions())
        for (const auto& [id, action] : description.paramActions)
            mListenedParameters.insert(id);
    if (mServices.addListener)
        for (const std::uint32_t id : mListenedParameters)
            mServices.addListener(id, this);
}

void OutputMidiManager::SyncControllerAssignments(const std::function<std::int32_t(std::int32_t)>& paramOfController,
                                                  std::int32_t controller)
{
    ControllerDescription& current = mDescriptions.FindController(mCurrentController);
    if (mDescriptions.IsEmptyDescription(current))
        return;
    for (auto& [number, action] : current.controlActions)
    {
        if (controller != -1 && number != controller)
            continue;
        const std::int32_t param = paramOfController ? paramOfController(number) : -1;
        action.paramId = param;
        if (param < 0)
            continue;
        if (mListenedParameters.insert(static_cast<std::uint32_t>(param)).second && mServices.addListener)
            mServices.addListener(static_cast<std::uint32_t>(param), this);
    }
}

void OutputMidiManager::SendNote(std::uint8_t pitch, std::uint8_t velocity, bool on, std::uint32_t slot,
                                 std::uint8_t channel)
{
    const std::uint8_t lane = GetMode() == 2 ? static_cast<std::uint8_t>((slot - 1) & 0x0F) : channel;
    const std::uint8_t status = static_cast<std::uint8_t>((on ? 0x90 : 0x80) | (lane & 0x0F));
    mNoteQueue.Push(
        NoteWord{{status, static_cast<std::uint8_t>(pitch & 0x7F), static_cast<std::uint8_t>(velocity & 0x7F)}});
}

void OutputMidiManager::Wake()
{
    // One post per batch of pushes: the send thread clears the mark before it drains, so a
    // push after that posts again and nothing waits unseen.
    if (!mWakePending.exchange(true, std::memory_order_acq_rel))
        sem_post(&mWakeCount);
}

void OutputMidiManager::DrainControlRing()
{
    ParameterEntry entry{};
    while (mControlQueue.Pop(entry))
        ParamChanged(static_cast<std::uint32_t>(entry.mParamId), ParamValue(entry.mValue), kOriginOutputRing);
}

void OutputMidiManager::DrainParameterRing()
{
    ParameterEntry entry{};
    while (mParameterQueue.Pop(entry))
        ParamChanged(static_cast<std::uint32_t>(entry.mParamId), ParamValue(entry.mValue), kOriginOutputRing);
}

void OutputMidiManager::DrainForwardRing()
{
    NoteWord word{};
    while (mNoteQueue.Pop(word))
    {
        PortLock lock(*this);
        if (!HasPort())
        {
            CLog::LogParts("midi", CLog::kError, "Cannot send midi message. Output port seems closed.");
            continue;
        }
        CLog::LogParts("midi", CLog::kDebug, "[MIDIForward] Send ", static_cast<int>(word.mBytes[0]), " ",
                       static_cast<int>(word.mBytes[1]), " ", static_cast<int>(word.mBytes[2]));
        SendMessage(MidiBytes(word.mBytes, word.mBytes + 3));
    }
}

void OutputMidiManager::WaitAndSendQueueDataToOutput()
{
    pthread_setname_np(pthread_self(), "OutputMidiMgr");
    while (true)
    {
        while (sem_wait(&mWakeCount) != 0 && errno == EINTR)
        {
        }
        mWakePending.store(false, std::memory_order_release);
        try
        {
            DrainControlRing();
            DrainParameterRing();
            DrainForwardRing();
        }
        catch (const std::exception&)
        {
            CLog::LogParts("message", CLog::kError,
                           "OutputMidiManager::WaitAndSendQueueDataToOutput working quit unexpectedly");
        }
        mDrainPasses.fetch_add(1, std::memory_order_acq_rel);
        if (mStopRequested.load(std::memory_order_acquire))
            return;
    }
}
} // namespace Quilvane::WrapperLib
