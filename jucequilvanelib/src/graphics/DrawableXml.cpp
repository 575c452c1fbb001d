#include "graphics/DrawableXml.h"

#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <ArithmeticExpression.h>
#include <CException.h>
#include <xml_tools.h>

#include <cmath>
#include <limits>
#include <unordered_map>

namespace Quilvane::JuceQuilvaneLib::DrawableXml
{
std::optional<std::string> GetText(std::string_view name, std::string_view prefix, const Node* node, const Node* style)
{
    const auto* attribute = XMLUtils::FindAttributeWithFallback(prefix, name, node, style);
    if (attribute == nullptr)
        return std::nullopt;
    return std::string(attribute->value(), attribute->value_size());
}

double Evaluate(const std::string& text, const SShared* shared)
{
    ArithmeticExpression::View view{text, 0};
    if (shared != nullptr)
        return ArithmeticExpression::Evaluate(view, shared->mNumericConstants);
    static const std::unordered_map<std::string, double> kNone;
    return ArithmeticExpression::Evaluate(view, kNone);
}

std::optional<float> GetOptionalFloat(std::string_view name, std::string_view prefix, const Node* node,
                                      const Node* style, const SShared& shared)
{
    const auto text = GetText(name, prefix, node, style);
    if (!text)
        return std::nullopt;
    const double value = Evaluate(shared.Substitute(*text), &shared);
    constexpr float kMax = std::numeric_limits<float>::max();
    const auto result = static_cast<float>(value);
    if (value > static_cast<double>(kMax) || std::isinf(result))
        QUILVANE_THROW("attribute " + std::string(name) + " too big: " + std::to_string(result) + " (max " +
                       std::to_string(kMax) + ")");
    return result;
}

std::optional<bool> GetOptionalBool(std::string_view name, std::string_view prefix, const Node* node, const Node* style,
                                    const SShared& shared)
{
    const auto text = GetText(name, prefix, node, style);
    if (!text)
        return std::nullopt;
    // A plain constant name stands for its value rounded to an integer.
    const std::string fullName = std::string(prefix) + std::string(name);
    const auto constant = shared.mNumericConstants.find(*text);
    if (constant != shared.mNumericConstants.end())
        return xml_tools::ParseBoolWithConstantValue(*text, name, fullName, &constant->second);
    return xml_tools::ParseBoolWithConstants(*text, name, fullName, shared.mNumericConstants);
}

bool HasAttributeWithPrefix(std::string_view prefix, const Node* node, const Node* style)
{
    for (const Node* element : {node, style})
    {
        if (element == nullptr)
            continue;
        for (const auto* a = element->first_attribute(); a != nullptr; a = a->next_attribute())
            if (std::string_view(a->name(), a->name_size()).substr(0, prefix.size()) == prefix)
                return true;
    }
    return false;
}
} // namespace Quilvane::JuceQuilvaneLib::DrawableXml
