#pragma once
// The plug-in's model of what the hardware controller shows and lights: the
// display payloads written into the display parameter, the undo, redo and save
// LEDs of the reserved parameters, the soft connection.

#include "DeclarativeUI/IUndoSystem.h"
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

/** A filter-browse item: its name, its group, an optional detail line, and the mark of the
    selected value. */
struct FilterInfo
{
    std::string first;
    std::string second;
    std::string third;
    bool highlighted = false;
};

/** What the display shows of a parameter, as the controller finds it. */
struct DisplayedParameter
{
    /** False for a parameter of the product's own slot without the display flag. */
    bool displayable = true;
    /** The name; for a hardware-mapped parameter the mapping's display name. */
    std::string name;
    /** A hardware-mapped parameter without a destination ("Unassigned"). */
    bool unassigned = false;
    /** The value as text; empty when the engine gives it (tooltip below). */
    std::string valueText;
    /** The engine's tooltip request: the index written to `tooltipUpdateId`, whose text
        `tooltipTextId` then holds; -1 and 0 without one. */
    std::int32_t tooltipIndex = -1;
    std::uint32_t tooltipUpdateId = 0;
    std::int64_t tooltipTextId = -1;
};

/** The pair of icon codes (small, large) of a sound category; 0 and 0 for an unknown one. */
std::pair<std::uint16_t, std::uint16_t> CategoryIcons(const std::string& category);

/** The unit a display shows: "s" for one beginning "s-ms", "ms" for "ms-s". */
std::string DisplayUnit(const std::string& unit);

/** The text cut to `width` characters and centred in it with spaces (the odd one on the right). */
std::string CentreText(const std::string& text, std::size_t width);

/** The hardware controllers' display and soft-connect side. */
class OutputHWManager : public JuceQuilvaneLib::IOutputHWManager, public JuceQuilvaneLib::IUndoSystem::Listener
{
public:
    /** What the manager asks of its owner; every member may be empty. */
    struct Services
    {
        /** Stores a payload as the display parameter's value; false when that parameter is absent. */
        std::function<bool(const std::string&)> writeDisplay;
        /** The name of the current controller description. */
        std::function<std::string()> currentControllerName;
        /** Makes a timer whose expiry calls the function (default: message-thread timers). */
        std::function<std::unique_ptr<IOutputTimer>(std::function<void()>)> makeTimer;

        // ---- Parameter display
        /** What the display shows of a parameter at a value (see DisplayedParameter). */
        std::function<DisplayedParameter(std::uint32_t paramId, float value)> describeParameter;
        /** The current value of a parameter; asks the engine again for a tooltip text. */
        std::function<float(std::uint32_t paramId)> parameterValue;
        std::function<void(std::uint32_t paramId, float value)> writeParameter;
        /** The text data of a parameter (up to its first 00 byte); empty when not text. */
        std::function<std::string(std::uint32_t paramId)> parameterText;
        /** The plug-in's status line. */
        std::function<void(const std::string&)> setStatusText;
        /** Speaks a text when accessibility announcements are on; empty: none are made. */
        std::function<void(const std::string&)> announce;
        std::function<std::chrono::steady_clock::time_point()> now;

        // ---- Presets and browsing
        /** The loaded preset; none without a preset manager. */
        std::function<std::optional<JuceQuilvaneLib::PresetData>()> loadedPreset;
        /** The part an add or replace targets (1, 2), 0 for none. */
        std::function<std::int32_t()> targetPart;
        /** The file of a preset (the loaded preset's file decides the essential edition's type). */
        std::function<std::string(const JuceQuilvaneLib::PresetDataId&)> presetFilePath;
        /** The two texts of the playlist layout when a playlist is active (current position,
            or the highlighted item when `notLoaded`); none otherwise. */
        std::function<std::optional<std::pair<std::string, std::string>>(bool notLoaded, bool selectedEntry)>
            playlistTexts;
        /** The display name of an instrument catalog index. */
        std::function<std::string(std::int32_t index)> instrumentName;
        /** The current controller description's flags (ControllerFlags). */
        std::function<std::uint64_t()> controllerFlags;
        /** The fallbacks of the browse encoder: a preset step, the validate press. */
        std::function<void(std::int32_t step, float value)> browseStep;
        std::function<void(bool pressed)> browsePress;
        /** Withdrawal: the host's name and, when the current port cannot speak, its disconnect. */
        std::function<std::string()> hostName;
        std::function<void()> disconnectSilentPort;
        /** Sends again the values of the current controller's actions. */
        std::function<void()> resendValues;

