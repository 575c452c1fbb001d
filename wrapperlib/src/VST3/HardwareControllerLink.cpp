// The hardware controller's link: choosing a controller from the reserved
// "MIDI Controller" list, opening its port (with the notice that lets the
// musician free the port and retry), the port's lock, the shaping of the raw
// values its encoders and buttons send, its own controls, its display and its
// save light. The commands and the browsing are in HardwareLinkCommands.cpp
// and HardwareLinkBrowsing.cpp.

#include "VST3/HardwareControllerLink.h"

#include "Midi/Controllers/SysexComponent.h"
#include "Midi/MidiConfigManager.h"
#include "Midi/OutputHWManager.h"
#include "Midi/OutputMidiManager.h"
#include "Params/BaseParameter.h"
#include "Params/HostDetection.h"
#include "Params/ParamIds.h"
#include "Params/ParameterDescriptor.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "Processing/MessageThreadCall.h"
#include "VST3/ControllerHostFacts.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/IControllerFace.h"
#include "VST3/IHardwareLinkHost.h"
#include "VST3/ReservedParameters.h"
#include "VST3/ReservedStepIndex.h"
#include "VST3/SlotData.h"
#include "VST3/StandaloneHostExchange.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/UIBuilder.h"

#include "CLog.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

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

/** The centre of a relative encoder: 64 of 127. */
constexpr float kEncoderCentre = 64.0f / 127.0f;
constexpr float kEncoderCentreWritten = 0.503937f;

/** Last raw values of absolute knobs and toggle states, shared by every controller. */
std::map<std::uint32_t, float>& EncoderMemory()
{
    static std::map<std::uint32_t, float> memory;
    return memory;
}

std::map<std::uint32_t, float>& ToggleMemory()
{
    static std::map<std::uint32_t, float> memory;
    return memory;
}
} // namespace

HardwareControllerLink::HardwareControllerLink(Parts parts)
    : mParts(std::move(parts)), mAlive(std::make_shared<Alive>())
{
    mAlive->mLink = this;
}

HardwareControllerLink::~HardwareControllerLink()
{
    Retire();
}

void HardwareControllerLink::Retire()
{
    std::lock_guard<std::mutex> lock(mAlive->mMutex);
    mAlive->mLink = nullptr;
}

void HardwareControllerLink::WhileAlive(const std::shared_ptr<Alive>& alive,
                                        const std::function<void(HardwareControllerLink&)>& step)
{
    std::lock_guard<std::mutex> lock(alive->mMutex);
    if (alive->mLink != nullptr)
        step(*alive->mLink);
}

void HardwareControllerLink::RunLater(int milliseconds, std::function<void()> call)
{
    if (mDelayedCall)
        mDelayedCall(milliseconds, std::move(call));
    else
        juce::Timer::callAfterDelay(milliseconds, std::move(call));
}

std::string HardwareControllerLink::GetCurrentMidiControllerName() const
{
    return mNameSource ? mNameSource() : mParts.mFacts.mChosenControllerName;
}

bool HardwareControllerLink::TakeChange(std::uint32_t id, const ParamValue& value, std::int32_t source)
{
    constexpr std::int32_t kSourceHardwareController = 5;
    try
    {
        const std::uint32_t rule = RemapBrowsingParam(id);
        if (source == kSourceHardwareController && DispatchHardwareInput(rule, value, id))
            return true;
        if (HandleMidiChannelParam(rule, value) || HandleHardwareControllerParam(rule, value, source))
            return true;
        HardwareRule outcome = HandleHardwareCommandParam(rule, value, source);
        if (outcome == HardwareRule::kNotMine)
            outcome = HandleBrowsingCommandParam(rule, value, source, id);
        return outcome == HardwareRule::kStop || ApplyClosingSteps(rule, value, source);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("midi", CLog::kError, "MIDI controller change not applied: ", error.what());
        return true;
    }
}

// ---------------------------------------------------------------------------
// The port and its lock

