#include "VST3/ReservedParameters.h"

#include "Params/ParamIds.h"
#include "Params/ParameterDescriptors.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
const std::array<ReservedKind, kReservedTableASize> kReservedTableA = {{
    {"KeyboardNote1", 128},
    {"NoteColor1", 128},
    {"SlotActive1", 2},
    {"ControllerTabSelect1", 3},
    {"PresetLoading", 1},
    {"PresetMode", 1},
    {"GUI Size", 1},
    {"Anti-aliasing", 1},
    {"FrameLimiter", 1},
    {"Mono", 1},
    {"MonoInput", 1},
    {"MonoOutput", 1},
    {"MapAssignModeOn", 1},
    {"MapControllerTab", 1},
    {"Macro Edited", 1},
    {"CurrentMapAssignTargetParamId", 1},
    {"MacroAssignedParamIdChanged", 1},
    {"FirstPlayableNote", 1},
    {"MultiCore", 1},
    {"StandaloneTempo", 1},
    {"StandaloneTempoExternalSync", 1},
    {"Split Mode", 1},
    {"Split Point", 1},
    {"Bass On/Off", 1},
    {"Grey Keys", 1},
    {"Lower Split", 1},
    {"Upper Split", 1},
    {"MIDI Mode", 1},
    {"Piano Model", 1},
    {"Slot1_LowNote", 1},
    {"Slot1_HighNote", 1},
    {"Slot1_MidiChannel", 1},
    {"Slot1_Transpose", 1},
    {"Slot1_TransposeOctave", 1},
    {"Slot2_LowNote", 1},
    {"Slot2_HighNote", 1},
    {"Slot2_MidiChannel", 1},
    {"Slot2_Transpose", 1},
    {"Slot2_TransposeOctave", 1},
    {"StartPage", 1},
    {"SplitPointMode", 1},
    {"SplitPointSwap", 1},
    {"SplitOnOff", 1},
    {"ParamTransferAssignModeOn", 1},
    {"MPE_Enabled", 1},
    {"MPE_GlobalChannel", 1},
    {"MPE_NoteChannelsNb", 1},
    {"MPE_SlideCC", 1},
    {"MPE_SlideMode", 1},
    {"LatencyUpdated", 1},
    {"Firmware Update", 1},
    {"HardwarePartLEDControl", 1},
    {"HardwareDisplayLEDControl1", 1},
    {"HardwareDisplayLEDControl2", 1},
    {"HardwareDisplayLEDControl3", 1},
    {"HardwareDisplayLEDControl4", 1},
    {"UrlAudioStreamerPlay", 1},
    {"HardwareSaveLEDControl", 1},
    {"HardwareUndoLEDControl", 1},
    {"HardwareRedoLEDControl", 1},
    {"ControlPartShortcuts", 1},
    {"HWOctaveMinusLEDColor", 1},
    {"HWOctavePlusLEDColor", 1},
    {"HWTransposeMinusLEDColor", 1},
    {"HWTransposePlusLEDColor", 1},
    {"TransposeMinus", 1},
    {"TransposePlus", 1},
    {"MIDI Controller Lock", 1},
    {"MidiEvent", 1},
}};

const std::array<ReservedKind, kReservedTableBSize> kReservedTableB = {{
    {"MPE_PitchBend_0", 16},
    {"MPE_Aftertouch_0", 16},
    {"MPE_Brightness_0", 16},
    {"VST_ProgramChange_0", 16},
    {"Select Preset Timeout", 1},
    {"Browse Preset", 1},
    {"Validate Preset", 1},
    {"Browse Filter", 1},
    {"Validate Filter", 1},
    {"Select Multi Filter", 1},
    {"Clear Filters", 1},
    {"Active Filter Preset", 1},
    {"Active Filter Category", 1},
    {"Browse Back", 1},
    {"SendValuesToMIDIController", 1},
    {"Previous Preset", 1},
    {"Next Preset", 1},
    {"HW Controller Shift", 1},
    {"Oct Minus", 1},
    {"Oct Plus", 1},
    {"Select TalvexMk2 Filter", 1},
    {"MPE_GlobalBrightness", 1},
    {"HardwareSaveControl", 1},
    {"HardwareUndoControl", 1},
    {"HardwareRedoControl", 1},
    {"HardwareDisplayControl1", 1},
    {"HardwareDisplayControl2", 1},
    {"HardwareDisplayControl3", 1},
    {"HardwareDisplayControl4", 1},
    {"HardwareDisplayControl5", 1},
    {"HardwareDisplayControl6", 1},
    {"HardwareDisplayControl7", 1},
    {"HardwareDisplayControl8", 1},
    {"HardwareBackControl", 1},
}};

