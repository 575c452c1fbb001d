#pragma once
// The modifier-key tests of the library's key handlers.

#include <juce_gui_basics/juce_gui_basics.h>

namespace KeyModifiers
{
/** A key pressed without shift, control, alt or command. */
inline bool NoModifier(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    return !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown() && !mods.isCommandDown();
}

/** Control or command held, alt not. */
inline bool CtrlOrCmdWithoutAlt(const juce::ModifierKeys& mods)
{
    return (mods.isCtrlDown() || mods.isCommandDown()) && !mods.isAltDown();
}
} // namespace KeyModifiers
