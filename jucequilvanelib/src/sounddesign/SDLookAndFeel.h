#pragma once
// The look and feel of the sound-designer views: the system's base look and
// feel with white-on-black scroll bars, flat or half-rounded button
// backgrounds and toggle buttons drawn as a white triangle. Each view holds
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
};
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
