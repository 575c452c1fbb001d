#include "widgets/layout/DraggableSlotContainer.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/layout/DraggableSlot.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <climits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;

/** A permutation of 0 .. n-1. */
bool IsPermutation(const std::vector<std::uint8_t>& order)
{
    std::vector<bool> seen(order.size(), false);
    for (const std::uint8_t byte : order)
    {
        if (byte >= order.size() || seen[byte])
            return false;
        seen[byte] = true;
    }
    return true;
}

std::vector<std::uint8_t> Identity(std::size_t count)
{
    std::vector<std::uint8_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = static_cast<std::uint8_t>(i);
    return order;
}
} // namespace

DraggableSlotContainer::DraggableSlotContainer(const std::string& name, std::int64_t slotCount,
                                               DeclarativeUI::IParameterControllerGenerator* generator,
                                               const std::vector<unsigned>& paramIds)
    : Flex(name), IViewControlled(generator, paramIds, this, 0), mSlotCount(slotCount)
{
    if (paramIds.empty())
        throw CException("DraggableSlotContainer: missing mandatory parameter (processing order).", __FILE__, __LINE__);
    mProcessingOrderParamId = static_cast<int>(paramIds.front());
    DeclarativeUI::IParameterController* order = GetParamController(0);
    if (order == nullptr || !order->IsData())
        throw CException("DraggableSlotContainer: the first parameter must be a data (processing order).", __FILE__,
                         __LINE__);
    if (static_cast<std::uint64_t>(static_cast<unsigned>(order->GetDataSize())) >
        static_cast<std::uint64_t>(mSlotCount))
        throw CException("DraggableSlotContainer: data size > number of slot. Should be " + std::to_string(mSlotCount) +
                             " bytes.",
                         __FILE__, __LINE__);
    if (paramIds.size() > 1)
    {
        if (static_cast<std::int64_t>(paramIds.size()) != mSlotCount + 1)
            throw CException("DraggableSlotContainer: the number of slot defined in the xml attribute (" +
                                 std::to_string(mSlotCount) + ") is different than the number of parameters( " +
                                 std::to_string(paramIds.size()) + ").",
                             __FILE__, __LINE__);
        mFirstPositionParamId = static_cast<int>(paramIds[1]);
        for (std::size_t i = 1; i < paramIds.size(); ++i)
        {
            DeclarativeUI::IParameterController* position = GetParamController(i);
            if (position == nullptr || position->GetNbDiscreteValues() <= 0 ||
                position->GetNbDiscreteValues() != mSlotCount)
                throw CException("DraggableSlotContainer: wrong discrete value nb for part size.", __FILE__, __LINE__);
        }
    }
    RegisterSignal("DraggableItemIndexChanged", DeclarativeUI::e_void_int, &mItemIndexChanged);
}

DraggableSlotContainer::~DraggableSlotContainer()
{
    for (DraggableSlot* slot : mSlots)
        slot->SetContainer(nullptr);
}

std::unique_ptr<DeclarativeUI::SmartComponent>
DraggableSlotContainer::Create(const Node* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declaration =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    std::vector<unsigned> ids;
    for (const int id : declaration.mParamIds)
        ids.push_back(static_cast<unsigned>(id));
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const double slots = XMLUtils::GetDoubleAttributeMax("nb-slots", element, style, shared, 4.0, 1.0e18);
    auto container =
        std::make_unique<DraggableSlotContainer>(name, static_cast<std::int64_t>(slots), shared.mParamGenerator, ids);
    const bool horizontal = XMLUtils::GetBoolAttribute("horizontal-container", element, style, shared, true);
    container->LoadFlexAttributes(element, style, shared, horizontal);
    return container;
}

void DraggableSlotContainer::UpdateAfterChildrenLoading()
{
    mSlots.clear();
    for (const ChildEntry& entry : GetChildEntries())
        if (auto* slot = dynamic_cast<DraggableSlot*>(entry.mComponent))
        {
            mSlots.push_back(slot);
            slot->SetContainer(this);
        }
    mOrder = Identity(mSlots.size());
    Flex::UpdateAfterChildrenLoading();
}

int DraggableSlotContainer::PositionOf(const DraggableSlot* slot) const
{
    const auto found = std::find(mSlots.begin(), mSlots.end(), slot);
    return found == mSlots.end() ? -1 : static_cast<int>(found - mSlots.begin());
}

