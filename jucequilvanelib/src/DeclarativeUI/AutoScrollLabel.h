#pragma once
// A one-line label whose text, when wider than the label, scrolls back and
// forth while the pointer is over it (or while its owner asks it to).

#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

namespace rapidxml
{
template <class Ch>
class xml_node;
}

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}

class AutoScrollLabel : public DeclarativeUI::SmartComponent, private juce::Timer
{
public:
    static constexpr int kStepMs = 40;

    explicit AutoScrollLabel(const std::string& name) : SmartComponent(name) {}

    /** The label of a GUI element: its text colour from "text-color" (white when
        absent) and its font height from "font-size" (14 when absent). */
    static std::unique_ptr<AutoScrollLabel> Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                                   DeclarativeUI::SShared& shared);

    /** Sets the text and measures how far it overflows the label. */
    void SetText(std::string_view text) override;
    /** The label width minus the text width: negative when the text overflows. */
    int GetOverflow() const { return mOverflow; }
    /** What the pointer's entry does: scrolling starts when the text overflows. */
    void StartScrolling();
    /** What the pointer's exit does: scrolling stops, the text returns to its start. */
    void StopScrolling();
    bool IsScrolling() { return isTimerRunning(); }
    int GetScrollOffset() const { return mOffset; }

    void SetFont(const juce::Font& font) { mFont = font; }
    using DeclarativeUI::SmartComponent::SetFont;
    void SetTextColour(juce::Colour colour) override { mColour = colour; }

    void mouseEnter(const juce::MouseEvent&) override { StartScrolling(); }
    void mouseExit(const juce::MouseEvent&) override { StopScrolling(); }
    void resized() override;
    void paint(juce::Graphics& g) override;
    /** Paints its own look from its drawable's values: the drawable itself is not painted. */
    void PaintBackground(juce::Graphics& /*g*/) override {}

private:
    void timerCallback() override;
    void Measure();

    juce::Font mFont{14.0f};
    juce::Colour mColour{0xFFFFFFFF};
    int mOverflow = 0;
    int mOffset = 0;
    int mDirection = -1;
};
} // namespace Quilvane::JuceQuilvaneLib
