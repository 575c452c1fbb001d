#pragma once
// Accessibility layers: ordered lists of components for keyboard (Tab)
// navigation, declared by "accessibilitylayer" elements of the actions and
// resolved against the built components. A layer's items are components and
// nested layers, in document order; the resolved order becomes the
// components' explicit focus order.

#include <rapidxml/rapidxml.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace juce
{
class Component;
}

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class ActionFactory;
class SShared;
} // namespace DeclarativeUI

class AccessibilityLayer
{
public:
    AccessibilityLayer(std::string name, std::string parentName);
    ~AccessibilityLayer();
    AccessibilityLayer(const AccessibilityLayer&) = delete;
    AccessibilityLayer& operator=(const AccessibilityLayer&) = delete;

    const std::string& GetName() const { return mName; }
    const std::string& GetParentName() const { return mParentName; }

    /** The first (or last) focusable component, descending into nested
        layers; null for an empty layer. Focusable: visible and enabled. */
    juce::Component* GetFirstOrLastComponent(bool first) const;
    /** The position of a component among the layer's own items, or none. */
    std::optional<std::size_t> GetPosition(const juce::Component* component) const;
    /** Inserts a component at a position (0 .. item count); false when the
        position is past the end, the component is null or already listed. */
    bool Insert(juce::Component* component, std::size_t position);
    /** Removes a component; false when it was not listed. */
    bool Remove(const juce::Component* component);
    /** The layer's components in navigation order, nested layers flattened. */
    std::vector<juce::Component*> GetComponents() const;
    std::size_t GetItemCount() const { return mItems.size(); }

    /** The layer a component was placed in, or null. */
    static AccessibilityLayer* GetLayerOf(const juce::Component* component);

    // Building: names first, then ResolveLayers turns them into components.
    void AddComponentName(std::string name);
    void AddNestedLayer(AccessibilityLayer* layer);
    /** Looks the component names up; unknown names are logged and left out. */
    void Resolve(DeclarativeUI::SShared& shared);
    /** Gives the components increasing explicit focus orders from `next`;
        returns the next free order. */
    int ApplyFocusOrder(int next) const;

private:
    using Item = std::variant<std::string, juce::Component*, AccessibilityLayer*>;
    std::string mName;
    std::string mParentName;
    std::vector<Item> mItems;
};

/** Every layer of one build, outer layers before the layers they nest. */
struct AccessibilityLayerList
{
    std::vector<std::unique_ptr<AccessibilityLayer>> mLayers;
};

namespace AccessibilityLayersManager
{
using Node = rapidxml::xml_node<>;
/** Adds the layer an "accessibilitylayer" element describes (and its nested
    "accessibilitylayer" children) to the build's list. Children: "component"
    with "name", nested "accessibilitylayer" with "title". A missing name or a
    layer name used twice throws CException; nesting deeper than 16 throws. */
void LoadAttributes(const Node* element, const std::string& name, DeclarativeUI::SShared& shared,
                    const std::string& parentName, int depth);
/** Resolves the build's layers against its components and sets the focus
    order of every top layer's components. */
void ResolveLayers(DeclarativeUI::SShared& shared);
/** The build's layer of that name, or null. */
AccessibilityLayer* FindLayer(DeclarativeUI::SShared& shared, const std::string& name);
} // namespace AccessibilityLayersManager

/** Registers "accessibilitylayer" and the resolution of the layers once a GUI is built. */
void RegisterAccessibilityLayerActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib
