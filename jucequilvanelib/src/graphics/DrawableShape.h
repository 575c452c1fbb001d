#pragma once
// The outline value of drawables: a rectangle, the ellipse inscribed in a
// rectangle, or a path; the bounds are the reference rectangle in every case
// (gradients are laid out in it).

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace Quilvane::JuceQuilvaneLib
{
struct DrawableShape
{
    enum class Kind : std::int32_t
    {
        Rectangle = 0,
        Ellipse = 1,
        Path = 2
    };

    Kind kind = Kind::Rectangle;
    juce::Path path;
    juce::Rectangle<float> bounds;

    /** A path shape differs unless the other is a path with the same winding
        and elements; a rectangle or ellipse unless same kind and bounds. */
    bool operator!=(const DrawableShape& other) const;
    bool operator==(const DrawableShape& other) const { return !(*this != other); }

    /** The one shared default: a rectangle, an empty path, empty bounds. */
    static const DrawableShape& Default();
    /** The closed outline: a copy of the path, the ellipse of the bounds or
        the rectangle of the bounds (negative sizes normalised). */
    static juce::Path BuildPath(const DrawableShape& shape);
};
} // namespace Quilvane::JuceQuilvaneLib
