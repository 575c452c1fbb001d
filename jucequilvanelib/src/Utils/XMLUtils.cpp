#include "Utils/XMLUtils.h"

#include "Utils/SShared.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "stlutils.h"
#include "xml_tools.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <vector>
#include <sstream>

namespace XMLUtils
{
namespace
{
bool NamePieceMatches(const char* text, std::string_view piece)
{
    return piece.empty() || std::memcmp(text, piece.data(), piece.size()) == 0;
}

/** The element's first attribute named prefix + name (compared in its two
    pieces, the length first). */
Attribute* ElementAttributeNamed(const Node& element, std::string_view prefix, std::string_view name)
{
    const std::size_t size = prefix.size() + name.size();
    if (size == 0)
        return nullptr;
    const char first = prefix.empty() ? name.front() : prefix.front();
    for (Attribute* attribute = element.first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
    {
        if (attribute->name_size() != size)
            continue;
        const char* text = attribute->name();
        if (text[0] == first && NamePieceMatches(text, prefix) && NamePieceMatches(text + prefix.size(), name))
            return attribute;
    }
    return nullptr;
}
} // namespace

Attribute* FindAttributeWithFallback(std::string_view prefix, std::string_view name, const Node* element,
                                     const Node* style)
{
    if (element == nullptr)
        QUILVANE_THROW("Node null when accessing to attribute " + std::string(prefix) + std::string(name));
    if (Attribute* own = ElementAttributeNamed(*element, prefix, name))
        return own;
    return style != nullptr ? ElementAttributeNamed(*style, prefix, name) : nullptr;
}

Attribute* FindAttributeWithFallback(std::string_view name, const Node* element, const Node* style)
{
    return FindAttributeWithFallback({}, name, element, style);
}

std::string GetStringAttributeRaw(const Node* element, std::string_view name, const std::string& defaultValue,
                                  const Node* style)
{
    const Attribute* attribute = FindAttributeWithFallback(name, element, style);
    return attribute != nullptr ? std::string(attribute->value(), attribute->value_size()) : defaultValue;
}

std::string GetExpandedAttribute(const Node* element, std::string_view name, const SShared& shared,
                                 const std::string& defaultValue, const Node* style, std::string_view prefix)
{
    const Attribute* attribute = FindAttributeWithFallback(prefix, name, element, style);
    if (attribute == nullptr)
        return defaultValue;
    return shared.Substitute(std::string(attribute->value(), attribute->value_size()));
}

namespace
{
/** A number as the error texts show it: whole numbers without decimals. */
std::string NumberText(double value)
{
    std::ostringstream out;
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e18)
        out << static_cast<long long>(value);
    else
        out << std::setprecision(17) << value;
    return out.str();
}
} // namespace

double GetDoubleConstant(const std::string& text, const SShared& shared)
{
    const std::string substituted = shared.Substitute(text);
    Quilvane::ArithmeticExpression::View view{substituted, 0};
    return Quilvane::ArithmeticExpression::Evaluate(view, shared.mNumericConstants);
}

int GetIntAttributeMax(std::string_view name, const Node* element, const Node* style, const SShared& shared,
                       int defaultValue, int maximum)
{
    const Attribute* attribute = FindAttributeWithFallback(name, element, style);
    if (attribute == nullptr)
        return defaultValue;
    const double value = GetDoubleConstant(std::string(attribute->value(), attribute->value_size()), shared);
    if (value > static_cast<double>(maximum))
        QUILVANE_THROW("attribute " + std::string(name) + " too big: " + NumberText(value) + " (max " +
                       NumberText(maximum) + ")");
    return static_cast<int>(std::lround(value));
}

double GetDoubleAttributeMax(std::string_view name, const Node* element, const Node* style, const SShared& shared,
                             double defaultValue, double maximum)
{
    const Attribute* attribute = FindAttributeWithFallback(name, element, style);
    if (attribute == nullptr)
        return defaultValue;
    const double value = GetDoubleConstant(std::string(attribute->value(), attribute->value_size()), shared);
    if (value > maximum)
        QUILVANE_THROW("attribute " + std::string(name) + " too big: " + NumberText(value) + " (max " +
                       NumberText(maximum) + ")");
    return value;
}

std::optional<float> GetOptionalFloatAttributeMax(std::string_view name, const Node* element, const Node* style,
                                                  const SShared& shared, float maximum)
{
    const Attribute* attribute = FindAttributeWithFallback(name, element, style);
    if (attribute == nullptr)
        return std::nullopt;
    const auto value =
        static_cast<float>(GetDoubleConstant(std::string(attribute->value(), attribute->value_size()), shared));
    if (value > maximum)
        QUILVANE_THROW("attribute " + std::string(name) + " too big: " + std::to_string(value) + " (max " +
                       std::to_string(maximum) + ")");
    return value;
}

std::optional<int> GetOptionalIntAttributeMax(std::string_view name, const Node* element, const Node* style,
                                              const SShared& shared, int maximum)
{
    const Attribute* attribute = FindAttributeWithFallback(name, element, style);
    if (attribute == nullptr)
        return std::nullopt;
    const double read = GetDoubleConstant(std::string(attribute->value(), attribute->value_size()), shared);
    if (!(std::fabs(read) < 2147483648.0))
        QUILVANE_THROW("attribute " + std::string(name) + " out of range: " + NumberText(read));
    const auto value = static_cast<int>(read);
    if (value > maximum)
        QUILVANE_THROW("attribute " + std::string(name) + " too big: " + std::to_string(value) + " (max " +
                       std::to_string(maximum) + ")");
    return value;
}

int GetOptionalByteAttribute(std::string_view name, const Node* element, const Node* style, const SShared& shared,
                             int defaultValue, int maximum)
{
    const Attribute* attribute = FindAttributeWithFallback(name, element, style);
    if (attribute == nullptr)
        return defaultValue;
    const double read = GetDoubleConstant(std::string(attribute->value(), attribute->value_size()), shared);
    const double whole = std::isfinite(read) ? std::fmod(std::trunc(read), 256.0) : 0.0;
    const int value = (static_cast<int>(whole) + 256) % 256;
    if (value > maximum)
        QUILVANE_THROW("attribute " + std::string(name) + " too big: " + std::to_string(value) + " (max " +
                       std::to_string(maximum) + ")");
    return value;
}

bool GetBoolAttribute(std::string_view name, const Node* element, const Node* style, const SShared& shared,
                      bool defaultValue)
{
    const Attribute* attribute = FindAttributeWithFallback(name, element, style);
    if (attribute == nullptr)
        return defaultValue;
    std::string text(attribute->value(), attribute->value_size());
    if (text != "true" && text != "false" && text != "1" && text != "0")
        text = shared.Substitute(text);
    return xml_tools::ParseBoolWithConstants(text, element->name(), name, shared.mNumericConstants);
}

std::string ExpandMacros(const std::string& text, const std::map<std::string, std::string>& constants)
{
    return Quilvane::stlutils::ExpandMacrosStrict(text, constants);
}

void AddStringConstant(SShared& shared, const std::string& name, const std::string& text, bool ignoreIfExists)
{
    if (!shared.mMacroSyntax)
    {
        for (const auto& [existing, value] : shared.mStringConstants)
        {
            if (existing == name ||
                (existing.find(name) == std::string::npos && name.find(existing) == std::string::npos))
                continue;
            QUILVANE_THROW("Conflict in constant names (one is a substring of the other): " + name + " vs " + existing +
                           " ");
        }
    }
    const auto found = shared.mStringConstants.find(name);
    if (found != shared.mStringConstants.end())
    {
        if (ignoreIfExists)
            return;
        QUILVANE_THROW("String constant " + name + " already exists !");
    }
    shared.mStringConstants.emplace(name, text);
}

void AddColourConstant(SShared& shared, const std::string& name, std::uint32_t colour, bool ignoreIfExists)
{
    if (shared.mColourConstants.count(name) != 0)
    {
        if (ignoreIfExists)
            return;
        QUILVANE_THROW("Color constant " + name + " already exists !");
    }
    shared.mColourConstants.emplace(name, colour);
}

void AddDoubleConstant(SShared& shared, const std::string& name, double value, bool ignoreIfExists)
{
    if (shared.mNumericConstants.count(name) != 0)
    {
        if (ignoreIfExists)
            return;
        QUILVANE_THROW("Double constant " + name + "already exists !");
    }
    shared.mNumericConstants.emplace(name, value);
}
} // namespace XMLUtils
