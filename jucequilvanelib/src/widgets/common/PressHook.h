#pragma once
// A press on a parameter-bound widget is offered to the parameter's
// controller first; it may take it (to show a menu of its own, say).

#include "DeclarativeUI/IParameterController.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quilvane::JuceQuilvaneLib
{
/** A popup-menu click: the right button or Ctrl held (on every platform). */
inline bool IsPopupMenuClick(const juce::ModifierKeys& mods)
{
    return mods.isRightButtonDown() || mods.isCtrlDown();
}

/** Offers the press to the controller; true when it took it. No controller takes nothing. */
inline bool OfferPress(DeclarativeUI::IParameterController* controller, const juce::MouseEvent& event)
{
    return controller != nullptr && controller->HandlePress(IsPopupMenuClick(event.mods));
}
} // namespace Quilvane::JuceQuilvaneLib
