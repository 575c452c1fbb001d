#pragma once
// The rule every preset, pack and file name the user gives must follow, so
// that it can name a file on every system the presets travel to: not empty,
// not a name the system reserves, no blank or dot at either end.

#include <string>

namespace Quilvane::JuceQuilvaneLib::PresetNameRule
{
enum NameError
{
    kNameValid = 0,
    kNameEmpty = 1,
    kNameReserved = 2,
    kNameBlankAtEnd = 3,
    kNameDotAtEnd = 4,
};

/** 0 when the name is valid, else the NameError it breaks. */
int ValidateName(const std::string& name);
/** The message of an error code, naming the kind of item ("preset", "pack") when not empty. */
std::string GetNameErrorMessage(const std::string& kind, int code);
} // namespace Quilvane::JuceQuilvaneLib::PresetNameRule
