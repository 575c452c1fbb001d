// The hardware controller's commands that reach its link through the reserved
// parameters: the timed preset selection, SHIFT, the octave and transpose
// buttons with the parts they shift, the tab buttons and the part they
// control, undo and redo, and the steps every other change ends with.

#include "VST3/HardwareControllerLink.h"
#include "VST3/ControllerSlotPreferences.h"

#include "Macros/ParamMappingMgr.h"
#include "Midi/OutputHWManager.h"
#include "Midi/OutputMidiManager.h"
#include "Params/BaseParameter.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "Undo/UndoSystem.h"
#include "VST3/Accessibility.h"
#include "VST3/BaseControllerMessageListener.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/IControllerFace.h"
#include "VST3/IHardwareLinkHost.h"
#include "VST3/ReservedStepIndex.h"

#include "DeclarativeUI/IUndoSystem.h"

#include "CLog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr std::int32_t kSourceController = 2;
constexpr std::int32_t kSourceMidiController = 5;
/** The change sources whose browse commands are refused, one bit per source (0 to 11). */
constexpr std::uint32_t kBlockedSources = 2014;
constexpr std::int32_t kLastSource = 11;
/** The centre of the timed selection's relative encoder. */
constexpr float kEncoderCentre = 64.0f / 127.0f;
constexpr float kEncoderCentreWritten = 0.503937f;
constexpr int kTabLongPressMs = 1000;

/** A multi preset of two parts, each with its instrument. */
bool IsTwoPartPreset(const JuceQuilvaneLib::PresetDataId& id)
{
    return id.mode == 1 && (id.instrumentIndex == 60 || id.instrumentIndex == 1) && id.instrumentPart1 != 0 &&
           id.instrumentPart2 != 0;
}
} // namespace

bool HardwareControllerLink::IsBrowserCommandBlocked(std::int32_t source)
{
    // The browser itself refuses nothing: it has no overlay that hides its list from the hardware.
    if (mParts.mPresetManager != nullptr)
        mParts.mPresetManager->RequireBrowserController();
    if (source < 0 || source > kLastSource)
        return true;
    return (kBlockedSources >> static_cast<std::uint32_t>(source) & 1u) != 0;
}

void HardwareControllerLink::AnnounceForAccessibility(const std::string& text)
{
    WrapperLib::Accessibility::Announce(text);
}

