#pragma once
// Reading the preset of an identity through the preset database of a preset
// manager's browser controller.

#include "Preset/IPresetManager.h"
#include "Preset/PresetData.h"
#include "PresetBrowser/PresetBrowserController.h"

#include <boost/filesystem/path.hpp>
#include <optional>
#include <string>

namespace Quilvane::WrapperLib::PresetManagerHelpers
{
using JuceQuilvaneLib::IPresetManager;
using JuceQuilvaneLib::PresetBrowserController;
using JuceQuilvaneLib::PresetData;
using JuceQuilvaneLib::PresetDataId;

/** The preset of `id` read (with the legacy conversions) from the file the preset database
    records for it; empty without a browser controller, without a recorded file, or when the
    file cannot be read (the reader logs why). */
inline std::optional<PresetData> ReadPresetForSlot(const IPresetManager& manager, const PresetDataId& id)
{
    PresetBrowserController* browser = manager.GetBrowserController();
    if (browser == nullptr)
        return std::nullopt;
    const std::string path = browser->GetPresetPathByIdentity(id, true);
    if (path.empty())
        return std::nullopt;
    PresetData preset;
    if (!JuceQuilvaneLib::ReadPresetFile(preset, path, 3))
        return std::nullopt;
    return preset;
}
} // namespace Quilvane::WrapperLib::PresetManagerHelpers
