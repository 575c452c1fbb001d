// The mapping manager and the presets: which kinds of content a loaded preset
// holds for each slot, the slots' rows rebuilt from it (older multi presets'
// selectors converted on the way), the macros generated from the description
// and the loaded rows applied.

#include "Macros/ParamMappingMgr.h"
#include "Macros/SlotReloadFlags.h"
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
/** A 4-byte data entry as the little-endian int32 it holds; -1 for an absent or short one. */
std::int32_t StoredSelector(const std::map<std::string, std::string>& entries, const std::string& name)
{
    const auto found = entries.find(name);
    std::int32_t value = -1;
    if (found != entries.end() && found->second.size() >= sizeof(value))
        std::memcpy(&value, found->second.data(), sizeof(value));
    return value;
}

constexpr std::size_t kPresetMacros = 4;
constexpr std::size_t kPresetMacroRows = 32;
constexpr std::size_t kPresetHardwareRows = 20;

// The names ComputeSlotReloadFlags reads of a slot: its macros' values and row selectors,
// and its hardware rows' selectors.
std::string SlotPrefix(std::uint32_t slot)
{
    return JuceQuilvaneLib::InstrumentCatalog::GetSlotParamPrefix(slot, parammappingmgr::kMultiInstrument).first;
}

std::string MacroValueName(const std::string& prefix, std::size_t macro)
{
    return prefix + "__Macro" + std::to_string(macro);
}

std::string MacroRowName(const std::string& prefix, std::size_t macro, std::size_t row)
{
    return prefix + "Macro" + std::to_string(macro) + "_Mapped" + std::to_string(row);
}

std::string HardwareRowName(const std::string& prefix, std::size_t row)
{
    return prefix + "__HW_Mapped__" + std::to_string(row);
}
} // namespace

std::vector<std::string> SlotReloadNames(const std::vector<std::uint32_t>& slots)
{
    std::vector<std::string> names;
    names.reserve(slots.size() * (kPresetMacros * (kPresetMacroRows + 1) + kPresetHardwareRows));
    for (const std::uint32_t slot : slots)
    {
        const std::string prefix = SlotPrefix(slot);
        for (std::size_t n = 1; n <= kPresetMacros; ++n)
        {
            names.push_back(MacroValueName(prefix, n));
            for (std::size_t k = 1; k <= kPresetMacroRows; ++k)
                names.push_back(MacroRowName(prefix, n, k));
        }
        for (std::size_t i = 0; slot != 0 && i < kPresetHardwareRows; ++i)
            names.push_back(HardwareRowName(prefix, i));
    }
    return names;
}

SlotReloadFlags ComputeSlotReloadFlags(const JuceQuilvaneLib::PresetData& preset, std::uint32_t loadedPart,
                                       std::uint32_t slot, float hardwareMappingChanged, bool& anyMacroContent)
{
    const JuceQuilvaneLib::PresetDataId& id = preset.id;
    const std::string prefix = SlotPrefix(slot);
    bool macroContent = false;
    for (std::size_t n = 1; n <= kPresetMacros && !macroContent; ++n)
    {
        const auto value = preset.values.find(MacroValueName(prefix, n));
        macroContent = value != preset.values.end() && value->second > 0.0f;
        for (std::size_t k = 1; k <= kPresetMacroRows && !macroContent; ++k)
            macroContent = StoredSelector(preset.textValues, MacroRowName(prefix, n, k)) != -1;
    }
    anyMacroContent = anyMacroContent || macroContent;
    bool hardwareContent = false;
    for (std::size_t i = 0; slot != 0 && i < kPresetHardwareRows && !hardwareContent; ++i)
        hardwareContent = StoredSelector(preset.textValues, HardwareRowName(prefix, i)) != -1;
    SlotReloadFlags flags;
    flags.mLoadMacros = !macroContent;
    flags.mLoadMappings = !hardwareContent && !(hardwareMappingChanged > 0.0f);
    const bool fresh = !id.isFactory && id.playlistPreset == 0 && id.pwVersionFirst.empty();
    if (!id.fromState && (fresh || !(hardwareMappingChanged > 0.0f)))
        flags.mLoadMappings = true;
    if (!id.isFactory && !id.fromState)
        flags.mLoadOddHardwareRows = true;
    if (id.mode != 0)
    {
        if (!(loadedPart == 0 || (slot == 0 && id.isConvertedToMulti) || slot == loadedPart))
            flags.mLoadMappings = flags.mLoadMacros = false;
    }
    else if (hardwareContent && !(id.isFactory && !id.fromState && id.playlistPreset == 0) && !macroContent &&
             id.pwVersionFirst.empty())
        flags.mLoadMacros = false;
    return flags;
}

