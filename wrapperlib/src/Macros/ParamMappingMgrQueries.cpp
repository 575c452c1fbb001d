// The mapping manager's lookups on the description's pages and instrument records
// and on the rows: which page a family shows, what a destination stands for under
// its rules, a parameter's display name, a row's parameters and the rows on a
// destination.

#include "Macros/ParamMappingMgr.h"

#include "CLog.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParameterDescriptor.h"
#include "Params/ParameterDescriptors.h"
#include "Preset/AudioSample.h"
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

/** The step a value selects among `count` items: clamp(trunc(value x count), 0, count - 1). */
std::int32_t StepOf(float value, std::size_t count)
{
    if (count == 0)
        return 0;
    const float scaled = std::trunc(value * static_cast<float>(count));
    return scaled <= 0.0f ? 0 : static_cast<std::int32_t>(std::min<float>(scaled, float(count - 1)));
}

/** The text a data parameter's bytes hold, up to the first zero byte. */
std::string TextOf(const std::uint8_t* bytes, std::uint32_t size)
{
    return bytes == nullptr ? std::string()
                            : std::string(reinterpret_cast<const char*>(bytes),
                                          std::find(bytes, bytes + size, std::uint8_t(0)) - bytes);
}
} // namespace mappingqueries

std::uint32_t ParamMappingMgr::GetCurrentMappingPage(std::uint32_t mappingType) const
{
    return PageForSlot(mappingType, mActiveSlot);
}

std::uint32_t ParamMappingMgr::PageForSlot(std::uint32_t mappingType, std::uint32_t slot) const
{
    switch (mappingType)
    {
    case 0:
        return 0;
    case 1:
        return static_cast<std::uint32_t>(SlotInstrumentIndex(slot));
    case 2:
        return slot;
    default:
        CLog::LogParts("parameters", CLog::kError, "GetCurrentMappingPage: unknown param mapping type ", mappingType);
        throw std::out_of_range("unknown param mapping type " + std::to_string(mappingType));
    }
}

void ParamMappingMgr::SetSplitPointMode(bool on)
{
    const std::uint32_t id = FindParam("SplitPointMode");
    if (mController != nullptr && id != MappingRow::kNoParam)
        mController->SetParamData(mappingqueries::kSourceProgram, id, ParamValue(on ? 1.0f : 0.0f));
}

const ParamMappingInstrumentData& ParamMappingMgr::GetInstrumentData(std::int32_t instrument) const
{
    static const ParamMappingInstrumentData kNone;
    return instrument >= 0 && std::size_t(instrument) < kMappingInstrumentCount
               ? mInstrumentData[std::size_t(instrument)]
               : kNone;
}

std::int32_t ParamMappingMgr::SlotInstrumentIndex(std::uint32_t slot) const
{
    if (slot >= 3)
        return -1;
    return slot == 0 ? mInstrument : mSlots[slot].mInstrument;
}

