#include "Params/ParameterDescriptors.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParamLog.h"

#include "CException.h"
#include "Sanitizers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr std::int32_t kMidiChannelCount = 16;
} // namespace

ParameterDescriptors::ParameterDescriptors() = default;
ParameterDescriptors::~ParameterDescriptors() = default;

void ParameterDescriptors::Reserve(std::size_t vstCount, std::size_t internalCount)
{
    // Appending to a descriptor list never moves a descriptor, so the prepared
    // tables' pointers stay valid whatever the final counts.
    mParamNames.reserve(vstCount + internalCount);
}

void ParameterDescriptors::AddDescriptor(TargetList target, const ParameterDescriptor& descriptor, std::uint32_t id)
{
    AddDescriptor(target, ParameterDescriptor(descriptor), id);
}

void ParameterDescriptors::AddDescriptor(TargetList target, ParameterDescriptor&& descriptor, std::uint32_t id)
{
    // The name's hash serves the search and the entry both: the entry's key is
    // the same kept text.
    const std::uint32_t hash = ParamNameTable::HashOf(descriptor.mName);
    if (mParamNames.Find(descriptor.mName, hash) != nullptr)
        QUILVANE_THROW(descriptor.mName + ": duplicate parameter name.");
    const bool internal = target == TargetList::kInternal;
    DescriptorList& list = internal ? mInternalParamDescriptors : mVstParamDescriptors;
    list.push_back(std::move(descriptor));
    // The name map's key is the added descriptor's name, a kept text that
    // lives as long as the process.
    try
    {
        mParamNames.InsertKept(list.back().mName, id, hash);
    }
    catch (...)
    {
        list.pop_back();
        throw;
    }
    Classify(list.back(), id, internal);
}

void ParameterDescriptors::Classify(const ParameterDescriptor& added, std::uint32_t id, bool internal)
{
    const ParameterDescriptor* const descriptor = &added;
    const std::uint64_t flags = added.mFlags;
    const auto has = [flags](std::uint64_t bit) { return (flags & bit) != 0; };

    if (added.IsMappingRelated())
        mMappingParams.push_back(id);
    if (has(ParameterDescriptor::kSavedInPrefFile))
        mPrefFileParams.push_back(id);
    if (!has(ParameterDescriptor::kSavedInPreset))
    {
        if (has(ParameterDescriptor::kSavedInState))
            mStateOnlyParams.push_back(id);
        else if (!has(ParameterDescriptor::kResetOnLoad))
            mUnsavedParams.push_back(id);
    }
    if (has(ParameterDescriptor::kOptimizeLoad))
        mOptimizeLoadParams.push_back(id);
    if (!added.mVersionedMappings.empty())
        mVersionedMappingParams.push_back(descriptor);

    if (!internal && !added.IsTransmitted() && added.mVstFlags == ParameterDescriptor::kVstMeterValue)
        mMeterValueParams.push_back(id);
    if (added.IsTransmitted())
    {
        if (added.mEngineListener)
            mEngineListenerParams.push_back(id);

        DescriptorEntries* stateList = &mVstStateParams;
        DescriptorEntries* presetList = &mVstPresetParams;
        if (internal && added.IsData())
        {
            stateList = &mInternalDataStateParams;
            presetList = &mInternalDataPresetParams;
        }
        else if (internal)
        {
            stateList = &mInternalFloatStateParams;
            presetList = &mInternalFloatPresetParams;
        }
        const std::uint32_t index = id & ~kInternalParamFlag;
        const bool samplePath = has(ParameterDescriptor::kAudioSamplePath);
        if (samplePath || !has(ParameterDescriptor::kIgnoreOnLoad))
        {
            if (samplePath || has(ParameterDescriptor::kSavedInState))
                stateList->push_back(index);
            if (samplePath || has(ParameterDescriptor::kSavedInPreset))
                presetList->push_back(index);
        }
    }

    if (added.mHasStream)
        mStreamParams.insert(id);
}

