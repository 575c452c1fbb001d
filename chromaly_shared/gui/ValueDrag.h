#pragma once
// The synthesizer views' value drags: the pointer moves without bounds while
// the button is down, and the whole drag is one host gesture (one begin at
// the first movement, an edit per step, one end at the release), so the
// host and the undo history see one edit.

#include "DeclarativeUI/IViewControlled.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>

namespace Quilvane::JuceQuilvaneLib::ChromalyShared
{
class ValueDrag
{
public:
    ValueDrag() = default;
    ValueDrag(const ValueDrag&) = delete;
    ValueDrag& operator=(const ValueDrag&) = delete;
    /** A drag still under way ends its gesture. */
    ~ValueDrag();

    void Down(const juce::MouseEvent& event);
    /** The pointer's movement since the last call (or the press). */
    juce::Point<int> TakeMovement(const juce::MouseEvent& event);
    /** Moves entry `index` of the view's binding by `delta` of its normalised
        range, clamped to 0..1; nothing for an unbound entry or no movement. */
    void MoveBy(DeclarativeUI::IViewControlled& view, std::size_t index, float delta);
    /** Sets entry `index` of the view's binding to `value` (clamped to 0..1)
        within the drag's gesture; nothing for an unbound entry. */
    void SetTo(DeclarativeUI::IViewControlled& view, std::size_t index, float value);
    /** Each pixel upwards raises entry `index` by 1/600 of its range. */
    void DragVertically(const juce::MouseEvent& event, DeclarativeUI::IViewControlled& view, std::size_t index);
    /** Ends the gesture; the pointer shows again where the drag began. */
    void Up(const juce::MouseEvent& event);
    bool IsEditing() const { return mEditing != nullptr; }

private:
    void End();

    juce::Point<int> mLast;
    DeclarativeUI::IParameterController* mEditing = nullptr;
};
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
