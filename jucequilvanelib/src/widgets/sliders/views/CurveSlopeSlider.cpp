#include "widgets/sliders/views/CurveSlopeSlider.h"

#include "widgets/sliders/common/SliderAttributeMaps.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/XMLUtils.h"

#include <algorithm>
#include <cfloat>

namespace Quilvane::JuceQuilvaneLib
{
using Node = rapidxml::xml_node<>;

std::unique_ptr<DeclarativeUI::SmartComponent> CurveSlopeSlider::Create(const Node* element, const std::string& name,
                                                                        DeclarativeUI::SShared& shared)
{
    return CreateView<CurveSlopeSlider>(element, name, shared);
}

void CurveSlopeSlider::SetSpecificAttributes(const Node* node, DeclarativeUI::SShared& shared)
{
    if (node == nullptr)
        return;
    const Node* style = DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, node->first_attribute("predefined-style"));
    mRising = XMLUtils::GetBoolAttribute("rising", node, style, shared, true);
    mMargin = static_cast<float>(XMLUtils::GetDoubleAttributeMax("margin", node, style, shared, 6.0, FLT_MAX));
    mCurveSize = static_cast<float>(XMLUtils::GetDoubleAttributeMax("curve-size", node, style, shared, 4.0, FLT_MAX));
    // A rising curve bends toward the top-left at the minimum: its drag runs reversed.
    mReverse = mRising;
}

void CurveSlopeSlider::UpdateCursor()
{
    setMouseCursor(PassesDisabledGate() ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
}

void CurveSlopeSlider::UpdateAfterChildrenLoading()
{
    UpdateCursor();
    mInitialHeight = getHeight();
}

void CurveSlopeSlider::enablementChanged()
{
    UpdateCursor();
    repaint();
}

juce::Rectangle<float> CurveSlopeSlider::GetSquare() const
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float side = std::min(w, h) - 2.0f * GetRenderScale() * mMargin;
    return {(w - side) * 0.5f, (h - side) * 0.5f, side, side};
}

juce::Point<float> CurveSlopeSlider::GetControlPoint() const
{
    const juce::Rectangle<float> square = GetSquare();
    const float v = GetPosition(-1);
    if (mRising)
        return {square.getX() + (1.0f - v) * square.getWidth(), square.getY() + (1.0f - v) * square.getHeight()};
    return {square.getX() + v * square.getWidth(), square.getY() + (1.0f - v) * square.getHeight()};
}

void CurveSlopeSlider::PaintBackground(juce::Graphics& g)
{
    const juce::Colour background = ADrawable::GetBackground().GetColour();
    if (background.getAlpha() != 0)
    {
        g.setColour(background);
        g.fillRect(getLocalBounds());
    }
    // Without a bound parameter there is no value to bend the curve to.
    if (GetParamController(mParamIdxToPaint) == nullptr)
        return;
    const juce::Rectangle<float> square = GetSquare();
    juce::Path curve;
    if (mRising)
    {
        curve.startNewSubPath(square.getBottomLeft());
        curve.quadraticTo(GetControlPoint(), square.getTopRight());
    }
    else
    {
        curve.startNewSubPath(square.getTopLeft());
        curve.quadraticTo(GetControlPoint(), square.getBottomRight());
    }
    g.setColour(ADrawable::GetTextPart().GetColour());
    g.strokePath(curve, juce::PathStrokeType(mCurveSize * GetRenderScale(), juce::PathStrokeType::curved,
                                             juce::PathStrokeType::butt));
}
const DeclarativeUI::AttributesMap& CurveSlopeSlider::GetAttributesMap() const
{
    static const DeclarativeUI::AttributesMap map = [this] {
        using namespace SliderMaps;
        AttributesMap built = CopyOf(ISlider::GetAttributesMap(), "curveslopeslider");
        Field(built, "curve-size", &CurveSlopeSlider::mCurveSize, 4.0f, true);
        Field(built, "margin", &CurveSlopeSlider::mMargin, 6.0f, true);
        Field(built, "rising", &CurveSlopeSlider::mRising, true, true);
        return built;
    }();
    return map;
}
} // namespace Quilvane::JuceQuilvaneLib
