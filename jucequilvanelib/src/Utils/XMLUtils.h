#pragma once
// The GUI builder's attribute readers: an element's attribute, else the
// attribute of its predefined style, with the build's constants applied; and
// the operations on the build's constant tables.

#include <XMLUtils.h>

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SShared;
}

namespace XMLUtils
{
using Quilvane::JuceQuilvaneLib::DeclarativeUI::SShared;
using Node = rapidxml::xml_node<>;
using Attribute = rapidxml::xml_attribute<>;

/** The element's attribute of that name, else the style element's, else null.
    A null element throws "Node null when accessing to attribute <name>". */
Attribute* FindAttributeWithFallback(std::string_view name, const Node* element, const Node* style);
/** The attribute named prefix + name, as FindAttributeWithFallback finds it,
    without making the joined name. */
Attribute* FindAttributeWithFallback(std::string_view prefix, std::string_view name, const Node* element,
                                     const Node* style);

/** The raw text of the attribute (style fallback), or the default. */
std::string GetStringAttributeRaw(const Node* element, std::string_view name, const std::string& defaultValue,
                                  const Node* style);
/** The attribute named prefix + name (style fallback), substituted; the
    default when absent. */
std::string GetExpandedAttribute(const Node* element, std::string_view name, const SShared& shared,
                                 const std::string& defaultValue, const Node* style, std::string_view prefix = {});

/** The attribute evaluated as an arithmetic expression over the numeric
    constants (after substitution); the default when absent. A value above the
    maximum throws "attribute <name> too big: <value> (max <maximum>)". */
int GetIntAttributeMax(std::string_view name, const Node* element, const Node* style, const SShared& shared,
                       int defaultValue, int maximum);
double GetDoubleAttributeMax(std::string_view name, const Node* element, const Node* style, const SShared& shared,
                             double defaultValue, double maximum);
/** The attribute (style fallback) evaluated as above, or nothing when it is
    absent; the int reader truncates toward zero. A value above the maximum
    throws "attribute <name> too big: <value> (max <maximum>)", the float
    reader's numbers with six decimals. */
std::optional<float> GetOptionalFloatAttributeMax(std::string_view name, const Node* element, const Node* style,
                                                  const SShared& shared, float maximum);
std::optional<int> GetOptionalIntAttributeMax(std::string_view name, const Node* element, const Node* style,
                                              const SShared& shared, int maximum);
/** An 8-bit attribute (style fallback): evaluated as above, truncated and cut
    to its low 8 bits; the default when absent. A result above the maximum
    throws "attribute <name> too big: <value> (max <maximum>)". */
int GetOptionalByteAttribute(std::string_view name, const Node* element, const Node* style, const SShared& shared,
                             int defaultValue, int maximum);
/** "true", "false", "1" and "0" directly; other texts after substitution
    through the constants. The default when absent. */
bool GetBoolAttribute(std::string_view name, const Node* element, const Node* style, const SShared& shared,
                      bool defaultValue);

/** Substitutes the text and evaluates it over the numeric constants. */
double GetDoubleConstant(const std::string& text, const SShared& shared);

/** Every "${name}" replaced by the string constant's text, inner references
    first; inserted text is not rescanned. An unknown name throws "In string
    "<text>", constant not found: <name>", a reference without its closing
    brace "Brackets mismatch in string: <text>", and a macro whose expansion
    leads back to a reference to itself throws instead of expanding forever.
    (stlutils::ExpandMacros is the form that leaves unknown names as they stand.) */
std::string ExpandMacros(const std::string& text, const std::map<std::string, std::string>& constants);

/** Adds a string constant. In plain syntax a name that contains or is
    contained in an existing one is refused ("Conflict in constant names ...");
    an existing equal name keeps its text with ignoreIfExists, else throws. */
void AddStringConstant(SShared& shared, const std::string& name, const std::string& text, bool ignoreIfExists);
/** Adds a colour constant (ARGB); an existing name keeps its colour with
    ignoreIfExists, else throws. */
void AddColourConstant(SShared& shared, const std::string& name, std::uint32_t colour, bool ignoreIfExists);
/** Adds a numeric constant; an existing name keeps its value with
    ignoreIfExists, else throws. */
void AddDoubleConstant(SShared& shared, const std::string& name, double value, bool ignoreIfExists);
} // namespace XMLUtils
