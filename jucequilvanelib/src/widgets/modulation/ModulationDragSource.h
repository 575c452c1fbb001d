#pragma once
// The button of one modulation source: dragged for 150 ms it starts a drag
// of its source through the enclosing modulation container; resting on it
// opens its destination editor beside it; another source's drag resting on
// it for 300 ms emits "IsDraggedOverByASource". An optional display child
// is what travels with the pointer during the drag.

#include "widgets/buttons/Button.h"
#include "widgets/modulation/ModulationEditor.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class ModulationDragSource;

/** The visual of a modulation source that is dragged in its place. */
class ModulationDragSourceDisplay : public DeclarativeUI::SmartComponent, public IDragSource
{
public:
    explicit ModulationDragSourceDisplay(const std::string& name) : SmartComponent(name) {}

    /** "modulation_drag_source_display". */
    static std::unique_ptr<DeclarativeUI::SmartComponent> CreateFromXML(const std::string& name);

    void SetOwnerSource(ModulationDragSource* owner) { mOwnerSource = owner; }
    ModulationDragSource* GetOwnerSource() const { return mOwnerSource; }

    void DragEnded() override;
    /** The owner's source; 0 without owner. */
    std::uint8_t GetSourceIndex() const override;
    bool IsDraggingOver(const juce::Component& target) const override;

private:
    ModulationDragSource* mOwnerSource = nullptr;
};

class ModulationDragSource : public Button,
                             public DeclarativeUI::MouseEnterGroup,
                             public juce::MultiTimer,
                             public IDragSource,
                             public IModulationEditor::OwnerComp,
                             public juce::DragAndDropTarget
{
public:
    enum TimerId
    {
        kDragStartTimer = 0,
        kDraggedOverTimer = 1
    };
    static constexpr int kDragStartDelayMs = 150;
    static constexpr int kDraggedOverDelayMs = 300;

    ModulationDragSource(const std::string& name, bool isToggle, std::uint8_t sourceIndex);
    ~ModulationDragSource() override;

    /** "modulation_drag_source": "source-index" (required, 0 to 255),
        "destination-editor-name", "show-display-comp-on-hover" and the
        button's attributes. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void SetContainer(DraggableModulationContainer* container) { mContainer = container; }
    DraggableModulationContainer* GetContainer() const { return mContainer; }
    ModulationDragSourceDisplay* GetDisplay() const { return mDisplay; }
    IModulationEditor* GetDestinationEditor() const { return mDestinationEditor; }
    bool IsDragging() const { return mIsDragging; }

    // IDragSource
    std::uint8_t GetSourceIndex() const override { return mSourceIndex; }
    void DragEnded() override;
    bool IsDraggingOver(const juce::Component& target) const override;

    // IModulationEditor::OwnerComp
    bool IsOwnerHovered() const override { return mIsGroupHovered; }
    int GetOwnerIndex() const override { return mSourceIndex; }
    juce::Rectangle<int> GetOwnerArea() const override;
    juce::Component& GetOwnerComponent() override { return *this; }

    /** The mouse group's reports (the source and its children as a whole). */
    void MouseEnteredGroup(const juce::MouseEvent& event);
    void MouseExitedGroup(const juce::MouseEvent& event);
    void timerCallback(int timerId) override;

    // Another source's drag over this one.
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    /** Finds the display child (CException when there are several) and hides it. */
    void UpdateAfterChildrenLoading() override;
    /** Looks the destination editor up by its name. */
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;

protected:
    /** "IsDraggedOverByASource", "IsDragging" (int), "StartDragging" and
        "StopDragging", each made anew at each request. */
    bool RegisterSignalImpl(const std::string& name) override;

private:
    void OnGroupEnter(const juce::MouseEvent& event) override { MouseEnteredGroup(event); }
    void OnGroupExit(const juce::MouseEvent& event) override { MouseExitedGroup(event); }
    /** Whether the drag is this source's own (its button or its display). */
    bool IsOwnDrag(const SourceDetails& details) const;
    void StartDrag();
    void SetDisplayShown(bool shown);

    template <class Signature, class... Args>
    static void Emit(const std::unique_ptr<DeclarativeUI::SignalOf<Signature>>& signal, Args... args)
    {
        if (signal)
            (*signal)(args...);
    }

    std::uint8_t mSourceIndex;
    bool mIsDragging = false;
    juce::Point<int> mLastDragPosition;
    ModulationDragSourceDisplay* mDisplay = nullptr;
    DraggableModulationContainer* mContainer = nullptr;
    std::string mDestinationEditorName;
    IModulationEditor* mDestinationEditor = nullptr;
    bool mIsGroupHovered = false;
    bool mShowDisplayOnHover = false;

    std::unique_ptr<DeclarativeUI::SignalOf<void()>> mDraggedOver;
    std::unique_ptr<DeclarativeUI::SignalOf<void(int)>> mIsDraggingSignal;
    std::unique_ptr<DeclarativeUI::SignalOf<void()>> mStartDragging;
    std::unique_ptr<DeclarativeUI::SignalOf<void()>> mStopDragging;
};
} // namespace Quilvane::JuceQuilvaneLib
