#pragma once
// A modulation destination on the editor's surface: it wraps the controls
// of one modulatable parameter, takes modulation drags (entering previews a
// route from the dragged source, leaving removes the preview, a drop keeps
// it), owns the source editor that opens over it after a rest, and shows a
// route on its modulation controls.

#include "DeclarativeUI/MouseEnterGroup.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/modulation/ModulationEditor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class ModulationManagerDest;
class SourceEditorBase;

class ModulationDragDest : public juce::DragAndDropTarget,
                           public DeclarativeUI::MouseEnterGroup,
                           public IModulationEditor::OwnerComp
{
public:
    /** Reads "dest-index" (default 0) and "source-editor-name" (required);
        CException for a null owner or a missing name. */
    ModulationDragDest(juce::Component* owner, const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared);
    ~ModulationDragDest() override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    virtual void MouseEnteredGroup(const juce::MouseEvent& event);
    virtual void MouseExitedGroup(const juce::MouseEvent& event);
    int GetOwnerIndex() const override { return static_cast<int>(mDestIndex); }
    bool IsOwnerHovered() const override { return mIsHovered; }
    juce::Rectangle<int> GetOwnerArea() const override;
    /** Every modulation control of the destination stops showing a route:
        it takes back its own colour and polarity and what its modulation
        manager shows on it. */
    virtual void ClearHighlight();

    /** Every modulation control shows the route: bound to the amount (and
        the switch when given, -1: none), in the colour, bipolar or not. */
    void HighlightRoute(int amountParamId, int switchParamId, juce::Colour colour, bool bipolar);

    /** Finds the source editor by name, collects the modulation controls and
        registers the destination with the editor. */
    void InitSourceEditorRef();
    SourceEditorBase* GetSourceEditor() const { return mSourceEditor; }
    const std::vector<ModulationManagerDest*>& GetDisplays() const { return mDisplays; }

private:
    void OnGroupEnter(const juce::MouseEvent& event) override { MouseEnteredGroup(event); }
    void OnGroupExit(const juce::MouseEvent& event) override { MouseExitedGroup(event); }

    std::string mSourceEditorName;
    SourceEditorBase* mSourceEditor = nullptr;
    juce::Component* mOwnerComponent;
    DeclarativeUI::SShared& mShared;
    std::uint32_t mDestIndex = 0;
    bool mIsHovered = false;
    std::vector<ModulationManagerDest*> mDisplays;
    /** The controls' own colour and polarity while a route is shown on them. */
    std::vector<std::pair<juce::Colour, bool>> mOwnLooks;
};

/** "modulation_drag_dest": the destination around its child controls;
    "MouseIsOverGroup" (int) tells the pointer's entries and exits. */
class ModulationDragDestComponent : public DeclarativeUI::SmartComponent, public ModulationDragDest
{
public:
    ModulationDragDestComponent(const std::string& name, const rapidxml::xml_node<>* element,
                                DeclarativeUI::SShared& shared);
    ~ModulationDragDestComponent() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void MouseEnteredGroup(const juce::MouseEvent& event) override;
    void MouseExitedGroup(const juce::MouseEvent& event) override;
    juce::Component& GetOwnerComponent() override { return *this; }

protected:
    bool RegisterSignalImpl(const std::string& name) override;

private:
    std::unique_ptr<DeclarativeUI::SignalOf<void(int)>> mMouseIsOverGroup;
};
} // namespace Quilvane::JuceQuilvaneLib
