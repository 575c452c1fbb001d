// The mapping manager's assignment of destinations to macros: the assign and
// MIDI-learn modes, the macro selected, the destination picked in the editor and
// the rows it is mapped onto.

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
void ParamMappingMgr::SetMappingFlagParam(bool on)
{
    const std::uint32_t id = FindParam(parammappingmgr::kAssignMode);
    if (mController != nullptr && id != MappingRow::kNoParam)
        mController->SetParamData(parammappingmgr::kSourceProgram, id, ParamValue(on ? 1.0f : 0.0f));
}

bool ParamMappingMgr::IsAssignModeOn() const
{
    const std::uint32_t id = FindParam(parammappingmgr::kAssignMode);
    return id != MappingRow::kNoParam && ReadFloat(id) > 0.0f;
}

void ParamMappingMgr::PublishAssignTarget(std::int32_t paramId)
{
    const std::uint32_t id = FindParam(parammappingmgr::kAssignTarget);
    if (mController != nullptr && id != MappingRow::kNoParam)
        mController->SetParamData(parammappingmgr::kSourceProgram, id,
                                  ParamValue(paramId < 0 ? -1.0f : static_cast<float>(paramId)));
}

void ParamMappingMgr::OnAssignModeSwitched(bool on)
{
    if (on)
        PublishAssignTarget(-1);
    for (const auto& [source, selectors] : mSelectors)
        for (ParamSelector* selector : selectors)
            if (selector != nullptr)
                selector->EmitSignal(ParamSelector::kSetParamDefined, on || selector->HasDestination() ? 1 : 0);
    if (mMacroContentPanel != nullptr)
        mMacroContentPanel->OnAssignModeSwitched(on);
}

void ParamMappingMgr::OnMidiLearnSwitched(bool on)
{
    if (on && IsAssignModeOn())
        SetMappingFlagParam(false);
    if (mMacroContentPanel != nullptr)
        mMacroContentPanel->UpdateMacroControls();
}

void ParamMappingMgr::PublishMappedDestination(std::int32_t paramId, bool mapped)
{
    const std::uint32_t id = FindParam(parammappingmgr::kMappedDestination);
    if (mController == nullptr || id == MappingRow::kNoParam)
        return;
    // Two 32-bit little-endian fields: the parameter id, then the flag.
    std::array<unsigned char, 8> bytes{};
    const std::uint32_t fields[2] = {static_cast<std::uint32_t>(paramId), mapped ? 1u : 0u};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(fields[i / 4] >> (8 * (i % 4)));
    mController->SetParamData(parammappingmgr::kSourceProgram, id, ParamValue(bytes.data(), bytes.size()));
}

std::int32_t ParamMappingMgr::GetPublishedAssignTarget() const
{
    const std::uint32_t id = FindParam(parammappingmgr::kAssignTarget);
    if (id == MappingRow::kNoParam)
        return -1;
    const float value = ReadFloat(id);
    return value == -1.0f ? -1 : static_cast<std::int32_t>(value);
}

void ParamMappingMgr::SelectMacro(std::int32_t macroIndex)
{
    const std::uint32_t id = FindParam(parammappingmgr::kMacroEdited);
    const std::size_t steps = parammappingmgr::StepCount(
        InstrumentParamDescArray::GetInstance()->FindDescriptorSet(std::uint32_t(mInstrument)), id);
    if (mController == nullptr || steps == 0)
        return;
    const auto index = std::clamp<std::int32_t>(macroIndex, 0, static_cast<std::int32_t>(steps) - 1);
    const float value = steps < 2 ? 0.0f : static_cast<float>(index) / static_cast<float>(steps - 1);
    mController->SetParamData(parammappingmgr::kSourceProgram, id, ParamValue(value));
    // Another macro edited: no row of it is the target, and the panel shows its rows.
    PublishAssignTarget(-1);
    if (mMacroContentPanel != nullptr)
        mMacroContentPanel->UpdateDestinationRows();
}

