// The hardware controller's preset browsing: the reserved parameters of its
// browse and validate controls (shared by one encoder on controllers that fix
// their browsing parameters), its filter, previous/next and value-sending
// buttons, the learn gate, the MIDI channel and takeover choices, and the
// browse, validate and status commands they drive on the preset browser; the
// part editors' MIDI channel and key-range steps.

#include "VST3/HardwareControllerLink.h"
#include "VST3/ControllerSlotPreferences.h"

#include "Midi/ControllerDescription.h"
#include "Midi/OutputHWManager.h"
#include "Midi/OutputMidiManager.h"
#include "Params/BaseParameter.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "VST3/BaseControllerMessageListener.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/IControllerFace.h"
#include "VST3/IHardwareLinkHost.h"
#include "VST3/ControllerMidiState.h"
#include "VST3/ReservedStepIndex.h"

#include "CLog.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr std::int32_t kOwnChange = 2;
constexpr std::int32_t kAssignedControl = 5;
constexpr int kValidateLongPressMs = 1000;
constexpr const char* kBrowsingPresets = "Browsing presets, ";

bool IsZeroStep(const HardwareControllerLink::RelativeSteps& step)
{
    return step.mSteps == 0 && step.mFraction == 0.0f;
}

/** A validate button's press arms the long-press timer, its release disarms it;
    true for the press. */
bool ArmLongPress(BaseControllerMessageListener* listener, bool pressed)
{
    if (listener != nullptr && pressed)
        listener->startTimer(BaseControllerMessageListener::kBrowseValidationTimer, kValidateLongPressMs);
    else if (listener != nullptr)
        listener->stopTimer(BaseControllerMessageListener::kBrowseValidationTimer);
    return pressed;
}
} // namespace

std::uint64_t HardwareControllerLink::GetSelectedControllerFlags() const
{
    if (mParts.mOutputMidiManager == nullptr)
        return 0;
    const std::string current = mParts.mOutputMidiManager->GetCurrentController();
    if (current.empty())
        return 0;
    return mParts.mOutputMidiManager->FindController(current).flags;
}

JuceQuilvaneLib::PresetBrowserController* HardwareControllerLink::ReadyHardwareBrowser()
{
    if (mParts.mPresetManager == nullptr)
        return nullptr;
    JuceQuilvaneLib::PresetBrowserController* browser =
        &JuceQuilvaneLib::RequireBrowserController(mParts.mPresetManager.get());
    browser->ReloadTags(0);
    return browser;
}

std::uint32_t HardwareControllerLink::RemapBrowsingParam(std::uint32_t id)
{
    if ((GetSelectedControllerFlags() & kFixBrowsingParams) == 0)
        return id;
    JuceQuilvaneLib::RequireBrowserController(mParts.mPresetManager.get());
    // One encoder and its push: the presets, or with SHIFT held the filters.
    const bool shift = mParts.mPresetManager->GetBrowserController()->Browsing().IsHardwareShiftHeld();
    static const ReservedName browsePresetKind("Browse Preset"), browseFilterKind("Browse Filter"),
        validatePresetKind("Validate Preset"), validateFilterKind("Validate Filter");
    const auto swap = [&](const ReservedName& from, const ReservedName& to) {
        const std::optional<std::uint32_t> source = mParts.mHost.GetReservedParamId(from);
        const std::optional<std::uint32_t> target = mParts.mHost.GetReservedParamId(to);
        if (!source || !target || *source != id)
            return false;
        id = *target;
        return true;
    };
    if (shift)
    {
        if (!swap(browsePresetKind, browseFilterKind))
            swap(validatePresetKind, validateFilterKind);
    }
    else if (!swap(browseFilterKind, browsePresetKind))
        swap(validateFilterKind, validatePresetKind);
    return id;
}

bool HardwareControllerLink::ApplyLearnGate(std::uint32_t id, const ParamValue& value)
{
    static const ReservedName assignKind("MIDI Assign"), controllerKind("MIDI Controller");
    const std::optional<std::uint32_t> assign = mParts.mHost.GetReservedParamId(assignKind);
    std::atomic<bool>& learn = mParts.mMidiState.mLearnOn;
    if (assign && *assign == id)
    {
        learn = ReservedFloat(value) >= 0.5f;
        return true;
    }
    if (!learn.load())
        return true;
    const std::optional<std::uint32_t> controller = mParts.mHost.GetReservedParamId(controllerKind);
    return controller && *controller == id;
}