        // ---- Pages and lights
        /** A reserved parameter of slot 0 by name (default: the controller's); null when absent. */
        std::function<BaseParameter*(const std::string&)> reservedParameter;
        /** Moves the browser's selection by a step; the preset then selected. */
        std::function<std::optional<JuceQuilvaneLib::PresetData>(std::int32_t step)> selectAdjacent;
        /** The browser loads its selected preset. */
        std::function<void()> loadSelected;
        /** The preset manager's modified mark. */
        std::function<bool()> presetModified;
        /** Filter browsing: whether a playlist is active, the browser's shift flag, and the type
            number of its current filter level (-1 for none); absent without a preset manager. */
        std::function<bool()> playlistActive;
        std::function<bool()> browserShift;
        std::function<std::int32_t()> filterLevelType;
        /** Whether the browser is browsing its filters from the hardware (its filter page). */
        std::function<bool()> filterBrowsing;

        // ---- Browsing from the hardware and the save light
        /** The loaded preset can be saved over, and the preset manager's second save flag. */
        std::function<bool()> canSaveInPlace;
        std::function<bool()> secondSaveFlag;
        /** The preset browser's filter operations: clear the filters (one more when asked),
            select a filter category by kind, the banks category, the category's title, the
            filter item a step away (0: the current one), leave the filter view, show the
            filter panel, validate the highlighted filter, and the name of the current filter
            level ("Root" at the top; none without a level). */
        std::function<void(bool oneMore)> clearFilters;
        std::function<void(std::int32_t kind)> selectFilterCategory;
        std::function<void()> selectBanksCategory;
        std::function<void(const std::string&)> setCategoryTitle;
        std::function<FilterInfo(std::int32_t step)> filterItem;
        std::function<void()> leaveFilterView;
        std::function<void()> showFilterPanel;
        std::function<void()> validateHighlightedFilter;
        std::function<std::optional<std::string>()> filterLevelName;
        /** The browser lists the liked presets (or all of them again). */
        std::function<void(bool liked)> showLikedPresets;
        /** Likes or unlikes the loaded preset. */
        std::function<void(bool liked)> setLoadedPresetLiked;
        /** Toggles the like of the browser's highlighted preset: its new state and identity;
            none when nothing is highlighted. */
        std::function<std::optional<std::pair<bool, JuceQuilvaneLib::PresetDataId>>()> toggleHighlightedLike;
        /** The browser redraws its view (after a like the screen did not show). */
        std::function<void()> refreshBrowser;
        /** The output side knows an input or output device; the browser hears of a selection
            change the hardware made. */
        std::function<bool()> hasDevice;
        std::function<void(std::int32_t reason)> browserSelectionChanged;
        /** The mapping manager selects a part slot from the hardware (0: the whole preset). */
        std::function<void(std::int32_t slot)> selectSlot;
        /** The controller maps the parts to slots (its slot mode). */
        std::function<bool()> slotMode;
        /** The controller's filter-validate handler and filter-browse step. */
        std::function<void(bool pressed)> filterValidate;
        std::function<void(std::int32_t step, float value)> filterBrowseStep;
        /** The controller's part editors: the note of a range end (item 0..3), a part's octave
            and MIDI channel, each by a step. */
        std::function<void(std::int32_t item, std::int32_t step)> partNoteStep;
        std::function<void(std::int32_t part, std::int32_t step)> partOctaveStep;
        std::function<void(std::int32_t part, std::int32_t step)> partChannelStep;
        /** The browser removes a part (1 or 2) from the current preset. */
        std::function<void(std::int32_t part)> removePart;
        /** The filter lists of the browser by list (FilterList): the values it displays (for
            the subtypes those of `type`), the index of a value among them (-1 when absent),
            and the filter query run again; each throws without a preset browser controller. */
        std::function<std::vector<std::string>(std::int32_t list, const std::string& type)> filterValues;
        std::function<std::int32_t(std::int32_t list, const std::string& value)> filterValueIndex;
        std::function<void()> runFilterQuery;
        /** The browser highlights the first of its results (nothing when there are none), loads
            a preset file, and the preset manager writes the current preset to a file whose path
            it answers (empty when it could not). */
        std::function<void()> highlightFirstResult;
        std::function<void(const std::string& path)> loadPresetFile;
        std::function<std::string()> saveCurrentPresetFile;
        /** The screens' parameter buttons: the id of a parameter's name (-1 when unknown), the
            text of a value (with the unit when asked), the default value, and the registration
            of a listener of the parameter. */
        std::function<std::int32_t(const std::string& name)> parameterIdOfName;
        std::function<std::string(std::uint32_t paramId, float value, bool withUnit)> parameterValueText;
        std::function<float(std::uint32_t paramId)> parameterDefault;
        /** The number of value names of a discrete parameter; 0 for a continuous one. */
        std::function<std::size_t(std::uint32_t paramId)> parameterItemCount;
        std::function<void(std::uint32_t paramId, IParamListener* listener)> listenParameter;
    };

