#pragma once
// Walking the element lists of the GUI XML: control elements (loops,
// conditions, scoped constants, template instances, messages, replacement
// arrays) are expanded in place and every other element reaches the caller's
// consumer in document order.

#include <rapidxml/rapidxml.hpp>

#include <functional>
#include <string>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SShared;

namespace UIBuilderUtils
{
using Consumer = std::function<void(rapidxml::xml_node<>* element)>;

/** Flags of ExpandArrayNodes. */
enum ExpandFlags
{
    kNumericLoopVariables = 1, // numeric loop variables also become numeric constants
    kTimedLoops = 2,           // loops and arrays with a "title" are timed
};

/** Expands the element's children and hands every non-control element (of the
    tag filter's tag when one is given) to the consumer. */
void ExpandArrayNodes(rapidxml::xml_node<>* element, SShared& shared, const std::string& tagFilter,
                      const Consumer& consumer, int flags);
} // namespace UIBuilderUtils

class SmartComponent;

/** The component registered under the name; a missing one fails with
    "[context] Mandatory component <name> not found. <detail>" (the bracketed
    context and the detail only when not empty). */
SmartComponent* GetRequiredComponent(const SShared& shared, const std::string& name, const std::string& context,
                                     const std::string& detail);
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
