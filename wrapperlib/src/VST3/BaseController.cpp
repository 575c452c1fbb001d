#include "VST3/BaseController.h"
#include "VST3/ControllerAliveToken.h"
#include "VST3/BaseProductHooks.h"

#include "Content/ContentLoader.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Params/IMidiControllerParamListener.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParamListenerRegistry.h"
#include "Macros/ParamMappingMgr.h"
#include "Midi/OutputHWManager.h"
#include "Midi/OutputMidiManager.h"
#include "Midi/ParvoltOutputPort.h"
#include "Processing/PlugInsManager.h"
#include "Processing/ProcessDataManager.h"
#include "Undo/UndoSystem.h"
#include "VST3/BaseControllerMessageListener.h"
#include "Processing/MessageThreadCall.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerLifecycle.h"
#include "VST3/ControllerLifetime.h"
#include "VST3/ControllerMidiControl.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/ControllerStateStore.h"
#include "VST3/DadarUIBuilder.h"
#include "Params/HostDetection.h"
#include "VST3/HostParameterContainer.h"
#include "VST3/PendingParamValues.h"
#include "VST3/ResourceFiles.h"
#include "VST3/ControllerPerformanceManager.h"

#include "CException.h"
#include "CLog.h"
#include "ContentConstants.h"
#include "DynamicLibrary.h"
#include "Resources.h"
#include "XMLUtils.h"
#include "stlutils.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "VST3/VersionnedPresetConverter.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

using namespace Steinberg;

