// Bringing a processor just put into a slot into line with the controller:
// parameter binding, the loading and all-sounds-off pulses, the output value
// sets polled by the mixer, the initial values and a silent warm-up block.

#include "Processing/PlugInsManager.h"

#include "Processing/ParameterScaling.h"
#include "Processing/PrePlugInHandler.h"
#include "Processing/ProcessDataWithBuffers.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParameterDescriptors.h"

#include "CLog.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr const char* kPresetLoadingName = "PresetLoading";
constexpr std::uint64_t kPolledAlwaysFlags =
    ParameterDescriptor::kSavedInState | ParameterDescriptor::kSavedInPreset | ParameterDescriptor::kSavedInPrefFile;

std::optional<std::int32_t> FindName(const PlugInHandler& handler, const std::string& name)
{
    const auto& names = handler.GetNameIndex();
    const auto found = names.find(name);
    if (found == names.end())
        return std::nullopt;
    return found->second;
}

using NameEntry = ParameterTables::NameIndex::value_type;

/** The processor's name index entries for a descriptor set's processor names,
    looked up once for a set of shared tables and then shared by every later
    binding of the same set to the same tables (every instance of a process). */
std::shared_ptr<const ResolvedProcessorNames> ResolveProcessorNames(const PlugInHandler& handler,
                                                                    const ParameterDescriptors& descriptors);
} // namespace

/** The name index entry each descriptor's processor name resolved to, by
    descriptor index; nullptr where the name was not found. An entry answers for
    a descriptor only while its key still equals the descriptor's name. */
struct ResolvedProcessorNames
{
    std::weak_ptr<const ParameterTables> mTables;
    const ParameterDescriptors* mDescriptors = nullptr;
    std::vector<const NameEntry*> mInternal;
    std::vector<const NameEntry*> mVst;
};

namespace
{
std::shared_ptr<const ResolvedProcessorNames> ResolveProcessorNames(const PlugInHandler& handler,
                                                                    const ParameterDescriptors& descriptors)
{
    static std::mutex mutex;
    static std::vector<std::shared_ptr<const ResolvedProcessorNames>> resolved;
    const std::shared_ptr<const ParameterTables>& tables = handler.GetParameterTables();
    const std::lock_guard<std::mutex> lock(mutex);
    resolved.erase(
        std::remove_if(resolved.begin(), resolved.end(), [](const auto& names) { return names->mTables.expired(); }),
        resolved.end());
    for (const auto& names : resolved)
    {
        if (names->mDescriptors == &descriptors && names->mTables.lock() == tables)
            return names;
    }
    auto names = std::make_shared<ResolvedProcessorNames>();
    names->mTables = tables;
    names->mDescriptors = &descriptors;
    const auto resolve = [&tables](const auto& list, std::vector<const NameEntry*>& to) {
        to.reserve(list.size());
        for (const ParameterDescriptor& descriptor : list)
        {
            const auto found = tables->mNames.find(descriptor.mProcessorParamName);
            to.push_back(found != tables->mNames.end() ? &*found : nullptr);
        }
    };
    resolve(descriptors.mInternalParamDescriptors, names->mInternal);
    resolve(descriptors.mVstParamDescriptors, names->mVst);
    resolved.push_back(names);
    return names;
}

/** FindName, answered from the resolved entries where they still apply. */
std::optional<std::int32_t> FindName(const PlugInHandler& handler, const ResolvedProcessorNames* names,
                                     std::uint32_t index, const std::string& name)
{
    if (names != nullptr)
    {
        const std::vector<const NameEntry*>& list = IsInternalParamId(index) ? names->mInternal : names->mVst;
        const std::uint32_t position = index & ~kInternalParamFlag;
        if (position < list.size() && list[position] != nullptr && list[position]->first == name)
            return list[position]->second;
    }
    return FindName(handler, name);
}

/** One value gathered for a new processor. */
struct GatheredFloat
{
    const ParameterDescriptor* mDescriptor;
    float mValue;
};

struct GatheredData
{
    std::int32_t mEngineId;
    const std::uint8_t* mBytes;
    std::uint32_t mSize;
};
} // namespace