bool HardwareControllerLink::HandleMidiChannelParam(std::uint32_t id, const ParamValue& value)
{
    static const ReservedName channelKind("MIDI Channel");
    const std::optional<std::uint32_t> channelId = mParts.mHost.GetReservedParamId(channelKind);
    if (!channelId || *channelId != id)
        return false;
    const BaseParameter* parameter = mParts.mFace.FindParameter(id);
    const std::size_t count = parameter != nullptr ? parameter->GetItems().size() : 0;
    const auto channel = static_cast<std::int32_t>(ReservedStepIndex(count, ReservedFloat(value)));
    std::atomic<std::int32_t>& current = mParts.mMidiState.mMidiInputChannel;
    if (current.exchange(channel) == channel)
        return true;
    if (Steinberg::Vst::IComponentHandler* handler = mParts.mFace.GetComponentHandler())
        handler->restartComponent(Steinberg::Vst::kMidiCCAssignmentChanged);
    return true;
}

HardwareControllerLink::HardwareRule HardwareControllerLink::HandleBrowsingCommandParam(std::uint32_t id,
                                                                                        const ParamValue& value,
                                                                                        std::int32_t source,
                                                                                        std::uint32_t changedId)
{
    static const ReservedName browsePresetKind("Browse Preset"), validatePresetKind("Validate Preset"),
        browseFilterKind("Browse Filter"), validateFilterKind("Validate Filter"),
        multiFilterKind("Select Multi Filter"), talvexFilterKind("Select TalvexMk2 Filter"),
        previousKind("Previous Preset"), nextKind("Next Preset"), clearFiltersKind("Clear Filters"),
        filterPresetKind("Active Filter Preset"), filterCategoryKind("Active Filter Category"),
        browseBackKind("Browse Back"), backControlKind("HardwareBackControl"),
        sendValuesKind("SendValuesToMIDIController"), takeOverKind("MIDITakeOverMode"),
        accessibilityKind("EnableAccessibility");
    const auto is = [this, id](const ReservedName& name) {
        const std::optional<std::uint32_t> reserved = mParts.mHost.GetReservedParamId(name);
        return reserved && *reserved == id;
    };
    const auto usage = [this](const std::string& action) {
        if (mParts.mPresetManager != nullptr)
            mParts.mPresetManager->RecordUsageEvent("HW", action, "", false);
    };
    const auto browser = [this]() -> JuceQuilvaneLib::PresetBrowserController& {
        return JuceQuilvaneLib::RequireBrowserController(mParts.mPresetManager.get());
    };
    // The rules of the browse commands refuse the sources that are no musician's.
    const auto blocked = [this, source] { return IsBrowserCommandBlocked(source); };

    if (is(browsePresetKind))
    {
        if (blocked())
            return HardwareRule::kStop;
        // The encoder that turned returns to its centre, whichever command it stands for.
        if (const std::int32_t steps = DecodeRelativeEncoder(changedId, ReservedFloat(value)); steps != 0)
        {
            if (mParts.mOutputHWManager != nullptr)
                mParts.mOutputHWManager->OnBrowseTurn(steps, 0.0f);
            else
                BrowsePreset(RelativeSteps{steps, 0.0f});
        }
        return HardwareRule::kClosingSteps;
    }
    if (is(validatePresetKind))
    {
        if (blocked())
            return HardwareRule::kStop;
        const bool pressed = ApplyMomentaryToggle(changedId, ReservedFloat(value)) >= 0.5f;
        if (mParts.mOutputHWManager != nullptr)
            mParts.mOutputHWManager->OnBrowsePress(pressed);
        else
            ValidatePreset(pressed);
        return HardwareRule::kClosingSteps;
    }
    if (is(browseFilterKind))
    {
        if (blocked())
            return HardwareRule::kStop;
        BrowseFilter(RelativeSteps{DecodeRelativeEncoder(changedId, ReservedFloat(value)), 0.0f}, true);
        return HardwareRule::kClosingSteps;
    }
    if (is(validateFilterKind))
    {
        if (blocked())
            return HardwareRule::kStop;
        ValidateFilter(ApplyMomentaryToggle(changedId, ReservedFloat(value)) >= 0.5f);
        return HardwareRule::kClosingSteps;
    }
    if (is(multiFilterKind))
    {
        if (blocked())
            return HardwareRule::kStop;
        // This browser selects one filter value at a time: a press always ends back at 0.
        if (ReservedFloat(value) >= 0.5f)
            mParts.mFace.SetParamData(kOwnChange, id, ParamValue(0.0f));
        return HardwareRule::kClosingSteps;
    }
    if (is(talvexFilterKind))
    {
        if (blocked())
            return HardwareRule::kStop;
        JuceQuilvaneLib::PresetBrowserController* ready = ReadyHardwareBrowser();
        // 128 steps; the odd ones choose snapshot step / 2 + 1 of the shown filter display.
        const auto step =
            static_cast<std::int32_t>(std::clamp(std::trunc(ReservedFloat(value) * 128.0f), 0.0f, 127.0f));
        if (ready == nullptr || step % 2 == 0)
            return HardwareRule::kClosingSteps;
        ready->View().MakeBrowserView();
        ready->Browsing().ExitCategoryBrowsing(true);
        const std::int32_t number = step / 2 + 1;
        mParts.mPresetManager->RecordUsageEvent("HW", "Snapshot", number);
        // This browser keeps no snapshots of its filter displays: there is none to select.
        std::size_t display = 0;
        if (const std::optional<std::uint32_t> shown =
                mParts.mHost.GetReservedParamId("Hardware TalvexMk2 Filter Display"))
            if (const BaseParameter* parameter = mParts.mFace.FindParameter(*shown);
                parameter != nullptr && !parameter->GetItems().empty())
                display = ReservedStepIndex(parameter->GetItems().size(), mParts.mFace.GetParamFloat(*shown));
        CLog::LogParts("midi", CLog::kInfo, "Select TalvexMk2 Filter: no snapshot ", number, " of filter display ",
                       display);
        return HardwareRule::kClosingSteps;
    }
    const bool previous = is(previousKind);
    if (previous || is(nextKind))
    {
        if (blocked())
            return HardwareRule::kStop;
        JuceQuilvaneLib::PresetBrowserController& found = browser();
        const float raw = ReservedFloat(value);
        found.Browsing().SetAdjacentPressed(previous, raw > 0.0f);
        if (raw == 0.0f)
            return HardwareRule::kStop;
        usage(previous ? "Previous" : "Next");
        const bool filtering = (GetSelectedControllerFlags() & kCanSelectFilteringMode) != 0;
        if (filtering && found.Browsing().IsHardwareShiftHeld())
            mParts.mFace.SetParamData(kOwnChange, id, ParamValue(0.0f));
        // SHIFT steps through the browsed filter values, on controllers that choose their filtering.
        const bool presetsOnly = !(filtering && found.Browsing().IsHardwareShiftHeld());
        found.View().MakeBrowserView(); // before the step, as for the encoder's
        if (previous)
            found.Browsing().BrowsePrevious(presetsOnly);
        else
            found.Browsing().BrowseNext(presetsOnly);
        ShowBrowseStatus();
        return HardwareRule::kClosingSteps;
    }
    if (is(clearFiltersKind))
    {
        if (source != kAssignedControl)
            return HardwareRule::kStop;
        if (ReservedFloat(value) >= 0.5f)
        {
            usage("Clear Filter");
            browser().ResetFilters(true);
        }
        return HardwareRule::kClosingSteps;
    }
    const bool filterPreset = is(filterPresetKind);
    if (filterPreset || is(filterCategoryKind))
    {
        if (blocked())
            return HardwareRule::kStop;
        bool& active = filterPreset ? mActiveFilterPreset : mActiveFilterCategory;
        active = ReservedFloat(value) >= 0.5f;
        if (!active)
            return HardwareRule::kClosingSteps;
        usage(filterPreset ? "Active Filter Preset" : "Active Filter Category");
        if (filterPreset)
        {
            // Leaving the filter view selects the current preset and shows it on the hardware.
            browser().Browsing().ExitCategoryBrowsing(true);
            return HardwareRule::kClosingSteps;
        }
        browser().Browsing().ToggleBrowseMode();
        if (const std::optional<std::uint32_t> display =
                mParts.mHost.GetReservedParamId("Hardware TalvexMk2 Filter Display"))
            mParts.mFace.SetParamData(kOwnChange, *display, ParamValue(0.0f));
        return HardwareRule::kClosingSteps;
    }
    if (is(browseBackKind))
    {
        if (blocked())
            return HardwareRule::kStop;
        if (ReservedFloat(value) >= 0.5f)
            browser().Browsing().BrowseBack();
        return HardwareRule::kClosingSteps;
    }
    if (is(backControlKind))
    {
        // The device's own back button went to its screens first (DispatchHardwareInput).
        return HardwareRule::kStop;
    }
    if (is(sendValuesKind))
    {
        if (source != kAssignedControl || ReservedFloat(value) < 0.5f)
            return HardwareRule::kStop;
        ReadyHardwareBrowser();
        if (mParts.mOutputMidiManager != nullptr)
            mParts.mOutputMidiManager->SendCurrentValues();
        return HardwareRule::kClosingSteps;
    }
    if (is(takeOverKind))
    {
        const BaseParameter* parameter = mParts.mFace.FindParameter(id);
        const std::size_t count = parameter != nullptr ? parameter->GetItems().size() : 0;
        std::atomic<std::int32_t>& mode = mParts.mMidiState.mGlobalTakeoverMode;
        if (count == 0)
            mode = 0;
        else if (const std::size_t index = ReservedStepIndex(count, ReservedFloat(value)); index <= 2)
            mode = static_cast<std::int32_t>(index);
        return HardwareRule::kClosingSteps;
    }
    if (is(accessibilityKind))
    {
        if (source == kOwnChange)
            return HardwareRule::kStop;
        mParts.mPreferences.SaveAccessibilityState(ReservedFloat(value) > 0.5f);
        return HardwareRule::kClosingSteps;
    }
    return HardwareRule::kNotMine;
}

