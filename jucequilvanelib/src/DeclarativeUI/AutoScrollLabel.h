#pragma once
// A one-line label whose text, when wider than the label, scrolls while the
// pointer is over it (or while its owner asks it to): it waits, moves one
// pixel per period to the text's end and, by default, waits there and comes
// back, for as long as the pointer stays.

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
    static constexpr float kDefaultScrollPeriodMs = 60.0f;
    static constexpr float kDefaultScrollDelayMs = 500.0f;

    explicit AutoScrollLabel(const std::string& name) : SmartComponent(name) {}
    ~AutoScrollLabel() override { stopTimer(); }

    /** The label of a GUI element: its text colour from "text-color" (white when
        absent), its font height from "font-size" (14 when absent), and its
        timing from "scroll-period" (10 to 1000 ms, 60 by default), "scroll-delay"
        (0 to 2000 ms, 500 by default) and "reverse-scroll" (true by default),
        each from the element or its style. A number outside its range is
        logged and the default kept. */
    static std::unique_ptr<AutoScrollLabel> Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                                   DeclarativeUI::SShared& shared);

    /** Sets the text and measures it again; a text that now fits stops moving. */
    void SetText(std::string_view text) override;
    /** The label width minus the width of the text with a space at each end:
        negative when the text overflows. */
    int GetOverflow() const;
    bool NeedsScroll() const { return mNeedsScroll; }
    /** What the pointer's entry does: an overflowing text starts its scroll from
        the beginning. */
    void StartScrolling();
    /** What the pointer's exit does: scrolling stops, the text returns to its start. */
    void StopScrolling();
    bool IsScrolling() const { return isTimerRunning(); }
    /** The text's current shift to the left, 0 or negative, in pixels. */
    float GetScrollOffset() const { return mOffset; }
    /** One period of the scroll: what the timer runs. */
    void AdvanceScroll();

    float GetScrollPeriod() const { return mScrollPeriod; }
    float GetScrollDelay() const { return mScrollDelay; }
    bool GetReverseScroll() const { return mReverseScroll; }
    /** The timing; the values are used as given. */
    void SetScrollTiming(float periodMs, float delayMs, bool reverse);

    void SetFont(const juce::Font& font);
    using DeclarativeUI::SmartComponent::SetFont;
    void SetTextColour(juce::Colour colour) override { mColour = colour; }

    void mouseEnter(const juce::MouseEvent&) override { StartScrolling(); }
    void mouseExit(const juce::MouseEvent&) override { StopScrolling(); }
    void resized() override;
    void paint(juce::Graphics& g) override;
    /** Paints its own look from its drawable's values: the drawable itself is not painted. */
    void PaintBackground(juce::Graphics& /*g*/) override {}

private:
    void timerCallback() override { AdvanceScroll(); }
    void Measure();

    juce::Font mFont{14.0f};
    juce::Colour mColour{0xFFFFFFFF};
    bool mNeedsScroll = false;
    /** The text with one space added at each end, in the label's font. */
    float mTextWidth = 0.0f;
    float mScrollDelay = kDefaultScrollDelayMs;
    float mScrollPeriod = kDefaultScrollPeriodMs;
    bool mReverseScroll = true;
    /** Overflow in pixels times the period. */
    float mScrollDuration = 0.0f;
    /** Label width minus text width, 0 or negative. */
    float mMaxOffset = 0.0f;
    float mElapsed = 0.0f;
    float mOffset = 0.0f;
    float mDirection = 0.0f;
};
} // namespace Quilvane::JuceQuilvaneLib