    /** The browser's filter lists, as the controller's list screen names them. */
    enum FilterList : std::int32_t
    {
        kTypesList = 0,
        kSubtypesList = 1,
        kInstrumentsList = 2,
        kGenresList = 3,
        kBanksList = 4
    };
    /** The filter categories of SetFilterCategory that have a remembered selection. */
    static constexpr std::int32_t kRememberedFilterCount = 5;

    explicit OutputHWManager(IControllerFace* controller, Services services = {});
    ~OutputHWManager() override;
    OutputHWManager(const OutputHWManager&) = delete;
    OutputHWManager& operator=(const OutputHWManager&) = delete;
    void Init();

    /** Writes a payload into the display parameter, cut to its 1024 bytes; with `remember`
        it is the text the display returns to. */
    void SendDisplayText(const std::string& payload, bool remember) { mScreen.SendDisplayText(payload, remember); }
    void SendDisplayBytes(const std::vector<std::uint8_t>& payload) { mScreen.SendDisplayBytes(payload); }
    /** The main payload, buttons record and icon line of the screen, at most once per 33 ms. */
    void SetScreen(const std::array<std::string, 3>& messages) { mScreen.SetScreen(messages); }
    const HardwareScreen& GetScreen() const { return mScreen; }
    /** The plug-in leaves: a "Pocora 3" is told so on its display. */
    void SendDisplayQuit();
    // ---------------------------------------------------------------- screen model
    /** Builds the screen model of the named controller from its "<name>-generated.xml"
        (a forced call rebuilds the current one); true when there was nothing to do, no
        description, or a model with a browser; false after a logged failure, with no model
        left. */
    bool BuildSysexBrowser(const std::string& name, bool force);
    /** The browser of the current model (not owned; set by the browser it names). */
    MidiControllerBrowser* GetSysexBrowser() const { return mSysexBrowser; }
    void SetSysexBrowser(MidiControllerBrowser* browser) { mSysexBrowser = browser; }
    const SysexComponent* GetSysexRoot() const { return mSysexRoot.get(); }
    /** The names of the preset browser's playlists, in its order; none without a controller.
        Throws when the controller's preset browser controller does not exist. */
    std::vector<std::string> GetPlaylistNames() const;
    /** Choosing a playlist from the hardware is not available: logged, nothing changes. */
    bool SetActivePlaylist();
    /** The filter list screen's side: a step of the filter browsing, the filter press, the
        values of a list and the index of one, and the filter query run again. */
    void BrowseFilter(std::int32_t step, std::int32_t flag, float value);
    void OnFilterPress(bool pressed);
    std::vector<std::string> GetFilterValues(std::int32_t list, const std::string& type) const;
    std::int32_t GetFilterValueIndex(std::int32_t list, const std::string& value) const;
    void RunFilterQuery();
    /** The filter selection remembered for the current filter category; null for a category
        without one. */
    FilterInfo* GetRememberedFilter();
    /** Asks the filter list screen to restore the remembered selection with the next filter item. */
    bool IsFilterRestorePending() const { return mFilterRestorePending; }
    void SetFilterRestorePending(bool pending) { mFilterRestorePending = pending; }
    /** What the part states of the controller's browser ask of the preset browser and the
        preset manager (see Services); each throws without a preset browser controller. */
    void HighlightFirstResult();
    void LoadPresetFile(const std::string& path);
    std::string SaveCurrentPresetFile();
    /** The preset browser redraws its results for a controlled part slot. */
    void RefreshBrowser(std::int32_t slot);
    /** The part slot chosen from the hardware (0: the whole preset) reaches the mapping manager. */
    void SelectSlotFromHardware(std::int32_t slot);
    /** Offers a hardware event to the browser of the model; true when it was consumed. An error
        of the action it triggers is logged here and never reaches the host's call. */
    bool OfferSysexEvent(const HardwareEvent& event);
    /** The events without payload but a pressed flag, by their kind's number. */
    static constexpr std::int32_t kSysexEncoderClick = 3;
    static constexpr std::int32_t kSysexSoftConnect = 8;
    bool OfferSysexKind(std::int32_t kind, bool on);
    /** Screen button i (kind 1), the split point (kind 6), a part's octave or transpose (kind 7). */
    bool OfferSysexScreenButton(std::uint32_t index, bool pressed);
    bool OfferSysexSplitPoint(std::uint8_t note, bool on);
    bool OfferSysexPartEdit(std::int32_t part, const std::string& text, bool transpose, std::int32_t value);

private:
    // The model's side of the manager's work (bodies beside the model's build).
    bool SysexAcceptsPresetUpdate() const;
    void ShowPresetOnSysexTree(const JuceQuilvaneLib::PresetDataId& preset, bool resetBrowseState);
    void DisplaySysexTree();
    /** The model's side of the pages: a filter item to the root (false without a model), the
        slot being swapped, the add-or-replace text with the slot state, the controlled part,
        and the state after the filter page. */
    bool SysexShowFilterInfo(const FilterInfo& item);
    void SysexHotswappedSlot(std::int32_t part);
    void SysexEnterSlotState();
    void SysexControlledPartChanged(std::int32_t part);
    void SysexLeaveFiltersPage(bool partTargeted);
    /** The moved parameter as a request, its texts taken as they stand now. */
    void OfferSysexParameterRequest();
    /** Deletes the model's parts where their types are known. */
    struct SysexDeleter
    {
        void operator()(SysexComponent* root) const;
        void operator()(SysexShared* shared) const;
    };
    /** The tree, then its build record: the record (with its actions) goes first. */
    std::unique_ptr<SysexComponent, SysexDeleter> mSysexRoot;
    std::unique_ptr<SysexShared, SysexDeleter> mSysexShared;
    MidiControllerBrowser* mSysexBrowser = nullptr;
    std::array<FilterInfo, kRememberedFilterCount> mRememberedFilters;
    bool mFilterRestorePending = false;
    /** Throws the preset browser controller's error when the controller has no preset manager
        (or its preset manager no browser controller). */
    void RequireBrowserController() const;

public:
    // ----------------------------------------------------------------
    /** The current controller is one of the three models with their own display. */
    bool IsTvxe3() const { return CurrentControllerName() == "Talvex Essential mk3"; }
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
    /** The LED of screen button 0..3 ("HardwareDisplayLEDControl1" ..): state / 4 of its four
        value names; another count is logged and nothing is written. */
    void SetHardwareScreenButtonLEDState(std::uint32_t index, std::uint32_t state);
    /** The split point mode of the keyboard ("SplitPointMode"). */
    void SetSplitPointMode(bool on);
    /** The mark shown before a liked preset's name. */
    std::string GetLikedMarker() const { return "F "; }
    /** Shows the undo system's undo and redo availability on the hardware LEDs
        ("HardwareUndoLEDControl", "HardwareRedoLEDControl"), neither pressed. */
    void UpdateUndoRedoLEDs();
    void OnUndoSystemChanged() override { UpdateUndoRedoLEDs(); }
    /** One side's LED: 0 unavailable, 1 available, 2 available and pressed, as a fraction of
        the LED's value names (0 for a single name, on/off without names); written only when
        the state changes. */
    void UpdateUndoRedoLED(bool undoSide, bool pressed);
    /** The Talvex mk3's save light ("HardwareSaveLEDControl"): half lit (full when
        `highlighted`) while the modified preset can be saved in place, else off. */
    void ApplyHardwareParamChange(bool highlighted);
    /** The controller's notice of the preset's modified mark (the save light reads it). */
    void SetPresetModified(bool modified) { mPresetModified = modified; }
    bool IsPresetModified() const { return mPresetModified; }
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
    std::optional<JuceQuilvaneLib::PresetData> GetLoadedPreset() const { return LoadedPreset(); }
    /** Takes the preset manager's modified mark. */
    void CopyPresetModified();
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
    /** Without a screen model: "Part <n> Transp:" or " Oct:" and the text. */
    void ShowTransposeOctave(std::int32_t part, const std::string& text, bool transpose, std::int32_t value);
    /** The essential edition's part pages: octave, MIDI channel, removal, ranges. */
    void ShowPartOctave(std::int32_t part);
    void ShowPartChannel(std::int32_t part);
    void ShowPartChannelText(std::int32_t part, const std::string& channelText);
    void ShowRemovePart2();
    void ShowPartRanges(std::int32_t item, bool rangeMode);
    void ShowPartRangesCurrent() { ShowPartRanges(mPartEditItem, mPartRangeMode); }
    /** The part light of the essential edition (seven value names): the controlled part of a
        loaded two-part preset. */
    void UpdatePartLEDState();
    std::int32_t GetPartLEDState() const { return mPartLEDState; }
    /** The Talvex mk3's octave and transpose lights of the shortcut part. */
    void UpdateTransposeOctaveLEDColors();
    void SetControlPartShortcuts(std::int32_t part, bool on);
    /** The Talvex mk3's two-part mode (its part shortcuts on) and the part it is on (0 part 1,
        1 part 2). */
    bool IsTwoPartMode() const { return mShortcutsOn; }
    std::int32_t GetShortcutsPart() const { return mShortcutsPart; }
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
    std::int32_t GetFilterCategory() const { return mFilterCategory; }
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
    /** With a screen model: the root hears of the liked mode; nothing otherwise. */
    void EmitLikedMode(bool on);
    /** With a screen model: the root's filter lists are refreshed; nothing otherwise. */
    void EmitRefreshFilters();
    /** Flag `can_select_filtering_mode` of the current controller description. */
    bool CanSelectFilteringMode() const;

