#include "XMLUtils.h"

#include "CException.h"
#include "stlutils.h"

#include <cstring>

namespace XMLUtils
{
void RequireAttribute(const rapidxml::xml_attribute<>* attribute, const char* file, int line, std::string_view name,
                      std::string_view context)
{
    if (attribute)
        return;
    std::string message;
    if (!context.empty())
        message.append(context).append(": ");
    message.append("Attribute (").append(name).append(") required not defined");
    throw Quilvane::CException(message, file, line);
}

std::pair<rapidxml::xml_attribute<>*, std::string> FindAttribute(const rapidxml::xml_node<>* node,
                                                                 std::string_view name)
{
    std::pair<rapidxml::xml_attribute<>*, std::string> found{nullptr, std::string(name)};
    if (!node)
        return found;
    // rapidxml takes an explicit length, so names with any bytes compare exactly.
    found.first = name.empty() ? node->first_attribute() : node->first_attribute(name.data(), name.size(), true);
    return found;
}

std::string ReplaceStringConstants(std::string_view text, const std::map<std::string, std::string>& constants)
{
    std::string result(text);
    if (const auto whole = constants.find(result); whole != constants.end())
        return whole->second;
    bool replacedAny = false;
    for (const auto& [name, value] : constants)
    {
        // An empty name occurs everywhere and names nothing.
        if (!name.empty())
            replacedAny |= Quilvane::stlutils::ReplaceAll(result, name, value);
    }
    if (replacedAny)
    {
        if (const auto whole = constants.find(result); whole != constants.end())
            return whole->second;
    }
    return result;
}

StringConstantReplacer::StringConstantReplacer(const std::map<std::string, std::string>& constants)
    : mConstants(constants)
{
    for (const auto& [name, value] : constants)
    {
        if (name.empty())
            continue;
        if (mFirstBytes.find(name.front()) == std::string::npos)
            mFirstBytes += name.front();
        mNames.push_back(name);
    }
}

std::string StringConstantReplacer::Replace(std::string_view text) const
{
    // A text none of whose names occurs in it is no name itself, and the
    // replacements find nothing: it stays as it is. The empty text is looked up.
    if (!text.empty() && !AnyNameOccursIn(text))
        return std::string(text);
    return ReplaceStringConstants(text, mConstants);
}

bool StringConstantReplacer::AnyNameOccursIn(std::string_view text) const
{
    // The tables hold a few names: a search for each first byte passes the
    // text faster than a look at each of its bytes.
    const char* const end = text.data() + text.size();
    for (const char first : mFirstBytes)
    {
        const char* at = static_cast<const char*>(std::memchr(text.data(), first, text.size()));
        while (at != nullptr)
        {
            const auto left = static_cast<std::size_t>(end - at);
            for (const std::string_view name : mNames)
                if (name.front() == first && name.size() <= left && std::memcmp(at, name.data(), name.size()) == 0)
                    return true;
            at = static_cast<const char*>(std::memchr(at + 1, first, left - 1));
        }
    }
    return false;
}
} // namespace XMLUtils
