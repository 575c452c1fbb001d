#include "actions/AccessibilityLayers.h"

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"
#include "Utils/SShared.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <unordered_map>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

namespace
{
constexpr int kMaxDepth = 16;

/** Component → layer it was placed in (message thread only). */
std::unordered_map<const juce::Component*, AccessibilityLayer*>& LayerOfComponent()
{
    static std::unordered_map<const juce::Component*, AccessibilityLayer*> table;
    return table;
}

bool IsFocusable(const juce::Component* component)
{
    return component != nullptr && component->isVisible() && component->isEnabled();
}

AccessibilityLayerList& ListOf(ui::SShared& shared)
{
    if (shared.mAccessibilityLayers == nullptr)
        shared.mAccessibilityLayers = std::make_shared<AccessibilityLayerList>();
    return *shared.mAccessibilityLayers;
}
} // namespace

AccessibilityLayer::AccessibilityLayer(std::string name, std::string parentName)
    : mName(std::move(name)), mParentName(std::move(parentName))
{
}

AccessibilityLayer::~AccessibilityLayer()
{
    auto& table = LayerOfComponent();
    for (auto it = table.begin(); it != table.end();)
        it = it->second == this ? table.erase(it) : std::next(it);
}

juce::Component* AccessibilityLayer::GetFirstOrLastComponent(bool first) const
{
    const auto visit = [first](const Item& item) -> juce::Component* {
        if (const auto* component = std::get_if<juce::Component*>(&item))
            return IsFocusable(*component) ? *component : nullptr;
        if (const auto* layer = std::get_if<AccessibilityLayer*>(&item))
            return (*layer)->GetFirstOrLastComponent(first);
        return nullptr;
    };
    if (first)
    {
        for (const Item& item : mItems)
            if (juce::Component* found = visit(item))
                return found;
    }
    else
    {
        for (auto it = mItems.rbegin(); it != mItems.rend(); ++it)
            if (juce::Component* found = visit(*it))
                return found;
    }
    return nullptr;
}

std::optional<std::size_t> AccessibilityLayer::GetPosition(const juce::Component* component) const
{
    for (std::size_t i = 0; i < mItems.size(); ++i)
        if (const auto* listed = std::get_if<juce::Component*>(&mItems[i]); listed && *listed == component)
            return i;
    return std::nullopt;
}

bool AccessibilityLayer::Insert(juce::Component* component, std::size_t position)
{
    if (component == nullptr || position > mItems.size() || GetPosition(component).has_value())
        return false;
    mItems.emplace(mItems.begin() + static_cast<std::ptrdiff_t>(position), std::in_place_type<juce::Component*>,
                   component);
    LayerOfComponent()[component] = this;
    return true;
}

bool AccessibilityLayer::Remove(const juce::Component* component)
{
    const auto position = GetPosition(component);
    if (!position)
        return false;
    mItems.erase(mItems.begin() + static_cast<std::ptrdiff_t>(*position));
    if (const auto found = LayerOfComponent().find(component);
        found != LayerOfComponent().end() && found->second == this)
        LayerOfComponent().erase(found);
    return true;
}

std::vector<juce::Component*> AccessibilityLayer::GetComponents() const
{
    std::vector<juce::Component*> components;
    for (const Item& item : mItems)
    {
        if (const auto* component = std::get_if<juce::Component*>(&item))
            components.push_back(*component);
        else if (const auto* layer = std::get_if<AccessibilityLayer*>(&item))
        {
            const auto nested = (*layer)->GetComponents();
            components.insert(components.end(), nested.begin(), nested.end());
        }
    }
    return components;
}

AccessibilityLayer* AccessibilityLayer::GetLayerOf(const juce::Component* component)
{
    const auto found = LayerOfComponent().find(component);
    return found != LayerOfComponent().end() ? found->second : nullptr;
}

void AccessibilityLayer::AddComponentName(std::string name)
{
    mItems.emplace_back(std::move(name));
}

