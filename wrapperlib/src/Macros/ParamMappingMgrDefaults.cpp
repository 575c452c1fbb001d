// The mapping manager's sources of a part slot and the installed description's
// default rows: which macros and single-row sources an instrument's parameters
// make, what does not add up in them (logged for the content's authors), and
// the default rows written into a slot whose macros carry nothing.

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
/** The sources of an instrument's parameters in `slot`, their ids and their rows' selectors
    in that slot: the macros (more than one row) and the sources of a single row, at most
    the snapshot's sources in all. */
void CollectSourcesOf(const ParameterDescriptors& set, std::uint32_t instrument, std::uint32_t slot,
                      std::vector<MacroMappings>& macros, std::vector<MacroMappings>& singleRowSources)
{
    const auto find = [&](const std::string& name) {
        const InstrumentParamDescArray::Lookup found =
            InstrumentParamDescArray::GetInstance()->FindParamIdByName(instrument, name);
        return found.second ? ParamIdInSlot(found.first, slot) : MappingRow::kNoParam;
    };
    // The host parameters, then the internal ones (the hardware controls).
    std::vector<std::uint32_t> ids;
    for (std::uint32_t index = 0; index < set.GetVstParamCount(); ++index)
        ids.push_back(index);
    for (std::uint32_t index = 0; index < set.GetInternalParamCount(); ++index)
        ids.push_back(index | kInternalParamFlag);
    for (const std::uint32_t index : ids)
    {
        const ParameterDescriptor& d = set.GetDescriptor(index);
        if ((d.mMappingFlags & ParameterDescriptor::kMappable) == 0 || d.mMappingCount < 1 ||
            macros.size() + singleRowSources.size() == MappingSnapshot::kSourcesPerSlot)
            continue;
        MacroMappings macro;
        macro.mSourceId = ParamIdInSlot(index, slot);
        macro.mFamily = d.mMappingParam.str();
        macro.mNameId = find(d.mName.str() + "_Name");
        macro.mRows.resize(static_cast<std::size_t>(d.mMappingCount));
        // A single row is named by its family itself when the instrument has that selector
        // (a hardware control's "__HW_Mapped__" + k, whose numbering runs across the family:
        // control 1 must not take row 11), else as the first row of its family.
        if (macro.mRows.size() == 1)
            macro.mRows[0].mSelector = find(macro.mFamily);
        for (std::size_t k = 0; k < macro.mRows.size(); ++k)
            if (macro.mRows[k].mSelector == MappingRow::kNoParam)
                macro.mRows[k].mSelector = find(macro.mFamily + std::to_string(k + 1));
        // The row a source of one row of a numbered family ("__HW_Mapped__" + k, "__Mapped__" + k) is.
        const auto numberedRow = [&](const std::string& family) {
            return macro.mRows.size() == 1 && macro.mFamily.size() > family.size() &&
                           macro.mFamily.compare(0, family.size(), family) == 0 &&
                           macro.mFamily.find_first_not_of("0123456789", family.size()) == std::string::npos
                       ? std::stoi(macro.mFamily.substr(family.size()))
                       : -1;
        };
        macro.mHardwareRow = numberedRow(parammappingmgr::kHardwareFamily);
        macro.mMappedRow = numberedRow(parammappingmgr::kMappedFamily);
        (d.mMappingCount > 1 ? macros : singleRowSources).push_back(std::move(macro));
    }
}
} // namespace

