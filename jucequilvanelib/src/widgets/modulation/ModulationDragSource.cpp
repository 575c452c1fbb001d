#include "widgets/modulation/ModulationDragSource.h"

#include "widgets/modulation/ModulationEditor.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
// ---------------------------------------------------------------- display

std::unique_ptr<DeclarativeUI::SmartComponent> ModulationDragSourceDisplay::CreateFromXML(const std::string& name)
{
    return std::make_unique<ModulationDragSourceDisplay>(name);
}

void ModulationDragSourceDisplay::DragEnded()
{
    if (mOwnerSource != nullptr)
        mOwnerSource->DragEnded();
}

std::uint8_t ModulationDragSourceDisplay::GetSourceIndex() const
{
    return mOwnerSource != nullptr ? mOwnerSource->GetSourceIndex() : 0;
}

bool ModulationDragSourceDisplay::IsDraggingOver(const juce::Component& target) const
{
    return mOwnerSource != nullptr && mOwnerSource->IsDraggingOver(target);
}

// ---------------------------------------------------------------- source

ModulationDragSource::ModulationDragSource(const std::string& name, bool isToggle, std::uint8_t sourceIndex)
    : Button(name, isToggle), MouseEnterGroup(static_cast<juce::Component&>(*this)), mSourceIndex(sourceIndex)
{
}

ModulationDragSource::~ModulationDragSource()
{
    stopTimer(kDragStartTimer);
    stopTimer(kDraggedOverTimer);
}

std::unique_ptr<DeclarativeUI::SmartComponent> ModulationDragSource::CreateFromXML(const rapidxml::xml_node<>* element,
                                                                                   const std::string& name,
                                                                                   DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    if (XMLUtils::FindAttributeWithFallback("source-index", element, style) == nullptr)
        throw CException("Attribute (source-index) required not defined", "ModulationDragSource", __LINE__);
    const auto index =
        static_cast<std::uint8_t>(XMLUtils::GetIntAttributeMax("source-index", element, style, shared, 0, 255));
    const ButtonToggleAttributes toggle = GetToggleAttribute(element, style, shared);
    auto source = std::make_unique<ModulationDragSource>(name, toggle.mIsToggle, index);
    source->SetToggleAttributes(toggle);
    source->ReadIconAttributes(element, style, shared, "icon-button");
    source->ReadSwitchAttributes(element, style, shared);
    source->mDestinationEditorName =
        XMLUtils::GetExpandedAttribute(element, "destination-editor-name", shared, "", style);
    source->mShowDisplayOnHover =
        XMLUtils::GetBoolAttribute("show-display-comp-on-hover", element, style, shared, false);
    return source;
}

bool ModulationDragSource::RegisterSignalImpl(const std::string& name)
{
    using DeclarativeUI::SignalOf;
    const auto plain = [&](std::unique_ptr<SignalOf<void()>>& signal) {
        signal = std::make_unique<SignalOf<void()>>();
        RegisterSignal(name, DeclarativeUI::e_void_void, signal.get());
        return true;
    };
    if (name == "IsDraggedOverByASource")
        return plain(mDraggedOver);
    if (name == "StartDragging")
        return plain(mStartDragging);
    if (name == "StopDragging")
        return plain(mStopDragging);
    if (name == "IsDragging")
    {
        mIsDraggingSignal = std::make_unique<SignalOf<void(int)>>();
        RegisterSignal(name, DeclarativeUI::e_void_int, mIsDraggingSignal.get());
        return true;
    }
    return Button::RegisterSignalImpl(name);
}

void ModulationDragSource::UpdateAfterChildrenLoading()
{
    Button::UpdateAfterChildrenLoading();
    std::vector<ModulationDragSourceDisplay*> displays;
    CollectDescendants(*this, displays);
    if (displays.size() > 1)
        throw CException("[ModulationDragSource] Several ModulationDragSourceDisplay have been defined inside the "
                         "dragsource. There must be only one",
                         "UpdateAfterChildrenLoading", __LINE__);
    if (displays.empty())
        return;
    mDisplay = displays.front();
    mDisplay->SetOwnerSource(this);
    mDisplay->setVisible(false);
}

void ModulationDragSource::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    Button::InitAfterAllGUILoaded(shared);
    // A source built after its container's children (on a page built when
    // first shown) takes the container that would have collected it: the
    // outermost one around it.
    if (mContainer == nullptr)
        for (juce::Component* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
            if (auto* container = dynamic_cast<DraggableModulationContainer*>(parent))
                mContainer = container;
    mDestinationEditor = nullptr;
    if (mDestinationEditorName.empty())
        return;
    const auto found = shared.mComponents.find(mDestinationEditorName);
    if (found != shared.mComponents.end())
        mDestinationEditor = dynamic_cast<IModulationEditor*>(found->second);
}