    // ---- The browser's view of the hardware
    void SendPresetData(const JuceQuilvaneLib::PresetData& preset, std::int32_t first, std::int32_t second) override;
    void SendCurrentPreset(bool flag) override { ShowLoadedPreset(flag); }
    void ShowDisplayInfo(const JuceQuilvaneLib::HardwareDisplayInfo& info) override;
    void SetBrowseMode(bool on) override { SetFiltersPageActive(on); }
    void SelectPart(std::int32_t part) override { AddOrReplacePart(part); }
    void ReselectCurrentPart() override { ResetPartSelection(); }
    void AddOrReplacePart() override { AddOrReplacePart(TargetPart()); }
    void ShowLikedList(bool on) override { EmitLikedMode(on); }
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
    void EnterBrowseState(std::int32_t id);
    /** What the browse states use of the manager. */
    const Services& GetServices() const { return mServices; }
    /** The part slot an add or replace targets (0 none), which is also the edited part slot. */
    std::int32_t GetTargetPart() const { return TargetPart(); }
    /** The controlled part of a two-part preset (0..2, "MapControllerTab"). */
    std::int32_t GetControlledPart() { return ControlledPart(); }
    /** Toggles the like of the browser's highlighted preset and shows it. */
    void LikeHighlightedRow();
    /** Takes the preset's modified mark and shows the shown preset again. */
    void RedisplayShownPreset();
    /** The item (0..3) and mode of the parts editing page. */
    void SetPartEdit(std::int32_t item, bool rangeMode)
    {
        mPartEditItem = item;
        mPartRangeMode = rangeMode;
    }
    std::int32_t GetPartEditItem() const { return mPartEditItem; }
    bool IsPartRangeMode() const { return mPartRangeMode; }
    /** The browser removes part 1 or 2 of the current preset; another slot is logged. */
    void RemoveSlotOnCurrentPreset(std::int32_t slot);

private:
    std::string CurrentControllerName() const;
    /** The essential edition's current browse state; null for another controller. */
    Tvxe3Browser::State* CurrentBrowseState() const;
    /** Sets a general reserved LED parameter of slot 0, when the product has it. */
    void ShowLed(const char* name, bool on);
    /** The general reserved parameter of slot 0 of that name; null when the product has none. */
    BaseParameter* FindLed(const char* name);

