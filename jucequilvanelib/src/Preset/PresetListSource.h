#pragma once
// The lists of the preset database the preset menus read: packs, banks, types,
// subtypes and presets by mode and instrument. The browser's lists answer it.

#include "Preset/PresetData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IPresetListSource
{
public:
    virtual ~IPresetListSource() = default;
    /** Pack names of the factory (0), user (1) or all packs holding presets of a mode
        (2 any) and instrument (105 any), case-insensitively sorted. */
    virtual std::vector<std::string> GetPackNamesForInstrument(std::int32_t factorySelection, std::int32_t mode,
                                                               std::int32_t instrumentKey) = 0;
    virtual std::vector<std::string> GetTypesForInstrument(std::int32_t mode, const std::string& pack,
                                                           std::int32_t factorySelection,
                                                           std::int32_t instrumentKey) = 0;
    virtual std::vector<PresetDataId> GetPresets(std::int32_t mode, std::int32_t instrumentKey) = 0;
    virtual std::vector<PresetDataId> GetPresetsByTypesAndPacks(std::int32_t mode, const std::string& pack,
                                                                std::int32_t factorySelection, const std::string& type,
                                                                std::int32_t instrumentKey, const std::string& subtype,
                                                                const std::vector<std::string>& characteristics,
                                                                bool instrumentList) = 0;
    /** Bank names: 1 the user banks, 2 all banks. */
    virtual std::vector<std::string> GetBankNames(std::int32_t kind) = 0;
    /** The product's sound type names. */
    virtual std::vector<std::string> GetSoundTypeNames() = 0;
    /** The subtypes of a sound type for an instrument. */
    virtual std::vector<std::string> GetSubtypeNames(const std::string& type, std::int32_t instrumentKey) = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