HardwareControllerLink::HardwareRule
HardwareControllerLink::HandleHardwareCommandParam(std::uint32_t id, const ParamValue& value, std::int32_t source)
{
    static const ReservedName displayButtonsKind("HardwareDisplayControl1"), timeoutKind("Select Preset Timeout"),
        shiftKind("HW Controller Shift"), tabsKind("ControllerTabSelect1"), mapTabKind("MapControllerTab"),
        undoKind("HardwareUndoControl"), redoKind("HardwareRedoControl");
    struct Shift
    {
        ReservedName mKind;
        std::int32_t mDelta;
        bool mTranspose;
        const char* mEvent;
    };
    static const std::array<Shift, 4> shifts = {{{ReservedName("Oct Minus"), -1, false, "Oct Minus"},
                                                 {ReservedName("Oct Plus"), 1, false, "Oct Plus"},
                                                 {ReservedName("TransposePlus"), 1, true, "Transpose Plus"},
                                                 {ReservedName("TransposeMinus"), -1, true, "Transpose Minus"}}};
    const auto idOf = [this](const ReservedName& name) { return mParts.mHost.GetReservedParamId(name); };
    const auto is = [&idOf, id](const ReservedName& name) {
        const std::optional<std::uint32_t> reserved = idOf(name);
        return reserved && *reserved == id;
    };
    const auto usage = [this](const std::string& action, const std::string& detail) {
        if (mParts.mPresetManager != nullptr)
            mParts.mPresetManager->RecordUsageEvent("HW", action, detail, false);
    };
    const auto browser = [this]() -> JuceQuilvaneLib::PresetBrowserController& {
        JuceQuilvaneLib::PresetBrowserController& found =
            JuceQuilvaneLib::RequireBrowserController(mParts.mPresetManager.get());
        found.ReloadTags(0);
        return found;
    };

    // The eight display buttons act from the device alone (taken by DispatchHardwareInput);
    // from anywhere else, or without a hardware manager, nothing follows.
    if (const std::optional<std::uint32_t> buttons = idOf(displayButtonsKind);
        buttons && id >= *buttons && id - *buttons < 8)
        return HardwareRule::kStop;
    if (is(timeoutKind))
    {
        if (IsBrowserCommandBlocked(source))
            return HardwareRule::kStop;
        const float raw = value.GetFloat();
        if (raw == 0.0f || std::fabs(raw - kEncoderCentre) < 1e-6f || raw == kEncoderCentreWritten)
            return HardwareRule::kClosingSteps;
        const auto n = std::min<long>(std::lround(static_cast<double>(raw) * 127.0), 65);
        const std::int32_t step = n < 64 ? -1 : static_cast<std::int32_t>(n - 64);
        if (mParts.mPresetManager != nullptr)
        {
            JuceQuilvaneLib::PresetBrowserController& found = browser();
            found.Stepping().BrowseStep(step, 0.0f);
            found.Stepping().LoadSelectedPreset();
        }
        mParts.mFace.SetParamData(kSourceController, id, ParamValue(kEncoderCentre));
        return HardwareRule::kClosingSteps;
    }
    if (is(shiftKind))
    {
        if (IsBrowserCommandBlocked(source))
            return HardwareRule::kStop;
        // The device's own input went to its screens first (DispatchHardwareInput).
        HoldHardwareShift(value.GetFloat());
        return HardwareRule::kClosingSteps;
    }
    for (const Shift& shift : shifts)
    {
        if (!is(shift.mKind))
            continue;
        if (source != kSourceMidiController)
            return HardwareRule::kStop;
        if (value.GetFloat() > 0.0f)
        {
            usage(shift.mEvent, "");
            ShiftLinkedParts(shift.mDelta, shift.mTranspose);
        }
        return HardwareRule::kClosingSteps;
    }
    if (const std::optional<std::uint32_t> tabs = idOf(tabsKind); tabs && id >= *tabs && id - *tabs < 3)
    {
        if (source != kSourceMidiController)
            return HardwareRule::kStop;
        JuceQuilvaneLib::PresetBrowserController& found = browser();
        const std::uint32_t tab = id - *tabs;
        const bool pressed = value.GetFloat() > 0.0f;
        if (pressed)
        {
            static const std::array<const char*, 3> names = {"Live", "Part 1", "Part 2"};
            AnnounceForAccessibility(std::string("Select ") + names[tab]);
            usage("Pressed", names[tab]);
        }
        found.Browsing().SetTabPressed(tab, pressed);
        return HardwareRule::kClosingSteps;
    }
    if (is(mapTabKind))
    {
        if (source != kSourceMidiController)
            return HardwareRule::kStop;
        HandleTabLongPress(value.GetFloat() > 0.5f);
        return HardwareRule::kClosingSteps;
    }
    const bool undo = is(undoKind);
    if (undo || is(redoKind))
    {
        const bool pressed = value.GetFloat() > 0.5f;
        if (mParts.mOutputHWManager != nullptr)
            mParts.mOutputHWManager->Lights().UpdateUndoRedoLED(undo, pressed);
        if (source != kSourceMidiController || pressed)
            return HardwareRule::kStop;
        if (JuceQuilvaneLib::IUndoSystem* history = mParts.mFace.GetUndoSystem())
        {
            if (undo)
                history->Undo();
            else
                history->Redo();
        }
        return HardwareRule::kClosingSteps;
    }
    return HardwareRule::kNotMine;
}

