#include "Midi/Controllers/SysexUIBuilder.h"

#include "Midi/Controllers/SysexComponent.h"
#include "Midi/Controllers/SysexShared.h"
#include "Midi/Controllers/SysexTabGroup.h"
#include "Midi/Controllers/SysexUIBuilderUtils.h"
#include "Utils/XMLText.h"
#include "Utils/XMLUtils.h"
#include "Utils/XMLUtilsLoops.h"

#include "CException.h"
#include "CLog.h"
#include "LogLocation.h"
#include "xml_tools.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <vector>

namespace Quilvane::WrapperLib::SysexUIBuilder
{
namespace
{
namespace UI = JuceQuilvaneLib::DeclarativeUI;
using namespace SysexUIBuilderUtils;
using XMLUtils::TagView;

std::string TagOf(const Node* element)
{
    return std::string(TagView(element));
}

void ExpandIf(SysexShared& shared, Node* condition, const std::function<void(Node*)>& callback)
{
    const std::string constant = GetRequiredText(condition, "constant", shared);
    const bool positiveOrNegative = GetBool(condition, "positive_or_negative", shared, false);
    const double value = std::trunc(XMLUtils::GetDoubleConstant(constant, shared));
    if (positiveOrNegative ? value > 0.0 : value == 1.0)
        ForEachChildNode(shared, condition, callback);
}

/** Connects the sender's signal to the receiver's slot text; false when the connector refuses. */
bool ConnectNamed(SysexShared& shared, const std::string& source, const std::string& signal,
                  const std::string& destination, const std::string& slot)
{
    UI::Signals* sender = shared.GetSender(source);
    UI::Slots* receiver = shared.GetReceiver(destination);
    return UI::SignalConnector(*sender, *receiver).Connect(signal, slot);
}

/** One of a pair of attributes that go together: both or neither. */
std::string ReadPaired(SysexShared& shared, const Node* element, const char* name, const char* partner)
{
    const bool has = element->first_attribute(name) != nullptr;
    if (has && element->first_attribute(partner) == nullptr)
        QUILVANE_THROW(TagOf(element) + ": can't have attribute " + name + " without attribute " + partner + ".");
    return has ? GetText(element, name, shared) : std::string();
}

void BuildConnect(SysexShared& shared, const Node* element)
{
    const std::string signal = ReadPaired(shared, element, "signal", "src");
    const std::string source = ReadPaired(shared, element, "src", "signal");
    const std::string destination = ReadPaired(shared, element, "dest", "slot");
    const std::string slot = ReadPaired(shared, element, "slot", "dest");
    const bool connectable = !source.empty() && !destination.empty();
    if (!connectable || !ConnectNamed(shared, source, signal, destination, slot))
        QUILVANE_THROW("[SYXML] Cannot connect signal " + signal + " from component  (" + source + ") to slot " + slot +
                       " for component (" + destination + ")");
}

void BuildMultiConnect(SysexShared& shared, const Node* element)
{
    const std::string signal = GetRequiredText(element, "signal", shared);
    const std::string slot = GetRequiredText(element, "slot", shared);
    std::vector<std::string> sources;
    std::vector<std::string> destinations;
    for (const Node* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        const std::string tag = TagOf(child);
        const bool known = tag == "src" || tag == "dest";
        if (!known || child->first_attribute("name") == nullptr)
            QUILVANE_THROW("[SYXML][multi_connect] Unknown node " + tag + ", or missing name attribute");
        (tag == "src" ? sources : destinations).push_back(GetText(child, "name", shared));
    }
    if (sources.empty() || destinations.empty())
        QUILVANE_THROW("[SYXML][multi_connect] Missing sources or destinations");
    for (const std::string& source : sources)
        for (const std::string& destination : destinations)
            if (source != destination && !ConnectNamed(shared, source, signal, destination, slot))
                QUILVANE_THROW("[SYXML][multi_connect] Cannot connect signal " + signal + " from component  (" +
                               source + ") to slot " + slot + " for component (" + destination + ")");
}

void BuildTabGroup(SysexShared& shared, Node* element)
{
    const rapidxml::xml_attribute<>* title = element->first_attribute("title");
    ::XMLUtils::RequireAttribute(title, __FILE__, __LINE__, "title");
    const std::string name = XMLUtils::TextOf(title);
    auto group = std::make_unique<SysexTabGroup>(name);
    group->SetAttributes(*element, shared);
    SysexTabGroup& kept = *group;
    shared.mOwnedActions.push_back(std::move(group));
    if (shared.mSysexActions.emplace(name, &kept).second)
    {
        shared.mSenders[name] = &kept;
        shared.mReceivers[name] = &kept;
    }
}

} // namespace

bool BuildSysexBrowserFromFile(SysexShared& shared, const std::string& path)
{
    std::string text;
    try
    {
        std::ifstream file;
        file.exceptions(std::ifstream::failbit | std::ifstream::badbit);
        file.open(path, std::ios::binary);
        std::ostringstream content;
        // An empty file sets no error bit on the copy: it is an empty document.
        if (file.peek() != std::ifstream::traits_type::eof())
            content << file.rdbuf();
        text = content.str();
    }
    catch (const std::exception& error)
    {
        QUILVANE_LOG_AT(kSysexLogCategory, CLog::kError, __func__, ": [SYXML] File error: ", error.what());
        return false;
    }
    catch (...)
    {
        QUILVANE_LOG_AT(kSysexLogCategory, CLog::kError, __func__, ": [SYXML] Unknown error");
        return false;
    }
    return BuildSysexBrowserFromXML(shared, std::move(text), path);
}

bool BuildSysexBrowserFromXML(SysexShared& shared, std::string text, const std::string& path)
{
    try
    {
        static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
        if (text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0)
            text.erase(0, kByteOrderMark.size());
        rapidxml::xml_document<> document;
        xml_tools::ParseInPlace(document, text, false, path);
        Node* root = document.first_node("rootnode");
        if (root == nullptr)
        {
            QUILVANE_LOG_AT(kSysexLogCategory, CLog::kError, __func__, " Error on opening XML document ", path);
            return true;
        }
        shared.mNumericConstants["IS_PATCHWELL"] = 0.0;
        if (Node* constants = root->first_node("constants"))
            BuildConstantsNode(shared, constants);
        Node* components = root->first_node("syxcomponents");
        xml_tools::RequireNode(components, __FILE__, __LINE__, "syxcomponents");
        ReadCommonAttributes(shared, components, *shared.mRoot);
        BuildSysexComponentsNode(shared, components, *shared.mRoot, 0);
        if (Node* actions = root->first_node("actions"))
            BuildActionsNode(shared, actions);
        for (const auto& [name, component] : shared.mSysexComponents)
            component->OnBuildFinished(shared);
        for (const auto& [name, action] : shared.mSysexActions)
            action->OnBuildFinished(shared);
        return true;
    }
    catch (const std::exception& error)
    {
        QUILVANE_LOG_AT(kSysexLogCategory, CLog::kError, __func__, ": [SYXML] Error on parse file ", path, " : ",
                        error.what());
    }
    catch (...)
    {
        QUILVANE_LOG_AT(kSysexLogCategory, CLog::kError, __func__, ": [SYXML] Error on parse file ", path);
    }
    return false;
}

void BuildConstantsNode(SysexShared& shared, Node* element)
{
    for (Node* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string tag = TagOf(child);
        if (tag == "xmlfile")
            QUILVANE_THROW("[SYXML] No support for xmlfile in constants node.");
        const std::string name = GetRequiredText(child, "name", shared);
        const rapidxml::xml_attribute<>* ignoreAttribute = child->first_attribute("ignore-if-exists");
        const bool ignore = ignoreAttribute != nullptr &&
                            xml_tools::ParseBool(XMLUtils::TextOf(ignoreAttribute), tag, "ignore-if-exists");
        if (tag == "color")
            XMLUtils::AddColourConstant(shared, name, ParseColour(shared, GetRequiredText(child, "value", shared)),
                                        ignore);
        else if (tag == "double")
        {
            ::XMLUtils::RequireAttribute(child->first_attribute("value"), __FILE__, __LINE__, "value");
            XMLUtils::AddDoubleConstant(shared, name,
                                        XMLUtils::GetDoubleAttributeMax("value", child, nullptr, shared, 0.0,
                                                                        std::numeric_limits<double>::max()),
                                        ignore);
        }
        else if (tag == "string")
            XMLUtils::AddStringConstant(shared, name, GetRequiredText(child, "value", shared), ignore);
    }
}

void ForEachChildNode(SysexShared& shared, Node* element, const std::function<void(Node*)>& callback)
{
    for (Node* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view tag = TagView(child);
        if (tag == "for")
        {
            std::vector<XMLUtils::ForVariable> variables = XMLUtils::ReadForValues(child, shared);
            while (XMLUtils::StepForVariables(variables, shared, false))
                ForEachChildNode(shared, child, callback);
        }
        else if (tag == "if")
            ExpandIf(shared, child, callback);
        else
            callback(child);
    }
}

void BuildSysexComponentsNode(SysexShared& shared, Node* element, SysexComponent& parent, int level)
{
    ForEachChildNode(shared, element, [&](Node* child) { BuildSysexComponentNode(shared, child, parent, level); });
}

void BuildSysexComponentNode(SysexShared& shared, Node* element, SysexComponent& parent, int level)
{
    const std::string title = GetRequiredText(element, "title", shared);
    const std::string tag = TagOf(element);
    const auto creator = shared.mCreators.find(tag);
    if (creator == shared.mCreators.end())
        QUILVANE_THROW("[SYXML] Cannot create component with tag " + tag + ": tag not recognized");
    std::unique_ptr<SysexComponent> made = creator->second(shared, *element, title);
    if (made == nullptr)
        QUILVANE_THROW("[SYXML] Node does not exist " + tag + " title = '" + title + "' at level " +
                       std::to_string(level) + " ");
    SysexComponent& component = parent.AddChild(std::move(made));
    ReadCommonAttributes(shared, element, component);
    const std::string& name = component.GetName();
    if (!shared.mSysexComponents.emplace(name, &component).second)
        QUILVANE_THROW("[SYXML] Component " + name + " already found.");
    shared.mSenders[name] = &component;
    shared.mReceivers[name] = &component;
    BuildSysexComponentsNode(shared, element, component, level + 1);
    component.SetLoaded();
}

void ReadCommonAttributes(SysexShared& shared, const Node* element, SysexComponent& component)
{
    component.SetText(GetText(element, "text", shared));
    component.Display(true);
    const std::optional<std::uint32_t> colour = GetOptionalColour(element, "color", shared);
    component.SetColour(colour.value_or(0), colour.has_value());
    component.Display(true);
    component.SetVisible(!GetBool(element, "hide", shared, false));
}

void BuildActionsNode(SysexShared& shared, Node* element)
{
    ForEachChildNode(shared, element, [&](Node* child) {
        const std::string tag = TagOf(child);
        if (tag == "actions")
            BuildActionsNode(shared, child);
        else if (tag == "connect")
            BuildConnect(shared, child);
        else if (tag == "multi_connect")
            BuildMultiConnect(shared, child);
        else if (tag == "tab_group")
            BuildTabGroup(shared, child);
        else
            QUILVANE_THROW("[SYXML] Unsupported action " + tag + " title = " + GetRequiredText(child, "title", shared));
    });
}
} // namespace Quilvane::WrapperLib::SysexUIBuilder
