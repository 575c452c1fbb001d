#pragma once
// The editor's tooltip panel: a small speech bubble, drawn by the panel
// itself beside the hovered control, showing one tooltip line; or, instead of
// the bubble, a component that the GUI declares as the control's tooltip
// container, with the line's title and text in two of its named children.
// The message manager owns one panel and drives it.

#include "DeclarativeUI/ITooltipPanel.h"
#include "DeclarativeUI/TooltipEntry.h"
#include "widgets/painting/OpenGLRenderedSmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <climits>
#include <string>
#include <unordered_map>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class TooltipComponent : public OpenGLRenderedSmartComponent, public DeclarativeUI::ITooltipPanel, public juce::Timer
{
public:
    /** The marker file whose presence switches the tooltip mode on: the
        program-data folder + "/Quilvane/tooltipmode.txt". */
    static std::string MarkerFilePath();

    /** Probes the marker file once: the tooltip mode is on for the panel's
        whole life when the file opens for reading. */
    explicit TooltipComponent(const std::string& name, const std::string& markerFile = MarkerFilePath());

    /** Shows that component as the panel's body (null: the drawn bubble). */
    DeclarativeUI::SmartComponent& GetComponent() override { return *this; }
    void SetContainer(DeclarativeUI::SmartComponent* container) override;
    /** Fills the panel from the preferred line (else the first) and places it;
        an empty list changes nothing. */
    void SetEntries(const std::vector<TooltipEntry>& entries) override;
    /** Places the panel beside its target, in the panel's parent. */
    void UpdatePosition();

    /** What the message manager tells the panel when the pointer enters a
        control: the control, its anchor point (INT_MAX, INT_MAX: none), its
        three offsets (already scaled) and its "tooltip-on-left". */
    void Prepare(DeclarativeUI::SmartComponent* target, juce::Point<int> anchor, float leftOffset, float rightOffset,
                 float verticalOffset, bool onLeft) override;

    /** The one-shot delay before the first showing after a mouse enter. */
    void StartDelay(int delayMs) override;
    void StopDelay() override;
    bool IsDelayRunning() override { return isTimerRunning(); }

    void SetTextColour(juce::Colour colour) override { mTextColour = colour; }
    juce::Colour GetTextColour() const { return mTextColour; }
    void SetBackgroundColour(juce::Colour colour) override { mBackgroundColour = colour; }
    juce::Colour GetBackgroundColour() const { return mBackgroundColour; }
    void SetFont(const juce::Font& font) override { mFont = font; }
    using OpenGLRenderedSmartComponent::SetFont;
    const juce::Font& GetFont() const override { return mFont; }
    void SetJustification(juce::Justification justification) override { mJustification = justification; }
    juce::Justification GetJustification() const { return mJustification; }

    /** The bubble's current fill and text colours and its corner size. */
    juce::Colour GetFillColour() const { return mFillColour; }
    juce::Colour GetLineColour() const { return mLineColour; }
    float GetCornerSize() const { return mCornerSize; }
    float GetPointerLength() const { return mPointerLength; }
    bool IsOnLeft() const { return mOnLeft; }
    bool IsTooltipMode() const { return mTooltipMode; }
    DeclarativeUI::SmartComponent* GetTarget() const { return mTarget; }
    DeclarativeUI::SmartComponent* GetContainer() const { return mContainer; }

    void paint(juce::Graphics& g) override;
    void timerCallback() override { stopTimer(); }

    /** Makes the message managers' panels of this kind. */
    static void RegisterAsTooltipPanel();

private:
    struct CachedContainer
    {
        DeclarativeUI::SmartComponent* mContainer = nullptr;
        DeclarativeUI::SmartComponent* mNameChild = nullptr;
        DeclarativeUI::SmartComponent* mValueChild = nullptr;
    };

    void PaintBubble(juce::Graphics& g);
    void PlaceLeft(int x0, int y);

    juce::Colour mTextColour{0xFFFFFFFF};
    juce::Colour mBackgroundColour{0xFF000000};
    juce::Colour mFillColour{0xFF000000};
    juce::Colour mLineColour{0xFFFFFFFF};
    juce::Font mFont{14.0f};
    juce::Justification mJustification{juce::Justification::centred};
    float mCornerSize = 0.0f;
    float mLineHeight = 0.0f;
    float mPointerLength = 0.0f;
    float mPointerInset = 0.0f;
    DeclarativeUI::SmartComponent* mTarget = nullptr;
    juce::Point<int> mExplicitPosition{INT_MAX, INT_MAX};
    bool mOnLeft = false;
    bool mPrepared = true;
    float mLeftOffset = 0.0f;
    float mRightOffset = 0.0f;
    float mVerticalOffset = 0.0f;
    bool mTooltipMode = false;
    std::unordered_map<std::string, CachedContainer> mContainerCache;
    DeclarativeUI::SmartComponent* mContainer = nullptr;
    DeclarativeUI::SmartComponent* mNameChild = nullptr;
    DeclarativeUI::SmartComponent* mValueChild = nullptr;
};
} // namespace Quilvane::JuceQuilvaneLib
