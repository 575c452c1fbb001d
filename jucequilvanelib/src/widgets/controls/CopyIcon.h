#pragma once
// The copy/paste marker on each copyable block: a glyph (the component's
// text) drawn on a disc. A copy selector drives a group of them: it sets
// their mode (copy or paste) and glyph, reports each icon's status through
// "UpdateStatus" (index from 0, status 0 idle, 1 selected, 2 highlighted,
// 3 active) and starts a short colour flash on the icon that was clicked.

#include "widgets/common/DrawnControl.h"

#include <juce_events/juce_events.h>

#include <array>

namespace Quilvane::JuceQuilvaneLib
{
class CopyIcon : public DrawnControl, private juce::Timer
{
public:
    static constexpr int kFlashTickMs = 20;
    /** [0] default glyph, [1] selected glyph, [2] active glyph, [3] default
        disc, [4] selected disc, [5] active disc, [6] current disc, [7] current glyph. */
    using Colours = std::array<juce::Colour, 8>;

    CopyIcon(const std::string& name, int index, bool hover, bool showOnCopy);
    ~CopyIcon() override;

    /** "copyicon": the colours, "hover", "show-on-copy", "index", "sc-style",
        "tooltip-copy" and "tooltip-paste". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** The slot "UpdateStatus": only for the icon whose index is `index` + 1. */
    void UpdateStatus(int index, int status);
    /** 0 copy, 1 paste. */
    void SetMode(int mode);
    /** What the copy selector does on a click in copy mode. */
    void StartFlash();
    void FlashTick();

    int GetStatus() const { return mStatus; }
    int GetMode() const { return mMode; }
    int GetIndex() const { return mIndex; }
    bool IsFlashing() const { return isTimerRunning(); }
    const Colours& GetColours() const { return mColours; }
    juce::Colour GetGlyphColour() { return GetDrawable().GetTextPart().GetColour(); }
    juce::Colour GetDiscColour() { return GetDrawable().GetBackground().GetColour(); }
    juce::Colour GetHoverColour() const { return mHoverColour; }

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void PaintBackground(juce::Graphics& g) override;

private:
    void timerCallback() override;
    /** The (glyph, disc) pair of a status. */
    std::pair<juce::Colour, juce::Colour> StatusColours(int status) const;
    void ShowColours(juce::Colour glyph, juce::Colour disc);

    int mIndex;
    bool mFlashing = false;
    int mFlashCycles = 0;
    int mFlashStep = 0;
    int mStatus = 0;
    int mMode = 0;
    bool mHoverEnabled;
    bool mShowOnCopy;
    bool mStandardStyle = false;
    Colours mColours{};
    juce::Colour mHoverColour{0x00FFFFFFu};
    std::string mCopyTooltip;
    std::string mPasteTooltip;
};
} // namespace Quilvane::JuceQuilvaneLib
