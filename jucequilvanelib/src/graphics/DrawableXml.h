#pragma once
// Attribute readers of the drawable layer: an element's attribute, else its
// style's, with the GUI build's constants.

#include <rapidxml/rapidxml.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SShared;
}

namespace Quilvane::JuceQuilvaneLib::DrawableXml
{
using Node = rapidxml::xml_node<>;
using DeclarativeUI::SShared;

/** The text of prefix + name (style fallback), unexpanded; none when absent. */
std::optional<std::string> GetText(std::string_view name, std::string_view prefix, const Node* node, const Node* style);
/** prefix + name evaluated over the numeric constants; none when absent. A
    value above the largest float throws "attribute <name> too big: ...". */
std::optional<float> GetOptionalFloat(std::string_view name, std::string_view prefix, const Node* node,
                                      const Node* style, const SShared& shared);
/** prefix + name as a bool text (a numeric constant name counts as its
    rounded value); none when absent. */
std::optional<bool> GetOptionalBool(std::string_view name, std::string_view prefix, const Node* node, const Node* style,
                                    const SShared& shared);
/** True when the node, else the style, has an attribute starting with prefix. */
bool HasAttributeWithPrefix(std::string_view prefix, const Node* node, const Node* style);
/** The text evaluated as an expression, with the numeric constants when given. */
double Evaluate(const std::string& text, const SShared* shared);
} // namespace Quilvane::JuceQuilvaneLib::DrawableXml
