#pragma once
// A slider drawn as a fader: a handle at the value, from images (normal,
// hover, disabled) or as a shape (rectangle, circle, moustache box) with its
// colours, border, corners, padding, shadow, glow, text and arrow glyphs. The
// handle can restrict the hit test, a click beside it jumps the value there,
// stepped parameters on vertical sliders drag at 0.5 / height per pixel, and
// the tooltip can follow the handle.

#include "widgets/sliders/features/SliderFeature.h"

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class WithFader : public SliderFeature
{
public:
    enum class SShape : unsigned
    {
        Rectangle = 0,
        Circle = 1,
        MoustacheBox = 2
    };

    WithFader();

    juce::Point<int> GetTooltipPosition() const override;

    bool HitTest(int x, int y);
    void Paint(juce::Graphics& g);
    bool HandleMouseEvent(int kind, const juce::MouseEvent& event, int& paramId);
    float GetDragSensitivity(const juce::MouseEvent& event, int paramId) const;

    static void AddAttributesToMap(DeclarativeUI::AttributesMap& map);
    void SetAttributes(const rapidxml::xml_node<>* node, const std::string& name, DeclarativeUI::SShared& shared,
                       const DeclarativeUI::ParametersAttributes& params);

    /** "rectangle", "circle" or "moustache-box"; else CException
        "<component>: Fader shape <text> doesn't exist." */
    static SShape ParseShape(const std::string& text, const std::string& componentName);
    /** Registers the handle image; an empty text needs a "fader-size". */
    void SetFaderImage(const std::string& componentName, const std::string& image);
    /** Registers the hover or disabled image (needs a main image). */
    void SetFaderStateImage(const std::string& componentName, const std::string& image, const std::string& stateKey,
                            const std::string& mainImage, const std::string& mainKey);
    /** The state image, when the slider has one, must have the given size. */
    void CheckImageSize(const std::string& image, const std::string& stateKey, int width, int height);
    void DrawHandleImage(juce::Graphics& g, juce::Rectangle<float> handle, const juce::Image& image, bool tint);
    void DrawHandleShape(juce::Graphics& g, juce::Rectangle<float> handle, juce::Colour colour);

    SShape mShape = SShape::Rectangle;
    float mSize = 0.0f;
    float mHoverSizeRatio = 1.0f;
    float mMoustacheBoxExternalSize = 0.0f;
    juce::Colour mColour{0x00000000u};
    juce::Colour mHoverColour{0x00000000u};
    juce::Colour mBorderColour{0x00000000u};
    juce::Colour mHoverBorderColour{0x00000000u};
    bool mGlow = false;
    float mGlowSize = 17.0f;
    float mCornersSize = 0.0f;
    int mPaddingWidth = 0;
    int mPaddingHeight = 0;
    juce::Colour mShadowColour{0xff000000u};
    float mShadowSize = 0.0f;
    float mShadowX = 0.0f;
    float mShadowY = 0.0f;
    float mBorderThickness = 0.0f;
    float mHoverBorderThickness = 0.0f;
    bool mJumpToMouse = true;
    bool mWithText = false;
    bool mWithStaticText = false;
    bool mEnableHitTest = false;
    float mHitBoxExpand = 0.0f;
    int mSavedDragReleasePos = 0;
    bool mForceDragReleasePos = false;
    bool mDisplayArrows = false;
    bool mDisplayArrowsHoverOnly = false;
    juce::Font mArrowsFont;
    float mArrowsSize = 15.0f;
    juce::Colour mArrowsColour{0xffffffffu};
    std::string mArrowNextIcon;
    std::string mArrowPrevIcon;
    float mArrowsSpacing = 0.0f;
    bool mTooltipTracking = false;

protected:
    /** The painted value in the slider's direction. */
    float FaderValue() const;
    /** The slider's height over the height recorded once the GUI was built. */
    float HeightRatio() const;
    /** Hovered, by the component's mouse-over test. */
    bool FaderHovered() const;
    /** The handle rectangle of the hit and jump tests at a value. */
    juce::Rectangle<float> HitBox(float value);
    /** The handle rectangle for a thickness at a value. */
    juce::Rectangle<float> HandleAt(float value, float thickness);
};
} // namespace Quilvane::JuceQuilvaneLib