ResolvedDestination ParamMappingMgr::ResolveConditionalItem(const DestinationDescription& destination,
                                                            std::uint32_t slot) const
{
    ResolvedDestination result{destination.mName, destination.mRange};
    const ParameterDescriptors* set = SlotDescriptors(slot);
    // A tested parameter's value and step; false (logged) when the slot lacks it.
    struct Tested
    {
        const ParameterDescriptor* mDescriptor = nullptr;
        std::uint32_t mId = MappingRow::kNoParam;
        float mValue = 0.0f;
        std::int32_t mStep = 0;
    };
    const auto find = [&](const std::string& name, Tested& tested) {
        tested.mId = FindParamInSlot(name, slot);
        if (tested.mId == MappingRow::kNoParam || set == nullptr)
        {
            CLog::LogParts("parameters", CLog::kError, "ParamMappingMgr: Can't find parameter '", name, "' in slot ",
                           slot);
            return false;
        }
        tested.mDescriptor = &set->GetDescriptor(SlotFreeParamId(tested.mId));
        tested.mValue = ReadFloat(tested.mId);
        tested.mStep = mappingqueries::StepOf(tested.mValue, tested.mDescriptor->GetItemCount());
        return true;
    };
    // The first condition set decides; with none set the parameter holds.
    struct Check
    {
        float mField;
        bool (*mHolds)(const Tested&, float);
    };
    const auto holds = [](const Tested& tested, std::initializer_list<Check> checks) {
        for (const Check& check : checks)
            if (check.mField != -1.0f)
                return check.mHolds(tested, check.mField);
        return true;
    };
    const auto stepIs = [](const Tested& t, float v) { return t.mStep == static_cast<std::int32_t>(v); };
    const auto stepIsNot = [](const Tested& t, float v) { return t.mStep != static_cast<std::int32_t>(v); };
    const auto valueIs = [](const Tested& t, float v) { return t.mValue == v; };
    const auto valueIsNot = [](const Tested& t, float v) { return t.mValue != v; };
    const auto atLeast = [](const Tested& t, float v) { return t.mValue >= v; };
    const auto atMost = [](const Tested& t, float v) { return t.mValue <= v; };

    for (const DestinationRule& rule : destination.mRules)
    {
        if (rule.mIfParam == "1")
            return {rule.mParam, rule.mRange};
        Tested first;
        if (!find(rule.mIfParam, first))
            return result;
        bool all = false;
        if (rule.mSampleActive)
        {
            // The tested parameter holds an audio sample with a name.
            const std::uint8_t* bytes = nullptr;
            std::uint32_t size = 0;
            ISamplesManager::AudioSample sample;
            all = (first.mDescriptor->mFlags & ParameterDescriptor::kAudioSampleObject) != 0 &&
                  mController != nullptr && mController->GetParamBytes(first.mId, bytes, size) && bytes != nullptr &&
                  sample.LoadFromString(std::string(reinterpret_cast<const char*>(bytes), size)) &&
                  !sample.GetPath().empty();
        }
        else
            all = holds(first, {{rule.mDiscreteValue, stepIs},
                                {rule.mNotDiscreteValue, stepIsNot},
                                {rule.mValue, valueIs},
                                {rule.mGreaterThan, atLeast},
                                {rule.mLessThan, atMost}});
        bool found = true;
        if (!rule.mAndIfParam.empty())
        {
            Tested second;
            found = find(rule.mAndIfParam, second);
            all = all && found &&
                  holds(second, {{rule.mAndGreaterThan, atLeast},
                                 {rule.mAndLessThan, atMost},
                                 {rule.mAndDiscreteValue, stepIs},
                                 {rule.mAndNotDiscreteValue, stepIsNot},
                                 {rule.mAndValue, valueIs},
                                 {rule.mAndNotValue, valueIsNot}});
        }
        if (found && !rule.mAnd2IfParam.empty())
        {
            Tested third;
            found = find(rule.mAnd2IfParam, third);
            all = all && found &&
                  holds(third, {{rule.mAnd2DiscreteValue, stepIs},
                                {rule.mAnd2NotDiscreteValue, stepIsNot},
                                {rule.mAnd2Value, valueIs},
                                {rule.mAnd2NotValue, valueIsNot}});
        }
        if (all)
            return {rule.mParam, rule.mRange};
        if (!rule.mElseParam.empty())
            return {rule.mElseParam, rule.mRange};
    }
    return result;
}

