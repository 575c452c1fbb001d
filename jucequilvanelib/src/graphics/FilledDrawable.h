#pragma once
// The fill part of a drawable: a colour or a gradient filling the part's
// rectangle or a given shape.

#include "graphics/Gradient.h"
#include "graphics/IDrawable.h"

namespace Quilvane::JuceQuilvaneLib
{
class FilledDrawable : public IDrawable
{
public:
    using IDrawable::IDrawable;

    /** The map "filled-drawable": "color", "gradient" and the gradient's entries. */
    const DeclarativeUI::AttributesMap& GetAttributesMap() const override;
    void Paint(juce::Graphics& g) override;
    void InitFromXML(const Node* node, const Node* style, const DeclarativeUI::SShared& shared,
                     const std::string& prefix, bool readBounds) override;
    FilledDrawable* GetParent() const override { return static_cast<FilledDrawable*>(mParent); }

    juce::Colour GetColour() const;
    void SetColour(juce::Colour colour) { Store(mColour, colour); }
    bool IsGradientEnabled() const;
    void SetGradientEnabled(bool enabled) { Store(mGradientEnabled, enabled); }
    const Gradient& GetGradient() const;
    /** The part's own gradient, copied from the effective one first when the
        part has none; writes through it notify nobody. */
    Gradient& GetGradientForWrite();
    void SetGradient(const Gradient& gradient) { Store(mGradient, gradient); }
    bool HasOwnGradient() const { return mGradient.has_value(); }
    const DrawableShape& GetShape() const;
    void SetShape(const DrawableShape& shape) { Store(mShape, shape); }

    /** A stand-alone copy holding the effective values (see ADrawable::Snapshot). */
    FilledDrawable Flattened() const;

    /** Fills the shape with the part's colour or gradient; nothing for an
        empty shape or a transparent colour without gradient. */
    void FillShape(juce::Graphics& g, const DrawableShape& shape) const;

private:
    std::optional<juce::Colour> mColour;
    std::optional<Gradient> mGradient;
    std::optional<bool> mGradientEnabled;
    std::optional<DrawableShape> mShape;
};
} // namespace Quilvane::JuceQuilvaneLib
