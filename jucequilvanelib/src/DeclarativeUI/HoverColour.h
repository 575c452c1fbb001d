#pragma once
// A component's hover colour ("hover-color"): the highlight that widgets lay
// over themselves while the pointer is over them. Kept with the component's
// properties; a component without one answers transparent white.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
/** The colour that stands for "no hover colour". */
inline constexpr juce::uint32 kNoHoverColour = 0x00FFFFFFu;

/** The component's hover colour; transparent white when it has none. */
juce::Colour GetHoverColour(const juce::Component& component);
/** Whether the component has a hover colour. */
bool HasHoverColour(const juce::Component& component);
/** Gives the component a hover colour; a colour (not transparent white) makes
    it repaint on the pointer's entry and exit. */
void SetHoverColour(juce::Component& component, juce::Colour colour);
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
