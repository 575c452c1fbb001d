#include "graphics/ColouredPart.h"

#include "Utils/AColour.h"
#include "Utils/XMLUtils.h"
#include "graphics/DrawableXml.h"

namespace Quilvane::JuceQuilvaneLib
{
juce::Colour ColouredPart::GetColour() const
{
    const auto* colour = FindUp(this, &ColouredPart::mColour);
    return colour != nullptr ? *colour : juce::Colour(0x00000000u);
}

bool ColouredPart::IsGradientEnabled() const
{
    const auto* enabled = FindUp(this, &ColouredPart::mGradientEnabled);
    return enabled != nullptr && *enabled;
}

const Gradient& ColouredPart::GetGradient() const
{
    const auto* gradient = FindUp(this, &ColouredPart::mGradient);
    return gradient != nullptr ? *gradient : Gradient::Default();
}

Gradient& ColouredPart::GetGradientForWrite()
{
    if (!mGradient)
    {
        const Gradient effective = GetGradient();
        mGradient.emplace().CopyFrom(effective);
    }
    return *mGradient;
}

const DrawableShape& ColouredPart::GetShape() const
{
    const auto* shape = FindUp(this, &ColouredPart::mShape);
    return shape != nullptr ? *shape : DrawableShape::Default();
}

void ColouredPart::LoadLook(const Node* node, const Node* style, const DeclarativeUI::SShared& shared,
                            const std::string& prefix)
{
    if (const auto* colour = XMLUtils::FindAttributeWithFallback(prefix + "color", node, style))
        mColour = AColour::GetColourFromAttribute(colour, shared);
    else
        mColour.reset();
    mGradientEnabled = DrawableXml::GetOptionalBool("gradient", prefix, node, style, shared);
    mGradient = Gradient::LoadOptionalFromXML(node, style, shared, prefix);
}

bool ColouredPart::ApplyFill(juce::Graphics& g, juce::Rectangle<float> bounds, float margin) const
{
    const juce::Colour colour = GetColour();
    if (IsGradientEnabled())
        g.setFillType(Gradient::ToFillType(GetGradient(), bounds, colour, margin));
    else if (colour.getAlpha() == 0)
        return false;
    else
        g.setColour(colour);
    return true;
}

DrawableShape ColouredPart::ShapeToPaint() const
{
    const DrawableShape& shape = GetShape();
    if (shape != DrawableShape::Default())
        return shape;
    DrawableShape rectangle;
    rectangle.bounds = GetPartRect();
    return rectangle;
}

void ColouredPart::FlattenLookInto(ColouredPart& copy) const
{
    copy.mColour = GetColour();
    copy.mGradient = GetGradient();
    copy.mGradientEnabled = IsGradientEnabled();
    copy.mShape = GetShape();
    copy.Detach();
}
} // namespace Quilvane::JuceQuilvaneLib