void ParameterDescriptors::FitTables()
{
    for (DescriptorEntries* entries :
         {&mMappingParams, &mPrefFileParams, &mEngineListenerParams, &mMeterValueParams, &mInternalFloatStateParams,
          &mInternalFloatPresetParams, &mInternalDataStateParams, &mInternalDataPresetParams, &mVstStateParams,
          &mVstPresetParams})
        entries->shrink_to_fit();
    for (std::vector<std::uint32_t>* ids : {&mStateOnlyParams, &mUnsavedParams, &mOptimizeLoadParams})
        ids->shrink_to_fit();
    mVersionedMappingParams.shrink_to_fit();
    mItemLists.shrink_to_fit();
    decltype(mSharedItemLists)().swap(mSharedItemLists);
}

ParameterDescriptors::ItemList* ParameterDescriptors::ShareItemList(ItemList* filled)
{
    std::size_t hash = std::hash<bool>{}(filled->mAutomaticValues);
    const auto mix = [&hash](std::size_t value) { hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2); };
    for (const std::string& text : filled->mTexts)
        mix(std::hash<std::string>{}(text));
    for (const std::int32_t value : filled->mProcessorValues)
        mix(std::hash<std::int32_t>{}(value));
    const auto [first, last] = mSharedItemLists.equal_range(hash);
    for (auto at = first; at != last; ++at)
    {
        const ItemList& kept = *at->second;
        if (at->second == filled)
            return filled;
        if (kept.mAutomaticValues != filled->mAutomaticValues || kept.mTexts != filled->mTexts ||
            kept.mProcessorValues != filled->mProcessorValues)
            continue;
        // Lists read inside this one were added after it: search from the end.
        for (auto owned = mItemLists.rbegin(); owned != mItemLists.rend(); ++owned)
            if (owned->get() == filled)
            {
                mItemLists.erase(std::next(owned).base());
                break;
            }
        return at->second;
    }
    mSharedItemLists.emplace(hash, filled);
    return filled;
}

ParameterDescriptors::ItemList* ParameterDescriptors::NewItemList()
{
    mItemLists.push_back(std::make_unique<ItemList>());
    return mItemLists.back().get();
}

void ParameterDescriptors::AddCustomMapping(const std::string& name,
                                            std::unique_ptr<MappingTools::IPotardMappingCustom> mapping)
{
    if (mCustomMappings.count(name) != 0)
        QUILVANE_THROW("Custom mapping '" + name + "' already defined");
    mCustomMappings.emplace(name, std::move(mapping));
}

const MappingTools::IPotardMappingCustom* ParameterDescriptors::FindCustomMapping(const std::string& name) const
{
    const auto found = mCustomMappings.find(name);
    return found == mCustomMappings.end() ? nullptr : found->second.get();
}

ParameterDescriptor* ParameterDescriptors::Find(std::uint32_t id)
{
    const std::uint32_t index = id & ~kInternalParamFlag;
    DescriptorList& list = IsInternalParamId(id) ? mInternalParamDescriptors : mVstParamDescriptors;
    return index < list.size() ? &list[index] : nullptr;
}

const ParameterDescriptor* ParameterDescriptors::Find(std::uint32_t id) const
{
    return const_cast<ParameterDescriptors*>(this)->Find(id);
}

const ParameterDescriptor& ParameterDescriptors::GetDescriptor(std::uint32_t id) const
{
    if (const ParameterDescriptor* found = Find(id))
        return *found;
    const std::uint32_t index = id & ~kInternalParamFlag;
    if (IsInternalParamId(id))
        QUILVANE_LOG_LOCATED("internal", CLog::kError, "GetDescriptor", "out of range internal param idx ",
                             LogValue("param_idx", index),
                             LogValue("mInternalParamDescriptors.size()", mInternalParamDescriptors.size()));
    else
        QUILVANE_LOG_LOCATED("internal", CLog::kError, "GetDescriptor", "out of range vst param id ",
                             LogValue("inId", id),
                             LogValue("mVstParamDescriptors.size()", mVstParamDescriptors.size()));
    return mDefaultDescriptor;
}

const ParameterDescriptor& ParameterDescriptors::GetDescriptorForQuilvaneMandatoryParameter(std::uint32_t id) const
{
    if (const ParameterDescriptor* found = Find(id))
        return *found;
    QUILVANE_THROW("GetDescriptorForQuilvaneMandatoryParameter");
}