namespace parammappingmgr
{
/** The sources of an instrument in `slot` with their rows' parameters, ids in the slot;
    empty for an instrument without parameters. */
SlotMappings CollectSlotMappings(std::int32_t instrument, std::uint32_t slot)
{
    SlotMappings collected;
    collected.mInstrument = instrument;
    const ParameterDescriptors* set =
        instrument > 0 ? InstrumentParamDescArray::GetInstance()->FindDescriptorSet(std::uint32_t(instrument))
                       : nullptr;
    if (set == nullptr)
        return collected;
    CollectSourcesOf(*set, std::uint32_t(instrument), slot, collected.mMacros, collected.mSingleRowSources);
    // Each source's name, macros first: equal names are one interned text.
    std::vector<std::pair<InternedText, MacroMappings*>> named;
    named.reserve(collected.mMacros.size() + collected.mSingleRowSources.size());
    for (std::vector<MacroMappings>* sources : {&collected.mMacros, &collected.mSingleRowSources})
        for (MacroMappings& macro : *sources)
            named.emplace_back(set->GetDescriptor(SlotFreeParamId(macro.mSourceId)).mName, &macro);
    // The rows' settings name their macro and row.
    // The internal list read in place: each index is in range, so a lookup by id would find the same.
    for (std::uint32_t index = 0; index < set->GetInternalParamCount(); ++index)
    {
        const ParameterDescriptor& d = set->mInternalParamDescriptors[index];
        if (d.mMappingIndex < 0 || d.mMappableParam.empty())
            continue;
        const std::uint32_t id = ParamIdInSlot(index | kInternalParamFlag, slot);
        for (const auto& [name, macroOf] : named)
        {
            MacroMappings& macro = *macroOf;
            if (name != d.mMappableParam || std::size_t(d.mMappingIndex) >= macro.mRows.size())
                continue;
            MappingRow& row = macro.mRows[std::size_t(d.mMappingIndex)];
            if ((d.mMappingFlags & ParameterDescriptor::kIsMappingAmountEnvParam) != 0)
            {
                // The curve's parameters come in order: its step count, whose items
                // give the number of points, then the points' x, then their y.
                if (row.mCurveSteps == MappingRow::kNoParam)
                    row.mCurveSteps = id;
                else if (row.mCurveX.size() <
                         std::min(set->GetDescriptor(SlotFreeParamId(row.mCurveSteps)).GetItemCount(),
                                  MappingCurve::kMaxPoints))
                    row.mCurveX.push_back(id);
                else if (row.mCurveY.size() < row.mCurveX.size())
                    row.mCurveY.push_back(id);
                continue;
            }
            const std::pair<std::uint64_t, std::uint32_t MappingRow::*> roles[] = {
                {ParameterDescriptor::kIsMappingAmountParam, &MappingRow::mAmount},
                {ParameterDescriptor::kIsMappingBaseValueParam, &MappingRow::mBase},
                {ParameterDescriptor::kIsMappingTotalValueParam, &MappingRow::mCurrent},
                {ParameterDescriptor::kIsMappingMinValueParam, &MappingRow::mRangeStart},
                {ParameterDescriptor::kIsMappingMaxValueParam, &MappingRow::mRangeEnd}};
            for (const auto& [bit, member] : roles)
                if ((d.mMappingFlags & bit) != 0)
                    row.*member = id;
        }
    }
    return collected;
}
} // namespace parammappingmgr

bool LogMacroParameterFaults(const ParameterDescriptors& set, std::int32_t instrument, std::size_t expectedMacros,
                             const std::vector<MappingFamilyDescriptor>& families)
{
    // Every count below asks for a mapping role, so only the parameters with one are walked
    // (in the set's order: the host parameters, then the internal ones).
    std::vector<const ParameterDescriptor*> all;
    const auto keep = [&all](const ParameterDescriptor& d) {
        if (d.IsMappingRelated())
            all.push_back(&d);
    };
    for (std::uint32_t index = 0; index < set.GetVstParamCount(); ++index)
        keep(set.GetDescriptor(index));
    for (std::uint32_t index = 0; index < set.GetInternalParamCount(); ++index)
        keep(set.GetDescriptor(index | kInternalParamFlag));
    const auto has = [](const ParameterDescriptor* d, std::uint64_t bit) { return (d->mMappingFlags & bit) != 0; };

    // The macros and the parameters holding their names.
    std::size_t macros = 0;
    std::size_t names = 0;
    for (const ParameterDescriptor* d : all)
    {
        macros += has(d, ParameterDescriptor::kMappable) && d->mMappingCount >= 2 ? 1 : 0;
        names += has(d, ParameterDescriptor::kIsMacroNameParam) ? 1 : 0;
    }
    bool agree = true;
    if (names != 0 && names != macros)
    {
        CLog::LogParts("parameters", CLog::kError, "There is ", macros, " macro parameters, but there is ", names,
                       " parameters to give the name of these macros. These numbers should be equal.");
        agree = false;
    }
    if (macros != expectedMacros)
    {
        CLog::LogParts("parameters", CLog::kError, "The parameter ", parammappingmgr::kMacroEdited, " has ",
                       expectedMacros, " macros, but there are actually ", macros,
                       " macro parameters defined in the XML.\n[LOG] ## (A macro is a param with mappable=\"1\" and "
                       "nb_mapping=\"X\", X > 1)");
        agree = false;
    }

    // Each source's family in the description: by its name, or a numbered row's by the name
    // without its number ("__HW_Mapped__" + k).
    const auto known = [&families](const std::string& name) {
        const std::string unnumbered = name.substr(0, name.find_last_not_of("0123456789") + 1);
        return std::any_of(families.begin(), families.end(), [&](const MappingFamilyDescriptor& family) {
            return family.mName == name || (!unnumbered.empty() && family.mName == unnumbered);
        });
    };
    std::map<std::string, std::string> familyOf; // source name -> family
    for (const ParameterDescriptor* d : all)
    {
        if (!has(d, ParameterDescriptor::kMappable))
            continue;
        familyOf[d->mName.str()] = d->mMappingParam.str();
        if (!known(d->mMappingParam.str()))
            CLog::LogParts("parameters", CLog::kError, "Couldn't find parameter ", d->mMappingParam.str(),
                           " in the list of mapped parameters for instrument ",
                           instrument > 0 && instrument < 105
                               ? JuceQuilvaneLib::InstrumentCatalog::GetName(static_cast<std::uint32_t>(instrument))
                               : std::string(),
                           ".");
    }
    if (familyOf.empty() &&
        (instrument > 104 || JuceQuilvaneLib::InstrumentCatalog::GetCategoryCode(static_cast<std::uint32_t>(
                                 std::max(instrument, 0))) != JuceQuilvaneLib::InstrumentCatalog::kEffectCategory))
        CLog::LogParts("parameters", CLog::kError, "InitMappableParameters : Couldn't find any mappable parameters.");

    // Every row of a family with an amount has a curve, and the other way round.
    std::map<std::string, std::size_t> amounts;
    // A row's curve, by its source (the source's entry in familyOf, one per name) and index.
    std::map<std::string, std::set<std::pair<const std::string*, std::int32_t>>> curves;
    for (const ParameterDescriptor* d : all)
    {
        // Only a row's amount or curve counts.
        if (!has(d, ParameterDescriptor::kIsMappingAmountParam | ParameterDescriptor::kIsMappingAmountEnvParam) ||
            d->mMappableParam.empty())
            continue;
        const auto owner = familyOf.find(d->mMappableParam.str());
        if (owner == familyOf.end())
            continue;
        if (has(d, ParameterDescriptor::kIsMappingAmountParam))
            ++amounts[owner->second];
        else if (has(d, ParameterDescriptor::kIsMappingAmountEnvParam))
            curves[owner->second].insert({&owner->first, d->mMappingIndex});
    }
    std::set<std::string> withRows;
    for (const auto& entry : amounts)
        withRows.insert(entry.first);
    for (const auto& entry : curves)
        withRows.insert(entry.first);
    for (const std::string& family : withRows)
        if (amounts[family] != curves[family].size())
            CLog::LogParts("parameters", CLog::kError, "Inconsistency between macro amount and envelopes size");
    return agree;
}

