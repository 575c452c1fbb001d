#pragma once
// The fill part of a drawable: a colour or a gradient filling the part's
// rectangle or a given shape.

#include "graphics/ColouredPart.h"

namespace Quilvane::JuceQuilvaneLib
{
class FilledDrawable : public ColouredPart
{
public:
    using ColouredPart::ColouredPart;

    /** The map "filled-drawable": "color", "gradient" and the gradient's entries. */
    const DeclarativeUI::AttributesMap& GetAttributesMap() const override;
    void Paint(juce::Graphics& g) override;
    void InitFromXML(const Node* node, const Node* style, const DeclarativeUI::SShared& shared,
                     const std::string& prefix, bool readBounds) override;
    FilledDrawable* GetParent() const override { return static_cast<FilledDrawable*>(mParent); }

    /** A stand-alone copy holding the effective values (see ADrawable::Snapshot). */
    FilledDrawable Flattened() const;

    /** Fills the shape with the part's colour or gradient; nothing for an
        empty shape or a transparent colour without gradient. */
    void FillShape(juce::Graphics& g, const DrawableShape& shape) const;
};
} // namespace Quilvane::JuceQuilvaneLib