void ParamMappingMgr::ApplyPresetMappings(std::uint32_t part, std::function<void()> afterSlot)
{
    ++mApplyCount;
    if (mPresetManager == nullptr || mRestoring)
        return;
    // The rows are read back after they are written: on the message thread, where the
    // controller applies its parameter writes at once.
    CallOnMessageThreadWithin(
        [this, part, afterSlot = std::move(afterSlot)] {
            if (mPresetManager == nullptr)
                return;
            // The slots follow from the preset's identity; of its values only those of the
            // slots' macro and hardware rows are read.
            JuceQuilvaneLib::PresetData preset = mPresetManager->GetCurrentPresetIdentity();
            const JuceQuilvaneLib::PresetDataId& id = preset.id;
            // A part's instrument: its identity's, else the multi preset's record of it.
            const auto partInstrument = [&](std::size_t k) -> std::uint32_t {
                if (k < preset.parts.size())
                    return static_cast<std::uint32_t>(preset.parts[k].instrumentIndex);
                return k == 0 ? id.instrumentPart1 : id.instrumentPart2;
            };
            const bool partEmpty = part > 0 && part - 1 < preset.parts.size() && partInstrument(part - 1) == 0;
            std::vector<std::uint32_t> slots;
            const auto instrument = static_cast<std::uint32_t>(id.instrumentIndex);
            if (instrument != parammappingmgr::kMultiInstrumentOld && instrument != parammappingmgr::kMultiInstrument)
            {
                slots = {0};
                mCurrentSlot = 0;
            }
            else
            {
                const bool multi = id.mode != 0 && partInstrument(0) != 0 && partInstrument(1) != 0;
                const auto inUse = [this](std::uint32_t slot) { return mRecords.GetSlotInstrument(slot) > 0; };
                if (part == 0 && !multi)
                {
                    mCurrentSlot = partInstrument(0) != 0 ? 1 : 2;
                    slots = {mCurrentSlot};
                }
                else if (partEmpty && (part == 1 || part == 2))
                {
                    mCurrentSlot = part == 2 ? 1 : 2;
                    slots = {mCurrentSlot};
                }
                else
                {
                    slots = {1, 2, 0};
                    if (inUse(1) || inUse(2) || multi)
                        mCurrentSlot = 0;
                }
            }
            JuceQuilvaneLib::PresetData read = mPresetManager->ReadCurrentPresetValues(SlotReloadNames(slots));
            preset.values = std::move(read.values);
            preset.textValues = std::move(read.textValues);
            const std::uint32_t changedId = mRecords.FindParam("HardwareMappingChanged");
            bool anyMacroContent = false;
            for (const std::uint32_t slot : slots)
            {
                mActiveSlot = slot;
                const float changed =
                    changedId == MappingRow::kNoParam ? 0.0f : mRecords.ReadFloat(ParamIdInSlot(changedId, slot));
                const SlotReloadFlags flags = ComputeSlotReloadFlags(preset, part, slot, changed, anyMacroContent);
                LoadCurrentSlot(4, flags.mLoadMappings, flags.mLoadMacros, flags.mLoadOddHardwareRows, slot, 0, false);
                if (afterSlot)
                    afterSlot();
            }
            if (part > 0 && !partEmpty)
                GenerateMacro(part, 0, false);
            const std::uint32_t tab = mRecords.FindParam("MapControllerTab");
            bool changed = false;
            if (tab != MappingRow::kNoParam && id.fromState)
            {
                const auto shown = static_cast<std::uint32_t>(std::clamp(int(mRecords.ReadFloat(tab) * 3.0f), 0, 2));
                changed = shown != mCurrentSlot;
                mCurrentSlot = shown;
            }
            mActiveSlot = mCurrentSlot;
            if (slots.size() > 1 && ((part > 0 && !partEmpty) || changed))
                LoadCurrentSlot(4, false, false, false, mActiveSlot, 0, false);
            else if (!partEmpty)
                mActiveSlot = mCurrentSlot = slots.back();
            if (tab != MappingRow::kNoParam && !mSlotButtons.IsHwSlotSelectBusy())
            {
                WriteFloat(tab, static_cast<float>(mCurrentSlot) * 0.33333334f);
                mSlotButtons.NoteEditedSlotToBrowser(mCurrentSlot);
            }
            mMappingModified = anyMacroContent;
            // The selectors show the macros of the slot shown now.
            for (const MacroMappings& macro : GetShownMacros())
                mSelectors.RefreshMappingDisplay(macro.mSourceId);
            if (mMacroContentPanel != nullptr)
                mMacroContentPanel->UpdateMacroControls();
        },
        "ApplyPresetMappings", LateCall::kRunLater);
}

