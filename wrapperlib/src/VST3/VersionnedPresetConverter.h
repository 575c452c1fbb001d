#pragma once
// Bringing a preset written by an older version (or a sibling instrument) up to
// the current parameter set. The preset code hands a conversion context to the
// controller's converter; the wrapper's own converter changes nothing, products
// override the conversion.

#include "Preset/AudioSample.h"
#include "Preset/PresetData.h"
#include "Preset/PresetManager.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace Quilvane::WrapperLib
{
class ParameterDescriptor;
class ParameterDescriptors;

/** A sample reference as presets store it. */
using AudioSample = ISamplesManager::AudioSample;

/** What the converter works on: the instrument's descriptors, the name prefix
    of the slot being converted, the preset's values and data, and its identity. */
class PresetConversionContext
{
public:
    PresetConversionContext(const ParameterDescriptors* descriptors, std::string prefix, std::int32_t slot,
                            std::map<std::string, float>& values, std::map<std::string, std::string>& data,
                            JuceQuilvaneLib::PresetDataId id);

    /** The stored value, else the descriptor's default; absent when neither exists. */
    std::optional<float> GetValue(const std::string& name) const;
    /** Only the stored value. */
    std::optional<float> GetStoredValue(const std::string& name) const;
    /** The stored value, inserting the descriptor's default when missing. */
    float& GetOrCreateValue(const std::string& name);
    void SetValue(const std::string& name, float value);
    /** Copies a value (stored or default) to another name; nothing when the source has none. */
    void CopyValue(const std::string& from, const std::string& to);
    /** The descriptor of a prefixed name, or null. */
    const ParameterDescriptor* FindDescriptor(const std::string& name) const;
    /** The index of an item text in the descriptor's list; absent when not there. */
    std::optional<std::size_t> FindItemIndex(const std::string& name, const std::string& item) const;
    /** Clears a data entry; true when an entry changed. */
    bool ClearData(const std::string& name);

    const std::string& GetPrefix() const { return mPrefix; }
    std::int32_t GetSlot() const { return mSlot; }
    const JuceQuilvaneLib::PresetDataId& GetPresetId() const { return mId; }
    std::map<std::string, float>& Values() { return mValues; }
    std::map<std::string, std::string>& Data() { return mData; }

private:
    const ParameterDescriptors* mDescriptors;
    std::string mPrefix;
    std::int32_t mSlot;
    std::map<std::string, float>& mValues;
    std::map<std::string, std::string>& mData;
    JuceQuilvaneLib::PresetDataId mId;
};

class VersionnedPresetConverter
{
public:
    virtual ~VersionnedPresetConverter() = default;
    /** Converts the preset in place; true when something changed. Changes nothing here. */
    virtual bool Convert(PresetConversionContext& context) const;
};

/** The wrapper's process-wide converter (converts nothing). */
VersionnedPresetConverter& GetDefaultPresetConverter();
} // namespace Quilvane::WrapperLib