std::int32_t ParamMappingMgr::GetSelectedMacro() const
{
    const std::uint32_t id = FindParam(parammappingmgr::kMacroEdited);
    const auto steps = static_cast<std::int32_t>(parammappingmgr::StepCount(
        InstrumentParamDescArray::GetInstance()->FindDescriptorSet(std::uint32_t(mInstrument)), id));
    if (steps <= 0)
        return -1;
    return std::clamp(static_cast<std::int32_t>(ReadFloat(id) * static_cast<float>(steps)), 0, steps - 1);
}

bool ParamMappingMgr::CanBeDestination(std::uint32_t paramId) const
{
    // A parameter of the main part, or of a part that holds an instrument.
    const std::uint32_t slot = IsInternalParamId(paramId) ? 3 : SlotOfParamId(paramId);
    const ParameterDescriptors* set = slot < 3 ? SlotDescriptors(slot) : nullptr;
    const std::uint32_t index = slot < 3 ? SlotFreeParamId(paramId) : paramId;
    if (set == nullptr || slot >= 3 || index >= set->GetVstParamCount() || set->IsReservedParam(index))
        return false;
    const ParameterDescriptor& d = set->GetDescriptor(index);
    return (d.mMappingFlags & ParameterDescriptor::kMappable) == 0 && d.mMappingCount < 2;
}