void ParamMappingMgr::LogInstrumentMappingFaults(std::int32_t instrument) const
{
    const InstrumentParamDescArray* array = InstrumentParamDescArray::GetInstance();
    const ParameterDescriptors* set =
        instrument > 0 ? array->FindDescriptorSet(static_cast<std::uint32_t>(instrument)) : nullptr;
    if (set == nullptr)
        return;
    // The macros "Macro Edited" lists are the main part's.
    const ParameterDescriptors* main =
        mRecords.MainInstrument() > 0 ? array->FindDescriptorSet(static_cast<std::uint32_t>(mRecords.MainInstrument()))
                                      : nullptr;
    const std::uint32_t edited = mRecords.FindParam(parammappingmgr::kMacroEdited);
    const std::size_t expected =
        main != nullptr && edited != MappingRow::kNoParam ? main->GetDescriptor(edited).GetItemCount() : 0;
    LogMacroParameterFaults(*set, instrument, expected, mDescription.mFamilies);
}

void ParamMappingMgr::CollectMacroParameters()
{
    mRecords.CollectMainSlot();
}

void ParamMappingMgr::CheckSharedDestination(std::uint32_t slot, std::size_t x, std::size_t i, std::int32_t destination,
                                             bool laterMacrosRewritten)
{
    std::vector<FreedRow> shared;
    for (std::uint32_t s = 0; s < 3; ++s)
        for (std::size_t k = 0; k < mRecords.Slots()[s].mMacros.size(); ++k)
        {
            if (s == slot && k > x && laterMacrosRewritten)
                continue;
            const MacroMappings& other = mRecords.Slots()[s].mMacros[k];
            for (std::size_t j = 0; j < other.mRows.size(); ++j)
                if (!(s == slot && k == x && j >= i) &&
                    mRecords.GetSourceRowDestination(other, other.mRows[j]) == destination)
                    shared.push_back({other.mSourceId, std::int32_t(j), destination});
        }
    for (const FreedRow& row : shared)
    {
        CLog::LogParts("macro", CLog::kError,
                       "Safety handling of parameters shared between multiple macros - should never happen");
        SetMappedParameterModel(row.mSource, -1, row.mRow);
    }
}