void DraggableSlotContainer::UpdateViewFromModel(int index)
{
    if (GetParamIdFromIdx(static_cast<std::size_t>(std::max(index, 0))) !=
            static_cast<unsigned>(mProcessingOrderParamId) ||
        index < 0)
        return;
    DeclarativeUI::IParameterController* controller = GetParamController(static_cast<std::size_t>(index));
    if (controller == nullptr)
        return;
    std::vector<std::uint8_t> order = controller->GetData();
    if (!IsPermutation(order))
    {
        // A value that is no processing order gives way to the plain order.
        mOrder = Identity(order.size());
        WriteOrder();
        return;
    }
    mOrder = std::move(order);
    std::vector<DraggableSlot*> known = mSlots;
    // The slots not yet placed; a slot whose index no byte names drops out.
    std::vector<DraggableSlot*> all;
    for (const ChildEntry& entry : GetChildEntries())
        if (auto* slot = dynamic_cast<DraggableSlot*>(entry.mComponent))
            all.push_back(slot);
    mSlots.clear();
    for (const std::uint8_t byte : mOrder)
        for (DraggableSlot* slot : all)
            if (slot->GetSlotIndex() == byte)
            {
                mSlots.push_back(slot);
                break;
            }
    ApplySlotPlaces();
    WritePositionParameters();
}

void DraggableSlotContainer::ApplySlotPlaces()
{
    for (std::size_t i = 0; i < mSlots.size(); ++i)
        GetChildValues(*mSlots[i]).mOrder = static_cast<int>(i);
    StopResizeAnimation();
    PerformLayout();
}

void DraggableSlotContainer::WritePositionParameters()
{
    if (mFirstPositionParamId == -1)
        return;
    const auto count = static_cast<std::size_t>(std::max<std::int64_t>(mSlotCount, 0));
    for (std::size_t i = 0; i < count && i < mOrder.size(); ++i)
    {
        const unsigned id = static_cast<unsigned>(mFirstPositionParamId) + mOrder[i];
        DeclarativeUI::IParameterController* controller = GetParamControllerById(id);
        if (controller == nullptr)
        {
            CLog::LogParts("gui", CLog::kError, "[DraggableSlotContainer] no position parameter ", id);
            continue;
        }
        const float value = mSlotCount == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(mSlotCount - 1);
        controller->SetNormalizedValue(value);
    }
}

void DraggableSlotContainer::WriteOrder()
{
    DeclarativeUI::IParameterController* controller = GetParamController(0);
    if (controller == nullptr)
        return;
    controller->SetData(std::string(mOrder.begin(), mOrder.end()), false);
}

void DraggableSlotContainer::MoveSlotOver(DraggableSlot& dragged, DraggableSlot& target)
{
    const int from = PositionOf(&dragged);
    const int to = PositionOf(&target);
    if (&dragged == &target || from < 0 || to < 0)
        return;
    mSlots.erase(mSlots.begin() + from);
    const int place = PositionOf(&target);
    mSlots.insert(mSlots.begin() + (from < to ? place + 1 : place), &dragged);
    ApplySlotPlaces();
    if (mOrder.size() < mSlots.size())
        mOrder.resize(mSlots.size(), 0);
    for (std::size_t i = 0; i < mSlots.size(); ++i)
        mOrder[i] = mSlots[i]->GetSlotIndex();
    WriteOrder();
    WritePositionParameters();
}

void DraggableSlotContainer::SetSnapshotPainting(bool on)
{
    // The slots keep one cached picture while the drag moves them around.
    for (DraggableSlot* slot : mSlots)
    {
        slot->SetShowSnapshot(on);
        slot->setBufferedToImage(on);
        slot->repaint();
    }
}

void DraggableSlotContainer::dragOperationStarted(const juce::DragAndDropTarget::SourceDetails& details)
{
    auto* source = dynamic_cast<DraggableSlot*>(details.sourceComponent.get());
    if (source == nullptr)
        return;
    DeclarativeUI::SmartComponent* style = source->GetDragStyleComponent();
    if (style != nullptr)
        style->setVisible(true);
    const juce::Image image = RenderToImage(*source);
    if (style != nullptr)
        style->setVisible(false);
    if (image.isValid())
        setCurrentDragImage(juce::ScaledImage(
            image, std::max(1.0, static_cast<double>(image.getWidth()) / std::max(1, source->getWidth()))));
    source->setVisible(false);
    SetSnapshotPainting(true);
}

void DraggableSlotContainer::dragOperationEnded(const juce::DragAndDropTarget::SourceDetails& details)
{
    if (auto* source = dynamic_cast<DraggableSlot*>(details.sourceComponent.get()))
    {
        source->setMouseCursor(juce::MouseCursor::NormalCursor);
        source->setVisible(true);
        const int position = PositionOf(source);
        if (position >= 0)
            mItemIndexChanged(position);
    }
    SetSnapshotPainting(false);
}

void RegisterDraggableSlotWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("draggable_slot_container",
                      {DeclarativeUI::WidgetRegistry::Adapt(&DraggableSlotContainer::Create)});
    registry.Register("draggable_slot", {DeclarativeUI::WidgetRegistry::Adapt(&DraggableSlot::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
