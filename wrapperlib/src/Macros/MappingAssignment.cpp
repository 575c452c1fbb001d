// The assignment of destinations to macros: the assign and MIDI-learn modes, the
// macro selected, the destination picked in the editor and the rows it is mapped onto.

#include "Macros/MappingAssignment.h"

#include "Macros/MappingRecords.h"
#include "Macros/MappingSelectors.h"
#include "Macros/ParamMappingMgr.h"
#include "Macros/ParamMappingMgrDetail.h"

#include "CLog.h"
#include "DeclarativeUI/IUndoSystem.h"
#include "InstrumentCatalog/CatalogVariations.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Macros/MacroContentPanel.h"
#include "Macros/ParamSelector.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParameterDescriptor.h"
#include "Params/ParameterDescriptors.h"
#include "Preset/PresetData.h"
#include "Preset/PresetMacroEdits.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "Processing/MessageThreadCall.h"
#include "Resources.h"
#include "stlutils.h"

#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>

namespace Quilvane::WrapperLib
{
namespace
{
/** Whether a macro of `macros` below `count` has a row whose selector `holds`. */
template <typename Holds>
bool AnySelectableMacroRow(const std::vector<MacroMappings>& macros, std::size_t count, Holds holds)
{
    for (std::size_t k = 0; k < std::min(count, macros.size()); ++k)
        for (const MappingRow& row : macros[k].mRows)
            if (holds(row))
                return true;
    return false;
}
} // namespace

MappingAssignment::MappingAssignment(IAssignmentHost& host, const MappingRecords& records, MappingSelectors& selectors,
                                     IMappingParams* params)
    : mHost(host), mRecords(records), mSelectors(selectors), mController(params)
{
}

void MappingAssignment::SetMappingFlagParam(bool on)
{
    const std::uint32_t id = mRecords.FindParam(parammappingmgr::kAssignMode);
    if (mController != nullptr && id != MappingRow::kNoParam)
        mController->SetParamData(parammappingmgr::kSourceProgram, id, ParamValue(on ? 1.0f : 0.0f));
}

bool MappingAssignment::IsAssignModeOn() const
{
    const std::uint32_t id = mRecords.FindParam(parammappingmgr::kAssignMode);
    return id != MappingRow::kNoParam && mRecords.ReadFloat(id) > 0.0f;
}

void MappingAssignment::PublishAssignTarget(std::int32_t paramId)
{
    const std::uint32_t id = mRecords.FindParam(parammappingmgr::kAssignTarget);
    if (mController != nullptr && id != MappingRow::kNoParam)
        mController->SetParamData(parammappingmgr::kSourceProgram, id,
                                  ParamValue(paramId < 0 ? -1.0f : static_cast<float>(paramId)));
}

void MappingAssignment::OnAssignModeSwitched(bool on)
{
    if (on)
        PublishAssignTarget(-1);
    mSelectors.ShowAssignMode(on);
    if (MacroContentPanel* panel = mHost.MacroPanel())
        panel->OnAssignModeSwitched(on);
}

void MappingAssignment::OnMidiLearnSwitched(bool on)
{
    if (on && IsAssignModeOn())
        SetMappingFlagParam(false);
    if (MacroContentPanel* panel = mHost.MacroPanel())
        panel->UpdateMacroControls();
}

void MappingAssignment::PublishMappedDestination(std::int32_t paramId, bool mapped)
{
    const std::uint32_t id = mRecords.FindParam(parammappingmgr::kMappedDestination);
    if (mController == nullptr || id == MappingRow::kNoParam)
        return;
    // Two 32-bit little-endian fields: the parameter id, then the flag.
    std::array<unsigned char, 8> bytes{};
    const std::uint32_t fields[2] = {static_cast<std::uint32_t>(paramId), mapped ? 1u : 0u};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(fields[i / 4] >> (8 * (i % 4)));
    mController->SetParamData(parammappingmgr::kSourceProgram, id, ParamValue(bytes.data(), bytes.size()));
}

std::int32_t MappingAssignment::GetPublishedAssignTarget() const
{
    const std::uint32_t id = mRecords.FindParam(parammappingmgr::kAssignTarget);
    if (id == MappingRow::kNoParam)
        return -1;
    const float value = mRecords.ReadFloat(id);
    return value == -1.0f ? -1 : static_cast<std::int32_t>(value);
}

void MappingAssignment::SelectMacro(std::int32_t macroIndex)
{
    const std::uint32_t id = mRecords.FindParam(parammappingmgr::kMacroEdited);
    const std::size_t steps = parammappingmgr::StepCount(
        InstrumentParamDescArray::GetInstance()->FindDescriptorSet(std::uint32_t(mRecords.MainInstrument())), id);
    if (mController == nullptr || steps == 0)
        return;
    const auto index = std::clamp<std::int32_t>(macroIndex, 0, static_cast<std::int32_t>(steps) - 1);
    const float value = steps < 2 ? 0.0f : static_cast<float>(index) / static_cast<float>(steps - 1);
    mController->SetParamData(parammappingmgr::kSourceProgram, id, ParamValue(value));
    // Another macro edited: no row of it is the target, and the panel shows its rows.
    PublishAssignTarget(-1);
    if (MacroContentPanel* panel = mHost.MacroPanel())
        panel->UpdateDestinationRows();
}

std::int32_t MappingAssignment::GetSelectedMacro() const
{
    const std::uint32_t id = mRecords.FindParam(parammappingmgr::kMacroEdited);
    const auto steps = static_cast<std::int32_t>(parammappingmgr::StepCount(
        InstrumentParamDescArray::GetInstance()->FindDescriptorSet(std::uint32_t(mRecords.MainInstrument())), id));
    if (steps <= 0)
        return -1;
    return std::clamp(static_cast<std::int32_t>(mRecords.ReadFloat(id) * static_cast<float>(steps)), 0, steps - 1);
}

bool MappingAssignment::CanBeDestination(std::uint32_t paramId) const
{
    // A parameter of the main part, or of a part that holds an instrument.
    const std::uint32_t slot = IsInternalParamId(paramId) ? 3 : SlotOfParamId(paramId);
    const ParameterDescriptors* set = slot < 3 ? mRecords.SlotDescriptors(slot) : nullptr;
    const std::uint32_t index = slot < 3 ? SlotFreeParamId(paramId) : paramId;
    if (set == nullptr || slot >= 3 || index >= set->GetVstParamCount() || set->IsReservedParam(index))
        return false;
    const ParameterDescriptor& d = set->GetDescriptor(index);
    return (d.mMappingFlags & ParameterDescriptor::kMappable) == 0 && d.mMappingCount < 2;
}

bool MappingAssignment::AssignToSelectedMacro(std::int32_t destination)
{
    // The edited macro of the part shown, which drives that part's own parameters only.
    const MacroMappings* shown = GetShownSelectedMacro();
    if (destination < 0 || shown == nullptr || !CanBeDestination(static_cast<std::uint32_t>(destination)))
        return false;
    const std::uint32_t destinationSlot = SlotOfParamId(static_cast<std::uint32_t>(destination));
    if (mHost.GetCurrentSlot() != 0 && destinationSlot != mHost.GetCurrentSlot())
    {
        if (destinationSlot == 0)
            CLog::LogParts("macro", CLog::kWarning, "Cannot assign main parameter on a macro of a part.");
        else
            CLog::LogParts("parameters", CLog::kError, "Can't set mapping: paramid ", destination,
                           " doesn't belong to slot ", mHost.GetCurrentSlot());
        return false;
    }
    const MacroMappings& macro = *shown;
    // The row after the last mapped one; a destination the macro drives already stays where it is.
    std::int32_t row = 0;
    for (std::size_t k = 0; k < macro.mRows.size(); ++k)
    {
        const std::int32_t current = mRecords.GetSourceRowDestination(macro, macro.mRows[k]);
        if (current == destination)
        {
            PublishAssignTarget(destination);
            return false;
        }
        if (current != -1)
            row = static_cast<std::int32_t>(k) + 1;
    }
    if (std::size_t(row) >= macro.mRows.size())
    {
        CLog::LogParts("macro", CLog::kWarning, "No free row left on ", macro.mFamily);
        return false;
    }
    const std::uint32_t source = macro.mSourceId;
    mHost.SetMappedParameterModel(source, destination, row);
    mHost.RecordMappingEdit(source, -1, destination, row);
    mHost.ShowRowChange(source);
    PublishAssignTarget(destination);
    SetMappingFlagParam(false);
    return true;
}

std::int32_t MappingAssignment::SelectAssignTarget(std::int32_t paramId, bool publish)
{
    const ParameterDescriptors* set =
        mRecords.MainInstrument() > 0
            ? InstrumentParamDescArray::GetInstance()->FindDescriptorSet(std::uint32_t(mRecords.MainInstrument()))
            : nullptr;
    const std::uint32_t slot = paramId == -1 ? 0 : SlotOfParamId(static_cast<std::uint32_t>(paramId));
    // Only the main part's sources are mapped here.
    const MacroMappings* entry = paramId == -1 || slot != 0 ? nullptr : mRecords.FindSource(std::uint32_t(paramId));
    if (slot >= 3)
        CLog::LogParts("internal", CLog::kError, "out of range slot id ", slot);
    if (entry == nullptr || set == nullptr)
        mAssignTarget = -1;
    else
    {
        const std::uint64_t flags = set->GetDescriptor(entry->mSourceId).mMappingFlags;
        const std::int32_t mapped = mRecords.SourceRowDestination(paramId, 0);
        if ((flags & ParameterDescriptor::kMappable) == 0 || entry->mRows.size() != 1)
            mAssignTarget = -1;
        else if ((flags & ParameterDescriptor::kMapAssignable) != 0)
            mAssignTarget = paramId;
        else if (mapped != -1)
            mAssignTarget = mapped;
        else
            // A control that leads nowhere takes the first free assignable source of the part.
            for (const MacroMappings* candidate : mRecords.SourcesInOrder())
            {
                const ParameterDescriptor& d = set->GetDescriptor(candidate->mSourceId);
                constexpr std::uint64_t kBoth = ParameterDescriptor::kMappable | ParameterDescriptor::kMapAssignable;
                const auto id = static_cast<std::int32_t>(candidate->mSourceId);
                if ((d.mMappingFlags & kBoth) == kBoth && d.mMappedSlot == 0 &&
                    mRecords.SourceRowDestination(id, 0) == -1)
                {
                    mAssignTarget = id;
                    mHost.SetMappedParameterModel(std::uint32_t(paramId), id, 0);
                    break;
                }
            }
    }
    if (publish)
    {
        const MacroMappings* target = mAssignTarget == -1 ? nullptr : mRecords.FindSource(std::uint32_t(mAssignTarget));
        const std::int32_t shown =
            target != nullptr && target->mRows.size() < 2 ? mRecords.SourceRowDestination(mAssignTarget, 0) : -1;
        PublishAssignTarget(shown);
    }
    return mAssignTarget;
}

void MappingAssignment::AssignToTarget(std::int32_t destination)
{
    if (mAssignTarget == -1 || destination < 0)
        return;
    const std::vector<std::uint32_t> drivers = mRecords.GetSourcesMappedTo(mAssignTarget);
    const auto id = static_cast<std::uint32_t>(destination);
    const float value = mRecords.ReadFloat(id);
    mHost.SetMappedParameterModel(std::uint32_t(mAssignTarget), destination, 0);
    PublishAssignTarget(destination);
    if (drivers.size() == 1)
        mSelectors.RefreshMappingDisplay(drivers.front());
    // The destination keeps its value, which is its new base less what the rows on it give.
    if (mController != nullptr && mRecords.ReadFloat(id) != value)
        mController->SetParamData(parammappingmgr::kSourceEditor, id, ParamValue(value));
    else
        mHost.SetDestinationValue(parammappingmgr::kSourceEditor, destination, value);
}

std::int32_t MappingAssignment::StartAssignment(std::uint32_t source)
{
    SetMappingFlagParam(true);
    std::int32_t target = SelectAssignTarget(static_cast<std::int32_t>(source), true);
    const auto id = static_cast<std::int32_t>(source);
    const std::int32_t first = mRecords.SourceRowDestination(id, 0);
    if (MapsToMacro(id))
    {
        mAssignTarget = -1;
        target = -1;
    }
    else if (CanBecomeAssignTarget(id) && first != -1)
    {
        mAssignTarget = id;
        target = first;
        PublishAssignTarget(first);
    }
    // The MIDI controllers' selected parameter follows the target.
    const std::uint32_t selected = mRecords.FindParam(parammappingmgr::kMidiSelected);
    if (target != -1 && mController != nullptr && selected != MappingRow::kNoParam)
        mController->SetParamData(parammappingmgr::kSourceProgram, selected, ParamValue(static_cast<float>(target)));
    return target;
}

bool MappingAssignment::MapsToMacro(std::int32_t source) const
{
    const std::int32_t first = mRecords.SourceRowDestination(source, 0);
    return first != -1 && mRecords.FindMacro(static_cast<std::uint32_t>(first)) != nullptr;
}

bool MappingAssignment::CanBecomeAssignTarget(std::int32_t source) const
{
    if (source < 0 || mRecords.FindSource(std::uint32_t(source)) == nullptr)
        return false;
    const std::int32_t first = mRecords.SourceRowDestination(source, 0);
    // This manager edits the main part only: a source without destination qualifies.
    return first == -1 || mRecords.FindSource(std::uint32_t(first)) == nullptr;
}

bool MappingAssignment::CopySelectedMacroFamily(MacroMappings& out) const
{
    const std::int32_t selected = GetSelectedMacro();
    const MacroMappings* macro = selected < 0 ? nullptr : mRecords.FindMacroFamily(0, std::uint64_t(selected));
    if (macro == nullptr)
        return false;
    out = *macro;
    return true;
}

bool MappingAssignment::CopySelectedSlotMacroFamily(MacroMappings& out) const
{
    const std::int32_t selected = GetSelectedMacro();
    const MacroMappings* macro = selected < 0 || mHost.GetCurrentSlot() > 2
                                     ? nullptr
                                     : mRecords.FindMacroFamily(mHost.GetCurrentSlot(), std::uint64_t(selected));
    if (macro == nullptr)
        return false;
    out = *macro;
    return true;
}

bool MappingAssignment::HasMappedMacroRow() const
{
    const std::size_t macros = parammappingmgr::StepCount(
        InstrumentParamDescArray::GetInstance()->FindDescriptorSet(std::uint32_t(mRecords.MainInstrument())),
        mRecords.FindParam(parammappingmgr::kMacroEdited));
    return mHost.GetCurrentSlot() <= 2 &&
           AnySelectableMacroRow(mRecords.Slots()[mHost.GetCurrentSlot()].mMacros, macros,
                                 [this](const MappingRow& row) { return mRecords.GetRowDestination(row) != -1; });
}

bool MappingAssignment::HasSpecialMacroRow() const
{
    const std::size_t macros = parammappingmgr::StepCount(
        InstrumentParamDescArray::GetInstance()->FindDescriptorSet(std::uint32_t(mRecords.MainInstrument())),
        mRecords.FindParam(parammappingmgr::kMacroEdited));
    return mHost.GetCurrentSlot() <= 2 &&
           AnySelectableMacroRow(mRecords.Slots()[mHost.GetCurrentSlot()].mMacros, macros,
                                 [this](const MappingRow& row) { return mRecords.GetRowDestination(row) < -1; });
}

const MacroMappings* MappingAssignment::GetSelectedMacroMappings() const
{
    const std::int32_t selected = GetSelectedMacro();
    return selected >= 0 && std::size_t(selected) < mRecords.GetMacros().size()
               ? &mRecords.GetMacros()[std::size_t(selected)]
               : nullptr;
}

const MacroMappings* MappingAssignment::GetShownSelectedMacro() const
{
    const std::int32_t selected = GetSelectedMacro();
    const std::vector<MacroMappings>& shown = mHost.GetShownMacros();
    return selected >= 0 && std::size_t(selected) < shown.size() ? &shown[std::size_t(selected)] : nullptr;
}
} // namespace Quilvane::WrapperLib
