#pragma once
// The look that fill and stroke parts share: a colour, a gradient and whether
// the gradient is used instead of the colour, and a shape that, when set,
// is painted instead of the part's rectangle.

#include "graphics/Gradient.h"
#include "graphics/IDrawable.h"

namespace Quilvane::JuceQuilvaneLib
{
class ColouredPart : public IDrawable
{
public:
    using IDrawable::IDrawable;

    /** Effective colour; transparent black when the chain sets none. */
    juce::Colour GetColour() const;
    void SetColour(juce::Colour colour) { Store(mColour, colour); }
    bool IsGradientEnabled() const;
    void SetGradientEnabled(bool enabled) { Store(mGradientEnabled, enabled); }
    /** Effective gradient; the default gradient when the chain sets none. */
    const Gradient& GetGradient() const;
    /** The part's own gradient, copied from the effective one first when the
        part has none; writes through it notify nobody. */
    Gradient& GetGradientForWrite();
    void SetGradient(const Gradient& gradient) { Store(mGradient, gradient); }
    bool HasOwnGradient() const { return mGradient.has_value(); }
    bool HasOwnColour() const { return mColour.has_value(); }
    /** Drops the own colour (the part inherits its parent's again); notifies when it had one. */
    void ClearColour()
    {
        if (!mColour)
            return;
        mColour.reset();
        NotifyChanged();
    }
    const DrawableShape& GetShape() const;
    void SetShape(const DrawableShape& shape) { Store(mShape, shape); }

protected:
    /** Reads prefix + "color", prefix + "gradient" and the prefixed gradient
        attributes; absent ones are cleared (and so inherited). */
    void LoadLook(const Node* node, const Node* style, const DeclarativeUI::SShared& shared, const std::string& prefix);
    /** Sets the gradient or colour fill on g for the bounds (painting up to
        `margin` outside them); false (and g untouched) when a transparent
        colour without gradient draws nothing. */
    bool ApplyFill(juce::Graphics& g, juce::Rectangle<float> bounds, float margin = 0.0f) const;
    /** The effective shape, else a rectangle shape of the part rectangle. */
    DrawableShape ShapeToPaint() const;
    /** Gives the copy the effective look and detaches it. */
    void FlattenLookInto(ColouredPart& copy) const;
    /** Adds "color", "gradient" and the gradient's entries for the class T. */
    template <class T>
    static void AddLookEntries(DeclarativeUI::AttributesMap& map);

private:
    std::optional<juce::Colour> mColour;
    std::optional<Gradient> mGradient;
    std::optional<bool> mGradientEnabled;
    std::optional<DrawableShape> mShape;
};

template <class T>
void ColouredPart::AddLookEntries(DeclarativeUI::AttributesMap& map)
{
    using DeclarativeUI::AttributesMap;
    using DeclarativeUI::AttributeValue;
    map.Define<T>(
        "color", AttributesMap::Kind::kColour, AttributeValue(AttributeValue::Colour{0x00FFFFFFu}),
        [](const T& d) { return AttributeValue::Colour{d.GetColour().getARGB()}; },
        [](T& d, const AttributeValue& v) { d.SetColour(juce::Colour(v.ToColour())); });
    map.Define<T>(
        "gradient", AttributesMap::Kind::kBool, AttributeValue(false), [](const T& d) { return d.IsGradientEnabled(); },
        [](T& d, const AttributeValue& v) { d.SetGradientEnabled(v.ToBool()); });
    Gradient::AddAttributesToMap<T>(map, &T::GetGradientForWrite, &T::GetGradient, {});
}
} // namespace Quilvane::JuceQuilvaneLib
