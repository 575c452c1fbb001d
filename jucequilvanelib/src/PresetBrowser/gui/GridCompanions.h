#pragma once
// The components that go with a grid's items (an item's title, its nested
// grid, its image): children of the grid, owned here, listened to by the grid.

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class ISmartComponentListener;
}
class EditableButton;

class GridCompanions
{
public:
    /** Companions become (hidden) children of `grid`; `listener` is taken
        off those that are smart components when they go. */
    GridCompanions(juce::Component& grid, DeclarativeUI::ISmartComponentListener& listener)
        : mGrid(grid), mListener(listener)
    {
    }
    ~GridCompanions();
    GridCompanions(const GridCompanions&) = delete;
    GridCompanions& operator=(const GridCompanions&) = delete;

    /** The item's companion of that name; null for none. */
    juce::Component* Find(const EditableButton& item, const std::string& name) const;
    /** Adds a companion to the item (and to the grid's children, hidden). */
    juce::Component* Add(const EditableButton& item, std::unique_ptr<juce::Component> companion);
    /** Removes and deletes one of the item's companions. */
    void Remove(const EditableButton& item, const juce::Component* companion);
    /** The item's companions, oldest first. */
    std::vector<juce::Component*> Of(const EditableButton& item) const;

private:
    juce::Component& mGrid;
    DeclarativeUI::ISmartComponentListener& mListener;
    std::map<const EditableButton*, std::vector<std::unique_ptr<juce::Component>>> mCompanions;
};
} // namespace Quilvane::JuceQuilvaneLib