    IControllerFace* mController;
    Services mServices;
    HardwareScreen mScreen;
    bool mSoftConnected = false;
    std::int32_t mUndoLEDState = 0;
    std::int32_t mRedoLEDState = 0;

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
    std::optional<JuceQuilvaneLib::PresetData> LoadedPreset() const;
    std::int32_t TargetPart() const { return mServices.targetPart ? mServices.targetPart() : 0; }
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
    bool mPresetModified = false;
    std::array<ScreenButton, 4> mScreenButtons;
    std::string mAddPartText;
    bool mButtonLEDsPending = false;

    // ---- Part pages and lights
    BaseParameter* FindPartParameter(std::int32_t part, const char* first, const char* second);
    void ShowPartScreen(const std::string& main, const std::string& iconLine);
    void SetShortcutLEDColor(BaseParameter* source, const char* ledName, bool plus);
    void LoadSelectedLater();
    std::int32_t ControlledPart();
    std::int32_t mPartEditItem = 0;
    bool mPartRangeMode = false;
    std::int32_t mPartLEDState = 0;
    std::int32_t mShortcutsPart = 0;
    bool mShortcutsOn = false;
    std::int32_t mResendCount = 0;

    // ---- Browsing from the hardware
    std::int32_t mFilterCategory = 0;
    bool mFiltersPageActive = false;
    std::unique_ptr<Tvxe3Browser::Context> mBrowseContext;
};

} // namespace Quilvane::WrapperLib