bool ParamMappingMgr::AssignToSelectedMacro(std::int32_t destination)
{
    // The edited macro of the part shown, which drives that part's own parameters only.
    const MacroMappings* shown = GetShownSelectedMacro();
    if (destination < 0 || shown == nullptr || !CanBeDestination(static_cast<std::uint32_t>(destination)))
        return false;
    const std::uint32_t destinationSlot = SlotOfParamId(static_cast<std::uint32_t>(destination));
    if (mCurrentSlot != 0 && destinationSlot != mCurrentSlot)
    {
        if (destinationSlot == 0)
            CLog::LogParts("macro", CLog::kWarning, "Cannot assign main parameter on a macro of a part.");
        else
            CLog::LogParts("parameters", CLog::kError, "Can't set mapping: paramid ", destination,
                           " doesn't belong to slot ", mCurrentSlot);
        return false;
    }
    const MacroMappings& macro = *shown;
    // The row after the last mapped one; a destination the macro drives already stays where it is.
    std::int32_t row = 0;
    for (std::size_t k = 0; k < macro.mRows.size(); ++k)
    {
        const std::int32_t current = GetSourceRowDestination(macro, macro.mRows[k]);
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
    SetMappedParameterModel(source, destination, row);
    RecordMappingEdit(source, -1, destination, row);
    ShowRowChange(source);
    PublishAssignTarget(destination);
    SetMappingFlagParam(false);
    return true;
}

std::int32_t ParamMappingMgr::SelectAssignTarget(std::int32_t paramId, bool publish)
{
    const ParameterDescriptors* set =
        mInstrument > 0 ? InstrumentParamDescArray::GetInstance()->FindDescriptorSet(std::uint32_t(mInstrument))
                        : nullptr;
    const std::uint32_t slot = paramId == -1 ? 0 : SlotOfParamId(static_cast<std::uint32_t>(paramId));
    // Only the main part's sources are mapped here.
    const MacroMappings* entry = paramId == -1 || slot != 0 ? nullptr : FindSource(std::uint32_t(paramId));
    if (slot >= 3)
        CLog::LogParts("internal", CLog::kError, "out of range slot id ", slot);
    if (entry == nullptr || set == nullptr)
        mAssignTarget = -1;
    else
    {
        const std::uint64_t flags = set->GetDescriptor(entry->mSourceId).mMappingFlags;
        const std::int32_t mapped = SourceRowDestination(paramId, 0);
        if ((flags & ParameterDescriptor::kMappable) == 0 || entry->mRows.size() != 1)
            mAssignTarget = -1;
        else if ((flags & ParameterDescriptor::kMapAssignable) != 0)
            mAssignTarget = paramId;
        else if (mapped != -1)
            mAssignTarget = mapped;
        else
            // A control that leads nowhere takes the first free assignable source of the part.
            for (const MacroMappings* candidate : SourcesInOrder())
            {
                const ParameterDescriptor& d = set->GetDescriptor(candidate->mSourceId);
                constexpr std::uint64_t kBoth = ParameterDescriptor::kMappable | ParameterDescriptor::kMapAssignable;
                const auto id = static_cast<std::int32_t>(candidate->mSourceId);
                if ((d.mMappingFlags & kBoth) == kBoth && d.mMappedSlot == 0 && SourceRowDestination(id, 0) == -1)
                {
                    mAssignTarget = id;
                    SetMappedParameterModel(std::uint32_t(paramId), id, 0);
                    break;
                }
            }
    }
    if (publish)
    {
        const MacroMappings* target = mAssignTarget == -1 ? nullptr : FindSource(std::uint32_t(mAssignTarget));
        const std::int32_t shown =
            target != nullptr && target->mRows.size() < 2 ? SourceRowDestination(mAssignTarget, 0) : -1;
        PublishAssignTarget(shown);
    }
    return mAssignTarget;
}

void ParamMappingMgr::AssignToTarget(std::int32_t destination)
{
    if (mAssignTarget == -1 || destination < 0)
        return;
    const std::vector<std::uint32_t> drivers = GetSourcesMappedTo(mAssignTarget);
    const auto id = static_cast<std::uint32_t>(destination);
    const float value = ReadFloat(id);
    SetMappedParameterModel(std::uint32_t(mAssignTarget), destination, 0);
    PublishAssignTarget(destination);
    if (drivers.size() == 1)
        RefreshMappingDisplay(drivers.front());
    // The destination keeps its value, which is its new base less what the rows on it give.
    if (mController != nullptr && ReadFloat(id) != value)
        mController->SetParamData(parammappingmgr::kSourceEditor, id, ParamValue(value));
    else
        SetDestinationValue(parammappingmgr::kSourceEditor, destination, value);
}

std::int32_t ParamMappingMgr::StartAssignment(std::uint32_t source)
{
    SetMappingFlagParam(true);
    std::int32_t target = SelectAssignTarget(static_cast<std::int32_t>(source), true);
    const auto id = static_cast<std::int32_t>(source);
    const std::int32_t first = SourceRowDestination(id, 0);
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
    const std::uint32_t selected = FindParam(parammappingmgr::kMidiSelected);
    if (target != -1 && mController != nullptr && selected != MappingRow::kNoParam)
        mController->SetParamData(parammappingmgr::kSourceProgram, selected, ParamValue(static_cast<float>(target)));
    return target;
}

bool ParamMappingMgr::MapsToMacro(std::int32_t source) const
{
    const std::int32_t first = SourceRowDestination(source, 0);
    return first != -1 && FindMacro(static_cast<std::uint32_t>(first)) != nullptr;
}

bool ParamMappingMgr::CanBecomeAssignTarget(std::int32_t source) const
{
    if (source < 0 || FindSource(std::uint32_t(source)) == nullptr)
        return false;
    const std::int32_t first = SourceRowDestination(source, 0);
    // This manager edits the main part only: a source without destination qualifies.
    return first == -1 || FindSource(std::uint32_t(first)) == nullptr;
}

std::vector<std::uint32_t> ParamMappingMgr::GetSourcesMappedTo(std::int32_t destination) const
{
    std::vector<std::uint32_t> sources;
    if (destination < 0)
        return sources;
    for (const MacroMappings* source : SourcesInOrder())
        for (std::size_t k = 0; k < source->mRows.size(); ++k)
            if (GetRowDestination(source->mRows[k]) == destination)
                sources.push_back(source->mSourceId);
    return sources;
}
} // namespace Quilvane::WrapperLib
