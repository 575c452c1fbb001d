// The controller's side of the hardware controller: choosing a controller
// from the reserved "MIDI Controller" list, opening its port (with the notice
// that lets the musician free the port and retry), the port's lock, and what
// the maker's standalone host and the controller tell each other about ports.

#include "VST3/BaseController.h"

#include "Midi/OutputHWManager.h"
#include "Midi/OutputMidiManager.h"
#include "Midi/JuceMidiOutputPort.h"
#include "Midi/ParvoltOutputPort.h"
#include "Params/HostDetection.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "Processing/MessageThreadCall.h"
#include "VST3/ControllerAliveToken.h"
#include "VST3/ReservedStepIndex.h"
#include "VST3/ControllerLifecycle.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/UIBuilder.h"

#include "CLog.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr std::int32_t kSourceHost = 0;
constexpr std::int32_t kSourceController = 2;
constexpr std::int32_t kSourceMidiController = 5;
constexpr const char* kStandaloneHost = "Standalone Quilvane";
/** How long the notice's "Retry" waits before trying the port again. */
constexpr int kRetryDelayMs = 200;
/** How long a release of the controller's lock waits. */
constexpr int kReleaseDelayMs = 50;
/** The port's answer while this instance holds the controller. */
constexpr std::int32_t kLockHeld = 2;

// The kinds of the standalone host's messages sent here.
constexpr std::int32_t kHostInputPort = 1;
constexpr std::int32_t kHostInputChannel = 14;

} // namespace

std::unique_ptr<IMidiOutputPortFactory> BaseController::CreateMidiOutputPortFactory()
{
    try
    {
        return std::make_unique<ParvoltOutputPortFactory>(nullptr);
    }
    catch (const std::exception& error)
    {
        // The maker's MIDI-output library is not installed on most systems: not an
        // error; the toolkit's MIDI outputs serve.
        CLog::LogParts("midi", CLog::kInfo, "The MIDI-output library is not used: ", error.what());
    }
    return std::make_unique<JuceMidiOutputPortFactory>();
}

void BaseController::RunLater(int milliseconds, std::function<void()> call)
{
    if (mDelayedCall)
        mDelayedCall(milliseconds, std::move(call));
    else
        juce::Timer::callAfterDelay(milliseconds, std::move(call));
}

void BaseController::TryOpenMidiPort(const std::string& name)
{
    if (mOutputMidiManager == nullptr)
        return;
    // The port is opened on the message thread: a choice made on another thread (the
    // host's, at start-up) is tried there, rather than reported as a port that failed. The
    // host's thread waits meanwhile, so that the two never change the controller's
    // parameters at once.
    juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr)
        return;
    if (!messages->isThisTheMessageThread())
    {
        std::shared_ptr<AliveToken> alive = mAlive;
        CallOnMessageThreadWithin(
            [alive, name] {
                std::lock_guard<std::mutex> lock(alive->mMutex);
                if (alive->mController != nullptr)
                    alive->mController->TryOpenMidiPort(name);
            },
            "Opening the MIDI controller's port", LateCall::kRunLater);
        return;
    }
    if (mOutputMidiManager->SelectController(name))
        return;
    const ControllerDescription& description = mOutputMidiManager->FindController(name);
    const std::int32_t family = GetHostKind();
    if ((description.flags & kSingleInstanceLink) == 0 || family == HostDetection::kKindProTools ||
        family == HostDetection::kKindDigitalPerformer)
        return;
    if (mSlotEngines->Slots()[0].mInstrumentUI != nullptr)
        ShowPortNotice(name);
    else
        mEditor->AddEditorOperation([this, name] { ShowPortNotice(name); });
}