ParamMappingMgr::StoredRowConversions ParamMappingMgr::ConversionsOfCurrentPreset(std::uint32_t slot) const
{
    StoredRowConversions conversions;
    if (slot != 0 || mPresetManager == nullptr)
        return conversions;
    const JuceQuilvaneLib::PresetDataId id = mPresetManager->GetCurrentPresetIdentity().id;
    if (id.mode != 1 || id.isConvertedToMulti)
        return conversions;
    conversions.mPart1 = id.instrumentPart1;
    conversions.mPart2 = id.instrumentPart2;
    const stlutils::Version last(id.pwVersionLast);
    const auto partIs = [&](std::initializer_list<std::uint32_t> set) {
        return std::find(set.begin(), set.end(), id.instrumentPart1) != set.end() ||
               std::find(set.begin(), set.end(), id.instrumentPart2) != set.end();
    };
    conversions.mPre520 = id.pwVersionLast.empty() || last < stlutils::Version("5.2.0");
    conversions.mPre520Macro = conversions.mPre520 && partIs({22});
    conversions.mPre585 =
        (id.pwVersionLast.empty() || last < stlutils::Version("5.8.5")) && partIs({71, 77, 78, 82, 84, 86, 96, 101});
    return conversions;
}

void ParamMappingMgr::ConvertStoredRow(const std::string& family, std::size_t index, const MappingRow& row,
                                       const StoredRowConversions& conversions)
{
    const std::int32_t stored = mRecords.GetRowDestination(row);
    if (stored == -1)
        return;
    auto destination = static_cast<std::uint32_t>(stored);
    const std::uint32_t full = parammappingmgr::StoredIdInSlot(destination, mActiveSlot);
    if (full == MappingRow::kNoParam || SlotOfParamId(full) >= 3)
    {
        CLog::LogParts("common", CLog::kError, "Incorrect mapped id ", destination + mActiveSlot * kSlotIdStride,
                       " on slot ", mActiveSlot, " mapping_family ", family, " idx ", index);
        WriteSelector(row.mSelector, -1);
        mPublished.MarkLayoutChanged();
        return;
    }
    // Multi presets before 5.2.0 counted a slot as 60000 ids.
    constexpr std::uint32_t kOldSlotStride = 60000;
    const std::uint32_t low = destination & ~kInternalParamFlag;
    if (conversions.mPre520 && low < 3 * kOldSlotStride)
        destination += (low / kOldSlotStride) * (kSlotIdStride - kOldSlotStride);
    const std::uint32_t slot = SlotOfParamId(destination);
    const std::uint32_t part = slot == 1 ? conversions.mPart1 : slot == 2 ? conversions.mPart2 : 0;
    const std::uint32_t inSlot = destination - slot * kSlotIdStride;
    const auto macroOfPart = [&](std::uint32_t instrument) {
        const InstrumentParamDescArray::Lookup found =
            InstrumentParamDescArray::GetInstance()->FindParamIdByName(instrument, "__Macro1");
        return found.second ? std::optional<std::uint32_t>(found.first) : std::nullopt;
    };
    // The macros of older parts moved: the rows that drove them drive them again.
    if (conversions.mPre520Macro && part == 22 && inSlot >= 1180 && inSlot <= 1183)
        if (const auto macro = macroOfPart(22))
            destination = slot * kSlotIdStride + *macro + (inSlot - 1180);
    const std::uint32_t inSlotLow = inSlot & ~kInternalParamFlag;
    if (conversions.mPre585 && slot > 0 && (inSlot & kInternalParamFlag) != 0 && inSlotLow >= 142 && inSlotLow <= 145)
        if (const auto macro = macroOfPart(part))
            destination = (slot * kSlotIdStride + *macro + (inSlotLow - 142)) & ~kInternalParamFlag;
    if (destination == static_cast<std::uint32_t>(stored))
        return;
    WriteSelector(row.mSelector, static_cast<std::int32_t>(destination));
    mPublished.MarkLayoutChanged();
}

