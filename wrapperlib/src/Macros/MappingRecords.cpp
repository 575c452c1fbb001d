// The records of the macro mappings: their building from an instrument's
// parameters, their swap and their queries.

#include "Macros/MappingRecords.h"

#include "Macros/ParamMappingMgrDetail.h"

#include "CLog.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

namespace Quilvane::WrapperLib
{
MappingRecords::MappingRecords(IMappingParams* params) : mParams(params)
{
}

void MappingRecords::CollectMainSlot()
{
    const std::int32_t instrument = mSlots[0].mInstrument;
    mSlots[0] = parammappingmgr::CollectSlotMappings(mInstrument, 0);
    mSlots[0].mInstrument = instrument;
}

void MappingRecords::BuildSpareSlot(std::uint32_t slot, std::int32_t instrument)
{
    // Built aside: a record that fails part-way leaves the live one as it is.
    try
    {
        mSpareSlots[slot] = parammappingmgr::CollectSlotMappings(instrument, slot);
        // A part's hardware rows show and keep their current value and range in slot 0's
        // parameters of the same row.
        for (MacroMappings& control : mSpareSlots[slot].mSingleRowSources)
            for (const MacroMappings* main : GetHardwareControls(0))
                if (control.mHardwareRow >= 0 && control.IsDirectLink() && main->mHardwareRow == control.mHardwareRow)
                {
                    control.mRows[0].mCurrent = main->mRows[0].mCurrent;
                    control.mRows[0].mRangeStart = main->mRows[0].mRangeStart;
                    control.mRows[0].mRangeEnd = main->mRows[0].mRangeEnd;
                }
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("parameters", CLog::kError, "InitializeSlot ", slot, ": ", error.what());
        mSpareSlots[slot] = SlotMappings();
    }
}

void MappingRecords::SwapSlot(std::uint32_t slot)
{
    if (slot == 0)
        std::swap(mSlots[0].mInstrument, mSpareSlots[0].mInstrument);
    else if (slot < 3)
        std::swap(mSlots[slot], mSpareSlots[slot]);
}

bool MappingRecords::ClearSources(std::uint32_t slot)
{
    const bool had = !mSlots[slot].mMacros.empty() || !mSlots[slot].mSingleRowSources.empty();
    mSlots[slot].mMacros.clear();
    mSlots[slot].mSingleRowSources.clear();
    mSlots[slot].mFamilyNames.clear();
    return had;
}

std::uint32_t MappingRecords::FindParam(const std::string& name) const
{
    const InstrumentParamDescArray::Lookup found =
        InstrumentParamDescArray::GetInstance()->FindParamIdByName(static_cast<std::uint32_t>(mInstrument), name);
    return found.second ? found.first : MappingRow::kNoParam;
}

std::uint32_t MappingRecords::FindParamInSlot(const std::string& name, std::uint32_t slot) const
{
    if (slot == 0)
        return FindParam(name);
    if (slot >= 3 || mSlots[slot].mInstrument <= 0)
        return MappingRow::kNoParam;
    const InstrumentParamDescArray::Lookup found = InstrumentParamDescArray::GetInstance()->FindParamIdByName(
        static_cast<std::uint32_t>(mSlots[slot].mInstrument), name);
    return found.second ? ParamIdInSlot(found.first, slot) : MappingRow::kNoParam;
}

float MappingRecords::ReadFloat(std::uint32_t id) const
{
    return mParams != nullptr && id != MappingRow::kNoParam ? mParams->GetParamFloat(id) : 0.0f;
}

std::size_t MappingRecords::SourceKey(std::uint32_t sourceId) const
{
    const std::uint32_t slot = SlotOfParamId(sourceId);
    if (slot >= 3)
        return MappingSnapshot::kMaxSources;
    std::size_t position = 0;
    for (const std::vector<MacroMappings>* list : {&mSlots[slot].mMacros, &mSlots[slot].mSingleRowSources})
        for (const MacroMappings& source : *list)
        {
            if (source.mSourceId == sourceId)
                return position < MappingSnapshot::kSourcesPerSlot ? slot * MappingSnapshot::kSourcesPerSlot + position
                                                                   : MappingSnapshot::kMaxSources;
            ++position;
        }
    return MappingSnapshot::kMaxSources;
}

std::int32_t MappingRecords::GetRowDestination(const MappingRow& row) const
{
    const std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0;
    std::int32_t destination = -1;
    if (mParams != nullptr && row.mSelector != MappingRow::kNoParam &&
        mParams->GetParamBytes(row.mSelector, bytes, size) && bytes != nullptr && size >= sizeof(destination))
        std::memcpy(&destination, bytes, sizeof(destination));
    return destination;
}

std::int32_t MappingRecords::GetSourceRowDestination(const MacroMappings& source, const MappingRow& row) const
{
    const std::int32_t stored = GetRowDestination(row);
    const std::uint32_t slot = SlotOfParamId(source.mSourceId);
    if (stored < 0 || slot == 0)
        return stored;
    const std::uint32_t full = parammappingmgr::StoredIdInSlot(std::uint32_t(stored), slot);
    return full != MappingRow::kNoParam && SlotOfParamId(full) < 3 ? static_cast<std::int32_t>(full) : -1;
}

std::int32_t MappingRecords::SourceRowDestination(std::int32_t source, std::size_t row) const
{
    const MacroMappings* entry = source < 0 ? nullptr : FindSource(std::uint32_t(source));
    return entry != nullptr && row < entry->mRows.size() ? GetRowDestination(entry->mRows[row]) : -1;
}

std::int32_t MappingRecords::MappedRowDestination(const MacroMappings& macro, std::size_t position) const
{
    for (const MappingRow& row : macro.mRows)
    {
        const std::int32_t mapped = GetSourceRowDestination(macro, row);
        if (mapped < 0)
            continue;
        if (position == 0)
            return mapped;
        --position;
    }
    return -1;
}

const MacroMappings* MappingRecords::FindSource(std::uint32_t sourceId) const
{
    if (const MacroMappings* macro = FindMacro(sourceId))
        return macro;
    for (const MacroMappings& single : mSlots[0].mSingleRowSources)
        if (single.mSourceId == sourceId)
            return &single;
    return nullptr;
}

const MacroMappings* MappingRecords::FindMacro(std::uint32_t sourceId) const
{
    const std::int32_t number = GetMacroNumber(sourceId);
    return number > 0 ? &mSlots[0].mMacros[std::size_t(number - 1)] : nullptr;
}

std::int32_t MappingRecords::GetMacroNumber(std::uint32_t paramId) const
{
    for (std::size_t k = 0; k < mSlots[0].mMacros.size(); ++k)
        if (mSlots[0].mMacros[k].mSourceId == paramId)
            return static_cast<std::int32_t>(k) + 1;
    return 0;
}

const MacroMappings* MappingRecords::FindPartSource(std::uint32_t sourceId) const
{
    const std::uint32_t slot = SlotOfParamId(sourceId);
    if (slot == 0 || slot >= 3)
        return nullptr;
    for (const std::vector<MacroMappings>* list : {&mSlots[slot].mMacros, &mSlots[slot].mSingleRowSources})
        for (const MacroMappings& source : *list)
            if (source.mSourceId == sourceId)
                return &source;
    return nullptr;
}

const MacroMappings* MappingRecords::FindAnyMacro(std::uint32_t sourceId) const
{
    const std::uint32_t slot = SlotOfParamId(sourceId);
    if (slot == 0)
        return FindMacro(sourceId);
    const MacroMappings* part = FindPartSource(sourceId);
    return part != nullptr && part->mRows.size() > 1 ? part : nullptr;
}

const MacroMappings* MappingRecords::FindMacroFamily(std::uint32_t slot, std::uint64_t index) const
{
    if (slot >= 3 || index >= mSlots[slot].mMacros.size())
        return nullptr;
    return &mSlots[slot].mMacros[static_cast<std::size_t>(index)];
}

const MacroMappings* MappingRecords::FindCurveSource(std::uint32_t paramId) const
{
    for (const MacroMappings* macro : SourcesOfAllSlots())
        for (const MappingRow& row : macro->mRows)
            if (row.mCurveSteps == paramId ||
                std::find(row.mCurveX.begin(), row.mCurveX.end(), paramId) != row.mCurveX.end() ||
                std::find(row.mCurveY.begin(), row.mCurveY.end(), paramId) != row.mCurveY.end())
                return macro;
    return nullptr;
}

std::vector<const MacroMappings*> MappingRecords::SourcesInOrder() const
{
    std::vector<const MacroMappings*> sources;
    for (const std::vector<MacroMappings>* list : {&mSlots[0].mMacros, &mSlots[0].mSingleRowSources})
        for (const MacroMappings& source : *list)
            sources.push_back(&source);
    std::sort(sources.begin(), sources.end(),
              [](const MacroMappings* a, const MacroMappings* b) { return a->mSourceId < b->mSourceId; });
    return sources;
}

std::vector<const MacroMappings*> MappingRecords::SourcesOfAllSlots() const
{
    std::vector<const MacroMappings*> sources = SourcesInOrder();
    for (std::uint32_t slot = 1; slot < 3; ++slot)
    {
        std::vector<const MacroMappings*> part;
        for (const std::vector<MacroMappings>* list : {&mSlots[slot].mMacros, &mSlots[slot].mSingleRowSources})
            for (const MacroMappings& source : *list)
                part.push_back(&source);
        std::sort(part.begin(), part.end(),
                  [](const MacroMappings* a, const MacroMappings* b) { return a->mSourceId < b->mSourceId; });
        sources.insert(sources.end(), part.begin(), part.end());
    }
    return sources;
}

std::vector<const MacroMappings*> MappingRecords::GetHardwareControls(std::uint32_t slot) const
{
    std::vector<const MacroMappings*> controls;
    if (slot >= 3)
        return controls;
    for (const MacroMappings& source : mSlots[slot].mSingleRowSources)
        if (source.mHardwareRow >= 0 && source.IsDirectLink())
            controls.push_back(&source);
    return controls;
}

std::vector<MappingRecords::DrivingRow> MappingRecords::RowsDriving(std::int32_t destination) const
{
    std::vector<DrivingRow> rows;
    if (destination < 0)
        return rows;
    for (const MacroMappings* source : SourcesOfAllSlots())
        for (const MappingRow& row : source->mRows)
            if (GetSourceRowDestination(*source, row) == destination)
                rows.push_back({source, &row});
    return rows;
}

std::vector<std::uint32_t> MappingRecords::GetSourcesMappedTo(std::int32_t destination) const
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

void MappingRecords::CollectSourceParamIds(std::unordered_set<std::uint32_t>& ids) const
{
    ids.clear();
    for (const MacroMappings& macro : mSlots[0].mMacros)
        if (MappedRowDestination(macro, 0) >= 0)
            ids.insert(macro.mSourceId);
    for (std::uint32_t slot = 1; slot < 3; ++slot)
        for (const MacroMappings& macro : mSlots[slot].mMacros)
            if (MappedRowDestination(macro, 0) >= 0)
                ids.insert(macro.mSourceId);
}

const ParameterDescriptors* MappingRecords::SlotDescriptors(std::uint32_t slot) const
{
    const std::int32_t instrument = slot == 0 ? mInstrument : GetSlotInstrument(slot);
    return instrument > 0 ? InstrumentParamDescArray::GetInstance()->FindDescriptorSet(std::uint32_t(instrument))
                          : nullptr;
}

std::int32_t MappingRecords::SlotInstrumentIndex(std::uint32_t slot) const
{
    if (slot >= 3)
        return -1;
    return slot == 0 ? mInstrument : mSlots[slot].mInstrument;
}
} // namespace Quilvane::WrapperLib
