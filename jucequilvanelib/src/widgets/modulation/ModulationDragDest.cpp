#include "widgets/modulation/ModulationDragDest.h"

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/common/ModulationManagerDest.h"
#include "widgets/modulation/SourceEditor.h"
#include "widgets/sliders/features/WithModulationDisplay.h"

#include "CException.h"
#include "CLog.h"

#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
juce::Component& RequireOwner(juce::Component* owner)
{
    if (owner == nullptr)
        throw CException("[ModulationDragDest] The owner is not allowed to be null", "ModulationDragDest", __LINE__);
    return *owner;
}

} // namespace

ModulationDragDest::ModulationDragDest(juce::Component* owner, const rapidxml::xml_node<>* element,
                                       DeclarativeUI::SShared& shared)
    : MouseEnterGroup(RequireOwner(owner)), mOwnerComponent(owner), mShared(shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    mDestIndex = static_cast<std::uint32_t>(XMLUtils::GetDoubleAttributeMax(
        "dest-index", element, style, shared, 0.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
    if (XMLUtils::FindAttributeWithFallback("source-editor-name", element, style) == nullptr)
        throw CException("Attribute (source-editor-name) required not defined", "ModulationDragDest", __LINE__);
    mSourceEditorName = XMLUtils::GetExpandedAttribute(element, "source-editor-name", shared, "", style);
}

ModulationDragDest::~ModulationDragDest() = default;

void ModulationDragDest::InitSourceEditorRef()
{
    const auto found = mShared.mComponents.find(mSourceEditorName);
    if (found == mShared.mComponents.end())
        CLog::LogParts("gui", CLog::kWarning, "[ModulationDragDest] Source Editor Component not found in the map");
    else
        mSourceEditor = dynamic_cast<SourceEditorBase*>(found->second);
    mDisplays.clear();
    if (const auto* owner = dynamic_cast<const DeclarativeUI::SmartComponent*>(mOwnerComponent))
        CollectDescendants(*owner, mDisplays);
    if (mDisplays.empty())
        return;
    for (ModulationManagerDest* display : mDisplays)
        display->OnRegistered(GetOwnerIndex());
    if (mSourceEditor != nullptr)
        mSourceEditor->RegisterDestination(mDestIndex, *this);
}

juce::Rectangle<int> ModulationDragDest::GetOwnerArea() const
{
    const juce::Component* editorParent = mSourceEditor != nullptr ? mSourceEditor->getParentComponent() : nullptr;
    if (editorParent == nullptr)
        return mOwnerComponent->getLocalBounds();
    const juce::Component* ownerParent = mOwnerComponent->getParentComponent();
    return ownerParent != nullptr ? editorParent->getLocalArea(ownerParent, mOwnerComponent->getBounds())
                                  : mOwnerComponent->getBounds();
}

void ModulationDragDest::ClearHighlight()
{
    // Each control takes back its own look and what its modulation manager
    // (when it has one) shows on it.
    for (std::size_t i = 0; i < mDisplays.size(); ++i)
    {
        ModulationManagerDest* display = mDisplays[i];
        if (auto* ring = dynamic_cast<WithModulationDisplay*>(display); ring != nullptr && i < mOwnLooks.size())
        {
            ring->mModColour = mOwnLooks[i].first;
            ring->mBipolarAmount = mOwnLooks[i].second;
        }
        display->SetModulationMode(false);
        display->ReturnToManager();
    }
    mOwnLooks.clear();
}

void ModulationDragDest::HighlightRoute(int amountParamId, int switchParamId, juce::Colour colour, bool bipolar)
{
    if (mOwnLooks.empty())
        for (ModulationManagerDest* display : mDisplays)
        {
            const auto* ring = dynamic_cast<const WithModulationDisplay*>(display);
            mOwnLooks.emplace_back(ring != nullptr ? ring->mModColour : colour,
                                   ring != nullptr && ring->mBipolarAmount);
        }
    for (ModulationManagerDest* display : mDisplays)
    {
        if (auto* view = dynamic_cast<DeclarativeUI::IViewControlled*>(display))
        {
            view->SetParamId(static_cast<std::size_t>(display->GetAmountEntryIndex()),
                             static_cast<unsigned>(amountParamId), true);
            if (switchParamId != -1 && display->GetSecondAmountEntryIndex() >= 0)
                view->SetParamId(static_cast<std::size_t>(display->GetSecondAmountEntryIndex()),
                                 static_cast<unsigned>(switchParamId), true);
        }
        if (auto* ring = dynamic_cast<WithModulationDisplay*>(display))
        {
            ring->mModColour = colour;
            ring->mBipolarAmount = bipolar;
        }
        display->SetModulationMode(true);
    }
}

// ---------------------------------------------------------------- pointer

void ModulationDragDest::MouseEnteredGroup(const juce::MouseEvent& /*event*/)
{
    if (mSourceEditor != nullptr)
        mSourceEditor->OwnerEntered(*this);
    mIsHovered = true;
}

void ModulationDragDest::MouseExitedGroup(const juce::MouseEvent& /*event*/)
{
    if (mSourceEditor != nullptr)
        mSourceEditor->OwnerExited();
    mIsHovered = false;
}

// ---------------------------------------------------------------- drags

bool ModulationDragDest::isInterestedInDragSource(const SourceDetails& details)
{
    return IDragSource::Of(details) != nullptr;
}

void ModulationDragDest::itemDragEnter(const SourceDetails& details)
{
    IDragSource* source = IDragSource::Of(details);
    if (source == nullptr || mSourceEditor == nullptr)
        return;
    const std::uint8_t src = source->GetSourceIndex();
    SourceEditorBase& editor = *mSourceEditor;
    editor.TakeOwner(*this);
    editor.mDragHover = true;
    editor.mDraggedSource = src;
    editor.RebuildEntries();
    editor.PreviewModulation(src, mDestIndex);
    editor.RefreshContent();
}

void ModulationDragDest::itemDragExit(const SourceDetails& details)
{
    IDragSource* source = IDragSource::Of(details);
    if (source == nullptr || mSourceEditor == nullptr)
        return;
    SourceEditorBase& editor = *mSourceEditor;
    const bool overEditor = source->IsDraggingOver(editor);
    editor.TakeBackPreview();
    editor.mSidechainDropMode = overEditor;
    editor.RefreshContent();
    if (!overEditor)
    {
        editor.ClearDestinationHighlight();
        editor.Hide();
    }
}

void ModulationDragDest::itemDropped(const SourceDetails& details)
{
    IDragSource* source = IDragSource::Of(details);
    if (source == nullptr || mSourceEditor == nullptr)
        return;
    SourceEditorBase& editor = *mSourceEditor;
    editor.mDragHover = false;
    editor.mSidechainDropMode = false;
    editor.KeepPreview();
    editor.RefreshContent();
    editor.ClearDestinationHighlight();
    // A drag's pointer never entered the destination's mouse group, so no
    // exit will close the editor: it closes after its delay unless the
    // pointer comes onto the destination or the editor meanwhile.
    if (!mIsHovered)
        editor.OwnerExited();
    if (SourceEditorBase::Listener* listener = editor.GetListener(source->GetSourceIndex()))
        listener->SourceDropped(static_cast<int>(mDestIndex));
}

// ---------------------------------------------------------------- component

ModulationDragDestComponent::ModulationDragDestComponent(const std::string& name, const rapidxml::xml_node<>* element,
                                                         DeclarativeUI::SShared& shared)
    : SmartComponent(name), ModulationDragDest(this, element, shared)
{
}

ModulationDragDestComponent::~ModulationDragDestComponent()
{
    mMouseIsOverGroup.reset();
}

std::unique_ptr<DeclarativeUI::SmartComponent>
ModulationDragDestComponent::CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name,
                                           DeclarativeUI::SShared& shared)
{
    return std::make_unique<ModulationDragDestComponent>(name, element, shared);
}

bool ModulationDragDestComponent::RegisterSignalImpl(const std::string& name)
{
    if (name == "MouseIsOverGroup")
    {
        mMouseIsOverGroup = std::make_unique<DeclarativeUI::SignalOf<void(int)>>();
        RegisterSignal(name, DeclarativeUI::e_void_int, mMouseIsOverGroup.get());
        return true;
    }
    return SmartComponent::RegisterSignalImpl(name);
}

void ModulationDragDestComponent::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    SmartComponent::InitAfterAllGUILoaded(shared);
    InitSourceEditorRef();
}

void ModulationDragDestComponent::MouseEnteredGroup(const juce::MouseEvent& event)
{
    ModulationDragDest::MouseEnteredGroup(event);
    if (mMouseIsOverGroup)
        (*mMouseIsOverGroup)(1);
}

void ModulationDragDestComponent::MouseExitedGroup(const juce::MouseEvent& event)
{
    ModulationDragDest::MouseExitedGroup(event);
    if (mMouseIsOverGroup)
        (*mMouseIsOverGroup)(0);
}
} // namespace Quilvane::JuceQuilvaneLib