void ParamMappingMgr::ApplyLoadedPresetMappings(std::int32_t part)
{
    if (part >= 0)
        ApplyPresetMappings(static_cast<std::uint32_t>(part));
}

void ParamMappingMgr::LoadSlotMacroDefaults(std::int32_t slot, std::uint64_t macroFilter, bool hasMacroFilter)
{
    if (slot >= 0)
        LoadCurrentSlot(2, false, false, false, static_cast<std::uint32_t>(slot), macroFilter, hasMacroFilter);
}

bool ParamMappingMgr::GenerateMacro(std::int32_t loadedPart, std::uint64_t index, bool single)
{
    const std::uint32_t current = mCurrentSlot;
    const std::uint32_t active = mActiveSlot;
    mCurrentSlot = 0;
    mActiveSlot = 0;
    const auto restore = [&] {
        mCurrentSlot = current;
        mActiveSlot = active;
    };
    const std::uint64_t count = mMacros.size();
    if (single && index >= count)
    {
        CLog::LogParts("common", CLog::kError, "Trying to generate macro at ", index);
        restore();
        return false;
    }
    for (std::uint64_t k = single ? index : 0; k < (single ? index + 1 : count); ++k)
    {
        mAssignment.SelectMacro(static_cast<std::int32_t>(k));
        const std::string name = JuceQuilvaneLib::DefaultMacroName(static_cast<std::size_t>(k));
        const MacroMappings& macro = mMacros[static_cast<std::size_t>(k)];
        const bool empty = std::all_of(macro.mRows.begin(), macro.mRows.end(),
                                       [this](const MappingRow& row) { return mRecords.GetRowDestination(row) == -1; });
        // Each part's step gives the macro what that part's hardware row of the macro leads to.
        const auto takePart = [&](std::uint32_t part) {
            mActiveSlot = part;
            const std::int32_t destination = GetHardwareMappedDestination(k);
            mActiveSlot = 0;
            mAssignment.AssignToSelectedMacro(destination);
        };
        if (empty || loadedPart == 1)
        {
            takePart(1);
            if (macro.mNameId != MappingRow::kNoParam && mController != nullptr)
                mController->SetParamData(parammappingmgr::kSourceProgram, macro.mNameId,
                                          ParamValue(name.c_str(), name.size() + 1));
        }
        if (empty || loadedPart == 2)
            takePart(2);
    }
    restore();
    return true;
}

