#include "graphics/StrokeDrawable.h"

#include "graphics/DrawableXml.h"

namespace Quilvane::JuceQuilvaneLib
{
using DeclarativeUI::AttributesMap;
using DeclarativeUI::AttributeValue;

const AttributesMap& StrokeDrawable::GetAttributesMap() const
{
    static const AttributesMap kMap = [] {
        AttributesMap map("stroke-drawable");
        map.Define<StrokeDrawable>(
            "thickness", AttributesMap::Kind::kFloat, AttributeValue(0.0f),
            [](const StrokeDrawable& d) { return d.GetThickness(); },
            [](StrokeDrawable& d, const AttributeValue& v) { d.SetThickness(v.ToFloat()); });
        map.Define<StrokeDrawable>(
            "dash-length", AttributesMap::Kind::kFloat, AttributeValue(0.0f),
            [](const StrokeDrawable& d) { return d.GetDashLength(); },
            [](StrokeDrawable& d, const AttributeValue& v) { d.SetDashLength(v.ToFloat()); });
        AddLookEntries<StrokeDrawable>(map);
        return map;
    }();
    return kMap;
}

std::optional<float> StrokeDrawable::ScaledLength(std::optional<float> StrokeDrawable::*member) const
{
    const StrokeDrawable* setter = FindSetter(this, member);
    if (setter == nullptr)
        return std::nullopt;
    return *(setter->*member) * setter->GetRenderScale();
}

float StrokeDrawable::GetThickness() const
{
    return ScaledLength(&StrokeDrawable::mThickness).value_or(0.0f);
}

void StrokeDrawable::SetThickness(float thickness)
{
    Store(mThickness, thickness / GetRenderScale());
}

float StrokeDrawable::GetDashLength() const
{
    return ScaledLength(&StrokeDrawable::mDashLength).value_or(0.0f);
}

void StrokeDrawable::SetDashLength(float length)
{
    Store(mDashLength, length / GetRenderScale());
}

void StrokeDrawable::InitFromXML(const Node* node, const Node* style, const DeclarativeUI::SShared& shared,
                                 const std::string& prefix, bool readBounds)
{
    mThickness = DrawableXml::GetOptionalFloat("thickness", prefix, node, style, shared);
    LoadLook(node, style, shared, prefix);
    mDashLength = DrawableXml::GetOptionalFloat("dash-length", prefix, node, style, shared);
    if (readBounds)
        LoadBounds(node, style, shared, prefix);
}

void StrokeDrawable::Paint(juce::Graphics& g)
{
    StrokeShape(g, ShapeToPaint());
}

void StrokeDrawable::StrokeShape(juce::Graphics& g, const DrawableShape& shape) const
{
    float thickness = GetThickness();
    if (thickness > 0)
        thickness = std::max(thickness, 0.1f);
    if (shape.bounds.getWidth() <= 0 || shape.bounds.getHeight() <= 0 || thickness <= 0)
        return;
    const juce::Graphics::ScopedSaveState state(g);
    if (!ApplyFill(g, shape.bounds, thickness))
        return;
    const juce::PathStrokeType type(thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const auto dash = ScaledLength(&StrokeDrawable::mDashLength);
    if (dash && *dash > 0)
    {
        juce::Path path = DrawableShape::BuildPath(shape);
        const float pattern[] = {*dash, *dash};
        type.createDashedStroke(path, path, pattern, 2, {}, 1.0f);
        g.fillPath(path);
    }
    else
        DrawableShape::Stroke(g, shape, type, IsGradientEnabled() ? std::nullopt : std::optional(GetColour()));
}

StrokeDrawable StrokeDrawable::Flattened() const
{
    StrokeDrawable flat(*this);
    flat.mThickness = ScaledLength(&StrokeDrawable::mThickness);
    flat.mDashLength = ScaledLength(&StrokeDrawable::mDashLength);
    FlattenLookInto(flat);
    return flat;
}

StrokeDrawable StrokeDrawable::Overlay(StrokeDrawable& parent, juce::Colour colour, float thickness)
{
    StrokeDrawable overlay;
    // Set before the parent link, so that no repaint handler hears of it.
    overlay.SetColour(colour);
    overlay.SetParent(&parent);
    overlay.mThickness = thickness / overlay.GetRenderScale();
    return overlay;
}

bool StrokeDrawable::IsInvisible() const
{
    const auto thickness = ScaledLength(&StrokeDrawable::mThickness);
    if (!thickness || *thickness <= 0)
        return true;
    const auto alpha = GetColour().getAlpha();
    if (!IsGradientEnabled())
        return alpha == 0;
    const auto& stops = GetGradient().mStops;
    for (const auto& stop : stops)
        if (stop.colour.getAlpha() > 0)
            return false;
    return !(stops.size() == 1 && alpha > 0);
}

// ---------------------------------------------------------------- line

std::array<float, 4> DrawableLine::GetLine() const
{
    for (const DrawableLine* line = this; line != nullptr; line = line->GetParent())
        if (line->mLine)
            return *line->mLine;
    return {0, 0, 0, 0};
}

void DrawableLine::InitFromXML(const Node* node, const Node* style, const DeclarativeUI::SShared& shared,
                               const std::string& /*prefix*/, bool /*readBounds*/)
{
    StrokeDrawable::InitFromXML(node, style, shared, "line-", false);
    const auto x1 = DrawableXml::GetOptionalFloat("x1", {}, node, style, shared);
    const auto x2 = DrawableXml::GetOptionalFloat("x2", {}, node, style, shared);
    const auto y1 = DrawableXml::GetOptionalFloat("y1", {}, node, style, shared);
    const auto y2 = DrawableXml::GetOptionalFloat("y2", {}, node, style, shared);
    if (!x1 && !x2 && !y1 && !y2)
        return;
    const auto area = GetEffectiveArea();
    const float w = area.getWidth();
    const float h = area.getHeight();
    if (w > 0 && h > 0)
        mLine = std::array<float, 4>{x1.value_or(0.f) / w, y1.value_or(0.f) / h, x2.value_or(0.f) / w,
                                     y2.value_or(0.f) / h};
    else
        mLine = std::array<float, 4>{0, 0, 0, 0};
}

void DrawableLine::Paint(juce::Graphics& g)
{
    const auto area = GetEffectiveArea();
    const auto line = GetLine();
    DrawableShape shape;
    shape.kind = DrawableShape::Kind::Path;
    shape.path.startNewSubPath(line[0] * area.getWidth(), line[1] * area.getHeight());
    shape.path.lineTo(line[2] * area.getWidth(), line[3] * area.getHeight());
    shape.bounds = GetPartRect();
    if (shape.bounds.getWidth() <= 0 || shape.bounds.getHeight() <= 0)
        shape.bounds = shape.path.getBounds();
    StrokeShape(g, shape);
}
} // namespace Quilvane::JuceQuilvaneLib
