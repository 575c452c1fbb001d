#pragma once
// What the hardware output manager and its parts ask of their owner: the display
// parameter, the parameters' texts, the preset manager and the preset browser, each
// an operation the owner provides (an empty one does nothing).

#include "PresetBrowser/BrowserInterfaces.h"
#include "Preset/PresetData.h"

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
class IOutputTimer;
class IParamListener;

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

/** What the hardware output manager and its parts ask of their owner; every member may be
    empty. */
struct OutputHWServices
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
    std::function<std::optional<std::pair<std::string, std::string>>(bool notLoaded, bool selectedEntry)> playlistTexts;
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
} // namespace Quilvane::WrapperLib