void ParamMappingMgr::LoadCurrentSlot(std::int32_t changeSource, bool loadMappings, bool loadMacros,
                                      bool loadOddHardwareRows, std::uint32_t slot, std::uint64_t macroFilter,
                                      bool hasFilter)
{
    const std::uint32_t active = mActiveSlot;
    if (hasFilter)
        mActiveSlot = slot;
    if (mActiveSlot < 3)
    {
        const std::uint32_t loaded = mActiveSlot;
        const std::vector<MacroMappings>& macros = mRecords.Slots()[loaded].mMacros;
        const StoredRowConversions conversions = ConversionsOfCurrentPreset(loaded == 0 ? slot : loaded);
        if (hasFilter && macroFilter >= macros.size())
            CLog::LogParts("parameters", CLog::kError, "LoadCurrentSlot: macro index ", macroFilter, " out of range (",
                           macros.size(), " macros), no row loaded for it");
        // Every stored row is converted before a default row looks for rows sharing its destination.
        for (const MacroMappings& macro : macros)
            for (std::size_t i = 0; i < macro.mRows.size(); ++i)
                ConvertStoredRow(macro.mFamily, i, macro.mRows[i], conversions);
        for (std::size_t k = 0; k < macros.size(); ++k)
            if (loadMacros || (hasFilter && macroFilter == k))
                WriteDefaultMacro(loaded, k, loadMacros);
        // The hardware rows of the slot: a row the load rebuilds takes its described
        // destination, any other keeps the one the preset stored.
        const std::vector<const MacroMappings*> controls = mRecords.GetHardwareControls(loaded);
        for (const MacroMappings* control : controls)
        {
            ConvertStoredRow(parammappingmgr::kHardwareFamily, std::size_t(control->mHardwareRow), control->mRows[0],
                             conversions);
            const bool odd = control->mHardwareRow < 8 && control->mHardwareRow % 2 == 1;
            if (!hasFilter && (loadMappings || (loadOddHardwareRows && odd)))
                RebuildHardwareRow(*control);
        }
        // The plain mapped rows, as the hardware rows; what the selectors offered for the rows
        // loaded before goes with them.
        if (!hasFilter)
            mRecords.ForgetFamilyNames(loaded);
        for (const MacroMappings& source : mRecords.Slots()[loaded].mSingleRowSources)
        {
            if (source.mMappedRow < 0)
                continue;
            ConvertStoredRow(parammappingmgr::kMappedFamily, std::size_t(source.mMappedRow), source.mRows[0],
                             conversions);
            const bool odd = source.mMappedRow < 8 && source.mMappedRow % 2 == 1;
            if (!hasFilter && (loadMappings || (loadOddHardwareRows && odd)))
                RebuildMappedRow(source);
            else if (!hasFilter)
                RememberUnlistedDestination(loaded, source);
        }
        // Each macro row's destination, in every slot, starts from the row's range start, as the
        // values just applied hold it; after a preset's load a row kept with a plain amount
        // (0.5 none, 1.0 full) spans its range.
        for (std::uint32_t s = 0; s < 3; ++s)
            for (const MacroMappings& macro : mRecords.Slots()[s].mMacros)
                for (const MappingRow& row : macro.mRows)
                {
                    if (const std::int32_t destination = mRecords.GetSourceRowDestination(macro, row);
                        destination >= 0 && row.mRangeStart != MappingRow::kNoParam)
                        mBases.Set(static_cast<std::uint32_t>(destination), mRecords.ReadFloat(row.mRangeStart));
                    if (changeSource != 4 || mRecords.GetRowDestination(row) == -1 ||
                        row.mAmount == MappingRow::kNoParam)
                        continue;
                    if (const float amount = mRecords.ReadFloat(row.mAmount); amount == 0.5f || amount == 1.0f)
                        WriteFloat(row.mAmount,
                                   ((mRecords.ReadFloat(row.mRangeEnd) + 1.0f) - mRecords.ReadFloat(row.mRangeStart)) *
                                       0.5f);
                }
        RebuildSnapshot();
        ApplyLoadedRows(loaded);
        // A hardware control starts where its destination is.
        for (const MacroMappings* control : controls)
            if (const std::int32_t destination = mRecords.GetSourceRowDestination(*control, control->mRows[0]);
                destination != -1)
                WriteFloat(control->mSourceId, mRecords.ReadFloat(static_cast<std::uint32_t>(destination)));
        if (loaded == 0 && mMacroContentPanel != nullptr)
            mMacroContentPanel->UpdateDestinationRows();
        mSelectors.RefreshSelectorIndicators(loaded);
    }
    mActiveSlot = hasFilter ? active : mActiveSlot;
}

bool ParamMappingMgr::IsMissingParameter(std::int32_t id) const
{
    // A slot without an instrument yet (a part a multi preset still loads) is not judged.
    const std::uint32_t slot = SlotOfParamId(std::uint32_t(id));
    const ParameterDescriptors* set = slot < 3 ? mRecords.SlotDescriptors(slot) : nullptr;
    if (set == nullptr)
        return false;
    const std::uint32_t index = SlotFreeParamId(std::uint32_t(id));
    return IsInternalParamId(index) ? (index & ~kInternalParamFlag) >= set->GetInternalParamCount()
                                    : index >= set->GetVstParamCount();
}

