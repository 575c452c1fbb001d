// The actions node: connections between named signals and slots ("connect",
// "multi_connect"), the actions created by tag through the action factory,
// and the dispatch of tabbed groups to their page builder.

#include "DeclarativeUI/UIBuilder.h"

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/XMLUtils.h"
#include "Utils/XMLText.h"
#include "Utils/XMLUtilsSignals.h"

#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <array>
#include <chrono>
#include <cstdlib>
#include <string_view>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
namespace
{
using Node = rapidxml::xml_node<>;

constexpr std::int64_t kTabbedGroupTag = HashTag("tabbed_group");
constexpr std::int64_t kResizableTabbedGroupTag = HashTag("resizable_tabbed_group");
constexpr std::int64_t kSlidingTabbedGroupTag = HashTag("sliding_tabbed_group");
constexpr std::int64_t kAccessibilityLayerTag = HashTag("accessibilitylayer");

using XMLUtils::TagOf;

/** A required attribute's value with the constants applied. */
std::string RequiredSubstitutedText(const SShared& shared, const Node* element, const char* name)
{
    const auto* attribute = element->first_attribute(name);
    XMLUtils::RequireAttribute(attribute, __FILE__, __LINE__, name);
    return shared.Substitute(attribute->value());
}

/** An optional boolean attribute, read without substitution (a numeric
    constant's name stands for that constant). */
bool OptionalBool(const SShared& shared, const Node* element, const char* name, bool defaultValue)
{
    const auto* attribute = element->first_attribute(name);
    if (attribute == nullptr)
        return defaultValue;
    const std::string_view value = attribute->value();
    if (const auto bare = shared.mNumericConstants.find(std::string(value)); bare != shared.mNumericConstants.end())
        return xml_tools::ParseBoolWithConstantValue(value, TagOf(element), name, &bare->second);
    return xml_tools::ParseBoolWithConstants(value, TagOf(element), name, shared.mNumericConstants);
}

std::string ConnectFailureText(const std::string& signal, const std::string& source, const std::string& slot,
                               const std::string& destination)
{
    return "Cannot connect signal " + signal + " from component  (" + source + ") to slot " + slot +
           " for component (" + destination + ")";
}

/** The receiver of that name (the look-up throws for an unknown name). */
Slots& RequireReceiver(SShared& shared, const std::string& name)
{
    Slots* receiver = shared.GetReceiver(name);
    if (receiver == nullptr)
        QUILVANE_THROW("'" + name + "' not found in components and actions.");
    return *receiver;
}

/** With subname, a name matches when it contains the destination text; "*"
    matches every name. */
bool MatchesDestination(const std::string& name, const std::string& destination, bool subname)
{
    if (destination == "*")
        return true;
    return subname && name.find(destination) != std::string::npos;
}

void BuildConnection(UIBuilder& builder, const Node* element)
{
    SShared& shared = builder.GetShared();
    if (builder.GetSlot() != 0)
        if (const auto* rawSource = element->first_attribute("src");
            rawSource && IsSlotZeroOnlyComponent(rawSource->value()))
            return;
    std::string signal;
    std::string source;
    Signals* sender = XMLUtils::GetSignalSource(shared, element, signal, source);
    const std::string slot = RequiredSubstitutedText(shared, element, "slot");
    const std::string destination = RequiredSubstitutedText(shared, element, "dest");
    const bool subname = OptionalBool(shared, element, "subname", false);
    if (sender == nullptr)
        QUILVANE_THROW(TagOf(element) + ": Connector to slot " + slot + " of (" + destination +
                       ") has no attributes signal and src");

    if (destination != "*" && !subname)
    {
        if (!SignalConnector(*sender, RequireReceiver(shared, destination)).Connect(signal, slot))
            QUILVANE_THROW(ConnectFailureText(signal, source, slot, destination));
        return;
    }
    // Every name includes those of the pages not built yet (wherever the
    // connection stands: in a loop too).
    builder.BuildWaitingPages();
    for (auto& [name, component] : shared.mComponents)
        if (component != nullptr && MatchesDestination(name, destination, subname))
            if (!SignalConnector(*sender, *component).Connect(signal, slot))
                QUILVANE_THROW(ConnectFailureText(signal, source, slot, destination));
    for (auto& [name, action] : shared.mActions)
    {
        auto* receiver = dynamic_cast<Slots*>(action);
        if (receiver != nullptr && receiver->HasRegisteredSlot(slot) && MatchesDestination(name, destination, subname))
            SignalConnector(*sender, *receiver).Connect(signal, slot);
    }
}

void BuildMultiConnection(UIBuilder& builder, const Node* element)
{
    SShared& shared = builder.GetShared();
    const std::string signal = RequiredSubstitutedText(shared, element, "signal");
    const std::string slot = RequiredSubstitutedText(shared, element, "slot");
    const bool selfConnection = OptionalBool(shared, element, "self_connection", true);

    std::vector<std::string> sources;
    std::vector<std::string> destinations;
    for (const Node* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string tag = TagOf(child);
        const auto* name = child->first_attribute("name");
        if ((tag != "src" && tag != "dest") || name == nullptr)
            QUILVANE_THROW("[multi_connect] Unknown node " + tag + ", or missing name attribute");
        (tag == "src" ? sources : destinations).push_back(shared.Substitute(name->value()));
    }
    if (sources.empty() || destinations.empty())
        QUILVANE_THROW("[multi_connect] Missing sources or destinations");

    for (const std::string& source : sources)
        for (const std::string& destination : destinations)
        {
            if (!selfConnection && source == destination)
                continue;
            Signals* sender = nullptr;
            if (const auto component = shared.mComponents.find(source); component != shared.mComponents.end())
                sender = component->second;
            else if (const auto action = shared.mActions.find(source); action != shared.mActions.end())
                sender = dynamic_cast<Signals*>(action->second);
            if (builder.GetSlot() != 0 && IsSlotZeroOnlyComponent(source))
                return;
            if (sender == nullptr)
                QUILVANE_THROW("[multi_connect] Connector src (" + source + ") not found on component or listener");
            if (!SignalConnector(*sender, RequireReceiver(shared, destination)).Connect(signal, slot))
                QUILVANE_THROW("[multi_connect] " + ConnectFailureText(signal, source, slot, destination));
        }
}

/** Creates, completes and registers one action. */
void BuildAction(UIBuilder& builder, Node* element)
{
    SShared& shared = builder.GetShared();
    const std::string tag = TagOf(element);
    const std::string name = RequiredSubstitutedText(shared, element, "title");
    CLog::LogParts("gui", CLog::kNotice, "[XML] Add actions ", tag, " (", name, ")");

    const std::int64_t hash = HashTag(tag);
    if (hash == kAccessibilityLayerTag)
    {
        // The accessibility layers are read by their own manager (the tag's
        // creation function); the element is not an action.
        if (const ActionFactory::Creator* creator = ActionFactory::GetInstance().Find(hash))
            (*creator)(element, name, builder);
        return;
    }
    std::unique_ptr<ISmartComponentListener> action;
    if (const ActionFactory::Creator* creator = ActionFactory::GetInstance().Find(hash))
        action.reset((*creator)(element, name, builder));
    else
        action.reset(builder.CreateCustomAction(element, name));
    if (hash == kTabbedGroupTag || hash == kResizableTabbedGroupTag || hash == kSlidingTabbedGroupTag)
        builder.BuildTabbedGroupActions(action.get(), element, name);

    if (action == nullptr)
        QUILVANE_THROW("Actions - Node not existing " + tag + " title = " + name);
    if (shared.mComponents.count(name) != 0)
        QUILVANE_THROW("Name already used for component " + name + ".");
    if (!shared.mActions.emplace(name, action.get()).second)
        QUILVANE_THROW("ComponentListener " + name + " already found.");
    action.release();
}
} // namespace

