#pragma once
// The flat bar slider ("softbar"): a background rectangle, a value bar that
// grows from one end (or from the centre when bipolar), a centre line and a
// border, horizontal or vertical.

#include "DeclarativeUI/ShadowEffect.h"
#include "widgets/sliders/common/ISlider.h"

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class SoftBar : public ISlider
{
public:
    static constexpr juce::uint32 kUnsetColour = 0x00FFFFFFu;

    /** Which shapes a bar shadow is drawn with. */
    enum ShadowPosition
    {
        kAllShapes = 0,
        kForegroundShapes = 1,
        kBackgroundShapes = 2
    };
    /** Where the pointer is: over no part of the bar, over the main
        parameter's area, or over an area a feature gives another parameter. */
    enum MouseZone
    {
        kNoZone = 0,
        kMainParameterZone = 1,
        kOtherParameterZone = 2
    };

    /** "all", "foreground" or "background"; CException for another text. */
    static int ParseShadowPosition(const std::string& text, const std::string& context);
    /** Replaces the colour stops of the foreground's gradient (taking the
        inherited gradient first); a bad text is logged and changes nothing. */
    void SetForegroundGradientColor(const std::string& text);

    SoftBar(const std::string& name, const ISliderAttribute& settings,
            DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<unsigned>& paramIds);

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void SetSpecificAttributes(const rapidxml::xml_node<>* node, DeclarativeUI::SShared& shared) override;
    const DeclarativeUI::AttributesMap& GetAttributesMap() const override;
    void UpdateAfterChildrenLoading() override;
    void PaintBackground(juce::Graphics& g) override;
    /** Follows the mouse zone: a change sets the cursor and repaints. */
    void mouseMove(const juce::MouseEvent& event) override;
    /** Leaves every zone. */
    void mouseExit(const juce::MouseEvent& event) override;
    /** In the main parameter's zone, the press or drag goes to the main parameter. */
    bool HandleMouseEvent(int kind, const juce::MouseEvent& event, int& paramId) override;
    /** True while the pointer is over another parameter's area. */
    bool IsValueAreaHovered() const override { return mMouseZone == kOtherParameterZone; }
    int GetMouseZone() const { return mMouseZone; }

    bool IsBipolar() const override { return mBipolar; }
    juce::Rectangle<float> GetPositionForValue(float position, float size, float reference) override;
    void DrawValueSpan(juce::Graphics& g, juce::Colour first, juce::Colour second, bool mirrored, float start,
                       float length) override;
    void DrawValueMarker(juce::Graphics& g, juce::Colour first, juce::Colour second, int paramId,
                         float position) override;
    void DrawValueRange(juce::Graphics& g, juce::Colour first, juce::Colour second, int area, float low,
                        float high) override;
    /** A highlighted region drawn as the view's value range. */
    void PaintHighlightedRegion(juce::Graphics& g, juce::Colour colour, juce::Colour base, bool extremities,
                                bool hovered, float start, float end) override
    {
        DrawValueRange(g, colour, base, RangeFlags(extremities, hovered), start, end);
    }
    void RepaintValueChange(float oldPosition, float newPosition) override;
    void DrawMarkerAt(juce::Graphics& g, const SliderMarkerRecord& region, juce::Colour colour, juce::Colour second,
                      int paramId) override;
    /** The rectangle a value marker covers. */
    juce::Rectangle<float> GetMarkerRect(float position) const;

    /** The inner rectangle, centred in the component. */
    juce::Rectangle<float> GetInnerRect() const;
    /** The part of the inner rectangle between two positions. */
    juce::Rectangle<float> GetSpanRect(float from, float to, float thickness) const;

protected:
    bool RegisterSlotImpl(const std::string& name) override;
    /** One span of the value range, shortened by the gap, in the colour set. */
    void PaintSpanSegment(juce::Graphics& g, float start, float length, float thickness);
    /** The bar's fade when its foreground gradient has no colours: from the
        bar colour at the full end to clear (horizontal) or faint (vertical). */
    juce::ColourGradient DefaultBarGradient(juce::Rectangle<float> area, juce::Colour bar);
    /** Fills a bar shape with the current fill, then its shadows for the layer. */
    void FillBarShape(juce::Graphics& g, juce::Rectangle<float> area, float corner, bool foreground);
    /** Whether the background and the bar show their hover colours ("hover-behavior"). */
    bool IsHoverShown() const;

    int mMouseZone = kNoZone;
    float mInnerWidth = 1.0f;
    float mInnerHeight = 1.0f;
    float mSpanThickness = 1.0f;
    float mSpanGap = 0.0f;
    float mMarkerSize = 1.0f;
    /** The main parameter's handle along the bar, in pixels; 0 or less: none. */
    float mMainParamHandleSize = 0.0f;
    bool mBipolarEqualThickness = false;
    bool mShowSpanOutline = false;
    bool mBipolar = false;
    /** Handles span the whole component instead of the inner rectangle. */
    bool mFullPosition = true;
    juce::Colour mBarHoverColour{kUnsetColour};
    juce::Colour mCenterColour{kUnsetColour};
    /** The centre line crosses the inner rectangle only. */
    bool mInnerCenter = false;
    float mCenterThickness = 1.0f;
    /** The border's colour while the pointer is over the main parameter's area. */
    juce::Colour mBorderHoverColour{kUnsetColour};
    /** What shows the hover colours: 0 the main parameter's zone, 1 another
        parameter's zone, anything else the pointer over the bar or a drag. */
    int mHoverBehavior = 0;
    bool mReverseBarDrawing = false;
    InnerShadowEffect mInnerShadow;
    DropShadowEffect mDropShadow;
    int mInnerShadowPosition = kAllShapes;
    int mDropShadowPosition = kAllShapes;
    DeclarativeUI::SShared* mShared = nullptr;
};
} // namespace Quilvane::JuceQuilvaneLib