bool ParameterDescriptors::IsReservedParam(std::uint32_t id) const
{
    const std::uint32_t index = id & ~kInternalParamFlag;
    if (IsInternalParamId(id))
        return index >= static_cast<std::uint32_t>(mInternalParamDescriptors.size()) - kReservedInternalParamCount;
    const std::uint32_t end =
        mFirstMIDIHelper == kNoMidiHelper ? static_cast<std::uint32_t>(mVstParamDescriptors.size()) : mFirstMIDIHelper;
    return index >= end - kReservedVstParamCount;
}

void ParameterDescriptors::LogBindingRangeError(const char* function, std::uint32_t id) const
{
    if (IsInternalParamId(id))
        QUILVANE_LOG_LOCATED("parameters", CLog::kError, function, "out of range internal param index ",
                             LogValue("param_index", id & ~kInternalParamFlag));
    else
        QUILVANE_LOG_LOCATED("parameters", CLog::kError, function, "out of range vst param index ",
                             LogValue("inParamId", id));
}

bool ParameterDescriptors::SetDescriptorPlugInsBinding(std::uint32_t id, std::optional<std::uint32_t> secondEngineId,
                                                       std::uint32_t engineId)
{
    ParameterDescriptor* descriptor = Find(id);
    if (descriptor == nullptr)
    {
        LogBindingRangeError("SetDescriptorPlugInsBinding", id);
        return false;
    }
    SetDescriptorPlugInsBinding(*descriptor, id, secondEngineId, engineId);
    return true;
}

void ParameterDescriptors::SetDescriptorPlugInsBinding(ParameterDescriptor& held, std::uint32_t id,
                                                       std::optional<std::uint32_t> secondEngineId,
                                                       std::uint32_t engineId)
{
#if defined(ORVELLA_ADDRESS_SANITIZER) || defined(ORVELLA_THREAD_SANITIZER)
    if (Find(id) != &held)
    {
        std::fprintf(stderr, "SetDescriptorPlugInsBinding: the descriptor handed over for %u is not the set's own\n",
                     static_cast<unsigned>(id));
        std::abort();
    }
#endif
    ParameterDescriptor* const descriptor = &held;
    // A later instance of the same processor binds the same way: the set then
    // stays untouched, as other instances' audio threads read it meanwhile.
    const auto boundTo = [this, id](std::uint32_t engine) {
        const auto found = mEngineIdToParamId.find(engine);
        return found != mEngineIdToParamId.end() && found->second == static_cast<std::int32_t>(id);
    };
    if (descriptor->mEngineParamId == engineId && boundTo(engineId) &&
        (!secondEngineId || (descriptor->mSecondEngineParamId == secondEngineId && boundTo(*secondEngineId))))
        return;
    descriptor->mEngineParamId = engineId;
    mEngineIdToParamId[engineId] = static_cast<std::int32_t>(id);
    if (secondEngineId)
    {
        descriptor->mSecondEngineParamId = secondEngineId;
        mEngineIdToParamId[*secondEngineId] = static_cast<std::int32_t>(id);
    }
}

bool ParameterDescriptors::SetShouldBeSentToEngine(std::uint32_t id, bool send)
{
    ParameterDescriptor* descriptor = Find(id);
    if (descriptor == nullptr)
    {
        LogBindingRangeError("SetShouldBeSentToEngine", id);
        return false;
    }
    descriptor->mTarget = send ? ParameterDescriptor::kTargetProcessor : ParameterDescriptor::kTargetNotTransmitted;
    return true;
}

const ParameterDescriptors::DescriptorEntries* ParameterDescriptors::GetEntriesByName() const
{
    std::call_once(mNameOrder.mBuilt, [this] {
        // The names are taken once, beside their ids: the sort then compares the kept texts
        // without going through the descriptors at each comparison.
        std::vector<std::pair<std::string_view, std::uint32_t>> named;
        named.reserve(mVstParamDescriptors.size() + mInternalParamDescriptors.size());
        for (std::size_t i = 0; i < mVstParamDescriptors.size(); ++i)
            named.emplace_back(mVstParamDescriptors[i].mName.str(), static_cast<std::uint32_t>(i));
        for (std::size_t i = 0; i < mInternalParamDescriptors.size(); ++i)
            named.emplace_back(mInternalParamDescriptors[i].mName.str(),
                               static_cast<std::uint32_t>(i) | kInternalParamFlag);
        std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::uint32_t> ids;
        ids.reserve(named.size());
        for (const auto& entry : named)
            ids.push_back(entry.second);
        mNameOrder.mEntries.assign(std::move(ids));
        mNameOrder.mVstCount = mVstParamDescriptors.size();
        mNameOrder.mInternalCount = mInternalParamDescriptors.size();
    });
    if (mNameOrder.mVstCount != mVstParamDescriptors.size() ||
        mNameOrder.mInternalCount != mInternalParamDescriptors.size())
        return nullptr;
    return &mNameOrder.mEntries;
}