void HardwareControllerLink::TryOpenMidiPort(const std::string& name)
{
    if (mParts.mOutputMidiManager == nullptr)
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
        std::shared_ptr<Alive> alive = mAlive;
        CallOnMessageThreadWithin(
            [alive, name] { WhileAlive(alive, [&name](HardwareControllerLink& link) { link.TryOpenMidiPort(name); }); },
            "Opening the MIDI controller's port", LateCall::kRunLater);
        return;
    }
    if (mParts.mOutputMidiManager->SelectController(name))
        return;
    const ControllerDescription& description = mParts.mOutputMidiManager->FindController(name);
    const std::int32_t family = mParts.mFacts.mHostKind;
    if ((description.flags & kSingleInstanceLink) == 0 || family == HostDetection::kKindProTools ||
        family == HostDetection::kKindDigitalPerformer)
        return;
    if (mParts.mSlotEngines.Slots()[0].mInstrumentUI != nullptr)
        ShowPortNotice(name);
    else
        mParts.mWhenEditorExists([this, name] { ShowPortNotice(name); });
}

void HardwareControllerLink::ShowPortNotice(const std::string& name)
{
    auto* builder =
        dynamic_cast<JuceQuilvaneLib::DeclarativeUI::UIBuilder*>(mParts.mSlotEngines.Slots()[0].mInstrumentUI.get());
    if (builder == nullptr)
        return;
    auto* popup = dynamic_cast<JuceQuilvaneLib::IMessagePopup*>(builder->FindComponent("MessagePopup"));
    if (popup == nullptr || popup->GetTypeName() != "MessagePopup")
        return;
    popup->Reset(JuceQuilvaneLib::IMessagePopup::kError);
    popup->SetTitle("Information");
    const std::string port =
        mParts.mOutputMidiManager != nullptr ? mParts.mOutputMidiManager->GetRequestedOutputName() : name;
    IMidiOutputPortFactory* factory =
        mParts.mOutputMidiManager != nullptr ? mParts.mOutputMidiManager->GetPortFactory() : nullptr;
    popup->SetMessage(mParts.mFace.HostFacts().mHostName == kStandaloneHost || factory == nullptr
                          ? "Couldn't open port " + port + "."
                          : factory->GetOpenFailureMessage(port));
    popup->SetButton(
        1, "Cancel", [] { return true; }, true);
    std::shared_ptr<Alive> alive = mAlive;
    popup->SetButton(
        0, "Retry",
        [this, alive, name] {
            RunLater(kRetryDelayMs, [alive, name] {
                WhileAlive(alive, [&name](HardwareControllerLink& link) { link.TryOpenMidiPort(name); });
            });
            return true;
        },
        true);
    popup->Show();
}

void HardwareControllerLink::SetSelectedMidiController(const std::string& name)
{
    mParts.mSlotEngines.PreferencesOf(0).SetValue("MidiController", name);
    mParts.mFacts.mChosenControllerName = name;
    JuceQuilvaneLib::PresetBrowserController* browser =
        mParts.mPresetManager != nullptr ? &mParts.mPresetManager->RequireBrowserController() : nullptr;
    if (mParts.mOutputHWManager != nullptr && mParts.mOutputHWManager->ScreenModel().BuildSysexBrowser(name, false))
        mParts.mOutputHWManager->RefreshDisplay(true);
    if (browser != nullptr)
        browser->View().SetControllerName(name);
}

void HardwareControllerLink::RebuildHardwareScreens()
{
    if (mParts.mOutputHWManager == nullptr)
        return;
    // A rebuild comes from the editor: what the device's screens throw ends here, logged.
    try
    {
        if (mParts.mOutputHWManager->ScreenModel().BuildSysexBrowser("", true))
            mParts.mOutputHWManager->RefreshDisplay(true);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("controllers", CLog::kError, "Hardware screens not shown again: ", error.what());
    }
}

void HardwareControllerLink::SetControllerLockState(std::int32_t state)
{
    if (mParts.mPresetManager != nullptr)
        mParts.mPresetManager->RequireBrowserController().View().SetMidiFocusState(state);
    const std::optional<std::uint32_t> lock = mParts.mHost.GetReservedParamId("MIDI Controller Lock");
    if (!lock || (state != 0 && state != 1 && state != kLockHeld))
        return;
    mParts.mFace.SetParamData(kSourceController, *lock, ParamValue(state == kLockHeld ? 1.0f : 0.0f));
}

