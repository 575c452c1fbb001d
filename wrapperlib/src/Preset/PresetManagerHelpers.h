#pragma once
// Reading the preset of an identity through the preset database of a preset
// manager's browser controller (defined with the manager's ownership of it).

#include "Preset/IPresetManager.h"
#include "Preset/PresetData.h"

#include <optional>
#include <string>

namespace Quilvane::WrapperLib::PresetManagerHelpers
{
using JuceQuilvaneLib::IPresetManager;
using JuceQuilvaneLib::PresetData;
using JuceQuilvaneLib::PresetDataId;

/** The preset of `id` read (with the legacy conversions) from the file the preset database
    records for it; empty without a browser controller, without a recorded file, or when the
    file cannot be read (the reader logs why). */
std::optional<PresetData> ReadPresetForSlot(const IPresetManager& manager, const PresetDataId& id);
} // namespace Quilvane::WrapperLib::PresetManagerHelpers