bool HardwareControllerLink::ApplyClosingSteps(std::uint32_t id, const ParamValue& value, std::int32_t source)
{
    static const ReservedName latencyKind("LatencyUpdated"), startPageKind("StartPage"),
        softConnectKind("HardwareReceiveSoftConnect"), midiEventKind("MidiEvent");
    const auto is = [this, id](const ReservedName& name) {
        const std::optional<std::uint32_t> reserved = mParts.mHost.GetReservedParamId(name);
        return reserved && *reserved == id;
    };
    if (mParts.mPreferences.UpdateMpeState(id))
    {
        if (Steinberg::Vst::IComponentHandler* handler = mParts.mFace.GetComponentHandler())
            handler->restartComponent(Steinberg::Vst::kMidiCCAssignmentChanged);
        return true;
    }
    if (is(latencyKind))
    {
        const bool on = value.GetFloat() > 0.5f;
        Steinberg::Vst::IComponentHandler* handler = mParts.mFace.GetComponentHandler();
        if (!mLatencyUpdated && on && handler != nullptr)
            handler->restartComponent(Steinberg::Vst::kLatencyChanged);
        mLatencyUpdated = on;
        return true;
    }
    if (is(startPageKind))
        return true;
    if (is(softConnectKind) && source == kSourceMidiController)
    {
        // The hardware released the plug-in: the lock follows the port, the screen the release.
        if (mParts.mOutputHWManager != nullptr && value.GetFloat() < 0.5f)
        {
            UpdateControllerLockState();
            mParts.mOutputHWManager->SendSoftConnect(false);
        }
        return true;
    }
    if (is(midiEventKind))
    {
        // The browser panel shows that the controller sent something.
        if (mParts.mPresetManager != nullptr)
        {
            JuceQuilvaneLib::RequireBrowserController(mParts.mPresetManager.get()).View().NotifyMidiEvent();
        }
        return true;
    }
    return false;
}

void HardwareControllerLink::ShiftLinkedParts(std::int32_t delta, bool transpose)
{
    const bool twoPartMode = GetCurrentMidiControllerName() == "Talvex mk3" && mParts.mOutputHWManager != nullptr &&
                             mParts.mOutputHWManager->Lights().IsTwoPartMode();
    for (std::int32_t part = 1; part <= 2; ++part)
        if (mParts.mSlotEngines.Slots()[static_cast<std::size_t>(part)].mTransferMode ||
            (twoPartMode && mParts.mOutputHWManager->Lights().GetShortcutsPart() == part - 1))
            ShiftPartTransposeOrOctave(part, delta, transpose);
}

void HardwareControllerLink::ShiftPartTransposeOrOctave(std::int32_t part, std::int32_t delta, bool transpose)
{
    MarkHardwareModified();
    const std::string name = "Slot" + std::to_string(part) + (transpose ? "_Transpose" : "_TransposeOctave");
    const std::optional<std::uint32_t> id =
        part == 1 || part == 2 ? mParts.mHost.GetReservedParamId(name) : std::nullopt;
    BaseParameter* parameter = id ? mParts.mFace.FindParameter(*id) : nullptr;
    if (parameter == nullptr)
        return;
    RelativeSteps steps;
    steps.mSteps = delta;
    ApplyRelativeSteps(*id, steps);
    const std::vector<std::string>& names = parameter->GetItems();
    const std::string text =
        names.empty() ? std::string() : names[ReservedStepIndex(names.size(), parameter->GetValue().GetFloat())];
    if (mParts.mOutputHWManager != nullptr)
        mParts.mOutputHWManager->PartPages().ShowTransposeOctave(part, text, transpose, delta);
    AnnounceForAccessibility(std::string(transpose ? "Transpose" : "Octave") + " Part " + std::to_string(part) + " " +
                             text);
}

