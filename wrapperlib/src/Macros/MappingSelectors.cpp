// The parameter selectors: their registry, what they show of their rows and what
// their popups offer.

#include "Macros/MappingSelectors.h"

#include "Macros/ParamMappingMgrDetail.h"
#include "Macros/ParamSelector.h"

#include "CLog.h"
#include "Midi/MidiAssignments.h"
#include "Midi/MidiConfigManager.h"
#include "Params/ParamIds.h"
#include "Params/ParameterDescriptor.h"
#include "Params/ParameterDescriptors.h"

#include <algorithm>

namespace Quilvane::WrapperLib
{
MappingSelectors::MappingSelectors(const ISelectorsHost& host, const MappingRecords& records, const MappingNames& names,
                                   JuceQuilvaneLib::MidiConfigManager* midiConfig)
    : mHost(host), mRecords(records), mNames(names), mMidiConfig(midiConfig)
{
}

void MappingSelectors::RecordParamSelector(ParamSelector* selector, const std::string& name)
{
    // Only the sources the manager lists keep selectors.
    if (const std::uint32_t id = FindSelectorSource(name);
        id != MappingRow::kNoParam && mRecords.FindMacro(id) != nullptr)
        mSelectors[id].push_back(selector);
}

void MappingSelectors::ForgetParamSelector(ParamSelector* selector, const std::string& name)
{
    const auto found = mSelectors.find(FindSelectorSource(name));
    if (found != mSelectors.end())
        found->second.erase(std::remove(found->second.begin(), found->second.end(), selector), found->second.end());
}

const std::vector<ParamSelector*>* MappingSelectors::GetSelectors(std::uint32_t sourceId) const
{
    const auto found = mSelectors.find(sourceId);
    return found != mSelectors.end() ? &found->second : nullptr;
}

void MappingSelectors::RefreshMappingDisplay(std::uint32_t sourceId)
{
    // The selectors, bound to the main part's macros, show the shown slot's macro of their
    // number: another slot's macro changes nothing they show.
    const MacroMappings* macro = mRecords.FindAnyMacro(sourceId);
    if (macro == nullptr || SlotOfParamId(sourceId) != std::min<std::uint32_t>(mHost.GetCurrentSlot(), 2))
        return;
    const std::vector<MacroMappings>& shown = mHost.GetShownMacros();
    const auto number = static_cast<std::size_t>(macro - shown.data());
    const std::vector<ParamSelector*>* selectors =
        number < mRecords.GetMacros().size() ? GetSelectors(mRecords.GetMacros()[number].mSourceId) : nullptr;
    if (selectors == nullptr)
        return;
    bool anyMapped = false;
    for (const MappingRow& row : macro->mRows)
        anyMapped = anyMapped || mRecords.GetRowDestination(row) != -1;
    for (ParamSelector* selector : *selectors)
    {
        const std::int32_t index = selector->GetMappingIndex();
        if (index >= 0 && std::size_t(index) < macro->mRows.size())
        {
            const std::string text =
                mNames.GetParamDisplayName(mRecords.GetSourceRowDestination(*macro, macro->mRows[std::size_t(index)]));
            selector->SetText(text);
            selector->SetHasDestination(!text.empty());
            selector->EmitSignal(ParamSelector::kSetParamDefined, text.empty() ? 0 : 1);
        }
        selector->EmitSignal(ParamSelector::kSetAssociatedMacroDefined, anyMapped ? 1 : 0);
    }
}

std::vector<SelectableDestination> MappingSelectors::GetSelectableDestinations(const std::string& source,
                                                                               bool showPrefix) const
{
    std::vector<SelectableDestination> entries;
    // The selector edits the shown slot's macro of its number, which drives that slot's
    // parameters; a source of one row drives the main part's.
    const MacroMappings* macro = mHost.ShownMacroOf(mRecords.FindParam(source));
    if (macro == nullptr)
        macro = mRecords.FindSource(mRecords.FindParam(source));
    if (macro == nullptr)
        return entries;
    const std::uint32_t slot = SlotOfParamId(macro->mSourceId);
    const MappingFamilyDescriptor* family = mNames.FindSourceFamily(macro->mFamily, macro->mRows.size() == 1);
    if (family == nullptr)
        return entries;
    // The family's page for the slot: its own, its instrument's or the slot's; then the
    // parameters the family's loaded rows drive that the page does not name.
    const std::uint32_t page = mNames.PageForSlot(family->mMappingType, slot);
    if (page >= family->mPages.size())
        return entries;
    std::vector<DestinationDescription> offered = family->mPages[page];
    const std::map<std::string, std::set<std::string>>& names =
        mRecords.Slots()[std::min<std::uint32_t>(slot, 2)].mFamilyNames;
    if (const auto unlisted = names.find(family->mName); unlisted != names.end())
        for (const std::string& name : unlisted->second)
        {
            DestinationDescription d;
            d.mName = name;
            d.mSelectable = true;
            offered.push_back(std::move(d));
        }
    for (const DestinationDescription& destination : offered)
    {
        const std::uint32_t id = destination.mSelectable && destination.mName != "-"
                                     ? mRecords.FindParamInSlot(destination.mName, slot)
                                     : MappingRow::kNoParam;
        if (id == MappingRow::kNoParam || mRecords.GetMacroNumber(id) > 0)
            continue;
        // The description's own name for it, else the parameter's display name.
        std::string text = destination.mDisplayName.empty() ? mNames.GetParamDisplayName(std::int32_t(id), showPrefix)
                                                            : destination.mDisplayName;
        if (text.empty())
            continue;
        if (showPrefix)
            text = family->mSlotPrefixes[slot] + text;
        entries.push_back({std::int32_t(slot), destination.mName, std::move(text)});
    }
    return entries;
}

std::uint32_t MappingSelectors::FindSelectorSource(const std::string& name) const
{
    const std::uint32_t id = mRecords.FindParam(name);
    if (id == MappingRow::kNoParam)
        CLog::LogParts("parameters", CLog::kError,
                       "MappingSelectors::RecordParamSelector : No ParamId found for parameter: ", name);
    return id;
}

void MappingSelectors::ShowAssignMode(bool on)
{
    for (const auto& [source, selectors] : mSelectors)
        for (ParamSelector* selector : selectors)
            if (selector != nullptr)
                selector->EmitSignal(ParamSelector::kSetParamDefined, on || selector->HasDestination() ? 1 : 0);
}

void MappingSelectors::RefreshSelectorIndicators(std::uint32_t slot)
{
    if (slot >= 3)
        return;
    const ParamMappingInstrumentData& data = mNames.GetInstrumentData(mRecords.SlotInstrumentIndex(slot));
    for (const std::vector<MacroMappings>* list :
         {&mRecords.Slots()[slot].mMacros, &mRecords.Slots()[slot].mSingleRowSources})
        for (const MacroMappings& source : *list)
        {
            const std::vector<ParamSelector*>* selectors = GetSelectors(source.mSourceId);
            if (selectors == nullptr || selectors->empty())
                continue;
            const bool assigned =
                mMidiConfig != nullptr && !mMidiConfig->GetConfig(0).PairsOf(source.mSourceId).empty();
            for (std::size_t r = 0; r < source.mRows.size(); ++r)
            {
                const MappingRow& row = source.mRows[r];
                // The selectors that show this row (one without a row shows the first).
                std::vector<ParamSelector*> showing;
                for (ParamSelector* selector : *selectors)
                    if (std::size_t(std::max(selector->GetMappingIndex(), 0)) == r)
                        showing.push_back(selector);
                for (ParamSelector* selector : showing)
                {
                    selector->EmitSignal(ParamSelector::kSetNbDiscretizationSteps, 0);
                    selector->EmitSignal(ParamSelector::kSetBipolar, 0);
                }
                // What the row's destination drives in turn, when it is a source of one row.
                const std::int32_t destination = mRecords.GetSourceRowDestination(source, row);
                const MacroMappings* next = destination < 0 ? nullptr
                                            : SlotOfParamId(std::uint32_t(destination)) == 0
                                                ? mRecords.FindSource(std::uint32_t(destination))
                                                : mRecords.FindPartSource(std::uint32_t(destination));
                const std::int32_t driven = next != nullptr && next->mRows.size() == 1
                                                ? mRecords.GetSourceRowDestination(*next, next->mRows[0])
                                                : -1;
                const ParameterDescriptors* set =
                    driven < 0 ? nullptr : mRecords.SlotDescriptors(SlotOfParamId(std::uint32_t(driven)));
                if (!assigned || set == nullptr)
                    continue;
                const ParameterDescriptor& d = set->GetDescriptor(SlotFreeParamId(std::uint32_t(driven)));
                const bool bipolar = std::find(data.mBipolarNames.begin(), data.mBipolarNames.end(), d.mName.str()) !=
                                     data.mBipolarNames.end();
                for (ParamSelector* selector : showing)
                {
                    if (bipolar)
                        selector->EmitSignal(ParamSelector::kSetBipolar, 1);
                    if (d.IsList() && d.GetItemCount() == 2)
                        selector->EmitSignal(ParamSelector::kSetNbDiscretizationSteps, 2);
                    if (selector->IsClickable())
                    {
                        selector->setInterceptsMouseClicks(true, true);
                        selector->EmitSignal(ParamSelector::kEnableClick, 1);
                    }
                }
            }
        }
}
} // namespace Quilvane::WrapperLib
