// The hardware output manager's part pages and lights: the octave, channel,
// removal and range pages of the essential edition, the transpose page, the
// part light, the shortcut colours of the Talvex mk3, and the preset steps
// that load only the last of a burst.

#include "Midi/OutputHWManager.h"
#include "Midi/Tvxe3BrowserStates.h"
#include "Params/BaseParameter.h"
#include "Params/ParamValue.h"

#include "CLog.h"

#include <algorithm>
#include <string>

namespace Quilvane::WrapperLib
{
namespace
{
std::string SingleByte(int value)
{
    return std::string(1, static_cast<char>(value));
}

const char* PartParameterName(std::int32_t part, const char* first, const char* second)
{
    return part == 1 ? first : (part == 2 ? second : nullptr);
}

/** A loaded preset of the preset player with two parts, its first part's instrument set. */
bool HasTwoParts(const JuceQuilvaneLib::PresetDataId& id)
{
    return id.mode != 0 && (id.instrumentIndex == 60 || id.instrumentIndex == 1) && id.instrumentPart1 != 0;
}

std::string EditingPartLine(std::int32_t part)
{
    return BuildIconLine(0, "Editing part " + std::to_string(part));
}
} // namespace

BaseParameter* OutputHWManager::FindPartParameter(std::int32_t part, const char* first, const char* second)
{
    const char* name = PartParameterName(part, first, second);
    return name != nullptr ? FindLed(name) : nullptr;
}

void OutputHWManager::ShowPartScreen(const std::string& main, const std::string& iconLine)
{
    if (mBrowseContext != nullptr && mBrowseContext->GetCurrent() != nullptr)
        mBrowseContext->GetCurrent()->RefreshButtons();
    SetScreen({main, BuildScreenButtonsRecord(mScreenButtons), iconLine});
}

void OutputHWManager::ShowTransposeOctave(std::int32_t part, const std::string& text, bool transpose,
                                          std::int32_t value)
{
    if (GetSysexBrowser() != nullptr)
    {
        OfferSysexPartEdit(part, text, transpose, value);
        UpdateTransposeOctaveLEDColors();
        return;
    }
    SendDisplayText("Part " + std::to_string(part) + (transpose ? " Transp" : " Oct") + ":\n" + text, true);
}

void OutputHWManager::ShowPartOctave(std::int32_t part)
{
    if (!IsTvxe3())
        return;
    BaseParameter* octave = FindPartParameter(part, "Slot1_TransposeOctave", "Slot2_TransposeOctave");
    const std::string text =
        octave != nullptr ? std::to_string(static_cast<int>(octave->GetValue().GetFloat() * 8.0f) - 4) : "0";
    ShowPartScreen(BuildTypedPayload(30, {{1, "Octave"}, {2, text}}), EditingPartLine(part));
}

void OutputHWManager::ShowPartChannel(std::int32_t part)
{
    BaseParameter* channel = FindPartParameter(part, "Slot1_MidiChannel", "Slot2_MidiChannel");
    std::string text;
    if (channel != nullptr)
    {
        const int index = static_cast<int>(channel->GetValue().GetFloat() * 16.0f);
        const std::vector<std::string>& names = channel->GetItems();
        text = index >= 0 && static_cast<std::size_t>(index) < names.size() ? names[static_cast<std::size_t>(index)]
                                                                            : std::to_string(index);
    }
    ShowPartChannelText(part, text);
}

void OutputHWManager::ShowPartChannelText(std::int32_t part, const std::string& channelText)
{
    if (IsTvxe3())
        ShowPartScreen(BuildTypedPayload(30, {{1, "Midi Ch."}, {2, channelText}}), EditingPartLine(part));
}

void OutputHWManager::ShowRemovePart2()
{
    if (IsTvxe3())
        ShowPartScreen(BuildTypedPayload(26, {{1, "Remove Part 2 ?"}, {3, SingleByte(10)}}), "");
}

void OutputHWManager::ShowPartRanges(std::int32_t item, bool rangeMode)
{
    if (!IsTvxe3())
        return;
    EnterBrowseState(kEditingPartsState);
    const char* names[4] = {"Slot1_LowNote", "Slot1_HighNote", "Slot2_LowNote", "Slot2_HighNote"};
    int notes[4] = {0, 0, 0, 0};
    bool complete = true;
    for (int index = 0; index < 4; ++index)
    {
        BaseParameter* parameter = FindLed(names[index]);
        if (parameter == nullptr)
        {
            complete = false;
            continue;
        }
        notes[index] = std::clamp(static_cast<int>(parameter->GetValue().GetFloat() * 128.0f), 0, 127);
    }
    std::string text;
    if (rangeMode)
    {
        static const char* const kLabels[4] = {"Part 1 Start: ", "Part 1 Stop: ", "Part 2 Start: ", "Part 2 Stop: "};
        if (item >= 0 && item < 4)
            text = kLabels[item] + NoteName(notes[item]);
    }
    else if (notes[2] == notes[1] + 1)
        text = "Split Point: " + NoteName(notes[1]);
    else if (notes[3] + 1 == notes[0])
        text = "Split Point: " + NoteName(notes[0]);
    else
        text = "Multi Part";
    std::string main;
    if (complete)
        main = BuildTypedPayload(29, {{1, SingleByte(notes[0])},
                                      {2, SingleByte(notes[1])},
                                      {3, SingleByte(notes[2])},
                                      {4, SingleByte(notes[3])},
                                      {5, SingleByte(item)},
                                      {6, SingleByte(rangeMode ? 1 : 0)}});
    ShowPartScreen(main, text.empty() ? std::string() : BuildIconLine(0, text));
    UpdatePartLEDState();
    mPartEditItem = item;
    mPartRangeMode = rangeMode;
}

void OutputHWManager::UpdatePartLEDState()
{
    if (!IsTvxe3())
        return;
    BaseParameter* led = FindLed("HardwarePartLEDControl");
    if (led == nullptr)
        return;
    if (led->GetItemCount() != 7)
    {
        CLog::LogParts("midi", CLog::kError,
                       "OutputHWManager Part button LED States don't match with parameter values items nb for ",
                       led->GetName());
        return;
    }
    std::int32_t state = 0;
    const std::optional<JuceQuilvaneLib::PresetData> loaded = LoadedPreset();
    if (mBrowseContext != nullptr && mBrowseContext->GetCurrent() != nullptr &&
        mBrowseContext->GetCurrent()->IsPartState())
    {
        const std::int32_t target = TargetPart();
        state = target == 1 ? 5 : (target == 2 ? 6 : 4);
    }
    else if (loaded && HasTwoParts(loaded->id) && loaded->id.instrumentPart2 != 0)
        state = 1 + ControlledPart();
    mPartLEDState = state;
    led->UpdateValue(ParamValue(static_cast<float>(state) / 7.0f), 2, BaseParameter::kNotifyIfChanged);
}

void OutputHWManager::SetShortcutLEDColor(BaseParameter* source, const char* ledName, bool plus)
{
    BaseParameter* led = FindLed(ledName);
    if (source == nullptr || led == nullptr || led->GetItemCount() == 0)
        return;
    const std::vector<std::string>& names = source->GetItems();
    const int count = static_cast<int>(names.size());
    int colour = 0;
    const auto zero = std::find(names.begin(), names.end(), "0");
    if (count > 0 && zero != names.end())
    {
        const int index =
            std::clamp(static_cast<int>(source->GetValue().GetFloat() * static_cast<float>(count)), 0, count - 1);
        const int zeroIndex = static_cast<int>(zero - names.begin());
        colour = (plus ? zeroIndex < index : index < zeroIndex) ? 2 : 0;
    }
    led->UpdateValue(ParamValue(static_cast<float>(colour + mShortcutsPart) / static_cast<float>(led->GetItemCount())),
                     2, BaseParameter::kNotifyIfChanged);
}

void OutputHWManager::UpdateTransposeOctaveLEDColors()
{
    if (!IsTalvexMk3())
        return;
    BaseParameter* shortcuts = FindLed("ControlPartShortcuts");
    if (shortcuts == nullptr || shortcuts->GetValue().GetFloat() <= 0.5f)
        return;
    const std::int32_t part = mShortcutsPart + 1;
    BaseParameter* octave = FindPartParameter(part, "Slot1_TransposeOctave", "Slot2_TransposeOctave");
    BaseParameter* transpose = FindPartParameter(part, "Slot1_Transpose", "Slot2_Transpose");
    SetShortcutLEDColor(octave, "HWOctaveMinusLEDColor", false);
    SetShortcutLEDColor(octave, "HWOctavePlusLEDColor", true);
    SetShortcutLEDColor(transpose, "HWTransposeMinusLEDColor", false);
    SetShortcutLEDColor(transpose, "HWTransposePlusLEDColor", true);
}

void OutputHWManager::SetControlPartShortcuts(std::int32_t part, bool on)
{
    if (!IsTalvexMk3())
        return;
    ShowLed("ControlPartShortcuts", on);
    mShortcutsOn = on;
    if (part < 2)
        mShortcutsPart = part;
    UpdateTransposeOctaveLEDColors();
}

void OutputHWManager::SelectAdjacentPreset(std::int32_t step, bool loadLater)
{
    if (!mServices.selectAdjacent)
        return;
    if (const std::optional<JuceQuilvaneLib::PresetData> selected = mServices.selectAdjacent(step))
        ShowPreset(*selected, false, false);
    if (loadLater)
        StartTimer(kLoadLaterTimer, 300);
}

void OutputHWManager::LoadSelectedLater()
{
    if (mServices.loadSelected)
        mServices.loadSelected();
}

void OutputHWManager::CopyPresetModified()
{
    if (mServices.presetModified)
        mPresetModified = mServices.presetModified();
}

std::int32_t OutputHWManager::ControlledPart()
{
    BaseParameter* tab = FindLed("MapControllerTab");
    return tab != nullptr ? std::clamp(static_cast<int>(tab->GetValue().GetFloat() * 3.0f), 0, 2) : 0;
}

void OutputHWManager::OnControlledPartChanged()
{
    const std::int32_t part = ControlledPart();
    SysexControlledPartChanged(part);
    CopyPresetModified();
    if (!IsTvxe3())
    {
        ShowPreset(mShownPreset, false, false);
        return;
    }
    UpdatePartLEDState();
    const std::optional<JuceQuilvaneLib::PresetData> loaded = LoadedPreset();
    const bool twoPart = loaded && HasTwoParts(loaded->id) && loaded->id.instrumentPart2 != 0;
    const bool controlling = part > 0 && TargetPart() == 0 && twoPart;
    if (controlling)
        EnterBrowseState(kControllingPartState);
    ShowPreset(mShownPreset, false, false);
    if (controlling)
        SendDisplayText(BuildTypedPayload(23, {{1, "Controlling P" + std::to_string(part)}, {2, "Long press to edit"}}),
                        true);
}

void OutputHWManager::AddOrReplacePart(std::int32_t part)
{
    if (part <= 2)
        SysexHotswappedSlot(part);
    if (part == 0)
    {
        ShowLoadedPreset(true);
        return;
    }
    const std::int32_t target = TargetPart();
    const std::optional<JuceQuilvaneLib::PresetData> loaded = LoadedPreset();
    const bool replacing = (target == 1 || target == 2) && loaded &&
                           loaded->parts.size() >= static_cast<std::size_t>(target) &&
                           !loaded->parts[static_cast<std::size_t>(target - 1)].name.empty();
    mAddPartText = (replacing ? "Replacing Part " : "Adding Part ") + std::to_string(target);
    if (GetSysexBrowser() != nullptr)
        SysexEnterSlotState();
    else if (IsTvxe3())
        EnterBrowseState(kAddingOrReplacingPartState);
}

std::pair<std::int32_t, std::int32_t> OutputHWManager::GetPartTypes() const
{
    const std::optional<JuceQuilvaneLib::PresetData> loaded = LoadedPreset();
    const JuceQuilvaneLib::PresetDataId none;
    const JuceQuilvaneLib::PresetDataId& current = loaded ? loaded->id : none;
    const auto part1 = static_cast<std::int32_t>(current.instrumentPart1);
    const auto part2 = static_cast<std::int32_t>(current.instrumentPart2);
    if (!mShownIsNotLoaded)
        return current.instrumentIndex == 60 ? std::pair{part1, part2} : std::pair{current.instrumentIndex, 0};
    const JuceQuilvaneLib::PresetDataId& shown = mShownPreset.id;
    const std::int32_t browsed =
        shown.instrumentIndex == 60 ? static_cast<std::int32_t>(shown.instrumentPart1) : shown.instrumentIndex;
    const std::int32_t target = TargetPart();
    if (target == 1)
        return {browsed, part2};
    if (target != 0)
        return {part1, browsed};
    return {browsed, static_cast<std::int32_t>(shown.instrumentPart2)};
}

void OutputHWManager::ShowFilterInfo(const FilterInfo& item)
{
    if (SysexShowFilterInfo(item))
        return;
    // The essential edition shows filter items only in its filter-browsing state.
    if (IsTvxe3())
    {
        if (GetBrowseStateId() != kBrowsingFiltersState || (item.first.empty() && item.second.empty()))
            return;
        const std::string main =
            BuildTypedPayload(27, {{1, item.first}, {3, SingleByte(CategoryIcons(item.first).first & 0xFF)}});
        ShowPartScreen(main,
                       BuildIconLine(static_cast<std::uint8_t>(CategoryIcons(item.second).second & 0xFF), item.second));
        return;
    }
    if (IsPocora3())
    {
        std::uint8_t icon = 0;
        if (mServices.filterLevelType)
            icon = mServices.filterLevelType() == 2 ? 2 : 1;
        ShowFilterInfoLines(item, false, true, icon);
        return;
    }
    const bool playlist = mServices.playlistActive && mServices.playlistActive();
    const bool arrows = !playlist || (mServices.browserShift && mServices.browserShift());
    ShowFilterInfoLines(item, arrows, false, 0);
}
} // namespace Quilvane::WrapperLib