const ParamValueHolder* SlotParameterRecord::FindHolder(std::uint32_t paramId) const
{
    const std::vector<ParamValueHolder>& holders = IsInternalParamId(paramId) ? mInternalValues : mHostValues;
    const std::uint32_t index = IndexOfParamId(paramId);
    return index < holders.size() ? &holders[index] : nullptr;
}

bool PlugInsManager::InitBindingParamIds(SlotEntry& entry, const SlotParameterRecord& record)
{
    ParameterDescriptors* descriptors =
        InstrumentParamDescArray::GetInstance()->FindDescriptorSet(record.mInstrumentId);
    if (descriptors == nullptr)
    {
        CLog::LogParts("parameters", CLog::kError, "InitBindingParamIds: no descriptors for instrument ",
                       record.mInstrumentId);
        return false;
    }
    if (!entry.mBindingPending)
        return true;
    entry.mBindingPending = false;

    bool result = true;
    const std::uint32_t slot = record.mSlot;
    const std::shared_ptr<const ResolvedProcessorNames> engineNames =
        entry.HasHandler() ? ResolveProcessorNames(*entry.mHandler, *descriptors) : nullptr;
    const std::shared_ptr<const ResolvedProcessorNames> preNames =
        mPreProcessorHandler != nullptr ? ResolveProcessorNames(*mPreProcessorHandler, *descriptors) : nullptr;
    for (std::uint32_t k = 0; k < descriptors->mInternalParamDescriptors.size(); ++k)
    {
        const bool bound = InitBindingParamId(entry, MakeInternalParamId(slot, k), slot, k | kInternalParamFlag,
                                              descriptors->mInternalParamDescriptors[k], *descriptors, record,
                                              engineNames.get(), preNames.get());
        result = bound && result;
    }
    for (std::uint32_t i = 0; i < descriptors->mVstParamDescriptors.size(); ++i)
    {
        const bool bound =
            InitBindingParamId(entry, MakeVstParamId(slot, i), slot, i, descriptors->mVstParamDescriptors[i],
                               *descriptors, record, engineNames.get(), preNames.get());
        result = bound && result;
    }
    return result;
}

bool PlugInsManager::ReportUnboundParameter(ParameterDescriptors& descriptors, std::uint32_t index,
                                            const ParameterDescriptor& descriptor, const PlugInHandler& searched)
{
    if (descriptor.mTarget == ParameterDescriptor::kTargetSharedByPreAndProcessor &&
        (!descriptor.mSecondEngineParamId || descriptor.mEngineParamId == kInvalidParamId))
    {
        CLog::LogParts("parameters", CLog::kError, "param `", descriptor.mName,
                       "` with flag `SharedByPreAndProcessor` not found in the engine `", searched.GetName(),
                       "`. PreProcessorParamId is: `",
                       descriptor.mSecondEngineParamId ? std::to_string(*descriptor.mSecondEngineParamId) : "nullop",
                       "`. ProcessorParamId is: `", static_cast<std::int32_t>(descriptor.mEngineParamId), "`");
        return false;
    }
    if (descriptors.IsReservedParam(index))
    {
        descriptors.SetShouldBeSentToEngine(index, false);
        return true;
    }
    CLog::LogParts("parameters", CLog::kError, "param `", descriptor.mName, "` not found in the engine `",
                   searched.GetName(), "`. Meaning VST not recognized");
    return false;
}