juce::Rectangle<int> ModulationDragSource::GetOwnerArea() const
{
    const juce::Component* editorParent =
        mDestinationEditor != nullptr ? mDestinationEditor->getParentComponent() : nullptr;
    if (editorParent == nullptr || getParentComponent() == nullptr)
        return getBounds();
    return editorParent->getLocalArea(getParentComponent(), getBounds());
}

void ModulationDragSource::SetDisplayShown(bool shown)
{
    if (mShowDisplayOnHover && mDisplay != nullptr)
        mDisplay->setVisible(shown);
}

// ---------------------------------------------------------------- hover

void ModulationDragSource::mouseEnter(const juce::MouseEvent& event)
{
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    Button::mouseEnter(event);
    if (mDestinationEditor != nullptr)
        mDestinationEditor->OwnerEntered(*this);
    SetDisplayShown(true);
}

void ModulationDragSource::mouseExit(const juce::MouseEvent& event)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
    Button::mouseExit(event);
    if (mDestinationEditor != nullptr)
        mDestinationEditor->OwnerExited();
    SetDisplayShown(false);
}

void ModulationDragSource::MouseEnteredGroup(const juce::MouseEvent& /*event*/)
{
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    mIsGroupHovered = true;
    if (mContainer != nullptr)
        mContainer->EmitFocusedSource(mSourceIndex);
}

void ModulationDragSource::MouseExitedGroup(const juce::MouseEvent& /*event*/)
{
    if (mContainer != nullptr)
        mContainer->EmitFocusedSource(-1);
    setMouseCursor(juce::MouseCursor::NormalCursor);
    mIsGroupHovered = false;
}

// ---------------------------------------------------------------- dragging

void ModulationDragSource::mouseDrag(const juce::MouseEvent& event)
{
    if (!mIsDragging)
    {
        if (!isTimerRunning(kDragStartTimer))
            startTimer(kDragStartTimer, kDragStartDelayMs);
    }
    else
        mLastDragPosition = event.getEventRelativeTo(this).getPosition();
    Button::mouseDrag(event);
}

void ModulationDragSource::StartDrag()
{
    juce::Component& dragged = mDisplay != nullptr ? static_cast<juce::Component&>(*mDisplay) : *this;
    if (mDisplay != nullptr)
        SetDisplayShown(false);
    if (mContainer != nullptr)
        mContainer->StartModulationDrag(dragged);
    mIsDragging = true;
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    Emit(mIsDraggingSignal, 1);
    Emit(mStartDragging);
    if (mDestinationEditor != nullptr)
        mDestinationEditor->Hide();
}

void ModulationDragSource::mouseUp(const juce::MouseEvent& event)
{
    DragEnded();
    Emit(mIsDraggingSignal, 0);
    Emit(mStopDragging);
    Button::mouseUp(event);
    if (mIsGroupHovered)
        SetDisplayShown(true);
}

void ModulationDragSource::DragEnded()
{
    stopTimer(kDragStartTimer);
    if (!Button::IsHovered() && mContainer != nullptr)
    {
        setMouseCursor(juce::MouseCursor::NormalCursor);
        mContainer->EmitFocusedSource(-1);
    }
    mIsDragging = false;
}

bool ModulationDragSource::IsDraggingOver(const juce::Component& target) const
{
    return mIsDragging && PositionIsOver(*this, mLastDragPosition, target);
}

void ModulationDragSource::timerCallback(int timerId)
{
    stopTimer(timerId);
    if (timerId == kDragStartTimer)
        StartDrag();
    else if (timerId == kDraggedOverTimer)
        Emit(mDraggedOver);
}

// ---------------------------------------------------------------- as a drop target

bool ModulationDragSource::IsOwnDrag(const SourceDetails& details) const
{
    const juce::Component* dragged = details.sourceComponent.get();
    return dragged == this || (mDisplay != nullptr && dragged == mDisplay);
}

bool ModulationDragSource::isInterestedInDragSource(const SourceDetails& details)
{
    return IDragSource::Of(details) != nullptr;
}

void ModulationDragSource::itemDragEnter(const SourceDetails& details)
{
    // A source resting on itself is not "dragged over by a source".
    if (IDragSource::Of(details) != nullptr && !IsOwnDrag(details))
        startTimer(kDraggedOverTimer, kDraggedOverDelayMs);
}

void ModulationDragSource::itemDragExit(const SourceDetails& /*details*/)
{
    stopTimer(kDraggedOverTimer);
}

void ModulationDragSource::itemDropped(const SourceDetails& /*details*/)
{
    // A source cannot modulate another source.
    stopTimer(kDraggedOverTimer);
}
} // namespace Quilvane::JuceQuilvaneLib
