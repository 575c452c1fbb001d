#include "Preset/PresetLibrary.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetMenuSource.h"
#include "Preset/PresetNameRule.h"

#include <algorithm>
#include <cctype>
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

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

IPresetManager::BankNameCheck IPresetManager::CheckBankName(const PresetDataId& id)
{
    const auto refuse = [](const std::string& title, const std::string& message) {
        return BankNameCheck{false, title, message};
    };
    if (id.name.empty())
        return refuse("Missing information", "Preset's name is mandatory");
    if (id.soundDesigner.empty())
        return refuse("Missing information", "Author's name is mandatory");
    if (id.packName.empty())
        return refuse("Missing information", "Bank's name is mandatory");
    if (id.type.empty())
        return refuse("Missing information", "Type's name is mandatory");
    std::string lower = id.packName;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!IsSoundDesignMode() && lower == "factory")
        return refuse("Reserved bank name", id.packName + " is a reserved bank name");
    for (const auto& [name, kind] : {std::pair(id.packName, "bank"), std::pair(id.name, "preset")})
    {
        const std::string reason = CheckPathComponent(name, kind);
        if (!reason.empty())
            return refuse("Action canceled", reason);
    }
    return {};
}
} // namespace Quilvane::JuceQuilvaneLib
