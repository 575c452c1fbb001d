#include "widgets/modulation/ModulationEditor.h"

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/modulation/ModulationDragSource.h"

#include "CException.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** A required unsigned 32-bit size of a modulation editor. */
std::uint32_t RequiredSize(const char* name, const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                           const DeclarativeUI::SShared& shared)
{
    if (XMLUtils::FindAttributeWithFallback(name, element, style) == nullptr)
        throw CException("Attribute (" + std::string(name) + ") required not defined", "ModulationEditorAttributes",
                         __LINE__);
    return static_cast<std::uint32_t>(XMLUtils::GetDoubleAttributeMax(
        name, element, style, shared, 0.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
}
} // namespace

std::vector<std::string> SplitCommaList(const std::string& text)
{
    std::vector<std::string> items;
    if (text.empty())
        return items;
    juce::StringArray parts;
    parts.addTokens(juce::String(text), ",", "");
    for (const juce::String& part : parts)
        items.push_back(part.trim().toStdString());
    return items;
}

void BindFirstEntry(juce::Component* widget, int paramId)
{
    if (auto* view = dynamic_cast<DeclarativeUI::IViewControlled*>(widget))
        if (paramId != -1 && view->GetParamIdFromIdx(0) != static_cast<unsigned>(paramId))
            view->SetParamId(0, static_cast<unsigned>(paramId), true);
}

// ---------------------------------------------------------------- drag sources

IDragSource* IDragSource::Of(const juce::DragAndDropTarget::SourceDetails& details)
{
    return dynamic_cast<IDragSource*>(details.sourceComponent.get());
}

bool IDragSource::PositionIsOver(const juce::Component& from, juce::Point<int> position, const juce::Component& target)
{
    return target.getLocalBounds().contains(target.getLocalPoint(&from, position));
}

// ---------------------------------------------------------------- editor

ModulationEditorAttributes::ModulationEditorAttributes(const rapidxml::xml_node<>* element,
                                                       const rapidxml::xml_node<>* style,
                                                       const DeclarativeUI::SShared& shared)
    : mNbSrc(RequiredSize("nb-src", element, style, shared))
{
    mSrcLimit = XMLUtils::FindAttributeWithFallback("src-limit", element, style) != nullptr
                    ? static_cast<std::uint32_t>(XMLUtils::GetDoubleAttributeMax(
                          "src-limit", element, style, shared, mNbSrc,
                          static_cast<double>(std::numeric_limits<std::uint32_t>::max())))
                    : mNbSrc;
    mNbDest = RequiredSize("nb-dest", element, style, shared);
}

IModulationEditor::IModulationEditor(const std::string& name, const rapidxml::xml_node<>* element,
                                     const rapidxml::xml_node<>* style, const DeclarativeUI::SShared& shared)
    : ModulationEditorAttributes(element, style, shared), OpenGLRenderedSmartComponent(name),
      MouseEnterGroup(static_cast<juce::Component&>(*this))
{
    setVisible(false);
}

IModulationEditor::~IModulationEditor()
{
    stopTimer(kOpenTimer);
    stopTimer(kCloseTimer);
}

bool IModulationEditor::RegisterSignalImpl(const std::string& name)
{
    if (name == "OwnerChanged")
    {
        mOwnerChanged = std::make_unique<DeclarativeUI::SignalOf<void()>>();
        RegisterSignal(name, DeclarativeUI::e_void_void, mOwnerChanged.get());
        return true;
    }
    return OpenGLRenderedSmartComponent::RegisterSignalImpl(name);
}

void IModulationEditor::OwnerEntered(OwnerComp& owner)
{
    stopTimer(kCloseTimer);
    if (mOwner != &owner)
    {
        Hide();
        if (mOwnerChanged)
            (*mOwnerChanged)();
    }
    TakeOwner(owner);
    startTimer(kOpenTimer, kOpenDelayMs);
}

void IModulationEditor::OwnerExited()
{
    stopTimer(kOpenTimer);
    startTimer(kCloseTimer, kCloseDelayMs);
}

void IModulationEditor::TakeOwner(OwnerComp& owner)
{
    mOwner = &owner;
    mCurrentIndex = owner.GetOwnerIndex();
    mOwnerArea = owner.GetOwnerArea();
}

void IModulationEditor::Show()
{
    setVisible(true);
}

void IModulationEditor::Hide()
{
    setVisible(false);
}

void IModulationEditor::timerCallback(int timerId)
{
    stopTimer(timerId);
    if (timerId == kOpenTimer)
    {
        if (mOwner != nullptr && (mOwner->IsOwnerHovered() || mIsHovered))
            RefreshContent();
    }
    else if (timerId == kCloseTimer)
    {
        const bool ownerHovered = mOwner != nullptr && mOwner->IsOwnerHovered();
        if (!ownerHovered && !mIsHovered && isVisible())
            Hide();
    }
}

void IModulationEditor::MouseEnteredGroup(const juce::MouseEvent& /*event*/)
{
    mIsHovered = true;
    Show();
}

void IModulationEditor::MouseExitedGroup(const juce::MouseEvent& event)
{
    mIsHovered = false;
    const juce::Point<int> inParent = event.getEventRelativeTo(this).getPosition() + getPosition();
    // Back onto the owner: the owner's own enter handling takes over.
    if (mOwnerArea.contains(inParent))
        return;
    stopTimer(kOpenTimer);
    startTimer(kCloseTimer, kCloseDelayMs);
}

// ---------------------------------------------------------------- container

DraggableModulationContainer::DraggableModulationContainer(const std::string& name)
    : SmartComponent(name), mFocusedSrc(std::make_unique<DeclarativeUI::SignalOf<void(int)>>())
{
    RegisterSignal("FocusedSrc", DeclarativeUI::e_void_int, mFocusedSrc.get());
}

DraggableModulationContainer::~DraggableModulationContainer()
{
    mFocusedSrc.reset();
}

std::unique_ptr<DeclarativeUI::SmartComponent> DraggableModulationContainer::CreateFromXML(const std::string& name)
{
    return std::make_unique<DraggableModulationContainer>(name);
}

void DraggableModulationContainer::UpdateAfterChildrenLoading()
{
    std::vector<ModulationDragSource*> sources;
    CollectDescendants(*this, sources);
    for (ModulationDragSource* source : sources)
        source->SetContainer(this);
}

juce::Image DraggableModulationContainer::DragPicture(juce::Component& dragged)
{
    juce::Image picture(juce::Image::ARGB, std::max(1, dragged.getWidth()), std::max(1, dragged.getHeight()), true);
    juce::Graphics g(picture);
    const std::function<void(juce::Component&)> paint = [&](juce::Component& component) {
        if (auto* smart = dynamic_cast<DeclarativeUI::SmartComponent*>(&component))
        {
            const juce::Graphics::ScopedSaveState saved(g);
            g.setOrigin(dragged.getLocalPoint(&component, juce::Point<int>()));
            smart->GetCurrentDrawable().Paint(g);
        }
        for (juce::Component* child : component.getChildren())
            paint(*child);
    };
    paint(dragged);
    return picture;
}

void DraggableModulationContainer::StartModulationDrag(juce::Component& dragged)
{
    startDragging(juce::var(juce::String()), &dragged, juce::ScaledImage(DragPicture(dragged)), false);
}

void DraggableModulationContainer::EmitFocusedSource(int source)
{
    if (mFocusedSrc)
        (*mFocusedSrc)(source);
}

void DraggableModulationContainer::dragOperationEnded(const juce::DragAndDropTarget::SourceDetails& details)
{
    if (IDragSource* source = IDragSource::Of(details))
        source->DragEnded();
}
} // namespace Quilvane::JuceQuilvaneLib
