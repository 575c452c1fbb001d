#pragma once
// "draggable_slot_container": a flex row or column of draggable slots that
// the user reorders by dragging. The order is a processing order held in a
// data parameter (byte i = slot index of the slot at position i); optional
// position parameters (one per slot) follow it. The slots move live while a
// drag passes over them, and the parameters follow each move.

#include "DeclarativeUI/IViewControlled.h"
#include "widgets/layout/Flex.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class DraggableSlot;

class DraggableSlotContainer : public DeclarativeUI::Flex,
                               public DeclarativeUI::IViewControlled,
                               public juce::DragAndDropContainer
{
public:
    /** Checks the parameters (the processing order first, then optionally one
        position parameter per slot); throws CException. */
    DraggableSlotContainer(const std::string& name, std::int64_t slotCount,
                           DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<unsigned>& paramIds);
    ~DraggableSlotContainer() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** Collects the DraggableSlot children; the order becomes the identity. */
    void UpdateAfterChildrenLoading() override;
    /** A new processing order from the parameter: the slots move to it; an
        invalid order is replaced by the identity, written back. */
    void UpdateViewFromModel(int index) override;

    /** Moves the dragged slot next to the target slot (after it when it came
        from before, else before it) and writes the parameters. */
    void MoveSlotOver(DraggableSlot& dragged, DraggableSlot& target);

    const std::vector<DraggableSlot*>& GetSlots() const { return mSlots; }
    const std::vector<std::uint8_t>& GetOrder() const { return mOrder; }
    std::int64_t GetSlotCount() const { return mSlotCount; }
    int GetFirstPositionParamId() const { return mFirstPositionParamId; }

protected:
    void dragOperationStarted(const juce::DragAndDropTarget::SourceDetails& details) override;
    void dragOperationEnded(const juce::DragAndDropTarget::SourceDetails& details) override;

private:
    /** Flex orders from the slots' positions, then a layout (no animation). */
    void ApplySlotPlaces();
    void WritePositionParameters();
    void WriteOrder();
    void SetSnapshotPainting(bool on);
    int PositionOf(const DraggableSlot* slot) const;

    std::int64_t mSlotCount;
    std::vector<DraggableSlot*> mSlots;
    std::vector<std::uint8_t> mOrder;
    int mProcessingOrderParamId = -1;
    int mFirstPositionParamId = -1;
    DeclarativeUI::SignalOf<void(int)> mItemIndexChanged;
};

/** Registers "draggable_slot_container" and "draggable_slot". */
void RegisterDraggableSlotWidgets(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
