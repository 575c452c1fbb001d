#pragma once
// "draggable_slot": one slot of a draggable slot container. A drag on one of
// its drag handles (or on the slot itself when it has none) starts a drag
// through the container; while the drag passes over another slot of the same
// container, the container moves the dragged slot next to it.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponentMouseGroup.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class DraggableSlotContainer;

class DraggableSlot : public juce::DragAndDropTarget,
                      public DeclarativeUI::SmartComponentMouseGroup,
                      public DeclarativeUI::ISmartComponentListener
{
public:
    /** Reads "slot-index" (required) and "drag-handles" on the element; throws CException. */
    DraggableSlot(const std::string& name, const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared);
    ~DraggableSlot() override;

    /** "draggable_slot": the attributes again with the predefined style as fallback. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** Resolves the drag handles (CException for a name that is no component)
        and the "<name>_Drag_and_Drop_Style" component. */
    void UpdateAfterChildrenLoading() override;

    std::uint8_t GetSlotIndex() const { return mSlotIndex; }
    DraggableSlotContainer* GetContainer() const { return mContainer; }
    void SetContainer(DraggableSlotContainer* container) { mContainer = container; }
    DeclarativeUI::SmartComponent* GetDragStyleComponent() const { return mDragStyle; }
    const std::vector<juce::Component*>& GetDragHandles() const { return mDragHandles; }
    bool IsDragging() const { return mDragging; }

    // Drop target side.
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& /*details*/) override {}

    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    // The drag handles' events.
    void OnMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void OnMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void OnMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void OnMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

private:
    void ReadAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                        DeclarativeUI::SShared& shared);
    void StartDrag();
    void EndPress();

    bool mDragging = false;
    std::uint8_t mSlotIndex = 0;
    DraggableSlotContainer* mContainer = nullptr;
    DeclarativeUI::SmartComponent* mDragStyle = nullptr;
    DeclarativeUI::SShared* mShared = nullptr;
    std::vector<std::string> mDragHandleNames;
    std::vector<juce::Component*> mDragHandles;
};
} // namespace Quilvane::JuceQuilvaneLib