void BaseController::ShowPortNotice(const std::string& name)
{
    auto* builder =
        dynamic_cast<JuceQuilvaneLib::DeclarativeUI::UIBuilder*>(mSlotEngines->Slots()[0].mInstrumentUI.get());
    if (builder == nullptr)
        return;
    auto* popup = dynamic_cast<JuceQuilvaneLib::IMessagePopup*>(builder->FindComponent("MessagePopup"));
    if (popup == nullptr || popup->GetTypeName() != "MessagePopup")
        return;
    popup->Reset(JuceQuilvaneLib::IMessagePopup::kError);
    popup->SetTitle("Information");
    const std::string port = mOutputMidiManager != nullptr ? mOutputMidiManager->GetRequestedOutputName() : name;
    IMidiOutputPortFactory* factory = mOutputMidiManager != nullptr ? mOutputMidiManager->GetPortFactory() : nullptr;
    popup->SetMessage(GetHostName() == kStandaloneHost || factory == nullptr ? "Couldn't open port " + port + "."
                                                                             : factory->GetOpenFailureMessage(port));
    popup->SetButton(
        1, "Cancel", [] { return true; }, true);
    std::shared_ptr<AliveToken> alive = mAlive;
    popup->SetButton(
        0, "Retry",
        [this, alive, name] {
            RunLater(kRetryDelayMs, [alive, name] {
                std::lock_guard<std::mutex> lock(alive->mMutex);
                if (alive->mController != nullptr)
                    alive->mController->TryOpenMidiPort(name);
            });
            return true;
        },
        true);
    popup->Show();
}

void BaseController::SetSelectedMidiController(const std::string& name)
{
    mSlotEngines->Record(0).mPreferences.SetValue("MidiController", name);
    mLifecycle->Facts().mChosenControllerName = name;
    JuceQuilvaneLib::PresetBrowserController* browser =
        mPresetManager != nullptr ? &mPresetManager->RequireBrowserController() : nullptr;
    if (mOutputHWManager != nullptr && mOutputHWManager->ScreenModel().BuildSysexBrowser(name, false))
        mOutputHWManager->RefreshDisplay(true);
    if (browser != nullptr)
        browser->View().SetControllerName(name);
}

void BaseController::RebuildHardwareScreens()
{
    if (mOutputHWManager == nullptr)
        return;
    // A rebuild comes from the editor: what the device's screens throw ends here, logged.
    try
    {
        if (mOutputHWManager->ScreenModel().BuildSysexBrowser("", true))
            mOutputHWManager->RefreshDisplay(true);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("controllers", CLog::kError, "Hardware screens not shown again: ", error.what());
    }
}

void BaseController::SetControllerLockState(std::int32_t state)
{
    if (mPresetManager != nullptr)
        mPresetManager->RequireBrowserController().View().SetMidiFocusState(state);
    const std::optional<std::uint32_t> lock = GetReservedParamId("MIDI Controller Lock");
    if (!lock || (state != 0 && state != 1 && state != kLockHeld))
        return;
    SetParamData(kSourceController, *lock, ParamValue(state == kLockHeld ? 1.0f : 0.0f));
}

void BaseController::UpdateControllerLockState()
{
    IMidiOutputPort* port = mOutputMidiManager != nullptr ? mOutputMidiManager->GetPort() : nullptr;
    SetControllerLockState(port != nullptr && port->GetLockState() == kLockHeld ? kLockHeld : 0);
}

void BaseController::ReleaseMidiController()
{
    std::shared_ptr<AliveToken> alive = mAlive;
    RunLater(kReleaseDelayMs, [alive] {
        std::lock_guard<std::mutex> lock(alive->mMutex);
        BaseController* controller = alive->mController;
        if (controller == nullptr || controller->mOutputMidiManager == nullptr)
            return;
        if (IMidiOutputPort* port = controller->mOutputMidiManager->GetPort())
            port->UnlockPort();
    });
}

