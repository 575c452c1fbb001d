#pragma once
// What the preset menus read of the preset browser: the browser's filter state
// and result rows, and the pack, type and preset lists of the preset database
// (IPresetListSource, served by the browser's lists). The browser controller answers it; it registers how a preset
// manager's browser controller is found, so that the menus of this folder
// need nothing of the browser's folder.

#include "Preset/PresetData.h"
#include "Preset/PresetListSource.h"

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
    /** The lists of the preset database (packs, banks, types, subtypes, presets). */
    virtual IPresetListSource& Lists() = 0;
    /** Two or more types, any other filter value or a search text. */
    virtual bool HasMoreThanOneActiveFilter() const = 0;
    virtual bool HasSelectedTypes() const = 0;
    virtual bool HasSelectedSubtypes() const = 0;
    /** 0 all, 1 liked, 2 one tag, 3 user presets. */
    virtual std::int32_t GetListMode() const = 0;
    /** The identities of the browser's current result rows, in order. */
    virtual std::vector<PresetDataId> GetResultRowIds() const = 0;
};

using PresetMenuSourceLookup = IPresetMenuSource* (*)(IPresetManager& manager);
/** Sets how a preset manager's menu source is found (the browser controller does). */
void SetPresetMenuSourceLookup(PresetMenuSourceLookup lookup);
/** The manager's menu source; throws std::runtime_error "The preset Browser Controller
    hasn't been created yet" when there is none. */
IPresetMenuSource& PresetMenuSourceOf(IPresetManager& manager);
} // namespace Quilvane::JuceQuilvaneLib
