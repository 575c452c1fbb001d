#pragma once
// Which presets the preset lists (the toolbar's menu, the column browser)
// offer for what is playing: the presets of the current preset's instrument,
// or of the selected slot's part when a preset player plays a multi preset.

#include "InstrumentCatalog/SoundTaxonomy.h"
#include "Preset/PresetData.h"

#include <cstdint>

namespace Quilvane::JuceQuilvaneLib
{
class IPresetManager;

struct PresetBrowseScope
{
    /** The identity browsed from: the current preset's, or the selected slot's part. */
    PresetDataId mId;
    /** The catalog index whose presets are listed; 105 (every instrument) when the id has none. */
    std::int32_t mInstrumentIndex = 105;
    /** The lists' preset mode: 1 multi presets only (the multi instrument, 26), else 2 (any). */
    std::int32_t mPresetMode = 2;
    /** The half of the sound vocabulary the instrument's presets use. */
    SoundFamily mFamily = SoundFamily::Instrument;
};

/** The scope of the manager's current preset. */
PresetBrowseScope BrowseScopeOf(const IPresetManager& manager);
} // namespace Quilvane::JuceQuilvaneLib
