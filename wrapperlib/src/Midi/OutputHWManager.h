#pragma once
// The plug-in's model of what the hardware controller shows and lights: the
// display payloads written into the display parameter, the undo, redo and save
// LEDs of the reserved parameters, the soft connection.

#include "DeclarativeUI/IUndoSystem.h"
#include "Midi/HardwareLights.h"
#include "Midi/HardwarePartPages.h"
#include "Midi/OutputHWServices.h"
#include "Midi/ScreenBrowserRequests.h"
#include "Midi/SysexScreenModel.h"
#include "Midi/HardwareScreen.h"
#include "Preset/PresetData.h"
#include "PresetBrowser/BrowserInterfaces.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::WrapperLib
{
class BaseParameter;
class IControllerFace;
class IParamListener;
class MidiControllerBrowser;
struct HardwareEvent;
class SysexComponent;
class SysexShared;
namespace Tvxe3Browser
{
class Context;
class State;
} // namespace Tvxe3Browser

/** The pair of icon codes (small, large) of a sound category; 0 and 0 for an unknown one. */
std::pair<std::uint16_t, std::uint16_t> CategoryIcons(const std::string& category);

/** The unit a display shows: "s" for one beginning "s-ms", "ms" for "ms-s". */
std::string DisplayUnit(const std::string& unit);

/** The text cut to `width` characters and centred in it with spaces (the odd one on the right). */
std::string CentreText(const std::string& text, std::size_t width);

/** The hardware controllers' display and soft-connect side. */
class OutputHWManager : public JuceQuilvaneLib::IOutputHWManager, private IPartPagesHost
{
public:
    /** What the manager asks of its owner; every member may be empty. */
    using Services = OutputHWServices;

    /** The browser's filter lists, as the controller's list screen names them. */
    enum FilterList : std::int32_t
    {
        kTypesList = 0,
        kSubtypesList = 1,
        kInstrumentsList = 2,
        kGenresList = 3,
        kBanksList = 4
    };

    explicit OutputHWManager(IControllerFace* controller, Services services = {});
    ~OutputHWManager() override;
    OutputHWManager(const OutputHWManager&) = delete;
    OutputHWManager& operator=(const OutputHWManager&) = delete;
    void Init();

    /** Writes a payload into the display parameter, cut to its 1024 bytes; with `remember`
        it is the text the display returns to. */
    void SendDisplayText(const std::string& payload, bool remember) override
    {
        mScreen.SendDisplayText(payload, remember);
    }
    void SendDisplayBytes(const std::vector<std::uint8_t>& payload) { mScreen.SendDisplayBytes(payload); }
    /** The main payload, buttons record and icon line of the screen, at most once per 33 ms. */
    void SetScreen(const std::array<std::string, 3>& messages) { mScreen.SetScreen(messages); }
    const HardwareScreen& GetScreen() const { return mScreen; }
    /** What the screens of the model ask of the preset browser. */
    ScreenBrowserRequests& BrowserRequests() { return mBrowserRequests; }
    /** The hardware's lights and the reserved parameters they are. */
    HardwareLights& Lights() { return mLights; }
    /** The screen model of the current controller. */
    SysexScreenModel& ScreenModel() { return mScreenModel; }
    /** The essential edition's part pages and the transpose page. */
    HardwarePartPages& PartPages() { return mPartPages; }
    const SysexScreenModel& ScreenModel() const { return mScreenModel; }
    /** The plug-in leaves: a "Pocora 3" is told so on its display. */
    void SendDisplayQuit();
    /** The current controller is one of the three models with their own display. */
    bool IsTvxe3() const override { return CurrentControllerName() == "Talvex Essential mk3"; }
    bool IsTalvexMk3() const { return CurrentControllerName() == "Talvex mk3"; }
    bool IsPocora3() const { return CurrentControllerName() == "Pocora 3"; }
    /** The split point: "Off" when not on, the note's name below 128. */
    void ShowSplitPoint(std::uint8_t note, bool on);
    /** The essential edition's two-line page with an icon. */
    void ShowTwoLines(const std::string& first, const std::string& second, std::uint8_t icon);
    /** The essential edition's split point setting page (part button held). */
    void ShowSplitPointSetting();
    /** A filter item on two lines of 16 characters: the group (between arrows when asked) and
        the name (starred when selected, between arrows when centred), an icon when not 0. */
    void ShowFilterInfoLines(const FilterInfo& item, bool arrows, bool centredName, std::uint8_t icon);
    /** The mark shown before a liked preset's name. */
    std::string GetLikedMarker() const { return "F "; }
    /** Sends the values of the parameters bound to the hardware again. */
    void ResendBoundValues();
    std::int32_t GetResendCount() const { return mResendCount; }
    /** Redraws the hardware display: the loaded preset (the target part's view when a part is
        targeted), or while the browser's shift is held the filter item it browses (nothing
        when it browses none); needs the preset browser controller. */
    void RefreshDisplay(bool full) override;
    /** Announces (or withdraws) the plug-in to the hardware; a withdrawal outside the
        standalone host tells a port that cannot speak to disconnect. */
    void SendSoftConnect(bool active);
    /** The device reported a soft connection. */
    void OnSoftConnect();
    /** Takes a newly applied preset (a restored state): the hardware display follows it. */
    void OnPresetLoaded(const JuceQuilvaneLib::PresetData& record, std::int32_t first, std::int32_t second);

    bool IsSoftConnected() const { return mSoftConnected; }

    // ---- Parameter display
    /** A MIDI control moved (or, not caught up yet, tried to move) a parameter: the screen
        shows its name and value for 2 s, at most every 33 ms, one parameter for 200 ms. */
    void DisplayParameterChange(std::uint32_t paramId, std::int32_t controlNumber, bool mode4Assignment,
                                bool valueApplied, float value);
    const std::string& GetParameterPayload() const { return mParameterPayload; }
    const std::string& GetDisplayedParamName() const { return mParamName; }
    const std::string& GetDisplayedValueText() const { return mValueText; }
    bool IsMode4Display() const { return mMode4Assignment; }
    /** Timers by id: 0 back to the preset, 1-3 parameter refresh, 5 after a like, 9 the
        parameter lock. Each is one-shot; OnTimer is its expiry. */
    bool IsTimerRunning(int id) const;
    void OnTimer(int id);

    // ---- Preset display
    /** Shows a preset or browse position; `isLoaded` says it is the loaded one. */
    void ShowPreset(const JuceQuilvaneLib::PresetData& preset, bool resetBrowseState, bool isLoaded);
    void ShowLoadedPreset(bool resetBrowseState);
    /** The name the screen gives a preset ("Browse to load" for none). */
    std::string GetPresetDisplayName(const JuceQuilvaneLib::PresetData& preset) const;
    const JuceQuilvaneLib::PresetData& GetShownPreset() const { return mShownPreset; }
    bool IsShownNotLoaded() const { return mShownIsNotLoaded; }
    /** The preset the plug-in holds as current; none without a preset manager. */
    std::optional<JuceQuilvaneLib::PresetData> GetLoadedPreset() const;
    /** The validate press of the browse encoder without a screen model: the essential edition's state,
        then the preset browsing. */
    void OnBrowsePress(bool pressed);
    /** A browse-encoder turn no screen took: the essential edition's state, then the preset browsing. */
    void OnBrowseTurn(std::int32_t step, float value);
    /** "Liked"/"Unliked" and the name for 2 s; false when the controller does not show it. */
    bool ShowLiked(bool liked, const JuceQuilvaneLib::PresetDataId& preset);

    // ---- Hardware events
    /** An encoder turn from the hardware: the model's browser first, then the preset browsing. */
    void OnEncoderTurn(std::int32_t step, float value);
    void OnEncoderPress(bool pressed);
    /** A display button 0..7; the essential edition lights its four. */
    void OnScreenButton(std::uint32_t index, bool pressed);
    std::array<ScreenButton, 4>& GetScreenButtons() { return mScreenButtons; }

    // ---- Part pages and lights
    /** The part light of the essential edition (seven value names): the controlled part of a
        loaded two-part preset. */
    void UpdatePartLEDState() override;
    std::int32_t GetPartLEDState() const { return mPartLEDState; }
    /** Shows the preset a step away at once; with `loadLater` it loads 300 ms after the last step. */
    void SelectAdjacentPreset(std::int32_t step, bool loadLater);
    /** Shows the browser's selected preset. */
    void ShowBrowserSelection() { SelectAdjacentPreset(0, false); }
    /** The controlled part of a two-part preset changed ("MapControllerTab"). */
    void OnControlledPartChanged();
    /** A part is being added or replaced (0: none any more). */
    void AddOrReplacePart(std::int32_t part);
    const std::string& GetAddPartText() const { return mAddPartText; }
    /** A filter-browse item: the Pocora 3 centres the name and marks the level, the others
        put the group between arrows (with a playlist, only while shift is held). */
    void ShowFilterInfo(const FilterInfo& item);
    /** The instruments of the two parts the browse screen shows. */
    std::pair<std::int32_t, std::int32_t> GetPartTypes() const;

    // ---- Browsing from the hardware
    /** The filter category browsed from the hardware: 0 types, 1 genres, 2 banks, 3
        instruments; the browser's filters are cleared first. */
    void SetFilterCategory(std::int32_t category);
    /** The hardware enters or leaves its filter-browse page. */
    void SetFiltersPageActive(bool active);
    bool IsFiltersPageActive() const { return mFiltersPageActive; }
    /** The browser lists the liked presets, or all of them. */
    void SetLikedFilter(bool on);
    /** Toggles the like of the shown preset: the loaded one through the browser, a browsed
        one through the highlighted row (shown as "Liked"/"Unliked"). */
    void LikeHighlightedPreset();
    /** The encoder's press on a filter page: true when the highlighted filter was validated;
        at the top level or with shift held the page is left (essential edition). */
    bool ValidateBrowseItem();
    /** The browser's selection changed. */
    void OnBrowserSelectionChanged(std::int32_t reason);
    /** Selects slot 0 in the mapping manager and updates the part light. */
    void ResetPartSelection();
    /** Flag `can_select_filtering_mode` of the current controller description. */
    bool CanSelectFilteringMode() const;

    // ---- The browser's view of the hardware
    void SendPresetData(const JuceQuilvaneLib::PresetData& preset, std::int32_t first, std::int32_t second) override;
    void SendCurrentPreset(bool flag) override { ShowLoadedPreset(flag); }
    void ShowDisplayInfo(const JuceQuilvaneLib::HardwareDisplayInfo& info) override;
    void SetBrowseMode(bool on) override { SetFiltersPageActive(on); }
    void SelectPart(std::int32_t part) override { AddOrReplacePart(part); }
    void ReselectCurrentPart() override { ResetPartSelection(); }
    void AddOrReplacePart() override { AddOrReplacePart(GetTargetPart()); }
    void ShowLikedList(bool on) override { mScreenModel.EmitLikedMode(on); }
    bool KeepsCategoryList() const override { return IsTalvexMk3(); }
    std::string GetControllerModel() const override { return CurrentControllerName(); }
    std::string GetFavoriteMark() const override { return GetLikedMarker(); }

    // ---- Essential-edition browse state
    /** The numbers of the browse states. */
    enum BrowseStateId : std::int32_t
    {
        kBrowsingPresetsState = 0,
        kBrowsingFiltersState = 1,
        kControllingPartState = 2,
        kAddingOrReplacingPartState = 3,
        kEditingPartsState = 4,
        kEditingPart1State = 5,
        kEditingPart2State = 6,
        kRemovePart2State = 7
    };
    /** The current browse state's number (browsing presets from construction on). */
    std::int32_t GetBrowseStateId() const;
    /** Enters a browse state unless it is the current one of a started context (the first
        transition starts it). */
    void EnterBrowseState(std::int32_t id) override;
    /** What the browse states use of the manager. */
    const Services& GetServices() const { return mServices; }
    /** The part slot an add or replace targets (0 none), which is also the edited part slot. */
    std::int32_t GetTargetPart() const { return mServices.targetPart ? mServices.targetPart() : 0; }
    /** The controlled part of a two-part preset (0..2, "MapControllerTab"). */
    std::int32_t GetControlledPart();
    /** Toggles the like of the browser's highlighted preset and shows it. */
    void LikeHighlightedRow();
    /** Takes the preset's modified mark and shows the shown preset again. */
    void RedisplayShownPreset();
    /** The browser removes part 1 or 2 of the current preset; another slot is logged. */
    void RemoveSlotOnCurrentPreset(std::int32_t slot);

private:
    std::string CurrentControllerName() const;
    /** The essential edition's current browse state; null for another controller. */
    Tvxe3Browser::State* CurrentBrowseState() const;

    IControllerFace* mController;
    Services mServices;
    HardwareScreen mScreen;
    ScreenBrowserRequests mBrowserRequests{mController, mServices};
    HardwareLights mLights{mController, mServices};
    SysexScreenModel mScreenModel{*this, mController};
    HardwarePartPages mPartPages{*this, mLights, mScreenModel};
    bool mSoftConnected = false;

    // ---- Parameter and preset display
    /** The one-shot timers by id. */
    enum TimerId : int
    {
        kReturnTimer = 0,
        kRefreshTimer = 1,
        kRepeatTimer = 2,
        kTooltipTimer = 3,
        kLikedTimer = 5,
        kButtonLEDsTimer = 7,
        kLoadLaterTimer = 8,
        kLockTimer = 9,
        kTimerCount = 10
    };
    static constexpr int kRefreshMs = 33;
    static constexpr int kParamLockMs = 200;
    static constexpr std::size_t kMaxNameChars = 14;
    void RefreshParameter(int type);
    void SendParameterPayload();
    /** The parameter display's payload, or with a screen model its request. */
    void BuildParameterDisplay(float value);
    bool mRequestValid = false;
    std::int32_t mRequestValue = 0;
    std::string BuildTvxe3ParameterPayload(float value) const;
    std::string BuildKeyedParameterPayload(float value) const;
    void StartTimer(int id, int milliseconds);
    bool UpdateShownIsNotLoaded(const JuceQuilvaneLib::PresetData& loaded);
    std::string InstrumentText(const JuceQuilvaneLib::PresetData& preset, std::int32_t target) const;
    void ShowPresetOnTvxe3(const std::optional<JuceQuilvaneLib::PresetData>& loaded);
    void ShowPresetOnOthers(const std::optional<JuceQuilvaneLib::PresetData>& loaded);
    void SendScreenButtonLEDs();

    std::array<std::unique_ptr<IOutputTimer>, kTimerCount> mTimers;
    std::string mParameterPayload;
    std::string mParamName;
    std::string mValueText;
    std::int32_t mControlNumber = 0;
    bool mMode4Assignment = false;
    std::int32_t mTooltipTextParamId = -1;
    std::int32_t mLastParamId = -1;
    std::int32_t mTooltipUpdateParamId = -1;
    std::int32_t mTooltipIndex = -1;
    bool mNameChanged = true;
    std::chrono::steady_clock::time_point mLastDisplayTime;
    JuceQuilvaneLib::PresetData mShownPreset;
    bool mShownIsNotLoaded = false;
    std::array<ScreenButton, 4> mScreenButtons;
    std::string mAddPartText;
    bool mButtonLEDsPending = false;

    // ---- Part pages and lights
    void ShowPartScreen(const std::string& main, const std::string& iconLine) override;
    void LoadSelectedLater();
    std::int32_t mPartLEDState = 0;
    std::int32_t mResendCount = 0;

    // ---- Browsing from the hardware
    bool mFiltersPageActive = false;
    std::unique_ptr<Tvxe3Browser::Context> mBrowseContext;
};

} // namespace Quilvane::WrapperLib
