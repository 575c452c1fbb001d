#pragma once
// Builds a controller's screen model from its XML description: constants,
// the component tree (one class per tag), the actions and the signal
// connections, with "for" and "if" expanded in place.

#include <rapidxml/rapidxml.hpp>

#include <functional>
#include <memory>
#include <string>

namespace Quilvane::WrapperLib
{
class SysexComponent;
class SysexShared;

namespace SysexUIBuilder
{
using Node = rapidxml::xml_node<>;

/** Reads the whole file and builds it; false (after a logged error) on any failure. */
bool BuildSysexBrowserFromFile(SysexShared& shared, const std::string& path);
/** Parses the text and builds constants, components, actions and the finishing pass; false
    (after a logged "[SYXML] Error on parse file" line) on any failure. */
bool BuildSysexBrowserFromXML(SysexShared& shared, std::string text, const std::string& path);

void BuildConstantsNode(SysexShared& shared, Node* element);
void BuildSysexComponentsNode(SysexShared& shared, Node* element, SysexComponent& parent, int level);
void BuildSysexComponentNode(SysexShared& shared, Node* element, SysexComponent& parent, int level);
void BuildActionsNode(SysexShared& shared, Node* element);
/** Calls the callback for every child element, "for" and "if" expanded in place. */
void ForEachChildNode(SysexShared& shared, Node* element, const std::function<void(Node*)>& callback);
/** The common "text", "color" and "hide" attributes. */
void ReadCommonAttributes(SysexShared& shared, const Node* element, SysexComponent& component);

} // namespace SysexUIBuilder
} // namespace Quilvane::WrapperLib
