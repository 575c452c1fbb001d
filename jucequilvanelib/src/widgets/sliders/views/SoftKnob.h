#pragma once
// The vector-drawn rotary knob ("softknob"): a ring between a left and a
// right angle holding the value span, an optional centre disc with a value
// marker and a text, end markers and a border. Angles are radians clockwise
// from the top; the ring and centre sizes have a hover form.

#include "DeclarativeUI/ShadowEffect.h"
#include "graphics/Gradient.h"
#include "widgets/sliders/common/ISlider.h"

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class SoftKnob : public ISlider
{
public:
    static constexpr juce::uint32 kUnsetColour = 0x00FFFFFFu;

    /** Where the centre disc (or its shadow) is painted among the layers. */
    enum CenterShadowPosition
    {
        kUnderEverything = 0,
        kOverOutlines = 1,
        kOverOutlinesRing = 2
    };

    /** Which arcs a ring shadow is drawn with. */
    enum RingShadowPosition
    {
        kAllArcs = 0,
        kForegroundArcs = 1,
        kBackgroundArcs = 2
    };

    /** A ring drawn on the centre disc's edge: a plain colour, or a linear
        gradient from a lighter to a darker form of the disc colour. */
    struct CenterOutline
    {
        float thickness = 0.0f;
        float contrast = 0.1f;
        bool gradient = false;
        bool followValue = false;
        float gradientSize = 1.0f;
        float gradientAngle = 0.0f;
        juce::Colour startColour{kUnsetColour};
        juce::Colour endColour{kUnsetColour};
        juce::Colour colour{kUnsetColour};
        juce::Colour hoverColour{kUnsetColour};
    };

    SoftKnob(const std::string& name, const ISliderAttribute& settings,
             DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<unsigned>& paramIds);

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void SetSpecificAttributes(const rapidxml::xml_node<>* node, DeclarativeUI::SShared& shared) override;
    const DeclarativeUI::AttributesMap& GetAttributesMap() const override;
    void PaintBackground(juce::Graphics& g) override;
    /** The text in the centre ("center-text-display"): the fixed text, the
        parameter's value text, or with "center-text-signed-percent" the
        value's distance from the centre as a signed whole per cent. */
    std::string CenterText();
    /** A normalised value's distance from the centre, -100 % to +100 %
        ("+25 %", "0 %", "-60 %"), clamped into 0..1 first. */
    static std::string SignedPercentText(float normalised);
    bool hitTest(int x, int y) override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;

    bool IsBipolar() const override { return mBipolar; }
    juce::Rectangle<float> GetPositionForValue(float position, float size, float reference) override;
    void DrawValueSpan(juce::Graphics& g, juce::Colour first, juce::Colour second, bool mirrored, float start,
                       float length) override;
    void DrawValueRange(juce::Graphics& g, juce::Colour first, juce::Colour second, int flags, float from,
                        float to) override;
    /** A highlighted region drawn as the view's value range. */
    void PaintHighlightedRegion(juce::Graphics& g, juce::Colour colour, juce::Colour base, bool extremities,
                                bool hovered, float start, float end) override
    {
        DrawValueRange(g, colour, base, RangeFlags(extremities, hovered), start, end);
    }
    void DrawValueMarker(juce::Graphics& g, juce::Colour first, juce::Colour second, int paramId,
                         float position) override;
    /** The marker, then the arc from the record's low to its high end, fading
        in towards the marker and out towards the high end. */
    void DrawMarkerAt(juce::Graphics& g, const SliderMarkerRecord& record, juce::Colour first, juce::Colour second,
                      int paramId) override;
    /** Repaints the marker areas of the old and the new value only. */
    void RepaintValueChange(float oldPosition, float newPosition) override;
    /** Repaints the ring's box between two values only. */
    void RepaintValueArea(float from, float to) override;
    /** The value marker's arc at a value (the middle of the ring, the marker's width). */
    juce::Path BuildValueMarkerPath(float position) const;
    /** The box of the ring between two values, in whole pixels, grown by half
        the ring's width and three pixels. */
    juce::Rectangle<int> GetRingSegmentBounds(float from, float to) const;
    bool HandleMouseEvent(int kind, const juce::MouseEvent& event, int& paramId) override;
    bool FeaturesHandleMouse() const override;
    bool IsValueAreaHovered() const override;

    /** The angle of a normalised value: -left angle at 0, angle at 1. */
    float AngleOf(float position) const { return (mAngle + mLeftAngle) * position - mLeftAngle; }
    /** Half the smaller side (integer halves), the base of every radius. */
    float HalfSize() const;
    float EffectiveRadius() const;
    float EffectiveRingThickness() const;
    float EffectiveCenterSize() const;
    /** The "hittest-radius" rule alone: everywhere when the radius is not
        positive, else within that fraction of half the smaller side. */
    bool HitsWithinRadius(int x, int y) const;
    int GetHoverZone() const { return mHoverZone; }
    /** The value span's gradient ("ring-" gradient attributes), used while
        the foreground's "gradient" is on. */
    const Gradient& GetRingGradient() const { return mRingGradient; }
    Gradient& GetRingGradientForWrite() { return mRingGradient; }

protected:
    bool RegisterSlotImpl(const std::string& name) override;
    /** The arc primitive: fills (or strokes) the ring segment from `start`
        over `length` (normalised values) at radius factor g and thickness t. */
    void PaintArc(juce::Graphics& g, juce::Colour colour, bool fill, bool clamp, float start, float length,
                  float radiusFactor, float thickness, float strokeWidth, float glow = 0.0f,
                  const Gradient* gradient = nullptr, bool gradientFit = false);
    void PaintRing(juce::Graphics& g);
    /** The ring's overlay: the hover highlight while the ring is hovered, the
        disabled tint while disabled. */
    void PaintOverlayRing(juce::Graphics& g, float thickness, bool hovered);
    /** A line of one pixel along the middle of the ring between two values. */
    void PaintSpanOutline(juce::Graphics& g, juce::Colour colour, float from, float to, float glow);
    /** The background image ("bg-image") stretched over the knob. */
    virtual void PaintBackgroundImage(juce::Graphics& g);
    /** The centre disc, then its text and value marker. */
    virtual void PaintCenter(juce::Graphics& g, bool centreHovered);
    void PaintCenterText(juce::Graphics& g);
    void PaintCenterValue(juce::Graphics& g);
    void PaintCenterShadow(juce::Graphics& g, bool hovered);
    /** The outer and extra outlines, widest first, on the disc's edge. */
    void PaintCenterOuterOutlines(juce::Graphics& g, bool hovered, juce::Colour base);
    void PaintCenterOutline(juce::Graphics& g, const CenterOutline& outline, float thickness, juce::Colour base,
                            bool hovered);
    /** The disc of the centre's radius, four cubic segments from the top. */
    juce::Path CenterDisc() const;
    /** The painted value as shown: reversed when asked, within 0..1. */
    float ShownValue() const;
    /** The shadow of a stroked path (the arc's band or the value marker). */
    void PaintArcShadow(juce::Graphics& g, const ShadowEffect& shadow, const juce::Path& path, bool roundedCaps,
                        float width);
    /** The colour with the disabled tint laid over it while disabled. */
    juce::Colour Tinted(juce::Colour colour) const;
    /** The centre disc's radius with the hover forms. */
    float CenterRadius() const { return HalfSize() * EffectiveCenterSize() * EffectiveRadius(); }

    float mAngle = 2.670354f;
    float mLeftAngle = 2.670354f;
    float mRadius = 1.0f;
    float mHoverRadius = 1.0f;
    float mRingThickness = 0.4f;
    float mHoverRingThickness = 0.4f;
    float mInnerRingThickness = 0.133f;
    bool mRingRoundedCorners = false;
    bool mRingDiscrete = false;
    int mRingDiscreteNbValues = 0;
    float mRingDiscreteValuesRadius = 10.0f;
    float mSpanGlow = 0.0f;
    /** The span hook's glow while the ring zone is hovered. */
    float mSpanHoverGlow = 0.0f;
    /** The span hook's thin guide along the ring, open at the span's start. */
    bool mShowSpanOutline = false;
    /** The opacity of the mirrored side of a span. */
    float mBipolarSideOpacity = 1.0f;
    bool mValueMarkerRounded = false;
    bool mHoverColourOnRing = true;
    bool mCenterTextValueUnitDisplay = false;
    bool mCenterTextValueDisplayMapping = true;
    float mRingOutlineThickness = 0.0f;
    bool mRingOutline3D = false;
    juce::Colour mRingOutlineColour{0xFF808080u};
    juce::Colour mRingHoverColour{kUnsetColour};
    Gradient mRingGradient;
    /** "ring-gradient-fit": the span's gradient follows the span's ends. */
    bool mRingGradientFit = true;
    bool mBipolar = false;
    bool mReverseRingDrawing = false;
    float mValueMarkerWidth = 0.03f;
    float mBackgroundSpanMin = 0.0f;
    float mBackgroundSpanMax = 1.0f;
    juce::Colour mMaxAngleColour{kUnsetColour};
    juce::Colour mBorderHoverColour{kUnsetColour};
    float mHitTestRadius = 0.0f;

    float mCenterSize = 0.0f;
    float mHoverCenterSize = 0.0f;
    juce::Colour mCenterColour{kUnsetColour};
    juce::Colour mCenterHoverColour{kUnsetColour};
    juce::Colour mCenterValueColour{kUnsetColour};
    juce::Colour mCenterValueMinColour{kUnsetColour};
    juce::Colour mCenterValueMaxColour{kUnsetColour};
    bool mHasVisibleCenter = false;
    float mCenterValueThickness = 0.2f;
    float mCenterValueWidth = 0.6f;
    float mCenterValueStart = 0.0f;
    bool mRoundedCenterValue = false;
    bool mCenterTextDisplay = false;
    bool mCenterTextDisplayValue = false;
    bool mCenterTextSignedPercent = false;
    std::string mCenterText;
    juce::Colour mCenterTextColour{0xFFFFFFFFu};
    float mCenterTextSize = 20.0f;
    bool mCenterTextAutoRotate = false;
    juce::Font mCenterTextFont{20.0f};
    bool mCenterGradientOn = false;
    Gradient mCenterGradient;
    bool mCenterNoise = false;
    float mCenterNoiseAlpha = 1.0f;
    bool mCenterValueDisplayAsIcon = false;
    juce::Colour mCenterValueIconColour{kUnsetColour};
    std::string mCenterValueIconText = "\xEE\xA4\x93";
    float mCenterValueIconSize = 20.0f;
    float mCenterValueIconPosition = 1.0f;
    juce::Font mCenterValueIconFont{20.0f};
    CenterOutline mCenterOutline{0.0f, 0.1f, true};
    CenterOutline mCenterOuterOutline;
    CenterOutline mCenterExtraOutline;
    bool mCenterShadow = false;
    bool mCenterHoverShadow = false;
    int mCenterShadowPosition = kUnderEverything;
    int mCenterPosition = kOverOutlinesRing;
    juce::Colour mShadowColour{0x90000000u};
    juce::Colour mShadowHoverColour{0x90000000u};
    float mShadowOffsetXFactor = 4.0f;
    float mShadowOffsetYFactor = 4.0f;
    float mCenterShadowSize = 0.0f;
    InnerShadowEffect mRingInnerShadow;
    DropShadowEffect mRingDropShadow;
    int mRingInnerShadowPosition = kAllArcs;
    int mRingDropShadowPosition = kAllArcs;
    DropShadowEffect mCenterValueDropShadow;

    bool mFeaturesInterceptCenter = false;
    int mHoverZone = 2;
};
} // namespace Quilvane::JuceQuilvaneLib
