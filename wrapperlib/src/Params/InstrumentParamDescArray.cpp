#include "Params/InstrumentParamDescArray.h"

#include "Params/InstrumentParamDescProxy.h"
#include "Params/ParamIds.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr std::string_view kSlotPrefix = "_Slot";
constexpr std::int32_t kChannelLessChannel = 17;

/** A slot-prefixed text cut into its slot and name; slot 0 and the whole text
    when the text has no complete prefix. */
std::pair<std::uint32_t, std::string_view> SplitSlotText(std::string_view text)
{
    if (text.substr(0, kSlotPrefix.size()) != kSlotPrefix)
        return {0, text};
    std::size_t position = kSlotPrefix.size();
    std::uint64_t slot = 0;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9')
    {
        slot = slot * 10 + static_cast<std::uint64_t>(text[position] - '0');
        // A slot number that no 31-bit id can hold is no slot prefix.
        if (slot > (kInternalParamFlag - 1) / kSlotIdStride)
            return {0, text};
        ++position;
    }
    if (position == kSlotPrefix.size() || position >= text.size() || text[position] != '_')
        return {0, text};
    return {static_cast<std::uint32_t>(slot), text.substr(position + 1)};
}
} // namespace

InstrumentParamDescArray::InstrumentParamDescArray()
{
    for (std::atomic<ParameterDescriptors*>& set : mSets)
        set.store(nullptr, std::memory_order_relaxed);
}

InstrumentParamDescArray::~InstrumentParamDescArray()
{
    for (std::atomic<ParameterDescriptors*>& set : mSets)
        delete set.exchange(nullptr);
}

void InstrumentParamDescArray::EnsureDescriptorSet(std::uint32_t instrument)
{
    if (instrument >= kInstrumentIndexLimit)
        throw std::out_of_range("instrument index " + std::to_string(instrument) + " out of range");
    std::lock_guard<std::mutex> lock(mCreateMutex);
    if (mSets[instrument].load(std::memory_order_acquire) == nullptr)
        mSets[instrument].store(new ParameterDescriptors(), std::memory_order_release);
}

ParameterDescriptors& InstrumentParamDescArray::GetSlotDescriptors(std::uint32_t instrument) const
{
    ParameterDescriptors* set =
        instrument < kInstrumentIndexLimit ? mSets[instrument].load(std::memory_order_acquire) : nullptr;
    if (set == nullptr)
        throw std::out_of_range("unordered_map::at: key not found");
    return *set;
}

ParameterDescriptors* InstrumentParamDescArray::FindDescriptorSet(std::uint32_t instrument) const
{
    if (instrument == 0 || instrument >= kInstrumentIndexLimit)
        return nullptr;
    return mSets[instrument].load(std::memory_order_acquire);
}

std::size_t InstrumentParamDescArray::GetVstParamCount(std::uint32_t instrument) const
{
    const ParameterDescriptors* set = FindDescriptorSet(instrument);
    return set ? set->GetVstParamCount() : 0;
}

std::size_t InstrumentParamDescArray::GetInternalParamCount(std::uint32_t instrument) const
{
    const ParameterDescriptors* set = FindDescriptorSet(instrument);
    return set ? set->GetInternalParamCount() : 0;
}

InstrumentParamDescArray::Lookup InstrumentParamDescArray::FindParamIdByName(std::uint32_t instrument,
                                                                             std::string_view name) const
{
    const ParameterDescriptors* set = FindDescriptorSet(instrument);
    if (set == nullptr)
        return {kInvalidParamId, false};
    const std::optional<std::uint32_t> id = set->FindParamId(name);
    return id ? Lookup{*id, true} : Lookup{kInvalidParamId, false};
}

InstrumentParamDescArray::Lookup InstrumentParamDescArray::GetParamIdFromString(std::uint32_t instrument,
                                                                                std::string_view text) const
{
    const auto [slot, name] = SplitSlotText(text);
    const Lookup found = FindParamIdByName(instrument, name);
    if (!found.second)
        return found;
    return {ParamIdInSlot(found.first, slot), true};
}

