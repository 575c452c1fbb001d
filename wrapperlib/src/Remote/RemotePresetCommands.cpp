// The console's preset commands that need no preset browser: the current
// preset of a slot, whether a load is running, and saving the current preset
// to a file.

#include "Remote/RemoteController.h"

#include "Preset/PresetManager.h"
#include "VST3/BaseController.h"

#include "Preset/PresetData.h"
#include "Preset/PresetLoader.h"

namespace Quilvane::WrapperLib
{
std::string RemoteController::GetPreset(const Tokens& tokens)
{
    if (tokens.size() >= 2)
        return "Error: You don't need to provide arguments to this command.\n";
    const PresetManager* presets = mController->GetPresetManager();
    if (presets == nullptr)
        return "Error: no preset manager";
    const std::string& name = tokens.front();
    const std::size_t part = name == "get_preset1" ? 1 : (name == "get_preset2" ? 2 : 0);
    if (part == 0)
        return presets->mCurrentPreset.name + "\n" + presets->mCurrentPreset.packName;
    if (presets->mCurrentParts.size() < part)
        return {};
    const JuceQuilvaneLib::PresetDataId& id = presets->mCurrentParts[part - 1];
    return id.name + "\n" + id.packName;
}

std::string RemoteController::IsLoadingPreset(const Tokens&)
{
    const PresetManager* presets = mController->GetPresetManager();
    if (presets == nullptr)
        return "Error: no access to preset manager.";
    const bool loading = presets->GetPresetLoader().IsBusy() || presets->mLoading.load();
    return loading ? "true" : "false";
}

std::string RemoteController::SaveTo(const Tokens& tokens)
{
    if (tokens.size() < 2 || tokens[1].empty())
        return "Error: missing argument for command 'saveto'.\nusage: saveto filepath";
    const PresetManager* presets = mController->GetPresetManager();
    if (presets == nullptr)
        return "Error: no preset manager";
    JuceQuilvaneLib::PresetData preset = presets->GetCurrentPresetData();
    // A preset that could not be written is not reported as saved.
    if (!JuceQuilvaneLib::WritePresetFile(boost::filesystem::path(tokens[1]), preset))
        return "Error: could not write the preset to '" + tokens[1] + "'.";
    return {};
}
} // namespace Quilvane::WrapperLib
