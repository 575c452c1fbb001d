#pragma once
// Two colours every component may be given in the GUI XML and that widgets
// lay over themselves: the hover colour ("hover-color"), while the pointer is
// over the component, and the disabled tint ("disable-color"), while it or an
// ancestor is disabled. Kept with the component's properties.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
/** The colour that stands for "no colour" (transparent white). */
inline constexpr juce::uint32 kNoHoverColour = 0x00FFFFFFu;
/** The disabled tint of a component that was given none: a translucent grey. */
inline constexpr juce::uint32 kDefaultDisabledTint = 0xD4555555u;

/** The component's hover colour; transparent white when it has none. */
juce::Colour GetHoverColour(const juce::Component& component);
/** Whether the component has a hover colour. */
bool HasHoverColour(const juce::Component& component);
/** Gives the component a hover colour; a colour (not transparent white) makes
    it repaint on the pointer's entry and exit. */
void SetHoverColour(juce::Component& component, juce::Colour colour);

/** The tint laid over the component while disabled; transparent white means none. */
juce::Colour GetDisabledTint(const juce::Component& component);
void SetDisabledTint(juce::Component& component, juce::Colour colour);
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