void HardwareControllerLink::HandleTabLongPress(bool pressed)
{
    if (pressed)
    {
        if (mParts.mMessageListener != nullptr)
            mParts.mMessageListener->startTimer(BaseControllerMessageListener::kLongPressTimer, kTabLongPressMs);
        return;
    }
    if (mParts.mMessageListener != nullptr)
        mParts.mMessageListener->stopTimer(BaseControllerMessageListener::kLongPressTimer);
    const JuceQuilvaneLib::PresetDataId preset = mParts.mPresetManager != nullptr
                                                     ? mParts.mPresetManager->GetCurrentPresetIdentity().id
                                                     : JuceQuilvaneLib::PresetDataId();
    const bool twoPart = IsTwoPartPreset(preset);
    if (mTabLongPressFired)
    {
        mTabLongPressFired = false;
        if (twoPart && mParts.mOutputHWManager != nullptr && mParts.mOutputHWManager->IsTvxe3())
        {
            mParts.mOutputHWManager->EnterBrowseState(mControlledTab != 0 ? OutputHWManager::kControllingPartState
                                                                          : OutputHWManager::kBrowsingPresetsState);
            mParts.mOutputHWManager->RedisplayShownPreset();
        }
        return;
    }
    if (GetCurrentMidiControllerName() == "Talvex Essential mk3" && !twoPart)
    {
        if (mParts.mOutputHWManager != nullptr)
            mParts.mOutputHWManager->ShowTwoLines(
                preset.instrumentPart1 != 0 || preset.instrumentPart2 != 0 ? "Single part" : "No Part",
                "Long press to edit", 0);
        return;
    }
    CycleControlledPart();
}

void HardwareControllerLink::OnTabLongPress()
{
    // One action per press: the release clears the flag.
    if (mTabLongPressFired)
        return;
    mTabLongPressFired = true;
    const bool twoPart =
        mParts.mPresetManager != nullptr && IsTwoPartPreset(mParts.mPresetManager->GetCurrentPresetIdentity().id);
    if (twoPart && GetCurrentMidiControllerName() == "Talvex Essential mk3" && mParts.mOutputHWManager != nullptr)
        mParts.mOutputHWManager->EnterBrowseState(mControlledTab == 2 ? OutputHWManager::kEditingPart2State
                                                                      : OutputHWManager::kEditingPart1State);
    else
        CycleControlledPart();
}

void HardwareControllerLink::CycleControlledPart()
{
    const std::optional<std::uint32_t> tab = mParts.mHost.GetReservedParamId("MapControllerTab");
    if (mParts.mPresetManager == nullptr || !tab)
        return;
    const JuceQuilvaneLib::PresetData preset = mParts.mPresetManager->GetCurrentPresetIdentity();
    const std::int32_t current = mControlledTab;
    std::int32_t next = (current + 1) % 3;
    const bool firstPartEmpty = !preset.parts.empty() && preset.parts.front().instrumentIndex == 0;
    if (firstPartEmpty)
        next = 1;
    else if (mParts.mOutputHWManager != nullptr && mParts.mOutputHWManager->IsTvxe3() &&
             mParts.mOutputHWManager->GetBrowseStateId() != OutputHWManager::kAddingOrReplacingPartState)
        mParts.mOutputHWManager->EnterBrowseState(next != 0 ? OutputHWManager::kControllingPartState
                                                            : OutputHWManager::kBrowsingPresetsState);
    if (IsTwoPartPreset(preset.id))
    {
        JuceQuilvaneLib::RequireBrowserController(mParts.mPresetManager.get());
        mParts.mFace.SetParamData(kSourceController, *tab, ParamValue(static_cast<float>(next) / 3.0f));
    }
    else if (mParts.mParamMappingMgr != nullptr)
        mParts.mParamMappingMgr->SlotButtons().ProcessHwEventSelectSlot(current, next);
    mControlledTab = next;
}
} // namespace Quilvane::WrapperLib
