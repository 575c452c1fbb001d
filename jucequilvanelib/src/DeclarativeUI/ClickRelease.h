#pragma once
// Whether a release ends a click. The toolkit's own test (mouseWasClicked)
// also refuses presses held longer than 300 ms; here a release is a click
// when the pointer did not move away from its press (4 pixels), however long
// the press was held: a slow hand, or a message loop busy painting a page
// that was just shown, still clicks.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
inline bool IsClickRelease(const juce::MouseEvent& event)
{
    if (!event.mouseWasClicked())
        return event.source.isLongPressOrDrag() && !event.source.hasMovedSignificantlySincePressed();
    return true;
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
