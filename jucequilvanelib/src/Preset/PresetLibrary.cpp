#include "Preset/PresetLibrary.h"
#include "Preset/PresetMenuSource.h"
#include "Preset/PresetNameRule.h"

#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
IPresetLibrary* FindPresetLibrary(IPresetManager& manager)
{
    try
    {
        return dynamic_cast<IPresetLibrary*>(&PresetMenuSourceOf(manager));
    }
    catch (const std::runtime_error&)
    {
        return nullptr;
    }
}

std::string CheckPathComponent(const std::string& name, const std::string& kind)
{
    if (name == "." || name == ".." || name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        return PresetNameRule::GetNameErrorMessage(kind, -1);
    return PresetNameRule::GetNameErrorMessage(kind, PresetNameRule::ValidateName(name));
}
} // namespace Quilvane::JuceQuilvaneLib