bool PlugInsManager::InitBindingParamId(SlotEntry& entry, std::uint32_t paramId, std::uint32_t slot,
                                        std::uint32_t index, ParameterDescriptor& descriptor,
                                        ParameterDescriptors& descriptors, const SlotParameterRecord& record,
                                        const ResolvedProcessorNames* engineNames,
                                        const ResolvedProcessorNames* preNames)
{
    if (slot >= GetSlotCount())
    {
        CLog::LogParts("parameters", CLog::kError, "InitBindingParamId: slot id out of range: ", slot);
        return false;
    }
    if (!entry.HasHandler() || static_cast<std::int32_t>(descriptor.mProcessorIndex) != entry.mProcessorId)
        return true;
    if (descriptor.mTarget == ParameterDescriptor::kTargetNotTransmitted)
        return true;
    if (descriptor.mProcessorParamName.empty())
    {
        CLog::LogParts("parameters", CLog::kError, "the parameter ", descriptor.mName,
                       " did not provide processor_paramname informations and can't be connected");
        return true;
    }
    // The kept texts' numbers: equal texts share one.
    static const InternedText presetLoading(kPresetLoadingName);
    if (descriptor.mProcessorParamName == presetLoading)
    {
        descriptors.SetShouldBeSentToEngine(index, false);
        return true;
    }

    PlugInHandler& handler = *entry.mHandler;
    PrePlugInHandler* pre = mPreProcessorHandler.get();
    std::optional<std::int32_t> engineId;
    std::optional<std::uint32_t> preId;
    if (descriptor.mTarget == ParameterDescriptor::kTargetPreProcessor)
    {
        if (pre == nullptr)
        {
            CLog::LogParts("internal", CLog::kError, "could not set bindinginfo of the descriptor ", descriptor.mName);
            return false;
        }
        engineId = FindName(*pre, preNames, index, descriptor.mProcessorParamName);
        if (!engineId)
            return ReportUnboundParameter(descriptors, index, descriptor, *pre);
    }
    else
    {
        engineId = FindName(handler, engineNames, index, descriptor.mProcessorParamName);
        if (descriptor.mTarget == ParameterDescriptor::kTargetSharedByPreAndProcessor && pre != nullptr)
        {
            if (const auto found = FindName(*pre, preNames, index, descriptor.mProcessorParamName))
            {
                preId = static_cast<std::uint32_t>(*found);
                if (engineId)
                    pre->LinkSharedParameter(*found, *engineId);
            }
        }
        if (!engineId)
            return ReportUnboundParameter(descriptors, index, descriptor, handler);
    }

    // The set's own descriptor of `index` (the callers walk the set's lists): always in range.
    descriptors.SetDescriptorPlugInsBinding(descriptor, index, preId, static_cast<std::uint32_t>(*engineId));
    if (descriptor.mSendToPreprocessorDuringTransition)
        handler.AddTransitionForwardedId(preId ? static_cast<std::int32_t>(*preId) : *engineId);
    if (descriptor.mTriggerTransition)
    {
        handler.AddTransitionTrigger(*engineId);
        if (preId)
            handler.AddTransitionTrigger(static_cast<std::int32_t>(*preId));
    }

    if (descriptor.HasFlag(ParameterDescriptor::kIgnoreOnLoad))
        return true;
    if (!descriptor.IsData())
    {
        float value = descriptor.mDefaultValue.IsFloat() ? descriptor.mDefaultValue.GetFloat() : 0.0f;
        if (mParametersModifier != nullptr)
        {
            const std::optional<float> current = mParametersModifier->GetCurrentFloatValue(paramId, record);
            if (!current)
                return false;
            value = *current;
        }
        PlugInHandler& packetHandler =
            descriptor.mTarget == ParameterDescriptor::kTargetPreProcessor && pre != nullptr ? *pre : handler;
        ParameterChange packet{};
        if (!CreateParameterPacket(packetHandler, descriptor, &packet, value) ||
            !handler.SetParameterValue(descriptor, packet.value))
        {
            CLog::LogParts("parameters", CLog::kWarning, "set parameter failed for param ", descriptor.mName,
                           " param id ", paramId);
            return false;
        }
        return true;
    }

    std::uint32_t size = static_cast<std::uint32_t>(descriptor.mDefaultValue.GetSize());
    const std::uint8_t* bytes = descriptor.mDefaultValue.GetData();
    if (mParametersModifier != nullptr && !mParametersModifier->GetCurrentData(paramId, size, bytes))
    {
        size = static_cast<std::uint32_t>(descriptor.mDefaultValue.GetSize());
        bytes = descriptor.mDefaultValue.GetData();
    }
    if (descriptor.mTarget == ParameterDescriptor::kTargetPreProcessor)
        return true;
    bool sent = handler.SetData(*engineId, bytes, &size);
    if (descriptor.mTarget == ParameterDescriptor::kTargetSharedByPreAndProcessor && pre != nullptr && preId)
        sent = handler.SetData(static_cast<std::int32_t>(*preId), bytes, &size) && sent;
    if (!sent)
    {
        CLog::LogParts("parameters", CLog::kWarning, "set parameter data failed for param ", descriptor.mName,
                       " param id ", paramId);
        return false;
    }
    return true;
}