void ParamMappingMgr::BuildParamDisplayName(std::uint32_t paramId, std::string& name, std::string& prefix) const
{
    // A hardware control names what it drives, which may be a control again: a chain of
    // controls that leads back to itself ends with the descriptor's name.
    thread_local std::size_t depth = 0;
    struct Depth
    {
        std::size_t& mDepth;
        explicit Depth(std::size_t& d) : mDepth(++d) {}
        ~Depth() { --mDepth; }
    } const inner(depth);
    const bool followControls = depth <= 8;
    const std::uint32_t slot = SlotOfParamId(paramId);
    const ParameterDescriptors* set = slot < 3 ? SlotDescriptors(slot) : nullptr;
    const std::uint32_t index = SlotFreeParamId(paramId);
    if (set == nullptr || (!IsInternalParamId(index) && index >= set->GetVstParamCount()))
    {
        name.clear();
        return;
    }
    const ParameterDescriptor& d = set->GetDescriptor(index);
    name = d.mDisplayName.str();
    // The sections of the slot's instrument.
    const ParamMappingInstrumentData& data = GetInstrumentData(SlotInstrumentIndex(slot));
    const std::string shortName = d.mName.str();

    // The first conditional name of the parameter whose condition holds.
    const DisplayNameRule* conditional = nullptr;
    for (const DisplayNameRule& rule : data.mDisplayNames)
    {
        if (rule.mParam != shortName)
            continue;
        if (rule.mCondParam.empty())
        {
            conditional = &rule;
            break;
        }
        const std::uint32_t condition = FindParamInSlot(rule.mCondParam, slot);
        const std::size_t steps =
            condition == MappingRow::kNoParam ? 0 : set->GetDescriptor(SlotFreeParamId(condition)).GetItemCount();
        if (steps > 0 && mappingqueries::StepOf(ReadFloat(condition), steps) == rule.mCondStep)
        {
            conditional = &rule;
            break;
        }
    }
    // A parameter named after the text another parameter holds.
    bool named = false;
    for (const ParamNameEntry& entry : data.mParamNames)
    {
        if (FindParamInSlot(entry.mName, slot) != paramId)
            continue;
        const std::uint32_t holder = FindParamInSlot(entry.mDisplayParamName, slot);
        if (holder != MappingRow::kNoParam)
        {
            const std::uint8_t* bytes = nullptr;
            std::uint32_t size = 0;
            const std::string text = mController != nullptr && mController->GetParamBytes(holder, bytes, size)
                                         ? mappingqueries::TextOf(bytes, size)
                                         : std::string();
            if (!text.empty())
                name = text;
            return;
        }
        named = true;
        break;
    }
    if (!named && conditional != nullptr)
    {
        name = conditional->mDisplayName;
        return;
    }
    if ((d.mMappingFlags & ParameterDescriptor::kMappable) == 0)
        return;
    if (const MacroMappings* macro = FindAnyMacro(paramId))
    {
        // A macro shows its name, or its descriptor's while it has none.
        const std::uint8_t* bytes = nullptr;
        std::uint32_t size = 0;
        const std::string text = macro->mNameId != MappingRow::kNoParam && mController != nullptr &&
                                         mController->GetParamBytes(macro->mNameId, bytes, size)
                                     ? mappingqueries::TextOf(bytes, size)
                                     : std::string();
        if (!text.empty())
            name = text;
        return;
    }
    const MacroMappings* control = slot == 0 ? FindSource(paramId) : FindPartSource(paramId);
    if (control == nullptr || control->mRows.size() != 1 || !followControls)
        return;
    // A hardware control shows what it drives, after the prefix of the destination's part.
    const std::int32_t destination = GetSourceRowDestination(*control, control->mRows[0]);
    if (destination < 0 || std::uint32_t(destination) == paramId)
    {
        name.clear();
        return;
    }
    const std::uint32_t destinationSlot = SlotOfParamId(std::uint32_t(destination));
    for (const MappingFamilyDescriptor& family : mDescription.mFamilies)
        if (family.mName == control->mFamily || family.mName == TrimTrailingDigits(control->mFamily))
        {
            if (destinationSlot < 3)
                prefix += family.mSlotPrefixes[destinationSlot];
            break;
        }
    BuildParamDisplayName(std::uint32_t(destination), name, prefix);
}

