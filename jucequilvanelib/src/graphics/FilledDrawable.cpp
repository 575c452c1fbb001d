#include "graphics/FilledDrawable.h"

#include "Utils/AColour.h"
#include "Utils/XMLUtils.h"
#include "graphics/DrawableXml.h"

namespace Quilvane::JuceQuilvaneLib
{
using DeclarativeUI::AttributesMap;
using DeclarativeUI::AttributeValue;

const AttributesMap& FilledDrawable::GetAttributesMap() const
{
    static const AttributesMap kMap = [] {
        AttributesMap map("filled-drawable");
        map.Define<FilledDrawable>(
            "color", AttributesMap::Kind::kColour, AttributeValue(AttributeValue::Colour{0x00FFFFFFu}),
            [](const FilledDrawable& d) { return AttributeValue::Colour{d.GetColour().getARGB()}; },
            [](FilledDrawable& d, const AttributeValue& v) { d.SetColour(juce::Colour(v.ToColour())); });
        map.Define<FilledDrawable>(
            "gradient", AttributesMap::Kind::kBool, AttributeValue(false),
            [](const FilledDrawable& d) { return d.IsGradientEnabled(); },
            [](FilledDrawable& d, const AttributeValue& v) { d.SetGradientEnabled(v.ToBool()); });
        Gradient::AddAttributesToMap<FilledDrawable>(map, &FilledDrawable::GetGradientForWrite,
                                                     &FilledDrawable::GetGradient, {});
        return map;
    }();
    return kMap;
}

juce::Colour FilledDrawable::GetColour() const
{
    const auto* colour = FindUp(this, &FilledDrawable::mColour);
    return colour != nullptr ? *colour : juce::Colour(0x00000000u);
}

bool FilledDrawable::IsGradientEnabled() const
{
    const auto* enabled = FindUp(this, &FilledDrawable::mGradientEnabled);
    return enabled != nullptr && *enabled;
}

const Gradient& FilledDrawable::GetGradient() const
{
    const auto* gradient = FindUp(this, &FilledDrawable::mGradient);
    return gradient != nullptr ? *gradient : Gradient::Default();
}

Gradient& FilledDrawable::GetGradientForWrite()
{
    if (!mGradient)
    {
        const Gradient effective = GetGradient();
        mGradient.emplace().CopyFrom(effective);
    }
    return *mGradient;
}

const DrawableShape& FilledDrawable::GetShape() const
{
    const auto* shape = FindUp(this, &FilledDrawable::mShape);
    return shape != nullptr ? *shape : DrawableShape::Default();
}

FilledDrawable FilledDrawable::Flattened() const
{
    FilledDrawable flat(*this);
    flat.mColour = GetColour();
    flat.mGradient = GetGradient();
    flat.mGradientEnabled = IsGradientEnabled();
    flat.mShape = GetShape();
    flat.Detach();
    return flat;
}

void FilledDrawable::InitFromXML(const Node* node, const Node* style, const DeclarativeUI::SShared& shared,
                                 const std::string& prefix, bool readBounds)
{
    const auto* colour = XMLUtils::FindAttributeWithFallback(prefix + "color", node, style);
    if (colour != nullptr)
        mColour = AColour::GetColourFromAttribute(colour, shared);
    else
        mColour.reset();
    mGradientEnabled = DrawableXml::GetOptionalBool("gradient", prefix, node, style, shared);
    mGradient = Gradient::LoadOptionalFromXML(node, style, shared, prefix);
    if (readBounds)
        LoadBounds(node, style, shared, prefix);
}

void FilledDrawable::Paint(juce::Graphics& g)
{
    const DrawableShape& shape = GetShape();
    if (shape != DrawableShape::Default())
    {
        FillShape(g, shape);
        return;
    }
    DrawableShape rectangle;
    rectangle.bounds = GetPartRect();
    FillShape(g, rectangle);
}

void FilledDrawable::FillShape(juce::Graphics& g, const DrawableShape& shape) const
{
    if (shape.bounds.getWidth() <= 0 || shape.bounds.getHeight() <= 0)
        return;
    const juce::Colour colour = GetColour();
    const bool gradient = IsGradientEnabled();
    if (!gradient && colour.getAlpha() == 0)
        return;
    const juce::Graphics::ScopedSaveState state(g);
    if (gradient)
        g.setFillType(Gradient::ToFillType(GetGradient(), shape.bounds, colour));
    else
        g.setColour(colour);
    switch (shape.kind)
    {
    case DrawableShape::Kind::Rectangle:
        g.fillRect(shape.bounds);
        break;
    case DrawableShape::Kind::Path:
        g.fillPath(shape.path);
        break;
    case DrawableShape::Kind::Ellipse:
        g.fillPath(DrawableShape::BuildPath(shape));
        break;
    }
}
} // namespace Quilvane::JuceQuilvaneLib
