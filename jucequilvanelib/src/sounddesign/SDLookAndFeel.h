#pragma once
// The look and feel of the sound-designer views: the system's base look and
// feel with white-on-black scroll bars, flat or half-rounded button
// backgrounds, toggle buttons drawn as a white triangle and button texts made
// small enough to stand whole. Each view holds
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
    /** The base font, made smaller until each line of the text fits the button's width and
        all of them its height (the base font cuts a long text short, and wraps the lines of a
        text of several lines again, which the button then cuts). */
    juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;
};

/** The font, made smaller (not below 9 pixels) until each line of the text fits `width` and
    all of them `height`; the font itself when the text fits. */
juce::Font FittedFont(const juce::Font& font, const juce::String& text, float width, float height);

/** Gives a row label of a page the label's usual font (15 pixels), made smaller until its text
    fits the label less `reservedRight` pixels on its right. */
void FitLabelFont(juce::Label& label, int reservedRight = 0);
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
