#pragma once
// The types filter grid: under every type a title, a scrolling container and
// the grid of that type's subtypes, registered with the subtypes model. Tab
// moves between types, the arrow keys into the current type's subtypes.
// Message thread only.

#include "PresetBrowser/gui/SmartFilledComponent.h"
#include "widgets/layout/ZoomableComponent.h"

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class SmartFilledTypes : public SmartFilledComponent
{
public:
    static constexpr const char* kTypeHelp = ": type. Use Tab to navigate through types, arrow keys to navigate "
                                             "through subtypes, Enter to select a filter or Escape to end filter "
                                             "browsing.";
    static constexpr const char* kSubtypeHelp = ": subtype. Use Tab to navigate through types, arrow keys to "
                                                "navigate through subtypes, Enter to select a filter or Escape to "
                                                "end filter browsing.";

    /** The factory's creator for "smartfilledtypes". */
    static std::unique_ptr<DeclarativeUI::SmartComponent> CreateSmartFilledTypes(const rapidxml::xml_node<>* element,
                                                                                 const std::string& name,
                                                                                 DeclarativeUI::SShared& shared);

    SmartFilledTypes(const std::string& name, const SFilledComponentData& data);

    void SetupItem(EditableButton& item, const std::string& name, bool selected, bool available) override;
    void LayoutItem(std::size_t index) override;
    void SetFocusedItem(std::int32_t index, float scale) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void OnItemFocusGained(juce::Component* component) override;

    /** The zoomable container and the subtypes grid of a type item; null when absent. */
    ZoomableComponent* FindContainer(std::size_t index) const;
    SmartFilledComponent* FindSubtypesGrid(std::size_t index) const;
    std::int32_t GetCurrentType() const { return mCurrentType; }
    const SFilledComponentData& GetSubtypesData() const { return mSubtypesData; }
    /** The size of the subtypes' names ("subtypes-font-size", 29 unless given). */
    float GetSubtypesFontSize() const { return mSubtypesFontSize; }

private:
    /** The title companion of an item (its button or label). */
    juce::Component* FindTitle(const EditableButton& item) const;
    std::unique_ptr<SmartFilledComponent> MakeSubtypesGrid(const std::string& type);
    /** A new container viewing a new subtypes grid, below the item's title. */
    std::unique_ptr<ZoomableComponent> MakeContainer(const EditableButton& item, const juce::Component& title,
                                                     const std::string& type);
    FilterSubtypesController* SubtypesModel() const;

    int mSubtypesWidth = 750;
    float mSubtypesFontSize = 29.0f;
    SFilledComponentData mSubtypesData;
    std::int32_t mCurrentType = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
