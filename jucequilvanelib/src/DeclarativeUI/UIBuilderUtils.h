#pragma once
// Walking the element lists of the GUI XML: control elements (loops,
// conditions, scoped constants, template instances, messages, replacement
// arrays) are expanded in place and every other element reaches the caller's
// consumer in document order. Also the predefined-style lookups that the
// attribute readers share.

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace XMLUtils
{
struct WithRecord;
}

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SShared;
class SmartComponent;

namespace UIBuilderUtils
{
using Consumer = std::function<void(rapidxml::xml_node<>* element)>;
using StyleMap = std::map<std::string, rapidxml::xml_node<>*>;

/** Flags of ExpandArrayNodes. */
enum ExpandFlags
{
    kNumericLoopVariables = 1, // numeric loop variables also become numeric constants
    kTimedLoops = 2,           // loops and arrays with a "title" are timed
    kNoReplaceArrays = 4,      // "array" and "replace" are refused
    kTextNodes = 8,            // text nodes reach the consumer too, in place (rich text); no tag filter
};

/** Expands the element's children and hands every non-control element (of the
    tag filter's tag when one is given) to the consumer; with kTextNodes the
    text nodes too. */
void ExpandArrayNodes(rapidxml::xml_node<>* element, SShared& shared, const std::string& tagFilter,
                      const Consumer& consumer, int flags);

/** The constants of a "with" element (numbered sets of "src" with "string",
    "double" or "color"). */
XMLUtils::WithRecord ReadWithNode(const rapidxml::xml_node<>* with, SShared& shared);

/** The style element that a "predefined-style" attribute names (substituted),
    or null without attribute; an unknown name fails. */
rapidxml::xml_node<>* GetStyleNode(const SShared& shared, const rapidxml::xml_attribute<>* attribute);
/** The same lookup in the given map, with the attribute's raw text. */
rapidxml::xml_node<>* FindStyleNode(const rapidxml::xml_attribute<>* attribute, const StyleMap& styles);

/** The attribute (element, then style element) substituted and split at every
    separator character, without empty pieces; empty when absent. */
std::vector<std::string> GetAttributeList(const SShared& shared, const std::string& name,
                                          const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                          const std::string& separators);
/** GetAttributeList with every item read as a colour text (32-bit ARGB). */
std::vector<std::uint32_t> GetColourList(const SShared& shared, const std::string& name,
                                         const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                         const std::string& separators);
} // namespace UIBuilderUtils

/** The component registered under the name; a missing one fails with
    "[context] Mandatory component <name> not found. <detail>" (the bracketed
    context and the detail only when not empty). */
SmartComponent* GetRequiredComponent(const SShared& shared, const std::string& name, const std::string& context,
                                     const std::string& detail);
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
