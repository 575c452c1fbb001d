#pragma once
// The outline part of a drawable (a widget's border) and the free line of a
// component's "graphics" element. Thickness and dash length are design units,
// multiplied by the render scale when read.

#include "graphics/ColouredPart.h"

#include <array>

namespace Quilvane::JuceQuilvaneLib
{
class StrokeDrawable : public ColouredPart
{
public:
    using ColouredPart::ColouredPart;

    /** The map "stroke-drawable". */
    const DeclarativeUI::AttributesMap& GetAttributesMap() const override;
    void Paint(juce::Graphics& g) override;
    void InitFromXML(const Node* node, const Node* style, const DeclarativeUI::SShared& shared,
                     const std::string& prefix, bool readBounds) override;
    StrokeDrawable* GetParent() const override { return static_cast<StrokeDrawable*>(mParent); }

    /** Effective thickness times the render scale seen from the part that sets it; 0 when none. */
    float GetThickness() const;
    /** Stores the scaled value divided by this part's render scale. */
    void SetThickness(float thickness);
    bool HasThickness() const { return FindSetter(this, &StrokeDrawable::mThickness) != nullptr; }
    float GetDashLength() const;
    void SetDashLength(float length);
    /** Strokes the outline (mitered joints, flat ends, dashed when a dash
        length is set); nothing for an empty shape or no thickness. */
    void StrokeShape(juce::Graphics& g, const DrawableShape& shape) const;
    /** A stand-alone copy holding the effective values, lengths scaled. */
    StrokeDrawable Flattened() const;
    /** A stroke whose parent is `parent`, with its own colour and a
        thickness that is `thickness` once scaled (set without notifying). */
    static StrokeDrawable Overlay(StrokeDrawable& parent, juce::Colour colour, float thickness);
    /** True when StrokeShape is known to draw nothing. */
    bool IsInvisible() const;

private:
    /** The effective value of a length member times the render scale of the
        part that sets it; none when no part does. */
    std::optional<float> ScaledLength(std::optional<float> StrokeDrawable::*member) const;

    std::optional<float> mThickness;
    std::optional<float> mDashLength;
};

/** A stroke drawing one straight line whose end points are proportions of
    the area ("x1", "y1", "x2", "y2" in pixels in the XML). */
class DrawableLine : public StrokeDrawable
{
public:
    using StrokeDrawable::StrokeDrawable;

    void Paint(juce::Graphics& g) override;
    /** Reads the "line-" stroke attributes and the end points; prefix and
        bounds flag are not used. */
    void InitFromXML(const Node* node, const Node* style, const DeclarativeUI::SShared& shared,
                     const std::string& prefix, bool readBounds) override;
    DrawableLine* GetParent() const override { return static_cast<DrawableLine*>(mParent); }

    /** Start x, start y, end x, end y; the parent's when unset; zeros otherwise. */
    std::array<float, 4> GetLine() const;

private:
    std::optional<std::array<float, 4>> mLine;
};
} // namespace Quilvane::JuceQuilvaneLib
