#include "Utils/ConfigName.h"

namespace Quilvane::JuceQuilvaneLib
{
const std::string& GetValidNameCharacters()
{
    static const std::string characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
    return characters;
}

bool IsValidConfigName(const std::string& name, std::int32_t maxLength, std::string& message)
{
    if (static_cast<long long>(name.size()) > static_cast<long long>(maxLength))
    {
        message = "The name's length cannot exceed " + std::to_string(maxLength) + " characters";
        return false;
    }
    if (name.empty())
    {
        message = "Please enter a name for this config";
        return false;
    }
    if (name.find_first_not_of(GetValidNameCharacters()) != std::string::npos)
    {
        message = "Please use alphanumeric characters or any of ' _-.&(){}[]'";
        return false;
    }
    // Every other name of the rule is a file name of its own.
    if (name == "." || name == "..")
    {
        message = "The name cannot be \".\" or \"..\"";
        return false;
    }
    return true;
}
} // namespace Quilvane::JuceQuilvaneLib
