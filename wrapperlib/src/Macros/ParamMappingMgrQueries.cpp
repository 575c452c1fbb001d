// The mapping manager's lookups on the rows: a row's parameters, the rows on a
// destination and what the selectors show of them.

#include "Macros/ParamMappingMgr.h"

#include "CLog.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParameterDescriptor.h"
#include "Params/ParameterDescriptors.h"
#include "Macros/ParamSelector.h"
#include "Midi/MidiAssignments.h"
#include "Midi/MidiConfigManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iostream>
#include <stdexcept>

namespace Quilvane::WrapperLib
{
namespace mappingqueries
{
constexpr std::int32_t kSourceProgram = 2;

} // namespace mappingqueries

std::uint32_t ParamMappingMgr::GetCurrentMappingPage(std::uint32_t mappingType) const
{
    return mNames.PageForSlot(mappingType, mActiveSlot);
}

void ParamMappingMgr::SetSplitPointMode(bool on)
{
    const std::uint32_t id = mRecords.FindParam("SplitPointMode");
    if (mController != nullptr && id != MappingRow::kNoParam)
        mController->SetParamData(mappingqueries::kSourceProgram, id, ParamValue(on ? 1.0f : 0.0f));
}

bool ParamMappingMgr::GetMappingRowInfo(std::uint32_t source, std::size_t n, std::int32_t& selectorId,
                                        MappingParams& params, RowPlace& place) const
{
    if (mActiveSlot > 2 || SlotOfParamId(source) >= 3)
        return false;
    const MacroMappings* entry =
        SlotOfParamId(source) == 0 ? mRecords.FindSource(source) : mRecords.FindPartSource(source);
    if (entry == nullptr || n >= entry->mRows.size())
        return false;
    const MappingRow& row = entry->mRows[n];
    selectorId = row.mSelector == MappingRow::kNoParam ? -1 : std::int32_t(row.mSelector);
    params.mSource = source;
    params.mRow = &row;
    // A hardware control's row is its place in the hardware family.
    place.mFamily = entry->mHardwareRow >= 0 ? mNames.TrimTrailingDigits(entry->mFamily) : entry->mFamily;
    place.mPosition = entry->mHardwareRow >= 0 ? std::size_t(entry->mHardwareRow) : n;
    return true;
}

void ParamMappingMgr::RememberUnlistedDestination(std::uint32_t slot, const MacroMappings& source)
{
    const std::int32_t destination =
        source.mRows.empty() ? -1 : mRecords.GetSourceRowDestination(source, source.mRows[0]);
    const MappingFamilyDescriptor* family = FindLoadedFamily(mNames.TrimTrailingDigits(source.mFamily));
    const ParameterDescriptors* set =
        destination < 0 ? nullptr : mRecords.SlotDescriptors(SlotOfParamId(std::uint32_t(destination)));
    if (slot >= 3 || family == nullptr || set == nullptr)
        return;
    const std::string name = set->GetDescriptor(SlotFreeParamId(std::uint32_t(destination))).mName.str();
    const std::uint32_t page = mNames.PageForSlot(family->mMappingType, slot);
    const bool listed =
        page < family->mPages.size() && std::any_of(family->mPages[page].begin(), family->mPages[page].end(),
                                                    [&](const DestinationDescription& d) { return d.mName == name; });
    if (!listed)
        mRecords.RememberFamilyName(slot, family->mName, name);
}

bool ParamMappingMgr::IsCollectedForShownSlot(const MacroMappings& source, std::uint32_t slot) const
{
    const MappingFamilyDescriptor* family = mNames.FindSourceFamily(source.mFamily, true);
    if (family == nullptr || family->mMappingType != 2)
        return true;
    // A family of one page per part: only the main part's sources, each for the part it is for
    // (any part: the one whose rows are walked), while that part is shown.
    if (mRecords.FindSource(source.mSourceId) == nullptr)
        return false;
    const ParameterDescriptors* set = mRecords.SlotDescriptors(0);
    const std::int32_t forSlot =
        set != nullptr ? set->GetDescriptor(SlotFreeParamId(source.mSourceId)).mMappedSlot : -1;
    return (forSlot < 0 ? slot : std::uint32_t(forSlot)) == mCurrentSlot;
}

void ParamMappingMgr::CollectMappingsForParam(std::uint32_t destination, MappingCollection& out) const
{
    out.mCount = 0;
    bool full = false;
    for (std::uint32_t slot = 0; slot < 3; ++slot)
        for (const std::vector<MacroMappings>* list :
             {&mRecords.Slots()[slot].mMacros, &mRecords.Slots()[slot].mSingleRowSources})
            for (const MacroMappings& source : *list)
                for (const MappingRow& row : source.mRows)
                    if (mRecords.GetSourceRowDestination(source, row) == std::int32_t(destination) &&
                        IsCollectedForShownSlot(source, slot) && !out.Add({source.mSourceId, -1.0f, &row}))
                        full = true;
    if (full)
        CLog::LogParts("parameters", CLog::kNotice, "More than ", MappingCollection::kCapacity,
                       " mappings act on parameter ", destination, ": the later ones are left out");
}

} // namespace Quilvane::WrapperLib
