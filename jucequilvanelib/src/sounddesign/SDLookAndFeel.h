#pragma once
// The look and feel of the sound-designer views: the system's base look and
// feel with white-on-black scroll bars, flat or half-rounded button
// backgrounds, toggle buttons drawn as a white triangle and button texts of
// several lines kept whole. Each view holds
// its own instance, declared before the controls that use it.

#include "ALookAndFeel.h"

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
class SDLookAndFeel : public BaseLookAndFeel
{
public:
    SDLookAndFeel();
    ~SDLookAndFeel() override;

    void drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool vertical,
                       int thumbStart, int thumbSize, bool mouseOver, bool mouseDown) override;
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background, bool highlighted,
                              bool down) override;
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;
    /** The base font; for a text of several lines one small enough that each line fits the
        button's width and all of them its height (the base font wraps such lines again and
        the button cuts them). */
    juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;
};
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