bool IsSlotZeroOnlyComponent(const std::string& name)
{
    static constexpr std::array<std::string_view, 5> kNames = {"Tutorial", "ProjectSavePopup", "Toolbar_Preset_Lib",
                                                               "Smart_preset_browser", "Toolbar_MidiConfig_AssignOn"};
    for (const std::string_view candidate : kNames)
        if (candidate == name)
            return true;
    return false;
}

bool UIBuilder::BuildActionsNode(Node* actions)
{
    UIBuilderUtils::ExpandArrayNodes(
        actions, mShared, "",
        [this, actions](Node* child) {
            if (TagOf(child) == "actions")
            {
                BuildActionsNode(child);
                return;
            }
            // An action of the document's own (not a loop's) that names only
            // what a page not built yet declares is built with that page.
            if (child->parent() == actions && KeepActionForItsPage(child))
                return;
            BuildActionElement(child);
        },
        UIBuilderUtils::kNumericLoopVariables);
    return true;
}

void UIBuilder::BuildActionElement(Node* child)
{
    const std::string tag = TagOf(child);
    if (mShared.mRecordUsedTags)
        mShared.mUsedTags.insert(tag);
    const auto start = std::chrono::system_clock::now();
    if (tag == "connect")
        BuildConnection(*this, child);
    else if (tag == "multi_connect")
        BuildMultiConnection(*this, child);
    else
        BuildAction(*this, child);
    if (tag == "accessibilitylayer")
        return;
    const auto elapsed = std::chrono::system_clock::now() - start;
    mActionTiming[tag] += std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
}

ISmartComponentListener* UIBuilder::CreateCustomAction(const Node* /*element*/, const std::string& /*name*/)
{
    return nullptr;
}

} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