bool ParamMappingMgr::IsNeutralRow(const MappingRow& row) const
{
    const auto holds = [&](std::uint32_t id, float value) {
        return id == MappingRow::kNoParam || mRecords.ReadFloat(id) == value;
    };
    const MappingCurve curve = ReadRowCurve(row, -1);
    return holds(row.mAmount, 1.0f) && holds(row.mBase, 0.0f) && holds(row.mCurrent, 0.0f) &&
           holds(row.mRangeStart, 0.0f) && holds(row.mRangeEnd, 1.0f) &&
           (row.mCurveSteps == MappingRow::kNoParam || row.mCurveX.size() < 2 ||
            (curve.mActive == 1 && curve.mX[0] == 0.0f && curve.mY[0] == 0.0f && curve.mX[1] == 1.0f &&
             curve.mY[1] == 1.0f));
}

void ParamMappingMgr::KeepDestinationValue(std::int32_t destination, float value)
{
    // The rows keep the ranges the load gave them (their range start is the destination's
    // base); each row's current value is the destination's.
    for (const MacroMappings* source : mRecords.SourcesOfAllSlots())
        for (const MappingRow& row : source->mRows)
            if (row.mAmount != MappingRow::kNoParam && mRecords.GetSourceRowDestination(*source, row) == destination)
                WriteFloat(row.mCurrent, value);
}

void ParamMappingMgr::ApplyLoadedRows(std::uint32_t slot)
{
    // Every row the load walked, family by family in the order of their names (the macros',
    // then the hardware family's), with the destination its selector holds now: a row the
    // safety of shared destinations emptied holds none.
    struct Walked
    {
        const MacroMappings* mSource;
        const MappingRow* mRow;
        std::int32_t mDestination;
    };
    std::vector<const MacroMappings*> families;
    for (const MacroMappings& macro : mRecords.Slots()[slot].mMacros)
        families.push_back(&macro);
    std::sort(families.begin(), families.end(),
              [](const MacroMappings* a, const MacroMappings* b) { return a->mFamily < b->mFamily; });
    std::vector<const MacroMappings*> controls = mRecords.GetHardwareControls(slot);
    std::sort(controls.begin(), controls.end(),
              [](const MacroMappings* a, const MacroMappings* b) { return a->mHardwareRow < b->mHardwareRow; });
    families.insert(families.end(), controls.begin(), controls.end());
    std::vector<Walked> walked;
    for (const MacroMappings* source : families)
        for (const MappingRow& row : source->mRows)
            walked.push_back({source, &row, mRecords.GetSourceRowDestination(*source, row)});

    std::unordered_set<std::int32_t> applied;
    bool changed = false;
    for (const Walked& w : walked)
    {
        const MappingRow& row = *w.mRow;
        // An empty row goes back to the neutral mapping.
        if (w.mDestination == -1 && row.mAmount != MappingRow::kNoParam && !IsNeutralRow(row))
        {
            ResetMappingRow(row);
            changed = true;
        }
        if (w.mDestination != -1 && IsMissingParameter(w.mDestination))
        {
            CLog::LogParts("common", CLog::kError, "Mapped Param Id not found ", w.mDestination);
            WriteSelector(row.mSelector, -1);
            // Emptied, it holds the neutral mapping as every empty row does.
            ResetMappingRow(row);
            mPublished.MarkLayoutChanged();
            changed = true;
        }
        else if (w.mDestination != -1 && applied.insert(w.mDestination).second)
        {
            // The destination's value, once for the first row that names it. A row whose range
            // left 0 to 1 leaves it as it stands, for the repair of such rows.
            const float value = mRecords.ReadFloat(std::uint32_t(w.mDestination));
            const bool ranged = row.mRangeStart != MappingRow::kNoParam && row.mRangeEnd != MappingRow::kNoParam;
            const auto inUnitRange = [](float v) { return v >= 0.0f && v <= 1.0f; };
            const bool rangeLeftUnit = ranged && !(inUnitRange(mRecords.ReadFloat(row.mRangeStart)) &&
                                                   inUnitRange(mRecords.ReadFloat(row.mRangeEnd)));
            if (ranged || mRecords.FindAnyMacro(std::uint32_t(w.mDestination)) == nullptr)
            {
                if (!rangeLeftUnit)
                    KeepDestinationValue(w.mDestination, value);
            }
            else
                SetMacroValue(std::uint32_t(w.mDestination), value);
        }
        mSelectors.RefreshMappingDisplay(w.mSource->mSourceId);
    }
    if (changed)
        RebuildSnapshot();
}
} // namespace Quilvane::WrapperLib
