#pragma once
// The vector-drawn rotary knob ("softknob"): a ring between a left and a
// right angle holding the value span, an optional centre disc with a value
// marker and a text, end markers and a border. Angles are radians clockwise
// from the top; the ring and centre sizes have a hover form.

#include "widgets/sliders/ISlider.h"

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class SoftKnob : public ISlider
{
public:
    static constexpr juce::uint32 kUnsetColour = 0x00FFFFFFu;

    SoftKnob(const std::string& name, const ISliderAttribute& settings,
             DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<unsigned>& paramIds);

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void SetSpecificAttributes(const rapidxml::xml_node<>* node, DeclarativeUI::SShared& shared) override;
    const DeclarativeUI::AttributesMap& GetAttributesMap() const override;
    void PaintBackground(juce::Graphics& g) override;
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
    void DrawValueMarker(juce::Graphics& g, juce::Colour first, juce::Colour second, int paramId,
                         float position) override;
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

protected:
    bool RegisterSlotImpl(const std::string& name) override;
    /** The arc primitive: fills (or strokes) the ring segment from `start`
        over `length` (normalised values) at radius factor g and thickness t. */
    void PaintArc(juce::Graphics& g, juce::Colour colour, bool fill, bool clamp, float start, float length,
                  float radiusFactor, float thickness, float strokeWidth, float glow = 0.0f);
    void PaintRing(juce::Graphics& g);
    /** The background image ("bg-image") stretched over the knob. */
    virtual void PaintBackgroundImage(juce::Graphics& g);
    /** The centre disc, then its text and value marker. */
    virtual void PaintCenter(juce::Graphics& g, bool centreHovered);
    void PaintCenterText(juce::Graphics& g);
    void PaintCenterValue(juce::Graphics& g);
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
    float mRingOutlineThickness = 0.0f;
    juce::Colour mRingOutlineColour{0xFF808080u};
    juce::Colour mRingHoverColour{kUnsetColour};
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
    std::string mCenterText;
    juce::Colour mCenterTextColour{0xFFFFFFFFu};
    float mCenterTextSize = 20.0f;

    bool mFeaturesInterceptCenter = false;
    int mHoverZone = 2;
};
} // namespace Quilvane::JuceQuilvaneLib
