#pragma once
// What an envelope editor inside a horizontally scrolled view tells the
// "mouseboundsscroll" action: which handle is dragged, the x that must stay
// visible and the last drag event, so that the action can scroll the view
// and feed the drag to the handle again. An editor derives from
// SmartComponent and this mix-in; it is always destroyed as the editor.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SmartComponent;
}
class DraggablePoint;

class IMouseBoundsScrollComp
{
public:
    /** The editor's handle of that index; null when it names none (never index 0). */
    virtual DraggablePoint* GetDraggedHandle(int index) = 0;

    /** What the editor's point-dragged callback does on every drag, before it
        tells its listeners (TellDragListeners): the index, the x to keep in
        view and a copy of the event (the previous copy is freed). */
    void RecordDrag(int index, int x, const juce::MouseEvent& event);
    /** The editor's listeners hear the drag (OnMouseDrag). */
    static void TellDragListeners(DeclarativeUI::SmartComponent& editor, const juce::MouseEvent& event);

    std::int32_t mDraggedHandleX = 0;
    std::int32_t mDraggedHandleIndex = -1;
    std::unique_ptr<juce::MouseEvent> mLastDragEvent;

protected:
    IMouseBoundsScrollComp() = default;
    ~IMouseBoundsScrollComp() = default;
};
} // namespace Quilvane::JuceQuilvaneLib