// ---------------------------------------------------------------------------
// The browse commands

void HardwareControllerLink::BrowseFilter(const RelativeSteps& step, bool wrap)
{
    (void)wrap; // the browser's filter steps always wrap at the ends
    if (mParts.mPresetManager == nullptr || IsZeroStep(step))
        return;
    JuceQuilvaneLib::PresetBrowserController& browser = *ReadyHardwareBrowser();
    // An open editor's browser page not built yet is built before the hardware moves the
    // browsing: its set-up starts the browsing afresh, which after a step would undo where it went.
    browser.View().MakeBrowserView();
    mParts.mPresetManager->RecordUsageEvent("HW", "Browse Filter", "", false);
    const JuceQuilvaneLib::HardwareDisplayInfo info =
        browser.Browsing().BrowseCategoryStep(step.mSteps, step.mFraction);
    SignalHiddenBrowserPanel(browser);
    if (mParts.mOutputHWManager != nullptr)
        mParts.mOutputHWManager->ShowDisplayInfo(info);
}

void HardwareControllerLink::ValidateFilter(bool pressed)
{
    if (mParts.mPresetManager == nullptr)
        return;
    JuceQuilvaneLib::PresetBrowserController& browser = *ReadyHardwareBrowser();
    browser.View().MakeBrowserView();
    if (ArmLongPress(mParts.mMessageListener.get(), pressed))
        return;
    mParts.mPresetManager->RecordUsageEvent("HW", "Validate Filter", "", false);
    const JuceQuilvaneLib::HardwareDisplayInfo info = browser.Browsing().BrowseCategoryPush(true);
    browser.Browsing().AnnounceBrowsingStatus(info);
    if (mParts.mOutputHWManager != nullptr)
        mParts.mOutputHWManager->ShowDisplayInfo(info);
}