void PlugInsManager::LockAllOutputValues(std::int32_t value)
{
    for (std::uint32_t slot = 0; slot < kMaxSlots; ++slot)
    {
        std::int32_t expected = kLockFree;
        while (!mOutputValueLocks[slot].compare_exchange_weak(expected, value, std::memory_order_acq_rel))
        {
            expected = kLockFree;
            std::this_thread::yield();
        }
    }
}

void PlugInsManager::UnlockAllOutputValues()
{
    for (std::uint32_t slot = 0; slot < kMaxSlots; ++slot)
        mOutputValueLocks[slot].store(kLockFree, std::memory_order_release);
}

void PlugInsManager::BuildOutputValues(SlotEntry& entry, const SlotParameterRecord& record)
{
    const std::uint32_t slot = record.mSlot;
    if (slot >= mFrontOutputValues.size() || entry.mProcessorId == mFrontOutputValues[slot].mProcessorId)
        return;
    const ParameterDescriptors* descriptors =
        InstrumentParamDescArray::GetInstance()->FindDescriptorSet(record.mInstrumentId);
    LockAllOutputValues(kLockAudio);
    SlotOutputValues& back = mBackOutputValues[slot];
    SlotOutputValues& front = mFrontOutputValues[slot];
    back = SlotOutputValues{};
    front = SlotOutputValues{};
    back.mProcessorId = entry.mProcessorId;
    front.mProcessorId = entry.mProcessorId;
    if (descriptors != nullptr && entry.mHandler)
    {
        const PlugInHandler& handler = *entry.mHandler;
        for (const auto& [id, descriptor] : descriptors->mEngineListenerParams)
        {
            if (descriptor->mProcessorParamName.empty() || descriptor->mEngineParamId < 1 ||
                descriptor->mEngineParamId > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
                continue;
            OutputValueItem item;
            item.mParamIndex = static_cast<std::int32_t>(id);
            item.mEngineId = static_cast<std::int32_t>(descriptor->mEngineParamId);
            const ParamValueHolder* holder = record.FindHolder(ParamIdInSlot(id, slot));
            item.mValue = holder != nullptr ? holder->mValue : descriptor->mDefaultValue;
            // A data item keeps storage of the parameter's size, so that the
            // audio thread can poll into it without allocating.
            if (descriptor->IsData() && !item.mValue.IsData())
                item.mValue = descriptor->mDefaultValue;
            item.mValueCount = descriptor->mTarget == ParameterDescriptor::kTargetPreProcessor
                                   ? handler.GetPreProcessorValueCount(item.mEngineId)
                                   : handler.GetProcessorValueCount(item.mEngineId);
            ((descriptor->mFlags & kPolledAlwaysFlags) != 0 ? back.mAlwaysPolled : back.mEditorOnly)
                .push_back(std::move(item));
        }
        // The host's meter values are never sent, so never bound: each is
        // looked up by its processor name (its own name when it has none)
        // here, read only from the engine and only while an editor shows them.
        for (const auto& [id, descriptor] : descriptors->mMeterValueParams)
        {
            if (static_cast<std::int32_t>(descriptor->mProcessorIndex) != entry.mProcessorId)
                continue;
            const std::string& name = descriptor->mProcessorParamName.str().empty()
                                          ? descriptor->mName.str()
                                          : descriptor->mProcessorParamName.str();
            const std::optional<std::int32_t> engineId = FindName(handler, name);
            if (!engineId || *engineId < 0)
                continue;
            OutputValueItem item;
            item.mParamIndex = static_cast<std::int32_t>(id);
            item.mEngineId = *engineId;
            item.mValue = descriptor->mDefaultValue;
            item.mValueCount = handler.GetProcessorValueCount(item.mEngineId);
            back.mEditorOnly.push_back(std::move(item));
        }
    }
    front = back;
    UnlockAllOutputValues();
}

void PlugInsManager::WarmUp(PlugInHandler& handler)
{
    const Processor::Info_V6& info = handler.GetInfo();
    const std::uint32_t slice = info.sliceSize > 0 ? static_cast<std::uint32_t>(info.sliceSize) : 0;
    const std::int32_t counts[3] = {info.inputCount, info.outputCount, info.auxiliaryCount};
    for (int kind = 0; kind < 3; ++kind)
    {
        mWarmUpBuffers[kind].resize(counts[kind] > 0 ? static_cast<std::size_t>(counts[kind]) : 0);
        mWarmUpPointers[kind].clear();
        for (std::vector<float>& buffer : mWarmUpBuffers[kind])
        {
            buffer.assign(slice, 0.0f);
            mWarmUpPointers[kind].push_back(buffer.data());
        }
    }
    QuilvaneProcessData record;
    InitialiseProcessData(record);
    record.header.offline = 1;
    record.offline = 1;
    record.header.sampleRate = mSampleRate;
    record.sampleRate = mSampleRate;
    record.header.tempo = 120.0f;
    record.tempo = 120.0f;
    record.inputs = mWarmUpPointers[0].empty() ? nullptr : mWarmUpPointers[0].data();
    record.inputCount = static_cast<std::uint32_t>(mWarmUpPointers[0].size());
    record.outputs = mWarmUpPointers[1].empty() ? nullptr : mWarmUpPointers[1].data();
    record.outputCount = static_cast<std::uint32_t>(mWarmUpPointers[1].size());
    record.auxiliaryBuffers = mWarmUpPointers[2].empty() ? nullptr : mWarmUpPointers[2].data();
    record.auxiliaryCount = static_cast<std::uint32_t>(mWarmUpPointers[2].size());
    record.frameCount = slice;
    if (handler.GetProcessor() != nullptr)
        handler.GetProcessor()->ProcessLevel1(&record);
}

bool PlugInsManager::InitSlotEngine(SlotEntry& entry, bool usePresetLists, const SlotParameterRecord& record,
                                    void (*notification)(void*), void* notificationContext)
{
    if (!entry.HasHandler())
        return true;
    PlugInHandler& handler = *entry.mHandler;
    const std::uint32_t slot = record.mSlot;
    InstrumentParamDescArray& registry = *InstrumentParamDescArray::GetInstance();
    ParameterDescriptors* descriptors = registry.FindDescriptorSet(record.mInstrumentId);
    const ParameterDescriptor fallback;

    // The descriptor of a full parameter id of the slot's instrument.
    auto descriptorOf = [&](std::uint32_t paramId) -> const ParameterDescriptor& {
        const std::uint32_t idSlot = SlotOfParamId(paramId);
        if (idSlot >= GetSlotCount())
        {
            CLog::LogParts("internal", CLog::kError, "out of range param id ", paramId, ". Deduced slot id :", idSlot);
            return fallback;
        }
        return descriptors != nullptr ? descriptors->GetDescriptor(SlotFreeParamId(paramId)) : fallback;
    };

    // The loading flag, bound on a copy (it is never sent as a normal parameter).
    std::optional<ParameterDescriptor> loadingCopy;
    if (mParametersModifier != nullptr && slot < kMaxSlots)
    {
        const std::int32_t loadingId = mParametersModifier->GetPresetLoadingParamId(slot);
        if (loadingId != -1)
        {
            const ParameterDescriptor& loading = descriptorOf(static_cast<std::uint32_t>(loadingId));
            const std::optional<std::int32_t> engineId = FindName(handler, loading.mProcessorParamName);
            const std::optional<std::int32_t> preId = handler.FindIdByName(loading.mProcessorParamName);
            if (engineId || preId)
            {
                loadingCopy = loading;
                if (engineId)
                {
                    loadingCopy->mEngineParamId = static_cast<std::uint32_t>(*engineId);
                    loadingCopy->mSecondEngineParamId =
                        preId ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*preId)) : std::nullopt;
                    loadingCopy->mTarget = preId ? ParameterDescriptor::kTargetSharedByPreAndProcessor
                                                 : ParameterDescriptor::kTargetProcessor;
                }
                else
                {
                    loadingCopy->mEngineParamId = static_cast<std::uint32_t>(*preId);
                    loadingCopy->mSecondEngineParamId.reset();
                    loadingCopy->mTarget = ParameterDescriptor::kTargetPreProcessor;
                }
                handler.SetParameterValue(*loadingCopy, 1.0f);
            }
        }
    }

    // All sounds off.
    bool allSoundsOffBound = true;
    const auto allSoundsOff = registry.FindParamIdByName(record.mInstrumentId, "VST3_CtrlAllSoundsOff");
    if (allSoundsOff.second && descriptors != nullptr)
    {
        const std::uint32_t index = allSoundsOff.first;
        const ParameterDescriptor& descriptor = descriptorOf(ParamIdInSlot(index, slot));
        if (const auto engineId = FindName(handler, descriptor.mProcessorParamName))
        {
            if (static_cast<std::int32_t>(descriptor.mEngineParamId) < 0 || !descriptor.mSecondEngineParamId)
            {
                const std::optional<std::int32_t> preId = handler.FindIdByName(descriptor.mProcessorParamName);
                allSoundsOffBound = descriptors->SetDescriptorPlugInsBinding(
                    index, preId ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*preId)) : std::nullopt,
                    static_cast<std::uint32_t>(*engineId));
            }
            handler.SetParameterValue(descriptor, 1.0f);
            handler.SetParameterValue(descriptor, 0.0f);
        }
    }

    // Binding and output value sets.
    const bool bound = InitBindingParamIds(entry, record);
    BuildOutputValues(entry, record);
    if (notification != nullptr)
        notification(notificationContext);

    // The current values.
    std::vector<GatheredFloat> floats;
    std::vector<GatheredData> data;
    if (descriptors != nullptr)
    {
        auto sendable = [](const ParameterDescriptor& descriptor) {
            return descriptor.IsTransmitted() && descriptor.mEngineParamId != kInvalidParamId;
        };
        auto gatherFloats = [&](const ParameterDescriptors::DescriptorEntries& list) {
            for (const auto& [id, descriptor] : list)
            {
                const ParamValueHolder* holder = record.FindHolder(ParamIdInSlot(id, slot));
                if (holder == nullptr || !sendable(*descriptor))
                    continue;
                if (descriptor->HasFlag(ParameterDescriptor::kOptimizeLoad) && !holder->mValueSet &&
                    GetEngineCacheMode() == 0)
                    continue;
                float value = holder->mValue.GetFloat();
                ScaleParamValue(handler, *descriptor, &value);
                floats.push_back({descriptor, value});
            }
        };
        gatherFloats(usePresetLists ? descriptors->mInternalFloatPresetParams : descriptors->mInternalFloatStateParams);
        for (const auto& [id, descriptor] :
             usePresetLists ? descriptors->mInternalDataPresetParams : descriptors->mInternalDataStateParams)
        {
            const ParamValueHolder* holder = record.FindHolder(ParamIdInSlot(id, slot));
            if (holder == nullptr || !sendable(*descriptor))
                continue;
            data.push_back({static_cast<std::int32_t>(descriptor->mEngineParamId), holder->mValue.GetData(),
                            static_cast<std::uint32_t>(holder->mValue.GetSize())});
        }
        gatherFloats(usePresetLists ? descriptors->mVstPresetParams : descriptors->mVstStateParams);
        if (mParametersModifier != nullptr)
        {
            if (const std::vector<std::uint32_t>* extra = mParametersModifier->GetParamsToSendOnSetUp(slot))
            {
                for (const std::uint32_t paramId : *extra)
                {
                    const ParameterDescriptor& descriptor = descriptorOf(paramId);
                    if (!sendable(descriptor))
                        continue;
                    const std::optional<float> current = mParametersModifier->GetCurrentFloatValue(paramId, record);
                    if (!current)
                        continue;
                    float value = *current;
                    ScaleParamValue(handler, descriptor, &value);
                    floats.push_back({&descriptor, value});
                }
            }
        }
    }
    if (notification != nullptr)
        notification(notificationContext);
    for (const GatheredData& item : data)
    {
        std::uint32_t size = item.mSize;
        handler.SetData(item.mEngineId, item.mBytes, &size);
    }
    for (const GatheredFloat& item : floats)
        handler.SetParameterValue(*item.mDescriptor, item.mValue);
    if (notification != nullptr)
        notification(notificationContext);
    if (loadingCopy)
        handler.SetParameterValue(*loadingCopy, 0.0f);
    handler.Reset();

    const bool result = bound && allSoundsOffBound;
    if (result)
        CLog::LogParts("parameters", CLog::kNotice, "[XML] Binding between vst3 and engine parameters OK");
    else
        CLog::LogParts("parameters", CLog::kError, "[XML] Binding between vst3 and engine parameters FAILED for slot ",
                       slot);
    if (handler.IsInitialized())
        WarmUp(handler);
    return result;
}

} // namespace Quilvane::WrapperLib