namespace Quilvane::WrapperLib
{
namespace
{
constexpr std::int32_t kChangeFromHost = 2;
/** The change sources whose values other threads may send in bursts. */
constexpr std::int32_t kChangeFromHostAutomation = 0;
constexpr std::int32_t kChangeFromMidi = 5;
} // namespace

BaseController::BaseController(std::unique_ptr<IProductHooks> productHooks)
    : mProductHooks(productHooks != nullptr ? std::move(productHooks) : std::make_unique<BaseProductHooks>()),
      mLifecycle(std::make_unique<ControllerLifecycle>(
          ControllerLifecycle::Faces{*this, *this, *this, *this, *this, *this, *this, *this, *mProductHooks},
          ControllerLifecycle::Records{mMessageListener, mPresetManager, mSlotActions, mPerformanceManager, mConsole,
                                       mSlotPreferences, mHardware, mMidiControl})),
      mPerformanceManager(MakeFreshObject<ControllerPerformanceManager>()),
      mHardwareOutputs(std::make_unique<ControllerHardwareOutputs>(
          ControllerHardwareOutputs::Parts{*this, *this, mHardware, mPresetManager, *mLifecycle, *mProductHooks})),
      mProcessorHosting(std::make_unique<ControllerProcessorHosting>(
          ControllerProcessorHosting::Parts{*this, mSlotEngines, *this, mHardwareOutputs->OutputMidiManagerHeld(),
                                            mPerformanceManager, mStandaloneHost, mLifecycle->Facts(), mSampleRates})),
      mSlotEngines(std::make_unique<ControllerSlotEngines>(
          *this, *this,
          ControllerSlotEngines::Records{
              mPresetManager, mProcessorHosting->PlugInsManagerHeld(), mProcessorHosting->ProcessDataManagerHeld(),
              mMessageListener, mHostParams, mLifecycle->Facts(), mApplyingPresetData, mSlotGuiVisible,
              [this]() -> VersionnedPresetConverter& { return mProductHooks->GetPresetConverter(); }})),
      mMidiControl(std::make_unique<ControllerMidiControl>(
          *this,
          ControllerMidiControl::Records{*mSlotEngines, mDescriptorProxy, mHardwareOutputs->OutputMidiManagerHeld(),
                                         mHardwareOutputs->OutputHWManagerHeld(), mParamMappingMgr,
                                         mLifecycle->Facts()})),
      mSlotPreferences(std::make_unique<ControllerSlotPreferences>(
          ControllerSlotPreferences::Parts{*this, *mSlotEngines, *mMidiControl, *mLifecycle, mAccessibilityStatePath})),
      mHostParams(std::make_unique<ControllerHostParams>(*this, *this, *mMidiControl, *mLifecycle, *mMidiControl, *this,
                                                         *mSlotPreferences)),
      mEditor(std::make_unique<ControllerEditor>(
          ControllerEditor::Parts{*this, *this, *this, *mMidiControl, *mSlotEngines, *mLifecycle, *mPerformanceManager,
                                  mKeyColours, mSlotGuiVisible, mSampleRates})),
      mDescriptorProxy(kSlotCount, kProductIndex), mParamMappingMgr(std::make_unique<ParamMappingMgr>(
                                                       this, mMidiControl.get(), &mDescriptorProxy, mHostParams.get())),
      mStateStore(std::make_unique<ControllerStateStore>(
          *this, ControllerStateStore::Collaborators{mPresetManager, mProcessorHosting->ProcessDataManagerHeld(),
                                                     mProcessorHosting->PlugInsManagerHeld(),
                                                     mHardwareOutputs->OutputHWManagerHeld(), mMessageListener,
                                                     *mSlotEngines, mApplyingPresetData, *mHostParams, *mLifecycle,
                                                     *mMidiControl, mParamMappingMgr})),
      mSlotActions(std::make_unique<ControllerSlotActions>(ControllerSlotActions::Parts{
          mParamActionsXML, *mSlotEngines, *mProductHooks, *this, *this, *this, *mLifecycle})),
      mAlive(std::make_shared<OwnerAliveToken>()),
      mHardware(std::make_unique<HardwareControllerLink>(HardwareControllerLink::Parts{
          *this, *this, *mMidiControl, *mSlotEngines, mMidiControl->GetState(), *mSlotPreferences, mLifecycle->Facts(),
          mStandaloneHost, mPresetManager, mHardwareOutputs->OutputMidiManagerHeld(),
          mHardwareOutputs->OutputHWManagerHeld(), mMessageListener, mParamMappingMgr,
          [this](std::function<void()> call) { mEditor->AddEditorOperation(std::move(call)); }})),
      mConsole([this](const void* data) {
          return MakeRemoteConsole(ConsoleFaces{*this, mStandaloneHost, *this, mLifecycle->Performance(), *mSlotEngines,
                                                GetCommonNoteParamBase(), [this] { return mEditor->GetRootView(); }},
                                   data);
      })
{
    const std::int32_t constructionId = FirstCtorLastDtor::OnConstruct();
    try
    {
        CLog::LogParts("init", CLog::kDebug, "In : ", __FILE__, ":", __LINE__, " [", "BaseController", "] ",
                       static_cast<const void*>(this));
        mAlive->mAlive = true;
        if (constructionId == 1)
        {
            // The first controller of the process records how long the host
            // took from loading the bundle to running the message thread.
            std::shared_ptr<OwnerAliveToken> alive = mAlive;
            ControllerPerformanceManager* const performance = mPerformanceManager.get();
            juce::MessageManager::callAsync([alive, performance] {
                std::lock_guard<std::mutex> lock(alive->mMutex);
                if (!alive->mAlive)
                    return;
                const std::chrono::duration<float> elapsed = std::chrono::steady_clock::now() - GetBundleLoadTime();
                performance->RecordValue("Boot first message", "s", elapsed.count());
            });
        }
        SetResourceFiles(CurrentModuleName());
        std::string programData;
        stlutils::GetKnownFolder(0, programData);
        if (!programData.empty() && programData.back() == '/')
            programData.pop_back();
        mAccessibilityStatePath = programData + "/" + "Quilvane" + "/" + "AccessibilityState.txt";
    }
    catch (...)
    {
        {
            std::lock_guard<std::mutex> lock(mAlive->mMutex);
            mAlive->mAlive = false;
            mHardware->Retire();
        }
        FirstCtorLastDtor::OnDestruct("Last Destructor BaseController");
        throw;
    }
}

BaseController::~BaseController()
{
    CLog::LogParts("exit", CLog::kDebug, "In : ", __FILE__, ":", __LINE__, " [", "~BaseController", "] ",
                   static_cast<const void*>(this), " FirstCtorLastDtor::Id ", FirstCtorLastDtor::GetCount());
    // The MIDI learn work the message thread runs moves cells and writes parameters: it has
    // ended before any of them goes (a host may let the controller go from another thread,
    // without terminate, while it runs). The last release has stopped it already; this call
    // stops it for a controller deleted without one.
    if (mMidiControl != nullptr)
        mMidiControl->StopLearnWork();
    {
        std::lock_guard<std::mutex> lock(mAlive->mMutex);
        mAlive->mAlive = false;
    }
    mHardware->Retire();
    // No queued message or timer may reach a controller being destroyed.
    BaseControllerMessageListener::DestroyOnMessageThread(mMessageListener);
    // A controller initialised twice without terminate has two entries; none may outlive it.
    while (RunningControllers::Contains(mLifecycle.get()))
        RunningControllers::Unregister(mLifecycle.get());
    FirstCtorLastDtor::OnDestruct("Last Destructor BaseController");

    // The GUI built for the editor goes first: before the parameters its widgets follow,
    // and before the stream buffers its readers read. Then processing (its threads and
    // the processors), then what listens to parameters, then the parameters themselves.
    mEditor->CloseEditor();
    mProcessorHosting->ReleaseProcessing();
    mSlotActions->Clear();
    mLifecycle->ReleaseContentLoader();
    mHardwareOutputs->ReleaseHardwareManagers();
    mPresetManager.reset();
    mSlotEngines->ReleaseSlotObjects();
    HostParams().GetHostParameters().removeAll();
    HostParams().GetAlternateHostParameters().removeAll();
    // The MIDI control's feeds unregister from the host parameters, which go before it.
    mMidiControl->ReleaseFeeds();
}

void BaseController::lastReleased() noexcept
{
    // The destructors run next, a derived controller's first: the MIDI learn work has ended
    // before any of them (the destructor's own call then does nothing).
    if (mMidiControl != nullptr)
        mMidiControl->StopLearnWork();
}

// ---------------------------------------------------------------------------
// Resource files

void BaseController::SetResourceFiles(const std::string& moduleName)
{
    const ResourceFiles files = LocateResourceFiles(moduleName);
    mParamXML = files.mParamXML;
    mParamActionsXML = files.mParamActionsXML;
    mControllersXML = files.mControllersXML;
    mGUIXML = files.mGUIXML;
    mSlotEngines->PreferencesOf(0).SetFolder(files.mResourcesFolder);
    mSlotEngines->PreferencesOf(0, true).SetFolder(files.mResourcesFolder);
}

// ---------------------------------------------------------------------------
// Threads and messages

namespace
{
/** Posts a message to the controller's listener; while initialize sets up, once it hands its
    work over. */
void PostToListener(ControllerLifecycle& lifecycle, const std::unique_ptr<BaseControllerMessageListener>& listener,
                    juce::Message* message)
{
    const auto post = [&listener, message] {
        if (listener != nullptr)
            listener->postMessage(message);
        else
            juce::Message::Ptr(message).reset();
    };
    if (!lifecycle.HoldWhileSettingUp(post))
        post();
}
} // namespace

void BaseController::PostControllerMessage(std::int32_t kind, std::int32_t value, float floatValue)
{
    using Message = BaseControllerMessageListener::PostMessageToMessageQueue;
    std::unique_ptr<Message> message;
    if (kind == eResetSlots)
    {
        for (std::int32_t slot = 0; slot < kSlotCount; ++slot)
            mSlotEngines->MarkResetPending(slot);
        message = std::make_unique<Message>(eResetSlots, value, 0);
    }
    else
    {
        message = std::make_unique<Message>(kind, value, -1);
        message->mValue.SetFloat(floatValue);
    }
    if (mMessageListener == nullptr)
        return;
    if (!IsMessageThread())
    {
        PostToListener(*mLifecycle, mMessageListener, message.release());
        return;
    }
    mMessageListener->Handle(*message);
}

bool BaseController::SetParamData(std::int32_t changeKind, std::uint32_t id, ParamValue value)
{
    if (!IsMessageThread() && mMessageListener != nullptr)
    {
        // Host automation and MIDI controllers come as fast as other threads send them: their
        // values wait in the parameter's pending place, where a newer one replaces an older one,
        // and one pass of the message thread takes them all. Other changes (pulses among them)
        // each keep a message of their own.
        // While initialize sets up, a change waits in order with the other posted ones.
        if ((changeKind == kChangeFromHostAutomation || changeKind == kChangeFromMidi) && value.IsFloat() &&
            !mLifecycle->IsSettingUp())
        {
            switch (HostParams().GetPendingParamValues().Store(id, value.GetFloat(), changeKind))
            {
            case PendingParamValues::Stored::kQueuedFirst:
                mMessageListener->RequestDrain();
                return true;
            case PendingParamValues::Stored::kQueued:
                return true;
            case PendingParamValues::Stored::kNoRoom:
                break;
            }
        }
        auto* message = new BaseControllerMessageListener::PostMessageToMessageQueue(eSetParamData, changeKind,
                                                                                     static_cast<std::int32_t>(id));
        message->mValue = std::move(value);
        PostToListener(*mLifecycle, mMessageListener, message);
        return true;
    }
    return HostParams().SetParamDataNow(changeKind, id, std::move(value));
}

std::unique_lock<std::mutex> BaseController::HoldParameterWrites()
{
    return mMessageListener != nullptr ? mMessageListener->HoldMessagesAndTimers() : std::unique_lock<std::mutex>();
}

void BaseController::ApplyPendingEngineValues()
{
    if (mMessageListener != nullptr)
        mMessageListener->DrainDuePendingValues();
}

bool BaseController::HasPendingEngineValues() const
{
    return HostParams().GetPendingParamValues().IsDrainDue();
}

bool BaseController::SetParamValueIfChanged(std::int32_t changeKind, std::uint32_t id, ParamValue value)
{
    if (!IsMessageThread() && mMessageListener != nullptr)
    {
        auto* message = new BaseControllerMessageListener::PostMessageToMessageQueue(eSetParamDataIfChanged, changeKind,
                                                                                     static_cast<std::int32_t>(id));
        message->mValue = std::move(value);
        PostToListener(*mLifecycle, mMessageListener, message);
        return true;
    }
    const std::uint32_t slot = SlotOfParamId(id);
    if (slot >= static_cast<std::uint32_t>(kSlotCount))
    {
        CLog::LogParts("internal", CLog::kError, "GetSlotIdFromParamId", " out of range slot id ", "\n", "[LOG] ## ",
                       "outSlotId", " = ", slot, "\n", "[LOG] ## ", "mSlotNb", " = ", kSlotCount);
        return false;
    }
    BaseParameter* parameter = FindParamInterface(id, mSlotEngines->Context(static_cast<std::int32_t>(slot)));
    if (parameter == nullptr || parameter->GetValue().IsData() != value.IsData())
        return false;
    if (parameter->GetValue() == value)
        return true;
    return HostParams().SetParamDataNow(changeKind, id, std::move(value));
}

BaseParameter* BaseController::GetParamInterfaceForSlot(std::uint32_t id, IParamListener* listener)
{
    BaseParameter* parameter = nullptr;
    if (SlotOfParamId(id) < static_cast<std::uint32_t>(kSlotCount))
        parameter = FindParamInterface(id, mSlotEngines->ContextForParamId(id));
    if (parameter == nullptr)
    {
        CLog::LogParts("internal", CLog::kError, "Param not found (wrong id) ", id);
        CLog::LogParts("internal", CLog::kError, "paraminterface is null");
        throw std::out_of_range("ParamInterface " + std::to_string(id) + " not found");
    }
    if (listener != nullptr)
        HostParams().GetListenerRegistry().AddListener(id, listener);
    return parameter;
}

// ---------------------------------------------------------------------------
// Host parameter faces (slot 0)

int32 PLUGIN_API BaseController::getParameterCount()
{
    return HostParams().GetHostParameters().getParameterCount();
}

tresult PLUGIN_API BaseController::getParameterInfo(int32 paramIndex, Vst::ParameterInfo& info)
{
    const VstParam* parameter = HostParams().GetHostParameters().getParameterByHostIndex(paramIndex);
    if (parameter == nullptr)
        return kResultFalse;
    parameter->fillInfo(info);
    return kResultTrue;
}

tresult PLUGIN_API BaseController::getParamStringByValue(Vst::ParamID tag, Vst::ParamValue valueNormalized,
                                                         Vst::String128 string)
{
    const VstParam* parameter = HostParams().GetHostParameters().getParameter(tag);
    if (parameter == nullptr)
        return kResultFalse;
    String128 text{};
    parameter->toString(valueNormalized, text);
    std::copy(std::begin(text), std::end(text), string);
    return kResultTrue;
}

tresult PLUGIN_API BaseController::getParamValueByString(Vst::ParamID tag, Vst::TChar* string,
                                                         Vst::ParamValue& valueNormalized)
{
    const VstParam* parameter = HostParams().GetHostParameters().getParameter(tag);
    if (parameter == nullptr || string == nullptr)
        return kResultFalse;
    return parameter->fromString(reinterpret_cast<const TChar*>(string), valueNormalized) ? kResultTrue : kResultFalse;
}

Vst::ParamValue PLUGIN_API BaseController::normalizedParamToPlain(Vst::ParamID tag, Vst::ParamValue valueNormalized)
{
    const VstParam* parameter = HostParams().GetHostParameters().getParameter(tag);
    return parameter != nullptr ? parameter->toPlain(valueNormalized) : valueNormalized;
}

Vst::ParamValue PLUGIN_API BaseController::plainParamToNormalized(Vst::ParamID tag, Vst::ParamValue plainValue)
{
    const VstParam* parameter = HostParams().GetHostParameters().getParameter(tag);
    return parameter != nullptr ? parameter->toNormalized(plainValue) : plainValue;
}

// ---------------------------------------------------------------------------
// Message-thread operations

void BaseController::ResetAllSlots(std::int32_t slot, std::int32_t reason, std::function<void()> callback)
{
    if (slot >= 0 && slot < kSlotCount)
    {
        mSlotEngines->MarkResetPending(slot);
        if (slot == 0)
            mSlotEngines->MarkResetPending(0, true);
    }
    ResetSlots(slot, reason, callback);
}

void BaseController::ResetSlots(std::int32_t slot, std::int32_t reason, const std::function<void()>& callback)
{
    const auto resetOne = [&](std::int32_t index) {
        SlotRecord& record = mSlotEngines->RecordInUse(index);
        if (!record.mResetPending || record.mInstrumentIndex == 0)
            return false;
        const SlotData context = mSlotEngines->Context(index);
        ParameterDescriptors* set = InstrumentParamDescArray::GetInstance()->FindDescriptorSet(
            static_cast<std::uint32_t>(record.mInstrumentIndex));
        if (set != nullptr)
            for (std::size_t i = 0; i < set->mVstParamDescriptors.size(); ++i)
            {
                const ParameterDescriptor& descriptor = set->mVstParamDescriptors[i];
                const std::uint32_t id =
                    MakeVstParamId(static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(i));
                if (BaseParameter* parameter = WrapperLib::FindParamInterface(id, context))
                    parameter->UpdateValue(ParamValue(descriptor.mDefaultValue), reason,
                                           BaseParameter::kNotifyIfChanged);
            }
        record.mResetPending = false;
        return true;
    };
    if (slot == 0 || slot == -1)
    {
        for (std::int32_t index = 0; index < kSlotCount; ++index)
            if (resetOne(index) && callback)
                callback();
    }
    else if (slot > 0 && slot < kSlotCount)
    {
        resetOne(slot);
        if (callback)
            callback();
    }
    if (reason == 4 && (slot == 0 || slot == -1))
    {
        mMidiControl->ClearLearnAssignments();
        OnMidiAssignmentsReset();
    }
    else if (reason == 4 && slot > 0 && mSlotEngines->RecordInUse(slot).mInstrumentIndex == 0)
        OnMissingInstrument(slot);
    if (mPresetManager == nullptr)
        return;
    mPresetManager->RequireBrowserController();
}

void BaseController::NotifySamplerateUnsupported()
{
    if (mSampleRates.IsSupported())
        return;
    // No editor in this build: the notice is kept for the editor to show, and the host
    // is asked to restart with the new latency.
    mSampleRates.ShowNotice();
    if (componentHandler != nullptr)
        componentHandler->restartComponent(Vst::kLatencyChanged);
}

// ---------------------------------------------------------------------------
// Presets

bool BaseController::LoadDefaultPreset(const std::string& name)
{
    // The featured presets come with the preset subsystem: none is installed yet.
    (void)name;
    return false;
}

// ---------------------------------------------------------------------------
// Listener and parameters-modifier faces

void BaseController::ParamChanged(std::uint32_t id, const ParamValue& value, std::int32_t changeSource)
{
    constexpr std::int32_t kSourceHardwareReport = 6;
    // While the controller learns MIDI assignments, only the choice of a hardware controller acts.
    if (changeSource != kSourceHardwareReport && !mHardware->ApplyLearnGate(id, value))
        return;
    // A key that sounds or stops (whoever played it) shows on an NKS host's keyboard.
    if (const std::optional<std::uint32_t> notes = mSlotEngines->GetGeneralParamId(kGeneralKeyboardNote1, 0);
        notes && id >= *notes &&
        id - *notes < static_cast<std::uint32_t>(kReservedTableA[kGeneralKeyboardNote1].mCount))
    {
        mNKSNotifier.SendKeyState(static_cast<std::uint8_t>(id - *notes), value.GetFloat() > 0.0f ? 1 : 0);
        return;
    }
    // The hardware controller's commands (a position report of the hardware is none).
    if (changeSource != kSourceHardwareReport && mHardware->TakeChange(id, value, changeSource))
        return;
    // The editor's size, anti-aliasing and frame-rate parameters reach the GUI.
    if (value.IsFloat())
        mEditor->OnGUIParameterChanged(id, value.GetFloat(), changeSource);
    // What no rule consumed may colour the keys of an NKS keyboard.
    mKeyColours.Update(static_cast<std::int32_t>(id));
}

std::int32_t BaseController::GetSlotInstrumentId(std::uint32_t slot) const
{
    if (slot >= static_cast<std::uint32_t>(kSlotCount))
        return 0;
    return mSlotEngines->RecordInUse(static_cast<std::int32_t>(slot)).mInstrumentIndex;
}

std::optional<std::uint32_t> BaseController::GetCommonNoteParamBase() const
{
    return GetSlotNoteParamBase(0);
}

std::optional<std::uint32_t> BaseController::GetSlotNoteParamBase(std::uint32_t slot) const
{
    if (slot >= kReservedSlotCount)
        return std::nullopt;
    return mSlotEngines->GetGeneralParamId(kGeneralKeyboardNote1, static_cast<std::int32_t>(slot));
}

float BaseController::GetParamNormalized(std::uint32_t paramId) const
{
    const VstParam* parameter = mHostParams->GetHostParameters().getParameter(paramId);
    return parameter != nullptr ? static_cast<float>(parameter->getNormalized()) : 0.0f;
}
} // namespace Quilvane::WrapperLib

namespace Quilvane::WrapperLib
{
// ---------------------------------------------------------------------------
// The controller's MIDI faces

Steinberg::tresult PLUGIN_API BaseController::getMidiControllerAssignment(
    Steinberg::int32 busIndex, Steinberg::int16 channel, Steinberg::Vst::CtrlNumber midiControllerNumber,
    Steinberg::Vst::ParamID& id)
{
    return mMidiControl->GetMidiControllerAssignment(busIndex, channel, midiControllerNumber, id);
}

IMidiAssignmentQueries& BaseController::MidiAssignmentQueries()
{
    return *mMidiControl;
}

} // namespace Quilvane::WrapperLib