void HardwareControllerLink::BrowsePreset(const RelativeSteps& step)
{
    if (mParts.mPresetManager == nullptr)
        return;
    JuceQuilvaneLib::PresetBrowserController& browser = *ReadyHardwareBrowser();
    if (IsZeroStep(step))
        return;
    browser.View().MakeBrowserView();
    mParts.mPresetManager->RecordUsageEvent("HW", "Browse Preset", "", false);
    const JuceQuilvaneLib::PresetDataId selected = browser.Stepping().BrowseStep(step.mSteps, step.mFraction);
    if (browser.IsPlaylistLive())
        browser.Stepping().LoadSelectedPreset();
    else if (!selected.name.empty())
    {
        browser.Stepping().LoadSelectedPreset();
        // The first of a run of steps says what is browsed, the later ones only the names.
        const std::string announcement =
            browser.Browsing().NoteAnnouncedStatus(kBrowsingPresets) ? std::string(kBrowsingPresets) : std::string();
        AnnounceForAccessibility(announcement + selected.name);
    }
    SignalHiddenBrowserPanel(browser);
}

void HardwareControllerLink::ValidatePreset(bool pressed)
{
    if (mParts.mPresetManager == nullptr)
        return;
    JuceQuilvaneLib::PresetBrowserController& browser = *ReadyHardwareBrowser();
    browser.View().MakeBrowserView();
    browser.Browsing().SetValidatePressed(pressed);
    if (ArmLongPress(mParts.mMessageListener.get(), pressed))
        return;
    if (mValidatedByTimeout)
        mValidatedByTimeout = false; // the long press loaded already
    else
    {
        mParts.mPresetManager->RecordUsageEvent("HW", "Validate Preset", "", false);
        const JuceQuilvaneLib::PresetDataId selected = browser.Stepping().BrowseStep(0, 0.0f);
        browser.Stepping().LoadSelectedPreset();
        AnnounceForAccessibility("Load " + selected.name);
    }
}