std::string ParamMappingMgr::GetParamDisplayName(std::int32_t paramId, bool withPrefix) const
{
    if (paramId < 0)
        return {};
    std::string name, prefix;
    BuildParamDisplayName(std::uint32_t(paramId), name, prefix);
    if (!withPrefix)
        return name;
    return name.empty() ? std::string() : prefix + name;
}

std::string ParamMappingMgr::TrimTrailingDigits(const std::string& text)
{
    const std::size_t last = text.find_last_not_of("0123456789");
    return last == std::string::npos ? text : text.substr(0, last + 1);
}

void ParamMappingMgr::DumpParamMapping(std::uint32_t paramId) const
{
    DumpParamMapping(paramId, std::cout);
}

void ParamMappingMgr::DumpParamMapping(std::uint32_t paramId, std::ostream& out) const
{
    const auto descriptor = [&](std::uint32_t id) -> const ParameterDescriptor* {
        const ParameterDescriptors* set = SlotDescriptors(SlotOfParamId(id));
        return set != nullptr ? &set->GetDescriptor(SlotFreeParamId(id)) : nullptr;
    };
    const auto mappable = [](const ParameterDescriptor& d) {
        return (d.mMappingFlags & ParameterDescriptor::kMappable) != 0 ? 1 : 0;
    };
    // The destination of a source of one row; -1 for none.
    const auto single = [&](std::uint32_t id) {
        const MacroMappings* source = SlotOfParamId(id) == 0 ? FindSource(id) : FindPartSource(id);
        return source != nullptr && source->mRows.size() == 1 ? GetSourceRowDestination(*source, source->mRows[0]) : -1;
    };
    const ParameterDescriptor* d = descriptor(paramId);
    if (d == nullptr)
        return;
    out << "ParamName: " << d->mName.str() << " mappable : " << mappable(*d) << "\n";
    const std::int32_t mapped = single(paramId);
    const ParameterDescriptor* m = mapped < 0 ? nullptr : descriptor(std::uint32_t(mapped));
    if (m == nullptr)
        return;
    out << "Mapped: " << m->mName.str() << "\n";
    out << "Mapped - NbMapping: " << m->mMappingCount << "\n";
    out << "Mapped - Mappable:" << mappable(*m) << "\n";
    if (mappable(*m) == 0)
        return;
    const std::int32_t next = single(std::uint32_t(mapped));
    const ParameterDescriptor* n = next < 0 ? nullptr : descriptor(std::uint32_t(next));
    out << "MappedMapped: " << (n != nullptr ? n->mName.str() : std::string("NONE")) << "\n";
}

bool ParamMappingMgr::GetMappingRowInfo(std::uint32_t source, std::size_t n, std::int32_t& selectorId,
                                        MappingParams& params, RowPlace& place) const
{
    if (mActiveSlot > 2 || SlotOfParamId(source) >= 3)
        return false;
    const MacroMappings* entry = SlotOfParamId(source) == 0 ? FindSource(source) : FindPartSource(source);
    if (entry == nullptr || n >= entry->mRows.size())
        return false;
    const MappingRow& row = entry->mRows[n];
    selectorId = row.mSelector == MappingRow::kNoParam ? -1 : std::int32_t(row.mSelector);
    params.mSource = source;
    params.mRow = &row;
    // A hardware control's row is its place in the hardware family.
    place.mFamily = entry->mHardwareRow >= 0 ? TrimTrailingDigits(entry->mFamily) : entry->mFamily;
    place.mPosition = entry->mHardwareRow >= 0 ? std::size_t(entry->mHardwareRow) : n;
    return true;
}

