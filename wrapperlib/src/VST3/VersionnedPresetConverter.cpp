#include "VST3/VersionnedPresetConverter.h"

#include "Params/ParamIds.h"
#include "Params/ParameterDescriptors.h"

#include "CLog.h"

#include <algorithm>

namespace Quilvane::WrapperLib
{
PresetConversionContext::PresetConversionContext(const ParameterDescriptors* descriptors, std::string prefix,
                                                 std::int32_t slot, std::map<std::string, float>& values,
                                                 std::map<std::string, std::string>& data,
                                                 JuceQuilvaneLib::PresetDataId id)
    : mDescriptors(descriptors), mPrefix(std::move(prefix)), mSlot(slot), mValues(values), mData(data),
      mId(std::move(id))
{
}

const ParameterDescriptor* PresetConversionContext::FindDescriptor(const std::string& name) const
{
    if (mDescriptors == nullptr)
        return nullptr;
    const std::optional<std::uint32_t> id = mDescriptors->FindParamId(name);
    if (!id)
        return nullptr;
    const std::uint32_t index = *id & ~kInternalParamFlag;
    const auto& list =
        IsInternalParamId(*id) ? mDescriptors->mInternalParamDescriptors : mDescriptors->mVstParamDescriptors;
    return index < list.size() ? &list[index] : nullptr;
}

std::optional<float> PresetConversionContext::GetStoredValue(const std::string& name) const
{
    const auto found = mValues.find(mPrefix + name);
    if (found == mValues.end())
        return std::nullopt;
    return found->second;
}

std::optional<float> PresetConversionContext::GetValue(const std::string& name) const
{
    if (std::optional<float> stored = GetStoredValue(name))
        return stored;
    const ParameterDescriptor* descriptor = FindDescriptor(name);
    if (descriptor == nullptr || !descriptor->mDefaultValue.IsFloat())
        return std::nullopt;
    return descriptor->mDefaultValue.GetFloat();
}

float& PresetConversionContext::GetOrCreateValue(const std::string& name)
{
    const auto found = mValues.find(mPrefix + name);
    if (found != mValues.end())
        return found->second;
    const ParameterDescriptor* descriptor = FindDescriptor(name);
    const float initial =
        descriptor != nullptr && descriptor->mDefaultValue.IsFloat() ? descriptor->mDefaultValue.GetFloat() : 0.0f;
    return mValues[mPrefix + name] = initial;
}

void PresetConversionContext::SetValue(const std::string& name, float value)
{
    mValues[mPrefix + name] = value;
}

void PresetConversionContext::CopyValue(const std::string& from, const std::string& to)
{
    if (const std::optional<float> value = GetValue(from))
        SetValue(to, *value);
}

std::optional<std::size_t> PresetConversionContext::FindItemIndex(const std::string& name,
                                                                  const std::string& item) const
{
    const ParameterDescriptor* descriptor = FindDescriptor(name);
    if (descriptor == nullptr || descriptor->mItemList == nullptr)
        return std::nullopt;
    const auto& texts = descriptor->mItemList->mTexts;
    const auto found = std::find(texts.begin(), texts.end(), item);
    if (found == texts.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - texts.begin());
}

bool PresetConversionContext::ClearData(const std::string& name)
{
    const std::string key = mPrefix + name;
    const ParameterDescriptor* descriptor = FindDescriptor(name);
    // A sample reference becomes the serialised empty reference; other data goes.
    const bool sample = descriptor != nullptr && descriptor->HasFlag(ParameterDescriptor::kAudioSampleObject);
    const auto found = mData.find(key);
    if (sample)
    {
        // A stored empty reference, in any stored form, is already clear.
        AudioSample stored("", 0, 0);
        if (found != mData.end() && stored.LoadFromString(found->second) && stored.mPathLength == 0 &&
            stored.mFirst == -1 && stored.mSecond == -1)
            return false;
        mData[key] = AudioSample{}.SaveToString();
        return true;
    }
    if (found == mData.end())
        return false;
    mData.erase(found);
    return true;
}

bool VersionnedPresetConverter::Convert(PresetConversionContext& context) const
{
    (void)context;
    return false;
}

VersionnedPresetConverter& GetDefaultPresetConverter()
{
    static VersionnedPresetConverter converter;
    return converter;
}
} // namespace Quilvane::WrapperLib