std::optional<std::uint32_t> ParameterDescriptors::FindParamId(std::string_view name) const
{
    const std::uint32_t* found = mParamNames.Find(name);
    if (found == nullptr)
        return std::nullopt;
    return *found;
}

std::vector<std::optional<std::uint32_t>>
ParameterDescriptors::FindParamIds(const std::vector<std::string_view>& names) const
{
    // The table is larger than the nearer caches: each search would wait for its first slot.
    // Those loads go out this many names ahead, so that they overlap.
    constexpr std::size_t kAhead = 16;
    std::vector<std::uint32_t> hashes;
    hashes.reserve(names.size());
    for (const std::string_view name : names)
        hashes.push_back(ParamNameTable::HashOf(name));
    for (std::size_t i = 0; i < kAhead && i < hashes.size(); ++i)
        mParamNames.Prefetch(hashes[i]);
    std::vector<std::optional<std::uint32_t>> ids;
    ids.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        if (i + kAhead < hashes.size())
            mParamNames.Prefetch(hashes[i + kAhead]);
        const std::uint32_t* found = mParamNames.Find(names[i], hashes[i]);
        ids.push_back(found != nullptr ? std::optional<std::uint32_t>(*found) : std::nullopt);
    }
    return ids;
}

void ParameterDescriptors::MarkMidiCCHelper(std::uint32_t id)
{
    if (IsInternalParamId(id) || id >= mVstParamDescriptors.size())
        return;
    ParameterDescriptor& descriptor = mVstParamDescriptors[id];
    descriptor.mVstFlags = ParameterDescriptor::kVstNoFlags;
    descriptor.mFlags &= ~std::uint64_t(ParameterDescriptor::kMidiAssignable);
    descriptor.mIsMidiCCHelper = true;
}

void ParameterDescriptors::AddMidiCCHelper(const std::string& name, std::int32_t controllerNumber)
{
    const std::optional<std::uint32_t> id = FindParamId(name);
    if (!id)
        return;
    std::vector<MidiCCHelper>& entries = mMidiCCHelpers[controllerNumber];
    entries.reserve(kMidiChannelCount + 1);
    entries.push_back({*id, true});
    for (std::int32_t channel = 1; channel <= kMidiChannelCount; ++channel)
    {
        const std::string channelName = "Channel" + std::to_string(channel) + "_" + name;
        const std::optional<std::uint32_t> channelId = FindParamId(channelName);
        if (!channelId)
        {
            if (channel >= 2)
                CLog::LogParts("parameters", CLog::kError, "A MIDI channel VST3 param is missing: ", channelName);
            break;
        }
        entries.push_back({*channelId, true});
        MarkMidiCCHelper(*channelId);
    }
    MarkMidiCCHelper(*id);
}

void ParameterDescriptors::AddMidiControllerParam(const std::string& name, std::int32_t channel,
                                                  std::int32_t controllerNumber)
{
    if (const std::optional<std::uint32_t> id = FindParamId(name))
        mMidiControllerParams[{channel, controllerNumber}] = static_cast<std::int32_t>(*id);
}

std::uint32_t ParameterDescriptors::CheckedFirstMIDIHelper() const
{
    QUILVANE_CHECK(mFirstMIDIHelper != static_cast<uint32_t>(~0), "internal",
                   "First midi helper index is not initialized ", BaseNameOf(__FILE__), ":", __LINE__, " [",
                   "GetFirstMIDICCHelperVstIndex", "] ");
    return mFirstMIDIHelper;
}

std::uint32_t ParameterDescriptors::GetFirstMIDICCHelperVstIndex(std::uint32_t instrumentIndex)
{
    const ParameterDescriptors* set = InstrumentParamDescArray::GetInstance()->FindDescriptorSet(instrumentIndex);
    if (set == nullptr)
        return kNoMidiHelper;
    return set->CheckedFirstMIDIHelper();
}
} // namespace Quilvane::WrapperLib