const std::array<ReservedKind, kReservedTableCSize> kReservedTableC = {{
    {"__Mapped__0", 1},
    {"__HW_Mapped__0", 20},
    {"MIDI Assign", 1},
    {"CurrentParamIdSelectedForMidiCCAssignment", 1},
    {"ParamIdMidiAssignmentChanged", 1},
    {"MIDI Channel", 1},
    {"CPU", 1},
    {"MIDI Controller", 1},
    {"MidiControllerName", 1},
    {"Hardware Display", 1},
    {"Preview Mode", 1},
    {"Hardware TalvexMk2 Filter Mode", 1},
    {"Hardware TalvexMk2 Filter Display", 1},
    {"MIDITakeOverMode", 1},
    {"GUI Visible", 1},
    {"PluginHostType", 1},
    {"PolyLimiter", 1},
    {"PolyBudget", 1},
    {"PolyMaxAllowedCPU", 1},
    {"HardwareMappingChanged", 1},
    {"EnableAccessibility", 1},
    {"HardwareReceiveSoftConnect", 1},
    {"HardwareSendSoftConnect", 1},
    {"WarnSafetyClip", 1},
    {"GlobalInputMidiChannel", 1},
}};

const std::array<const char*, kMidiHelperKindCount> kMidiHelperKinds = {{
    "VST3_PitchBend",
    "VST3_AfterTouch",
    "VST3_CtrlSustainOnOff",
    "VST3_CtrlSustenutoOnOff",
    "VST3_CtrlSoftPedalOnOff",
    "VST3_CtrlExpression",
    "VST3_CtrlModWheel",
    "VST3_CtrlBreath",
    "VST3_CtrlAllNotesOff",
    "VST3_CtrlAllSoundsOff",
    "VST3_CtrlOmniModeOff",
    "VST3_CtrlOmniModeOn",
    "VST3_CtrlPolyModeOnOff",
    "VST3_CtrlPolyModeOn",
}};

std::optional<ReservedKindPlace> FindReservedKind(std::string_view name)
{
    struct Named
    {
        std::string_view mName;
        ReservedKindPlace mPlace;
    };
    // Every name once, at its first place, sorted by name: made at the first question.
    static const std::vector<Named> sorted = [] {
        std::vector<Named> names;
        const auto add = [&names](std::size_t table, const auto& kinds) {
            for (std::size_t index = 0; index < kinds.size(); ++index)
                names.push_back({kinds[index].mName, {table, index}});
        };
        add(0, kReservedTableA);
        add(1, kReservedTableB);
        add(2, kReservedTableC);
        // Equal names keep their tables' order, so the first of them is the first place.
        std::stable_sort(names.begin(), names.end(), [](const Named& a, const Named& b) { return a.mName < b.mName; });
        names.erase(
            std::unique(names.begin(), names.end(), [](const Named& a, const Named& b) { return a.mName == b.mName; }),
            names.end());
        return names;
    }();
    const auto found = std::lower_bound(sorted.begin(), sorted.end(), name,
                                        [](const Named& entry, std::string_view text) { return entry.mName < text; });
    if (found == sorted.end() || found->mName != name)
        return std::nullopt;
    return found->mPlace;
}

std::string MidiHelperParamName(std::size_t kind, std::size_t channel)
{
    const std::string name = kMidiHelperKinds.at(kind);
    return channel == 0 ? name : "Channel" + std::to_string(channel) + "_" + name;
}

namespace
{
template <std::size_t N>
void FillTable(std::array<std::int32_t, N>& ids, const std::array<ReservedKind, N>& kinds, std::uint32_t slot,
               const ParameterDescriptors& descriptors)
{
    for (std::size_t kind = 0; kind < N; ++kind)
    {
        const std::optional<std::uint32_t> found = descriptors.FindParamId(kinds[kind].mName);
        ids[kind] = found ? static_cast<std::int32_t>(ParamIdInSlot(*found, slot)) : -1;
    }
}
} // namespace

ReservedParamTables::ReservedParamTables()
{
    Reset();
}

void ReservedParamTables::Reset()
{
    for (auto& slot : mTableA)
        slot.fill(-1);
    for (auto& slot : mTableB)
        slot.fill(-1);
    for (auto& slot : mTableC)
        slot.fill(-1);
    for (auto& slot : mValues)
        for (auto& row : slot)
            row.fill(0.0f);
    for (std::size_t slot = 0; slot < kReservedSlotCount; ++slot)
        for (auto& kind : MidiHelpersOf(slot))
            kind.fill(MidiHelperEntry{});
}

void ReservedParamTables::ClearSlot(std::uint32_t slot)
{
    if (slot >= kReservedSlotCount)
        return;
    mTableA[slot].fill(-1);
    mTableB[slot].fill(-1);
    mTableC[slot].fill(-1);
    for (auto& kind : MidiHelpersOf(slot))
        kind.fill(MidiHelperEntry{});
}

void ReservedParamTables::Fill(std::uint32_t slot, const ParameterDescriptors& descriptors)
{
    if (slot >= kReservedSlotCount)
        return;
    FillTable(mTableA[slot], kReservedTableA, slot, descriptors);
    FillTable(mTableB[slot], kReservedTableB, slot, descriptors);
    FillTable(mTableC[slot], kReservedTableC, slot, descriptors);
    if (slot != 0)
        return;
    // The helpers are host parameters of slot 0: their slot-free id is their index.
    for (std::size_t kind = 0; kind < kMidiHelperKindCount; ++kind)
        for (std::size_t channel = 0; channel < kMidiHelperEntryCount; ++channel)
        {
            const std::optional<std::uint32_t> found = descriptors.FindParamId(MidiHelperParamName(kind, channel));
            mMidiHelpers[kind][channel] = found ? MidiHelperEntry{*found, true} : MidiHelperEntry{};
        }
}
} // namespace Quilvane::WrapperLib
