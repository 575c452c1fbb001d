#include "widgets/layout/DraggableSlot.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/layout/DraggableSlotContainer.h"

#include "CException.h"

#include <algorithm>
#include <cfloat>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;
} // namespace

DraggableSlot::DraggableSlot(const std::string& name, const Node* element, DeclarativeUI::SShared& shared)
    : SmartComponentMouseGroup(name), ISmartComponentListener(name + "_Listener"), mShared(&shared)
{
    ReadAttributes(element, nullptr, shared);
}

DraggableSlot::~DraggableSlot()
{
    for (juce::Component* handle : mDragHandles)
        if (auto* smart = dynamic_cast<DeclarativeUI::SmartComponent*>(handle))
            smart->RemoveListener(this);
}

void DraggableSlot::ReadAttributes(const Node* element, const Node* style, DeclarativeUI::SShared& shared)
{
    if (element == nullptr)
        throw CException("[DraggableSlot] " + SmartComponent::GetName() + ": no element", __FILE__, __LINE__);
    XMLUtils::RequireAttribute(XMLUtils::FindAttributeWithFallback("slot-index", element, style), __FILE__, __LINE__,
                               "slot-index", SmartComponent::GetName());
    const double index = XMLUtils::GetDoubleAttributeMax("slot-index", element, style, shared, 0.0, DBL_MAX);
    mSlotIndex = static_cast<std::uint8_t>(static_cast<long long>(index));
    mDragHandleNames = DeclarativeUI::UIBuilderUtils::GetAttributeList(shared, "drag-handles", element, style, ",");
}

std::unique_ptr<DeclarativeUI::SmartComponent> DraggableSlot::Create(const Node* element, const std::string& name,
                                                                     DeclarativeUI::SShared& shared)
{
    auto slot = std::make_unique<DraggableSlot>(name, element, shared);
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    slot->ReadAttributes(element, style, shared);
    return slot;
}

void DraggableSlot::UpdateAfterChildrenLoading()
{
    SmartComponentMouseGroup::UpdateAfterChildrenLoading();
    if (mShared == nullptr)
        return;
    for (const std::string& name : mDragHandleNames)
    {
        const auto found = mShared->mComponents.find(name);
        if (found == mShared->mComponents.end() || found->second == nullptr)
            throw CException("[DraggableSlot] component " + name + " not found", __FILE__, __LINE__);
        if (std::find(mDragHandles.begin(), mDragHandles.end(), found->second) == mDragHandles.end())
            mDragHandles.push_back(found->second);
        found->second->AddListener(this);
    }
    const auto style = mShared->mComponents.find(SmartComponent::GetName() + "_Drag_and_Drop_Style");
    if (style != mShared->mComponents.end())
        mDragStyle = style->second;
}

bool DraggableSlot::isInterestedInDragSource(const SourceDetails& details)
{
    return dynamic_cast<DraggableSlot*>(details.sourceComponent.get()) != nullptr;
}

void DraggableSlot::itemDragEnter(const SourceDetails& details)
{
    auto* dragged = dynamic_cast<DraggableSlot*>(details.sourceComponent.get());
    if (dragged == nullptr || dragged == this || mContainer == nullptr)
        return;
    mContainer->MoveSlotOver(*dragged, *this);
}

void DraggableSlot::StartDrag()
{
    if (mDragging || mContainer == nullptr)
        return;
    mDragging = true;
    mContainer->startDragging(juce::var(), this, juce::ScaledImage(), false);
}

void DraggableSlot::EndPress()
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
    mDragging = false;
}

void DraggableSlot::mouseDrag(const juce::MouseEvent& event)
{
    SmartComponentMouseGroup::mouseDrag(event);
    if (!mDragHandles.empty())
        return;
    StartDrag();
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
}

void DraggableSlot::mouseUp(const juce::MouseEvent& event)
{
    SmartComponentMouseGroup::mouseUp(event);
    EndPress();
}

void DraggableSlot::OnMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& /*event*/)
{
    if (std::find(mDragHandles.begin(), mDragHandles.end(), component) == mDragHandles.end())
        return;
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    StartDrag();
}

void DraggableSlot::OnMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& /*event*/)
{
    if (std::find(mDragHandles.begin(), mDragHandles.end(), component) != mDragHandles.end())
        EndPress();
}

void DraggableSlot::OnMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& /*event*/)
{
    if (std::find(mDragHandles.begin(), mDragHandles.end(), component) != mDragHandles.end())
        component->setMouseCursor(juce::MouseCursor::DraggingHandCursor);
}

void DraggableSlot::OnMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& /*event*/)
{
    if (std::find(mDragHandles.begin(), mDragHandles.end(), component) != mDragHandles.end())
        component->setMouseCursor(juce::MouseCursor::NormalCursor);
}

void DraggableSlot::OnComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    mDragHandles.erase(std::remove(mDragHandles.begin(), mDragHandles.end(), component), mDragHandles.end());
    if (component == mDragStyle)
        mDragStyle = nullptr;
    ISmartComponentListener::OnComponentDeleted(component);
}
} // namespace Quilvane::JuceQuilvaneLib
