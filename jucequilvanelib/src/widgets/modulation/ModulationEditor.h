#pragma once
// What the modulation pop-ups and the modulation drags share: the pop-up
// editor that belongs to one owner control at a time (it opens 50 ms after
// the pointer rests on its owner and closes 50 ms after the pointer left
// both), the interface of the controls that own an editor, the interface
// every drop target asks the dragged modulation source through, and the
// container that runs the drags of the sources inside it.

#include "DeclarativeUI/MouseEnterGroup.h"
#include "DeclarativeUI/SignalType.h"
#include "widgets/painting/OpenGLRenderedSmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}

/** The items of a comma-separated attribute text, trimmed; none for "". */
std::vector<std::string> SplitCommaList(const std::string& text);

/** Binds the first parameter entry of a widget to another parameter
    (nothing for -1, for the parameter it has, or for a widget without
    parameters). */
void BindFirstEntry(juce::Component* widget, int paramId);

/** The descendants of `root` of type T, depth first through the child
    tables (a found child's own children are walked too). */
template <class T>
void CollectDescendants(const DeclarativeUI::SmartComponent& root, std::vector<T*>& found)
{
    for (const DeclarativeUI::SmartComponent::ChildEntry& entry : root.GetChildEntries())
    {
        if (auto* match = dynamic_cast<T*>(entry.mComponent))
            found.push_back(match);
        if (const auto* child = dynamic_cast<const DeclarativeUI::SmartComponent*>(entry.mComponent))
            CollectDescendants(*child, found);
    }
}

/** A modulation source being dragged, as the drop targets see it. */
class IDragSource
{
public:
    /** The drag this source started is over (dropped or cancelled). */
    virtual void DragEnded() = 0;
    /** The modulation source the drag carries. */
    virtual std::uint8_t GetSourceIndex() const = 0;
    /** A drag of this source runs and its last pointer position lies inside
        the target's local bounds. */
    virtual bool IsDraggingOver(const juce::Component& target) const = 0;
    virtual ~IDragSource() = default;

    /** The modulation source behind a drag's source component; null for any
        other drag (or a source component already deleted). */
    static IDragSource* Of(const juce::DragAndDropTarget::SourceDetails& details);
    /** Whether the last drag position `position` (in `from`'s coordinates)
        lies inside `target`'s local bounds. */
    static bool PositionIsOver(const juce::Component& from, juce::Point<int> position, const juce::Component& target);
};

/** The sizes every modulation editor reads from its element: "nb-src"
    (required), "src-limit" (default "nb-src") and "nb-dest" (required),
    each an unsigned 32-bit expression over the constants. */
struct ModulationEditorAttributes
{
    ModulationEditorAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                               const DeclarativeUI::SShared& shared);

    std::uint32_t mNbSrc = 0;
    std::uint32_t mSrcLimit = 0;
    std::uint32_t mNbDest = 0;
};

class IModulationEditor : public ModulationEditorAttributes,
                          public OpenGLRenderedSmartComponent,
                          public DeclarativeUI::MouseEnterGroup,
                          public juce::MultiTimer
{
public:
    /** A control that can own a modulation editor. */
    class OwnerComp
    {
    public:
        /** The pointer is over the owner (or its mouse group). */
        virtual bool IsOwnerHovered() const = 0;
        /** A source index for a modulation source, a destination index for a destination. */
        virtual int GetOwnerIndex() const = 0;
        /** The owner's bounds in the coordinates of its editor's parent. */
        virtual juce::Rectangle<int> GetOwnerArea() const = 0;
        virtual ~OwnerComp() = default;
        virtual juce::Component& GetOwnerComponent() = 0;
    };

    enum TimerId
    {
        kOpenTimer = 0,
        kCloseTimer = 1
    };
    static constexpr int kOpenDelayMs = 50;
    static constexpr int kCloseDelayMs = 50;

    /** Reads the sizes (CException for a missing or too big one); hidden, without owner. */
    IModulationEditor(const std::string& name, const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                      const DeclarativeUI::SShared& shared);
    ~IModulationEditor() override;

    // ---------------------------------------------------------------- owners
    /** The pointer came over an owner: an editor open for another owner
        hides at once (and "OwnerChanged" fires); the editor opens after the
        open delay. */
    void OwnerEntered(OwnerComp& owner);
    /** The pointer left the owner: the editor closes after the close delay
        unless the pointer reached the editor. */
    void OwnerExited();
    /** Makes `owner` the editor's owner at once, without delays (a drag that
        reaches a destination). */
    void TakeOwner(OwnerComp& owner);
    OwnerComp* GetOwnerComp() const { return mOwner; }
    int GetCurrentIndex() const { return mCurrentIndex; }
    const juce::Rectangle<int>& GetOwnerAreaInParent() const { return mOwnerArea; }

    /** Rebuilds the content for the owner and its index, places the editor
        and shows it when it has something to show, else hides it. */
    virtual void RefreshContent() = 0;
    virtual void Show();
    virtual void Hide();

    bool IsHovered() const override { return mIsHovered; }
    void timerCallback(int timerId) override;

    /** The mouse group's reports (the pointer entered or left the editor
        and its descendants as a whole). */
    virtual void MouseEnteredGroup(const juce::MouseEvent& event);
    virtual void MouseExitedGroup(const juce::MouseEvent& event);

protected:
    /** "OwnerChanged" (no argument), made anew at each request. */
    bool RegisterSignalImpl(const std::string& name) override;

private:
    void OnGroupEnter(const juce::MouseEvent& event) override { MouseEnteredGroup(event); }
    void OnGroupExit(const juce::MouseEvent& event) override { MouseExitedGroup(event); }

    OwnerComp* mOwner = nullptr;
    juce::Rectangle<int> mOwnerArea;
    int mCurrentIndex = 0;
    bool mIsHovered = false;
    std::unique_ptr<DeclarativeUI::SignalOf<void()>> mOwnerChanged;
};

class ModulationDragSource;

/** Hosts the drags of the modulation sources inside it and reports which
    source has the pointer ("FocusedSrc", the source index or -1). */
class DraggableModulationContainer : public DeclarativeUI::SmartComponent, public juce::DragAndDropContainer
{
public:
    explicit DraggableModulationContainer(const std::string& name);
    ~DraggableModulationContainer() override;

    /** "draggable_modulation_container" (no attributes of its own). */
    static std::unique_ptr<DeclarativeUI::SmartComponent> CreateFromXML(const std::string& name);

    /** Hands itself to every modulation source among its descendants. */
    void UpdateAfterChildrenLoading() override;
    /** Starts the drag-and-drop operation of `dragged` (an empty text
        description, its picture (DragPicture), other windows allowed). */
    void StartModulationDrag(juce::Component& dragged);
    /** What travels with the pointer: `dragged` and the widgets inside it,
        each painted by its own look in software. (A snapshot of the
        component misses what the OpenGL pass draws: it came out as a black
        box that lingered after the drop.) */
    static juce::Image DragPicture(juce::Component& dragged);
    void EmitFocusedSource(int source);

    /** The drag of a modulation source is over: the source hears of it. */
    void dragOperationEnded(const juce::DragAndDropTarget::SourceDetails& details) override;

private:
    std::unique_ptr<DeclarativeUI::SignalOf<void(int)>> mFocusedSrc;
};
} // namespace Quilvane::JuceQuilvaneLib