void ParamMappingMgr::RememberUnlistedDestination(std::uint32_t slot, const MacroMappings& source)
{
    const std::int32_t destination = source.mRows.empty() ? -1 : GetSourceRowDestination(source, source.mRows[0]);
    const MappingFamilyDescriptor* family = FindLoadedFamily(TrimTrailingDigits(source.mFamily));
    const ParameterDescriptors* set =
        destination < 0 ? nullptr : SlotDescriptors(SlotOfParamId(std::uint32_t(destination)));
    if (slot >= 3 || family == nullptr || set == nullptr)
        return;
    const std::string name = set->GetDescriptor(SlotFreeParamId(std::uint32_t(destination))).mName.str();
    const std::uint32_t page = PageForSlot(family->mMappingType, slot);
    const bool listed =
        page < family->mPages.size() && std::any_of(family->mPages[page].begin(), family->mPages[page].end(),
                                                    [&](const DestinationDescription& d) { return d.mName == name; });
    if (!listed)
        mSlots[slot].mFamilyNames[family->mName].insert(name);
}

const MappingFamilyDescriptor* ParamMappingMgr::FindSourceFamily(const std::string& family, bool orWithoutNumber) const
{
    const std::string withoutNumber = orWithoutNumber ? TrimTrailingDigits(family) : std::string();
    const auto found = std::find_if(mDescription.mFamilies.begin(), mDescription.mFamilies.end(),
                                    [&](const MappingFamilyDescriptor& f) {
                                        return f.mName == family || (orWithoutNumber && f.mName == withoutNumber);
                                    });
    return found == mDescription.mFamilies.end() ? nullptr : &*found;
}

bool ParamMappingMgr::IsCollectedForShownSlot(const MacroMappings& source, std::uint32_t slot) const
{
    const MappingFamilyDescriptor* family = FindSourceFamily(source.mFamily, true);
    if (family == nullptr || family->mMappingType != 2)
        return true;
    // A family of one page per part: only the main part's sources, each for the part it is for
    // (any part: the one whose rows are walked), while that part is shown.
    if (FindSource(source.mSourceId) == nullptr)
        return false;
    const ParameterDescriptors* set = SlotDescriptors(0);
    const std::int32_t forSlot =
        set != nullptr ? set->GetDescriptor(SlotFreeParamId(source.mSourceId)).mMappedSlot : -1;
    return (forSlot < 0 ? slot : std::uint32_t(forSlot)) == mCurrentSlot;
}

void ParamMappingMgr::CollectMappingsForParam(std::uint32_t destination, MappingCollection& out) const
{
    out.mCount = 0;
    bool full = false;
    for (std::uint32_t slot = 0; slot < 3; ++slot)
        for (const std::vector<MacroMappings>* list : {&mSlots[slot].mMacros, &mSlots[slot].mSingleRowSources})
            for (const MacroMappings& source : *list)
                for (const MappingRow& row : source.mRows)
                    if (GetSourceRowDestination(source, row) == std::int32_t(destination) &&
                        IsCollectedForShownSlot(source, slot) && !out.Add({source.mSourceId, -1.0f, &row}))
                        full = true;
    if (full)
        CLog::LogParts("parameters", CLog::kNotice, "More than ", MappingCollection::kCapacity,
                       " mappings act on parameter ", destination, ": the later ones are left out");
}

void ParamMappingMgr::RefreshSelectorIndicators(std::uint32_t slot)
{
    if (slot >= 3)
        return;
    const ParamMappingInstrumentData& data = GetInstrumentData(SlotInstrumentIndex(slot));
    for (const std::vector<MacroMappings>* list : {&mSlots[slot].mMacros, &mSlots[slot].mSingleRowSources})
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
                const std::int32_t destination = GetSourceRowDestination(source, row);
                const MacroMappings* next = destination < 0 ? nullptr
                                            : SlotOfParamId(std::uint32_t(destination)) == 0
                                                ? FindSource(std::uint32_t(destination))
                                                : FindPartSource(std::uint32_t(destination));
                const std::int32_t driven =
                    next != nullptr && next->mRows.size() == 1 ? GetSourceRowDestination(*next, next->mRows[0]) : -1;
                const ParameterDescriptors* set =
                    driven < 0 ? nullptr : SlotDescriptors(SlotOfParamId(std::uint32_t(driven)));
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