void ParamMappingMgr::WriteDefaultMacro(std::uint32_t slot, std::size_t x, bool laterMacrosRewritten)
{
    if (slot >= 3 || x >= mRecords.Slots()[slot].mMacros.size())
        return;
    const MacroMappings& macro = mRecords.Slots()[slot].mMacros[x];
    // The destinations are the slot's own parameters; a part's selectors hold them within the slot.
    static const DefaultMacro kNoDefaults;
    // The default macros of the instrument the slot holds.
    const std::int32_t instrument = mRecords.SlotInstrumentIndex(slot);
    static const std::vector<DefaultMacro> kNoMacros;
    const std::vector<DefaultMacro>& macros = instrument >= 0 && std::size_t(instrument) < kMappingInstrumentCount
                                                  ? mDescription.mDefaultMacros[std::size_t(instrument)]
                                                  : kNoMacros;
    const bool described = x < macros.size();
    const DefaultMacro& defaults = described ? macros[x] : kNoDefaults;
    if (described && macro.mNameId != MappingRow::kNoParam && mController != nullptr)
    {
        // The name the description gives, or the text a data parameter it names holds.
        std::string name = defaults.mName;
        const std::uint32_t shown = defaults.mDisplayParamName.empty()
                                        ? MappingRow::kNoParam
                                        : mRecords.FindParamInSlot(defaults.mDisplayParamName, slot);
        const std::uint8_t* bytes = nullptr;
        std::uint32_t size = 0;
        if (shown != MappingRow::kNoParam && mController->GetParamBytes(shown, bytes, size) && bytes != nullptr)
            name.assign(reinterpret_cast<const char*>(bytes), std::find(bytes, bytes + size, std::uint8_t(0)) - bytes);
        mController->SetParamData(parammappingmgr::kSourceMappingUpdate, macro.mNameId,
                                  ParamValue(name.c_str(), name.size() + 1));
    }
    if (defaults.mDestinations.empty())
        WriteFloat(macro.mSourceId, 0.0f);
    for (std::size_t i = 0; i < macro.mRows.size(); ++i)
    {
        const MappingRow& row = macro.mRows[i];
        std::uint32_t destination = MappingRow::kNoParam;
        // What the description's destination stands for now, under its rules.
        const ResolvedDestination resolved = i < defaults.mDestinations.size()
                                                 ? mNames.ResolveConditionalItem(defaults.mDestinations[i], slot)
                                                 : ResolvedDestination();
        if (!resolved.mName.empty())
        {
            destination = mRecords.FindParamInSlot(resolved.mName, slot);
            if (destination == MappingRow::kNoParam)
                CLog::LogParts("parameters", CLog::kError, "ParamMappingMgr: Can't find parameter '", resolved.mName,
                               "' in slot ", slot);
        }
        if (destination == MappingRow::kNoParam)
        {
            WriteSelector(row.mSelector, -1);
            continue;
        }
        CheckSharedDestination(slot, x, i, static_cast<std::int32_t>(destination), laterMacrosRewritten);
        WriteSelector(row.mSelector, static_cast<std::int32_t>(destination - slot * kSlotIdStride));
        const MappingRange& range = resolved.mRange;
        const float current = mRecords.ReadFloat(destination);
        WriteFloat(row.mCurrent, current);
        // The row's curve: from (0, env_ymin) to (1, env_ymax) through (env_xmid, env_ymid), or
        // through the steps' values at even spacing, the last value held to the end.
        if (!range.mEnvSteps.empty() && range.mEnvYMid.empty())
        {
            std::vector<std::string> texts = range.mEnvSteps;
            texts.push_back(texts.back());
            const float n = static_cast<float>(texts.size() - 1);
            std::vector<std::pair<float, float>> points;
            for (std::size_t k = 0; k < texts.size(); ++k)
                points.emplace_back(static_cast<float>(k) / n, EvaluateMappingFormula(texts[k], current, 0.0f));
            WriteRowCurve(row, points);
        }
        else
        {
            WriteRowCurve(row, {{0.0f, EvaluateMappingFormula(range.mEnvYMin, current, 0.0f)},
                                {1.0f, EvaluateMappingFormula(range.mEnvYMax, current, 1.0f)}});
            if (!range.mEnvYMid.empty())
                InsertEnvelopePoint(row, EvaluateMappingFormula(range.mEnvXMid, current, 0.5f),
                                    EvaluateMappingFormula(range.mEnvYMid, current, 0.5f));
        }
        float start = EvaluateMappingFormula(range.mMin, current, 0.0f);
        float end = EvaluateMappingFormula(range.mMax, current, 1.0f);
        // The range always holds the destination's own value.
        if (start < end)
            start = std::min(start, current), end = std::max(end, current);
        else
            start = std::max(start, current), end = std::min(end, current);
        start = std::clamp(start, 0.0f, 1.0f);
        end = std::clamp(end, 0.0f, 1.0f);
        WriteFloat(row.mRangeStart, start);
        WriteFloat(row.mRangeEnd, end);
        WriteFloat(row.mBase, start);
        mBases.Set(destination, start);
        // Fitted to the destination's value: the macro moves to it (the first row mapped), or the
        // row's curve passes the macro's place (a later one). The publication of the rows stores
        // the macro's value where the processing side reads it.
        FitRowAndPublish(macro, i);
    }
}
} // namespace Quilvane::WrapperLib
