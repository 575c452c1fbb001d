#include "Preset/PresetNameRule.h"

#include "Preset/PresetData.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace Quilvane::JuceQuilvaneLib::PresetNameRule
{
namespace
{
/** Device names that cannot name a file on some systems. */
constexpr std::array<std::string_view, 22> kReservedNames{
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
};

/** A device name, alone or before an extension ("con", "NUL.tar.gz"): such
    a file cannot be made on the systems that reserve the name. */
bool IsReserved(const std::string& name)
{
    std::string upper = name.substr(0, name.find('.'));
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return std::find(kReservedNames.begin(), kReservedNames.end(), upper) != kReservedNames.end();
}
} // namespace

int ValidateName(const std::string& name)
{
    if (name.empty())
        return kNameEmpty;
    if (IsReserved(name))
        return kNameReserved;
    if (name.front() == ' ' || name.back() == ' ')
        return kNameSpaceAtEnd;
    if (name.front() == '.' || name.back() == '.')
        return kNameDotAtEnd;
    return kNameValid;
}

std::string GetNameErrorMessage(const std::string& kind, int code)
{
    const std::string subject = "This " + kind;
    switch (code)
    {
    case kNameValid:
        return {};
    case kNameEmpty:
        return subject + " name cannot be empty.";
    case kNameSpaceAtEnd:
        return subject + " name cannot start or end with a " + "space.";
    case kNameDotAtEnd:
        return subject + " name cannot start or end with a " + "dot.";
    case kNameReserved:
        return subject + " name cannot be used because it's reserved by the system.";
    case kNameExists:
        return subject + " already exists.";
    default:
        return subject + " name is not allowed.";
    }
}

std::string GetPresetSummary(const PresetDataId& id)
{
    return GetIdentitySummary(id);
}
} // namespace Quilvane::JuceQuilvaneLib::PresetNameRule
