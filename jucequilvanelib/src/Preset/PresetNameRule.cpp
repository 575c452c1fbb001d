#include "Preset/PresetNameRule.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace Quilvane::JuceQuilvaneLib::PresetNameRule
{
namespace
{
/** Device names that cannot name a file on some systems, with or without an extension. */
constexpr std::array<std::string_view, 22> kReservedNames{
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
};

bool IsReserved(const std::string& name)
{
    std::string stem = name.substr(0, name.find('.'));
    std::transform(stem.begin(), stem.end(), stem.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return std::find(kReservedNames.begin(), kReservedNames.end(), stem) != kReservedNames.end();
}
} // namespace

int ValidateName(const std::string& name)
{
    if (name.empty())
        return kNameEmpty;
    if (IsReserved(name))
        return kNameReserved;
    if (name.front() == ' ' || name.back() == ' ')
        return kNameBlankAtEnd;
    if (name.front() == '.' || name.back() == '.')
        return kNameDotAtEnd;
    return kNameValid;
}

std::string GetNameErrorMessage(const std::string& kind, int code)
{
    const std::string subject = kind.empty() ? "The name" : "The " + kind + " name";
    switch (code)
    {
    case kNameValid:
        return {};
    case kNameEmpty:
        return subject + " cannot be empty";
    case kNameReserved:
        return subject + " is reserved by the system";
    case kNameBlankAtEnd:
        return subject + " cannot begin or end with a blank";
    case kNameDotAtEnd:
        return subject + " cannot begin or end with a dot";
    default:
        return subject + " is not valid";
    }
}
} // namespace Quilvane::JuceQuilvaneLib::PresetNameRule