void HardwareControllerLink::OnValidateLongPress()
{
    if (mParts.mMessageListener != nullptr)
        mParts.mMessageListener->stopTimer(BaseControllerMessageListener::kBrowseValidationTimer);
    JuceQuilvaneLib::PresetBrowserController* browser =
        mParts.mPresetManager != nullptr ? mParts.mPresetManager->GetBrowserController() : nullptr;
    // Only a held preset validate button loads (the filter validate button acts on its release).
    if (browser == nullptr || !browser->Browsing().IsValidatePressed() || mValidatedByTimeout)
        return;
    mValidatedByTimeout = true;
    browser->Stepping().LoadSelectedPreset();
}

void HardwareControllerLink::ShowBrowseStatus()
{
    if (mParts.mPresetManager == nullptr)
        return;
    JuceQuilvaneLib::PresetBrowserController& browser = *ReadyHardwareBrowser();
    const JuceQuilvaneLib::HardwareDisplayInfo info = browser.Browsing().GetHardwareDisplayInfo();
    if (info.mainText.empty())
        return;
    browser.Browsing().AnnounceBrowsingStatus(info);
    if (mParts.mOutputHWManager != nullptr)
        mParts.mOutputHWManager->ShowDisplayInfo(info);
}

void HardwareControllerLink::SignalBrowserPanel()
{
    SignalHiddenBrowserPanel(JuceQuilvaneLib::RequireBrowserController(mParts.mPresetManager.get()));
}

void HardwareControllerLink::SignalHiddenBrowserPanel(JuceQuilvaneLib::PresetBrowserController& browser)
{
    // A panel on a page not built yet is built first: its page is brought forward.
    browser.View().MakeBrowserView();
    JuceQuilvaneLib::IPresetBrowserPanel* panel = browser.View().GetPresetBrowser();
    if (panel != nullptr && !panel->IsPanelShowing())
        panel->SignalHardwareBrowsing();
}

// ---------------------------------------------------------------------------
// The part editors

std::int32_t HardwareControllerLink::ShiftPartMidiChannel(std::int32_t part, std::int32_t delta)
{
    constexpr std::int32_t kNotShifted = 1;
    if (part != 1 && part != 2)
        return kNotShifted;
    MarkHardwareModified();
    const auto [parameter, index] = StepReservedList("Slot" + std::to_string(part) + "_MidiChannel", delta);
    if (parameter == nullptr)
        return kNotShifted;
    const std::vector<std::string>& names = parameter->GetItems();
    if (mParts.mOutputHWManager != nullptr)
        mParts.mOutputHWManager->PartPages().ShowPartChannelText(part, index < names.size() ? names[index]
                                                                                            : std::to_string(index));
    return 0;
}

void HardwareControllerLink::ShiftPartRangeBound(std::int32_t delta)
{
    if (mParts.mOutputHWManager == nullptr)
        return;
    MarkHardwareModified();
    static const char* const kBounds[] = {"Slot1_LowNote", "Slot1_HighNote", "Slot2_LowNote", "Slot2_HighNote"};
    const std::int32_t bound = mParts.mOutputHWManager->PartPages().GetPartEditItem();
    if (bound < 0 || bound > 3)
        return;
    if (StepReservedList(kBounds[bound], delta).first != nullptr)
        mParts.mOutputHWManager->PartPages().ShowPartRangesCurrent();
}

std::pair<BaseParameter*, std::size_t> HardwareControllerLink::StepReservedList(const std::string& name,
                                                                                std::int32_t delta)
{
    const std::optional<std::uint32_t> id = mParts.mHost.GetReservedParamId(name);
    BaseParameter* parameter = id ? mParts.mFace.FindParameter(*id) : nullptr;
    if (parameter == nullptr)
        return {nullptr, 0};
    const std::size_t count = parameter->GetItems().size();
    const auto current = static_cast<std::int32_t>(ReservedStepIndex(count, parameter->GetValue().GetFloat()));
    const std::int32_t last = std::max<std::int32_t>(0, static_cast<std::int32_t>(count) - 1);
    const auto index = static_cast<std::size_t>(std::clamp(current + delta, 0, last));
    mParts.mFace.SetParamData(kOwnChange, *id, ParamValue(ReservedEntryValue(index, count)));
    return {parameter, index};
}
} // namespace Quilvane::WrapperLib
