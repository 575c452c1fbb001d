#pragma once
// What the preset menus read of the preset browser: the pack, type and preset
// lists of the preset database and the browser's filter state and result
// rows. The browser controller answers it; it registers how a preset
// manager's browser controller is found, so that the menus of this folder
// need nothing of the browser's folder.

#include "Preset/PresetData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IPresetManager;

class IPresetMenuSource
{
public:
    virtual ~IPresetMenuSource() = default;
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
    /** Two or more types, any other filter value or a search text. */
    virtual bool HasMoreThanOneActiveFilter() const = 0;
    virtual bool HasSelectedTypes() const = 0;
    virtual bool HasSelectedSubtypes() const = 0;
    /** 0 all, 1 liked, 2 one tag, 3 user presets. */
    virtual std::int32_t GetListMode() const = 0;
    /** The identities of the browser's current result rows, in order. */
    virtual std::vector<PresetDataId> GetResultRowIds() const = 0;
    /** Bank names: 1 the user banks, 2 all banks (none by default). */
    virtual std::vector<std::string> GetBankNames(std::int32_t kind) { return (void)kind, std::vector<std::string>(); }
    /** The product's sound type names (none by default). */
    virtual std::vector<std::string> GetSoundTypeNames() { return {}; }
    /** The subtypes of a sound type for an instrument (none by default). */
    virtual std::vector<std::string> GetSubtypeNames(const std::string& type, std::int32_t instrumentKey)
    {
        return (void)type, (void)instrumentKey, std::vector<std::string>();
    }
};

using PresetMenuSourceLookup = IPresetMenuSource* (*)(IPresetManager& manager);
/** Sets how a preset manager's menu source is found (the browser controller does). */
void SetPresetMenuSourceLookup(PresetMenuSourceLookup lookup);
/** The manager's menu source; throws std::runtime_error "The preset Browser Controller
    hasn't been created yet" when there is none. */
IPresetMenuSource& PresetMenuSourceOf(IPresetManager& manager);
} // namespace Quilvane::JuceQuilvaneLib
