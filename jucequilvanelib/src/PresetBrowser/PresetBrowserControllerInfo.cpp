// What the browser's information panel, selectors and save popup read of the
// controller: the product's sound types and the check of an information edit
// before anything of it is written.

#include "PresetBrowser/PresetBrowserController.h"

#include "InstrumentCatalog/SoundTaxonomy.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetLibrary.h"

#include <filesystem>

namespace Quilvane::JuceQuilvaneLib
{
std::vector<std::string> PresetBrowserController::GetSoundTypeNames()
{
    return SoundTaxonomy::GetTypeNames(SoundTaxonomy::ProductFamily());
}

std::string PresetBrowserController::CheckPresetInfoEdit(const PresetInfoRecord& edit,
                                                         const std::vector<std::string>& keys)
{
    for (const auto& [value, kind] : {std::pair(edit.packName, "bank"), std::pair(edit.name, "preset")})
        if (!value.empty())
            if (const std::string refusal = CheckPathComponent(value, kind); !refusal.empty())
                return refusal;
    const bool soundDesign = mPresetManager != nullptr && mPresetManager->IsSoundDesignMode();
    if (edit.packName == "Factory" && !soundDesign)
        return "This bank name is not allowed.";
    if (edit.name.empty() && edit.packName.empty())
        return std::string();
    namespace fs = std::filesystem;
    for (const std::string& key : keys)
    {
        if (key.empty() || key.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string oldPath = GetPresetFilePath(key);
        if (oldPath.empty())
            continue;
        PresetDataId id = GetPresetInfoByKey(static_cast<std::uint32_t>(std::stoul(key)));
        if (!edit.name.empty())
            id.name = edit.name;
        if (!edit.packName.empty())
            id.packName = edit.packName;
        const fs::path target(GetPresetPathForId(id));
        std::error_code error;
        if (!fs::exists(fs::symlink_status(target, error)))
            continue;
        if (fs::equivalent(target, oldPath, error) && target.filename() == fs::path(oldPath).filename())
            continue;
        return keys.size() > 1 ? "You are trying to move a multiple selection, but one of the preset is already "
                                 "existing.\nOperation not permitted."
                               : "You are trying to update to an existing preset.\nOperation not permitted.";
    }
    return std::string();
}
} // namespace Quilvane::JuceQuilvaneLib