void HardwareControllerLink::UpdateControllerLockState()
{
    IMidiOutputPort* port = mParts.mOutputMidiManager != nullptr ? mParts.mOutputMidiManager->GetPort() : nullptr;
    SetControllerLockState(port != nullptr && port->GetLockState() == kLockHeld ? kLockHeld : 0);
}

void HardwareControllerLink::ReleaseMidiController()
{
    std::shared_ptr<Alive> alive = mAlive;
    RunLater(kReleaseDelayMs, [alive] {
        WhileAlive(alive, [](HardwareControllerLink& link) {
            if (link.mParts.mOutputMidiManager == nullptr)
                return;
            if (IMidiOutputPort* port = link.mParts.mOutputMidiManager->GetPort())
                port->UnlockPort();
        });
    });
}

bool HardwareControllerLink::HandleHardwareControllerParam(std::uint32_t id, const ParamValue& value,
                                                           std::int32_t source)
{
    static const ReservedName inputChannelKind("GlobalInputMidiChannel"), lockKind("MIDI Controller Lock"),
        saveKind("HardwareSaveControl"), controllerKind("MIDI Controller");
    const auto is = [this, id](const ReservedName& name) {
        const std::optional<std::uint32_t> reserved = mParts.mHost.GetReservedParamId(name);
        return reserved && *reserved == id;
    };
    const auto names = [this, id]() -> const std::vector<std::string>& {
        static const std::vector<std::string> none;
        const BaseParameter* parameter = mParts.mFace.FindParameter(id);
        return parameter != nullptr ? parameter->GetItems() : none;
    };
    if (is(inputChannelKind))
    {
        const auto channel = static_cast<std::uint8_t>(ReservedStepIndex(names().size(), ReservedFloat(value)));
        mParts.mStandaloneHost.Post(kHostInputChannel, &channel, 1);
        return true;
    }
    if (is(lockKind))
    {
        if (source == kSourceController)
            return true;
        const std::string controller =
            mParts.mOutputMidiManager != nullptr ? mParts.mOutputMidiManager->GetCurrentController() : "";
        if (value.IsFloat() && value.GetFloat() > 0.5f)
        {
            if (controller.empty())
                return true;
            mParts.mHost.ForwardBrowserText(controller);
            UpdateControllerLockState();
            if (mParts.mOutputHWManager != nullptr)
            {
                mParts.mOutputHWManager->SendSoftConnect(true);
                mParts.mOutputHWManager->RefreshDisplay(true);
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
            mParts.mPresetManager != nullptr ? &mParts.mPresetManager->RequireBrowserController() : nullptr;
        const bool pressed =
            ReservedFloat(value) > 0.5f && browser != nullptr && browser->Saves().CanSaveCurrentPreset();
        if (mParts.mOutputHWManager != nullptr)
            mParts.mOutputHWManager->Lights().ApplyHardwareParamChange(pressed);
        if (source == kSourceMidiController && pressed)
            browser->Saves().RequestSaveFromToolbar(false);
        return true;
    }
    if (!is(controllerKind))
        return false;

    const std::vector<std::string>& list = names();
    if (list.empty())
        return true;
    const std::string name = list[ReservedStepIndex(list.size(), ReservedFloat(value))];
    // Without a description file the list holds only a placeholder: no controller to choose.
    if (mParts.mOutputMidiManager == nullptr || mParts.mOutputMidiManager->FindController(name).name != name)
        return true;
    mParts.mMidiConfigs.SetCurrentFallbackMidiConfigName(name);
    TryOpenMidiPort(name);
    if (const std::optional<std::uint32_t> text = mParts.mHost.GetReservedParamId("MidiControllerName"))
    {
        std::vector<std::uint8_t> bytes(mParts.mSlotEngines.DescriptorOf(*text).GetDataSize(), 0);
        std::memcpy(bytes.data(), name.data(), std::min(bytes.size(), name.size()));
        mParts.mFace.SetParamData(source, *text, ParamValue(bytes.data(), bytes.size()));
    }
    if (source == kSourceHost)
    {
        if (mParts.mMidiConfigs.IsCurrentConfigFactory() && !mParts.mMidiConfigs.IsCurrentConfigModified())
            mParts.mMidiConfigs.SelectConfigForController(name);
    }
    else if (mParts.mOutputMidiManager != nullptr)
    {
        const std::string input = mParts.mOutputMidiManager->GetInputDeviceName();
        const std::string output = mParts.mOutputMidiManager->GetOutputDeviceName();
        if (!input.empty())
        {
            mParts.mStandaloneHost.PostText(kHostInputPort, input);
            if (!output.empty() && output != input)
                mParts.mStandaloneHost.PostText(kHostInputPort, output);
        }
    }
    if (mParts.mPresetManager != nullptr)
    {
        // The browser follows the chosen controller's browsing capabilities, then its name.
        JuceQuilvaneLib::PresetBrowserController& browser = mParts.mPresetManager->RequireBrowserController();
        const std::uint64_t flags = mParts.mOutputMidiManager->FindController(name).flags;
        const auto has = [flags](std::uint64_t flag) { return (flags & flag) != 0; };
        browser.Browsing().SetHardwareCapabilities(
            {has(kCanSelectFilteringMode), has(kLockInCategory), has(kAddBackButtonInCategory),
             has(kSelectFirstPresetOnCategoryChange), has(kDontDisplayLikeAnimation),
             has(kIncludeAllTypeSubtypeOnlyOnController), has(kSingleInstanceLink)});
        browser.Filters().GetTypesFilter().mIncludeAllTypesAndSubtypes = has(kIncludeAllTypeSubtype);
        if (has(kCanSelectFilteringMode))
            mParts.mPresetManager->SetFilterModeParameter(browser.Browsing().IsHardwareShiftHeld() ? 0.0f : 1.0f);
        browser.View().SetControllerName(name);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Hardware value shaping

std::int32_t HardwareControllerLink::DecodeRelativeEncoder(std::uint32_t id, float value)
{
    const std::string controller = GetCurrentMidiControllerName();
    if (controller == "Generic 9 Knobs" || controller == "Generic 9 Knobs + 9 Faders" ||
        controller == "Generic MIDI Controller")
    {
        // Absolute knobs: the direction of the move, or of the end a knob sits at.
        std::map<std::uint32_t, float>& memory = EncoderMemory();
        const auto found = memory.find(id);
        if (found == memory.end())
        {
            memory.emplace(id, value);
            return 0;
        }
        const float old = found->second;
        found->second = value;
        if (value != old)
            return value > old ? 1 : -1;
        return value > 0.5f ? 1 : -1;
    }
    if (value == 0.0f || std::fabs(value - kEncoderCentre) < 1e-6f || value == kEncoderCentreWritten)
        return 0;
    mParts.mFace.SetParamData(kSourceController, id, ParamValue(kEncoderCentreWritten));
    const auto delta = static_cast<std::int32_t>(std::lround(static_cast<double>(value) * 127.0)) - 64;
    return ShapeEncoderSteps(delta);
}

std::int32_t HardwareControllerLink::ShapeEncoderSteps(std::int32_t delta)
{
    const std::int32_t sign = (delta > 0) - (delta < 0);
    if (GetCurrentMidiControllerName() != "Pocora mkII")
        return sign;
    // Five ticks make one step; a change of direction starts over.
    if ((sign < 0 && mStepAccumulator > 0.0f) || (sign > 0 && mStepAccumulator < 0.0f))
        mStepAccumulator = 0.0f;
    mStepAccumulator += 0.2f * static_cast<float>(sign);
    if (mStepAccumulator > -1.0f + 1e-4f && mStepAccumulator < 1.0f - 1e-4f)
        return 0;
    const auto steps = static_cast<std::int32_t>(std::lround(mStepAccumulator));
    mStepAccumulator = 0.0f;
    return steps;
}

void HardwareControllerLink::ApplyRelativeSteps(std::uint32_t id, const RelativeSteps& steps)
{
    if (id == 0xFFFFFFFFu)
        return;
    float delta = (static_cast<float>(steps.mSteps) + steps.mFraction) / 127.0f;
    const std::uint32_t slot = SlotOfParamId(id);
    if (slot >= static_cast<std::uint32_t>(IControllerFace::kSlotCount))
        return;
    BaseParameter* parameter =
        WrapperLib::FindParamInterface(id, mParts.mSlotEngines.Context(static_cast<std::int32_t>(slot)));
    if (parameter == nullptr)
        return;
    const std::size_t items = parameter->GetItems().size();
    if (items > 0)
    {
        const float entry = 1.0f / static_cast<float>(items);
        delta = steps.mSteps > 0 ? std::max(delta, entry) : std::min(delta, -entry);
    }
    const float current = parameter->GetValue().GetFloat();
    mParts.mFace.SetParamData(kSourceController, id, ParamValue(std::clamp(current + delta, 0.0f, 1.0f)));
}

float HardwareControllerLink::ApplyMomentaryToggle(std::uint32_t id, float value)
{
    if (GetCurrentMidiControllerName() != "Velkira" ||
        mParts.mFace.HostFacts().mHostCode != HostDetection::kBitwigStudio)
        return value;
    float& state = ToggleMemory()[id];
    state = state != 0.0f ? 0.0f : 1.0f;
    return state;
}

// ---------------------------------------------------------------------------
// The hardware's own controls

namespace
{
/** The hardware's own controls, by their kind in the reserved host table: the eight display
    buttons, then the browse encoder's turn and its push, the SHIFT button and the back button. */
constexpr std::size_t kBrowseTurnControl = 8;
constexpr std::size_t kBrowsePushControl = 9;
constexpr std::size_t kShiftControl = 10;
constexpr std::size_t kBackControl = 11;
constexpr std::size_t kHardwareControlCount = 12;
const std::array<std::int32_t, kHardwareControlCount>& HardwareControlKinds()
{
    static const std::array<std::int32_t, kHardwareControlCount> kinds = [] {
        const auto kindOf = [](const std::string& name) {
            for (std::size_t index = 0; index < kReservedTableB.size(); ++index)
                if (name == kReservedTableB[index].mName)
                    return static_cast<std::int32_t>(index);
            return -1;
        };
        std::array<std::int32_t, kHardwareControlCount> found{};
        for (std::size_t button = 0; button < kBrowseTurnControl; ++button)
            found[button] = kindOf("HardwareDisplayControl" + std::to_string(button + 1));
        found[kBrowseTurnControl] = kindOf("Browse Preset");
        found[kBrowsePushControl] = kindOf("Validate Preset");
        found[kShiftControl] = kindOf("HW Controller Shift");
        found[kBackControl] = kindOf("HardwareBackControl");
        return found;
    }();
    return kinds;
}

} // namespace

void HardwareControllerLink::HoldHardwareShift(float value)
{
    CLog::LogParts("midi", CLog::kWarning, "[MidiController] SHIFT ", value);
    PresetManager* presets = mParts.mPresetManager.get();
    JuceQuilvaneLib::PresetBrowserController* browser = presets != nullptr ? presets->GetBrowserController() : nullptr;
    if (browser == nullptr)
        return;
    browser->Browsing().SetHardwareShift(value != 0.0f);
    if (browser->Browsing().IsHardwareShiftHeld())
        return;
    // Released: the filter overlay SHIFT opened on the panel closes, the device shows the selection.
    if (JuceQuilvaneLib::IPresetBrowserPanel* panel = browser->View().GetPresetBrowser())
        panel->CloseFilterOverlay();
    // With an editor open, its browser page built or not (the selection needs no view).
    if (browser->View().GetBrowserView() != nullptr || browser->View().HasBrowserViewMaker())
        if (OutputHWManager* hardware = mParts.mOutputHWManager.get())
            hardware->ShowBrowserSelection();
}

bool HardwareControllerLink::DispatchHardwareInput(std::uint32_t id, const ParamValue& value, std::uint32_t changedId)
{
    if (mParts.mOutputHWManager == nullptr || !value.IsFloat())
        return false;
    // The device's soft-connect input (the internal "HardwareReceiveSoftConnect"): it asks for
    // the plug-in's mode.
    constexpr std::int32_t kReceiveSoftConnect = 21;
    if (std::uint32_t softConnect = 0;
        mParts.mSlotEngines.GetReservedInternalParamId(kReceiveSoftConnect, 0, softConnect) && softConnect == id)
    {
        if (value.GetFloat() < 0.5f)
            return false;
        try
        {
            mParts.mOutputHWManager->OnSoftConnect();
        }
        catch (const std::exception& error)
        {
            CLog::LogParts("controllers", CLog::kError, "Hardware soft connect: ", error.what());
        }
        return true;
    }
    const std::array<std::int32_t, kHardwareControlCount>& kinds = HardwareControlKinds();
    std::size_t control = 0;
    const auto isControl = [this, id](std::int32_t kind) {
        std::uint32_t found = 0;
        return kind >= 0 && mParts.mSlotEngines.GetReservedVstParamId(kind, 0, found) && found == id;
    };
    while (control < kinds.size() && !isControl(kinds[control]))
        ++control;
    if (control == kinds.size())
        return false;
    const float raw = value.GetFloat();
    // A device action never ends the host's call that carried it: what the screens' actions
    // throw (a missing preset browser) ends here, logged.
    try
    {
        if (control < kBrowseTurnControl)
        {
            // The browser is made ready as for every browsing command (the first waits for a
            // database fill still running), and the screens' filter lists need its counts, also
            // when it was never shown.
            if (PresetManager* presets = mParts.mPresetManager.get())
                if (JuceQuilvaneLib::PresetBrowserController* browser = presets->GetBrowserController())
                {
                    browser->ReloadTags(0);
                    browser->EnsureFilterListsEnabled();
                }
            mParts.mOutputHWManager->OnScreenButton(static_cast<std::uint32_t>(control), raw > 0.5f);
        }
        else if (control == kShiftControl)
            HoldHardwareShift(raw);
        else if (control == kBackControl)
            mParts.mOutputHWManager->ScreenModel().OfferSysexKind(HardwareEvent::kBackButton, raw > 0.5f);
        else if (control == kBrowsePushControl)
            mParts.mOutputHWManager->OnEncoderPress(ApplyMomentaryToggle(changedId, raw) >= 0.5f);
        else if (const std::int32_t steps = DecodeRelativeEncoder(changedId, raw); steps != 0)
            mParts.mOutputHWManager->OnEncoderTurn(steps, 0.0f);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("controllers", CLog::kError, "Hardware input ", id, ": ", error.what());
    }
    return true;
}
// ---------------------------------------------------------------------------
// The display and the save light

void HardwareControllerLink::RefreshHardwareModifiedState()
{
    if (mParts.mOutputHWManager == nullptr)
        return;
    mParts.mOutputHWManager->Lights().SetPresetModified(mParts.mPresetManager != nullptr &&
                                                        mParts.mPresetManager->mModified);
    mParts.mOutputHWManager->Lights().ApplyHardwareParamChange(false);
}

void HardwareControllerLink::MarkHardwareModified()
{
    if (mParts.mOutputHWManager == nullptr || mParts.mOutputHWManager->Lights().IsPresetModified())
        return;
    mParts.mOutputHWManager->Lights().SetPresetModified(true);
    mParts.mOutputHWManager->Lights().ApplyHardwareParamChange(false);
}

bool HardwareControllerLink::SetHardwareDisplayText(const std::string& text)
{
    std::uint32_t id = 0;
    if (!mParts.mSlotEngines.GetReservedInternalParamId(9, 0, id))
        return false;
    BaseParameter* parameter = mParts.mFace.FindParameter(id);
    if (parameter == nullptr)
        return false;
    // The text is cut to the parameter's data capacity and sent as it is: the device reads
    // every byte it is given, so none is added.
    const std::size_t capacity = mParts.mSlotEngines.DescriptorOf(id).GetDataSize();
    const std::string bytes = text.substr(0, capacity);
    mParts.mFace.HostParams().SetParamDataNow(2, id, ParamValue(bytes.data(), bytes.size()));
    return true;
}
} // namespace Quilvane::WrapperLib
