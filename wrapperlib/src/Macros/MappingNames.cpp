// The names of the mapped parameters and the description's lookups they rest on.

#include "Macros/MappingNames.h"

#include "Macros/ParamMappingMgrDetail.h"

#include "CLog.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParameterDescriptor.h"
#include "Params/ParameterDescriptors.h"
#include "Preset/AudioSample.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>

namespace Quilvane::WrapperLib
{
namespace mappingnames
{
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
} // namespace mappingnames

MappingNames::MappingNames(const MappingRecords& records, const MappingDescription& description, IMappingParams* params)
    : mRecords(records), mDescription(description), mParams(params)
{
}

const ParamMappingInstrumentData& MappingNames::GetInstrumentData(std::int32_t instrument) const
{
    static const ParamMappingInstrumentData kNone;
    return instrument >= 0 && std::size_t(instrument) < kMappingInstrumentCount
               ? mDescription.mInstrumentData[std::size_t(instrument)]
               : kNone;
}

ResolvedDestination MappingNames::ResolveConditionalItem(const DestinationDescription& destination,
                                                         std::uint32_t slot) const
{
    ResolvedDestination result{destination.mName, destination.mRange};
    const ParameterDescriptors* set = mRecords.SlotDescriptors(slot);
    // A tested parameter's value and step; false (logged) when the slot lacks it.
    struct Tested
    {
        const ParameterDescriptor* mDescriptor = nullptr;
        std::uint32_t mId = MappingRow::kNoParam;
        float mValue = 0.0f;
        std::int32_t mStep = 0;
    };
    const auto find = [&](const std::string& name, Tested& tested) {
        tested.mId = mRecords.FindParamInSlot(name, slot);
        if (tested.mId == MappingRow::kNoParam || set == nullptr)
        {
            CLog::LogParts("parameters", CLog::kError, "ParamMappingMgr: Can't find parameter '", name, "' in slot ",
                           slot);
            return false;
        }
        tested.mDescriptor = &set->GetDescriptor(SlotFreeParamId(tested.mId));
        tested.mValue = mRecords.ReadFloat(tested.mId);
        tested.mStep = mappingnames::StepOf(tested.mValue, tested.mDescriptor->GetItemCount());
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
            all = (first.mDescriptor->mFlags & ParameterDescriptor::kAudioSampleObject) != 0 && mParams != nullptr &&
                  mParams->GetParamBytes(first.mId, bytes, size) && bytes != nullptr &&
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

void MappingNames::BuildParamDisplayName(std::uint32_t paramId, std::string& name, std::string& prefix) const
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
    const ParameterDescriptors* set = slot < 3 ? mRecords.SlotDescriptors(slot) : nullptr;
    const std::uint32_t index = SlotFreeParamId(paramId);
    if (set == nullptr || (!IsInternalParamId(index) && index >= set->GetVstParamCount()))
    {
        name.clear();
        return;
    }
    const ParameterDescriptor& d = set->GetDescriptor(index);
    name = d.mDisplayName.str();
    // The sections of the slot's instrument.
    const ParamMappingInstrumentData& data = GetInstrumentData(mRecords.SlotInstrumentIndex(slot));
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
        const std::uint32_t condition = mRecords.FindParamInSlot(rule.mCondParam, slot);
        const std::size_t steps =
            condition == MappingRow::kNoParam ? 0 : set->GetDescriptor(SlotFreeParamId(condition)).GetItemCount();
        if (steps > 0 && mappingnames::StepOf(mRecords.ReadFloat(condition), steps) == rule.mCondStep)
        {
            conditional = &rule;
            break;
        }
    }
    // A parameter named after the text another parameter holds.
    bool named = false;
    for (const ParamNameEntry& entry : data.mParamNames)
    {
        if (mRecords.FindParamInSlot(entry.mName, slot) != paramId)
            continue;
        const std::uint32_t holder = mRecords.FindParamInSlot(entry.mDisplayParamName, slot);
        if (holder != MappingRow::kNoParam)
        {
            const std::uint8_t* bytes = nullptr;
            std::uint32_t size = 0;
            const std::string text = mParams != nullptr && mParams->GetParamBytes(holder, bytes, size)
                                         ? mappingnames::TextOf(bytes, size)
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
    if (const MacroMappings* macro = mRecords.FindAnyMacro(paramId))
    {
        // A macro shows its name, or its descriptor's while it has none.
        const std::uint8_t* bytes = nullptr;
        std::uint32_t size = 0;
        const std::string text = macro->mNameId != MappingRow::kNoParam && mParams != nullptr &&
                                         mParams->GetParamBytes(macro->mNameId, bytes, size)
                                     ? mappingnames::TextOf(bytes, size)
                                     : std::string();
        if (!text.empty())
            name = text;
        return;
    }
    const MacroMappings* control = slot == 0 ? mRecords.FindSource(paramId) : mRecords.FindPartSource(paramId);
    if (control == nullptr || control->mRows.size() != 1 || !followControls)
        return;
    // A hardware control shows what it drives, after the prefix of the destination's part.
    const std::int32_t destination = mRecords.GetSourceRowDestination(*control, control->mRows[0]);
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

std::string MappingNames::GetParamDisplayName(std::int32_t paramId, bool withPrefix) const
{
    if (paramId < 0)
        return {};
    std::string name, prefix;
    BuildParamDisplayName(std::uint32_t(paramId), name, prefix);
    if (!withPrefix)
        return name;
    return name.empty() ? std::string() : prefix + name;
}

std::string MappingNames::GetParamDisplayName(std::int32_t paramId) const
{
    return GetParamDisplayName(paramId, false);
}

std::string MappingNames::TrimTrailingDigits(const std::string& text)
{
    const std::size_t last = text.find_last_not_of("0123456789");
    return last == std::string::npos ? text : text.substr(0, last + 1);
}

void MappingNames::DumpParamMapping(std::uint32_t paramId) const
{
    DumpParamMapping(paramId, std::cout);
}

void MappingNames::DumpParamMapping(std::uint32_t paramId, std::ostream& out) const
{
    const auto descriptor = [&](std::uint32_t id) -> const ParameterDescriptor* {
        const ParameterDescriptors* set = mRecords.SlotDescriptors(SlotOfParamId(id));
        return set != nullptr ? &set->GetDescriptor(SlotFreeParamId(id)) : nullptr;
    };
    const auto mappable = [](const ParameterDescriptor& d) {
        return (d.mMappingFlags & ParameterDescriptor::kMappable) != 0 ? 1 : 0;
    };
    // The destination of a source of one row; -1 for none.
    const auto single = [&](std::uint32_t id) {
        const MacroMappings* source = SlotOfParamId(id) == 0 ? mRecords.FindSource(id) : mRecords.FindPartSource(id);
        return source != nullptr && source->mRows.size() == 1
                   ? mRecords.GetSourceRowDestination(*source, source->mRows[0])
                   : -1;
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

const MappingFamilyDescriptor* MappingNames::FindSourceFamily(const std::string& family, bool orWithoutNumber) const
{
    const std::string withoutNumber = orWithoutNumber ? TrimTrailingDigits(family) : std::string();
    const auto found = std::find_if(mDescription.mFamilies.begin(), mDescription.mFamilies.end(),
                                    [&](const MappingFamilyDescriptor& f) {
                                        return f.mName == family || (orWithoutNumber && f.mName == withoutNumber);
                                    });
    return found == mDescription.mFamilies.end() ? nullptr : &*found;
}

std::uint32_t MappingNames::PageForSlot(std::uint32_t mappingType, std::uint32_t slot) const
{
    switch (mappingType)
    {
    case 0:
        return 0;
    case 1:
        return static_cast<std::uint32_t>(mRecords.SlotInstrumentIndex(slot));
    case 2:
        return slot;
    default:
        CLog::LogParts("parameters", CLog::kError, "GetCurrentMappingPage: unknown param mapping type ", mappingType);
        throw std::out_of_range("unknown param mapping type " + std::to_string(mappingType));
    }
}
} // namespace Quilvane::WrapperLib
