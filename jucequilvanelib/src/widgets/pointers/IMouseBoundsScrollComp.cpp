#include "widgets/pointers/IMouseBoundsScrollComp.h"

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"

namespace Quilvane::JuceQuilvaneLib
{
void IMouseBoundsScrollComp::RecordDrag(int index, int x, const juce::MouseEvent& event)
{
    mDraggedHandleIndex = index;
    mDraggedHandleX = x;
    mLastDragEvent = std::make_unique<juce::MouseEvent>(event);
}

void IMouseBoundsScrollComp::TellDragListeners(DeclarativeUI::SmartComponent& editor, const juce::MouseEvent& event)
{
    // A listener may leave while the others are told.
    const auto listeners = editor.GetListeners();
    for (DeclarativeUI::ISmartComponentListener* listener : listeners)
        if (editor.GetListeners().count(listener) != 0)
            listener->OnMouseDrag(&editor, event);
}
} // namespace Quilvane::JuceQuilvaneLib