void AccessibilityLayer::AddNestedLayer(AccessibilityLayer* layer)
{
    mItems.emplace_back(layer);
}

void AccessibilityLayer::Resolve(ui::SShared& shared)
{
    std::vector<Item> resolved;
    for (Item& item : mItems)
    {
        const auto* name = std::get_if<std::string>(&item);
        if (name == nullptr)
        {
            resolved.push_back(item);
            continue;
        }
        const auto found = shared.mComponents.find(*name);
        if (found == shared.mComponents.end() || found->second == nullptr)
        {
            CLog::LogParts("gui", CLog::kError, "[AccessibilityLayer] ", mName, ": component ", *name, " not found");
            continue;
        }
        if (std::find(resolved.begin(), resolved.end(), Item(static_cast<juce::Component*>(found->second))) !=
            resolved.end())
            continue;
        resolved.emplace_back(static_cast<juce::Component*>(found->second));
        LayerOfComponent()[found->second] = this;
    }
    mItems = std::move(resolved);
}

int AccessibilityLayer::ApplyFocusOrder(int next) const
{
    for (juce::Component* component : GetComponents())
        component->setExplicitFocusOrder(next++);
    return next;
}

namespace AccessibilityLayersManager
{
void LoadAttributes(const Node* element, const std::string& name, ui::SShared& shared, const std::string& parentName,
                    int depth)
{
    if (depth > kMaxDepth)
        QUILVANE_THROW("[AccessibilityLayer] " + name + ": layers nested too deeply");
    if (FindLayer(shared, name) != nullptr)
        QUILVANE_THROW("[AccessibilityLayer] layer " + name + " already defined");
    AccessibilityLayerList& list = ListOf(shared);
    list.mLayers.push_back(std::make_unique<AccessibilityLayer>(name, parentName));
    AccessibilityLayer* layer = list.mLayers.back().get();
    for (const Node* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string tag(child->name(), child->name_size());
        const char* key = tag == "accessibilitylayer" ? "title" : "name";
        const auto* attribute = child->first_attribute(key);
        if (attribute == nullptr)
            QUILVANE_THROW("[AccessibilityLayer] " + name + ": " + tag + " without " + key);
        const std::string childName = shared.Substitute(attribute->value());
        if (tag == "accessibilitylayer")
        {
            LoadAttributes(child, childName, shared, name, depth + 1);
            layer->AddNestedLayer(FindLayer(shared, childName));
        }
        else if (tag == "component")
            layer->AddComponentName(childName);
        else
            QUILVANE_THROW("[AccessibilityLayer] " + name + ": unknown node " + tag);
    }
}

void ResolveLayers(ui::SShared& shared)
{
    if (shared.mAccessibilityLayers == nullptr)
        return;
    for (const auto& layer : shared.mAccessibilityLayers->mLayers)
        layer->Resolve(shared);
    for (const auto& layer : shared.mAccessibilityLayers->mLayers)
        if (layer->GetParentName().empty())
            layer->ApplyFocusOrder(1);
}

AccessibilityLayer* FindLayer(ui::SShared& shared, const std::string& name)
{
    if (shared.mAccessibilityLayers == nullptr)
        return nullptr;
    for (const auto& layer : shared.mAccessibilityLayers->mLayers)
        if (layer->GetName() == name)
            return layer.get();
    return nullptr;
}
} // namespace AccessibilityLayersManager

void RegisterAccessibilityLayerActions(ui::ActionFactory& factory)
{
    factory.Register("accessibilitylayer",
                     [](const rapidxml::xml_node<>* element, const std::string& name,
                        ui::UIBuilder& builder) -> ui::ISmartComponentListener* {
                         AccessibilityLayersManager::LoadAttributes(element, name, builder.GetShared(), "", 0);
                         return nullptr;
                     });
    factory.AddBuildFinisher(&AccessibilityLayersManager::ResolveLayers);
}
} // namespace Quilvane::JuceQuilvaneLib