bool InstrumentParamDescArray::GetParamIdFromEngineId(std::uint32_t instrument, std::uint32_t slot,
                                                      std::uint32_t engineId, std::uint32_t& outId) const
{
    const ParameterDescriptors* set = FindDescriptorSet(instrument);
    if (set == nullptr)
        return false;
    const auto found = set->mEngineIdToParamId.find(engineId);
    if (found == set->mEngineIdToParamId.end())
        return false;
    const std::uint32_t slotFreeId = static_cast<std::uint32_t>(found->second);
    const bool isVst = !IsInternalParamId(slotFreeId);
    if (InstrumentParamDescProxy::IsParamIndexOutOfRange(instrument, slotFreeId & ~kInternalParamFlag, isVst))
    {
        outId = kInvalidParamId;
        return false;
    }
    outId = ParamIdInSlot(slotFreeId, slot);
    return true;
}

InstrumentParamDescArray::Lookup InstrumentParamDescArray::GetMidiCCHelperParamId(std::uint32_t instrument,
                                                                                  std::int32_t controllerNumber,
                                                                                  std::int32_t channel) const
{
    const ParameterDescriptors* set = FindDescriptorSet(instrument);
    if (set == nullptr)
        return {kInvalidParamId, false};
    const auto found = set->mMidiCCHelpers.find(controllerNumber);
    if (found == set->mMidiCCHelpers.end() || found->second.empty())
        return {kInvalidParamId, false};
    const std::vector<ParameterDescriptors::MidiCCHelper>& entries = found->second;
    std::size_t entry = 0;
    if (channel != kChannelLessChannel && channel >= 0 && static_cast<std::size_t>(channel) + 1 < entries.size())
        entry = static_cast<std::size_t>(channel) + 1;
    return {entries[entry].mVstIndex, entries[entry].mPresent};
}

namespace
{
/** The named parameter's flags, its float default written out; none when the name is unknown. */
std::optional<std::uint64_t> NamedFlagsWithDefault(const ParameterDescriptor* descriptor, float* defaultValue)
{
    if (descriptor == nullptr)
        return std::nullopt;
    if (defaultValue != nullptr && descriptor->mDefaultValue.IsFloat())
        *defaultValue = descriptor->mDefaultValue.GetFloat();
    return descriptor->mFlags;
}
} // namespace

const ParameterDescriptor* InstrumentParamDescArray::FindNamedDescriptor(std::string_view reference,
                                                                         std::uint32_t instrument) const
{
    const auto [id, found] = GetParamIdFromString(instrument, reference);
    if (!found)
        return nullptr;
    const ParameterDescriptors* set = FindDescriptorSet(instrument);
    return set != nullptr ? &set->GetDescriptor(SlotFreeParamId(id)) : nullptr;
}

bool InstrumentParamDescArray::HasNamedParam(std::string_view reference, std::uint32_t instrument) const
{
    return FindNamedDescriptor(reference, instrument) != nullptr;
}

bool InstrumentParamDescArray::GetNamedParamFlag400(std::string_view reference, std::uint32_t instrument,
                                                    float* defaultValue) const
{
    const auto flags = NamedFlagsWithDefault(FindNamedDescriptor(reference, instrument), defaultValue);
    return flags && (*flags & 0x400) != 0;
}

bool InstrumentParamDescArray::GetNamedParamFlag1(std::string_view reference, std::uint32_t instrument,
                                                  float* defaultValue) const
{
    const auto flags = NamedFlagsWithDefault(FindNamedDescriptor(reference, instrument), defaultValue);
    return flags && (*flags & 0x1) != 0;
}

bool InstrumentParamDescArray::GetNamedParamFlag2(std::string_view reference, std::uint32_t instrument,
                                                  float* defaultValue) const
{
    const auto flags = NamedFlagsWithDefault(FindNamedDescriptor(reference, instrument), defaultValue);
    return flags && (*flags & 0x8000) == 0 && (*flags & 0x2) != 0;
}

bool InstrumentParamDescArray::GetNamedParamFlag100(std::string_view reference, std::uint32_t instrument) const
{
    const ParameterDescriptor* descriptor = FindNamedDescriptor(reference, instrument);
    return descriptor != nullptr && (descriptor->mFlags & 0x100) != 0;
}
} // namespace Quilvane::WrapperLib