bool BaseController::HandleHardwareControllerParam(std::uint32_t id, const ParamValue& value, std::int32_t source)
{
    static const ReservedName inputChannelKind("GlobalInputMidiChannel"), lockKind("MIDI Controller Lock"),
        saveKind("HardwareSaveControl"), controllerKind("MIDI Controller");
    const auto is = [this, id](const ReservedName& name) {
        const std::optional<std::uint32_t> reserved = GetReservedParamId(name);
        return reserved && *reserved == id;
    };
    const auto names = [this, id]() -> const std::vector<std::string>& {
        static const std::vector<std::string> none;
        const BaseParameter* parameter = FindParameter(id);
        return parameter != nullptr ? parameter->GetItems() : none;
    };
    if (is(inputChannelKind))
    {
        const auto channel = static_cast<std::uint8_t>(ReservedStepIndex(names().size(), ReservedFloat(value)));
        mStandaloneHost.Post(kHostInputChannel, &channel, 1);
        return true;
    }
    if (is(lockKind))
    {
        if (source == kSourceController)
            return true;
        const std::string controller = mOutputMidiManager != nullptr ? mOutputMidiManager->GetCurrentController() : "";
        if (value.IsFloat() && value.GetFloat() > 0.5f)
        {
            if (controller.empty())
                return true;
            ForwardBrowserText(controller);
            UpdateControllerLockState();
            if (mOutputHWManager != nullptr)
            {
                mOutputHWManager->SendSoftConnect(true);
                mOutputHWManager->RefreshDisplay(true);
            }
        }
        else
            ReleaseMidiController();
        return true;
    }
    if (is(saveKind))
    {
        // A press counts when the loaded preset can be saved over; the button's light follows it.
        JuceQuilvaneLib::PresetBrowserController* browser =
            mPresetManager != nullptr ? &mPresetManager->RequireBrowserController() : nullptr;
        const bool pressed = ReservedFloat(value) > 0.5f && browser != nullptr && browser->CanSaveCurrentPreset();
        if (mOutputHWManager != nullptr)
            mOutputHWManager->Lights().ApplyHardwareParamChange(pressed);
        if (source == kSourceMidiController && pressed)
            browser->RequestSaveFromToolbar(false);
        return true;
    }
    if (!is(controllerKind))
        return false;

    const std::vector<std::string>& list = names();
    if (list.empty())
        return true;
    const std::string name = list[ReservedStepIndex(list.size(), ReservedFloat(value))];
    // Without a description file the list holds only a placeholder: no controller to choose.
    if (mOutputMidiManager == nullptr || mOutputMidiManager->FindController(name).name != name)
        return true;
    SetCurrentFallbackMidiConfigName(name);
    TryOpenMidiPort(name);
    if (const std::optional<std::uint32_t> text = GetReservedParamId("MidiControllerName"))
    {
        std::vector<std::uint8_t> bytes(mSlotEngines->DescriptorOf(*text).GetDataSize(), 0);
        std::memcpy(bytes.data(), name.data(), std::min(bytes.size(), name.size()));
        SetParamData(source, *text, ParamValue(bytes.data(), bytes.size()));
    }
    if (source == kSourceHost)
    {
        if (IsCurrentConfigFactory() && !IsCurrentConfigModified())
            SelectConfigForController(name);
    }
    else if (mOutputMidiManager != nullptr)
    {
        const std::string input = mOutputMidiManager->GetInputDeviceName();
        const std::string output = mOutputMidiManager->GetOutputDeviceName();
        if (!input.empty())
        {
            mStandaloneHost.PostText(kHostInputPort, input);
            if (!output.empty() && output != input)
                mStandaloneHost.PostText(kHostInputPort, output);
        }
    }
    if (mPresetManager != nullptr)
    {
        // The browser follows the chosen controller's browsing capabilities, then its name.
        JuceQuilvaneLib::PresetBrowserController& browser = mPresetManager->RequireBrowserController();
        const std::uint64_t flags = mOutputMidiManager->FindController(name).flags;
        const auto has = [flags](std::uint64_t flag) { return (flags & flag) != 0; };
        browser.mHardwareCapabilities = {has(kCanSelectFilteringMode),   has(kLockInCategory),
                                         has(kAddBackButtonInCategory),  has(kSelectFirstPresetOnCategoryChange),
                                         has(kDontDisplayLikeAnimation), has(kIncludeAllTypeSubtypeOnlyOnController),
                                         has(kSingleInstanceLink)};
        browser.GetTypesFilter().mIncludeAllTypesAndSubtypes = has(kIncludeAllTypeSubtype);
        if (has(kCanSelectFilteringMode))
            mPresetManager->SetFilterModeParameter(browser.mHardwareShift ? 0.0f : 1.0f);
        browser.View().SetControllerName(name);
    }
    return true;
}

Steinberg::tresult BaseController::QueryStandaloneHostPort(void** obj)
{
    std::call_once(mStandaloneHostLinkMade, [this] {
        mStandaloneHostLink = std::make_unique<StandaloneHostLink>(*static_cast<Steinberg::Vst::IEditController*>(this),
                                                                   mStandaloneHost, mStandaloneHost);
    });
    addRef();
    *obj = static_cast<IStandaloneHostPort*>(mStandaloneHostLink.get());
    return Steinberg::kResultOk;
}
} // namespace Quilvane::WrapperLib
