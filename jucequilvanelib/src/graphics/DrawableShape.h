#pragma once
// The outline value of drawables: a rectangle, the ellipse inscribed in a
// rectangle, or a path; the bounds are the reference rectangle in every case
// (gradients are laid out in it).

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <optional>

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
    /** For a path that its maker built as a rectangle with rounded corners
        (or square ones, radius 0): that rectangle and the corners' radius;
        an empty box for any other path. Between the rows its corners take,
        its outline is its two upright sides. */
    juce::Rectangle<float> roundedBox;
    float cornerRadius = 0.0f;

    /** A path shape differs unless the other is a path with the same winding
        and elements; a rectangle or ellipse unless same kind and bounds. */
    bool operator!=(const DrawableShape& other) const;
    bool operator==(const DrawableShape& other) const { return !(*this != other); }

    /** The one shared default: a rectangle, an empty path, empty bounds. */
    static const DrawableShape& Default();
    /** The closed outline: a copy of the path, the ellipse of the bounds or
        the rectangle of the bounds (negative sizes normalised). */
    static juce::Path BuildPath(const DrawableShape& shape);

    /** A rectangle shape: g.fillRect(shape.bounds). Any other:
        g.fillPath(BuildPath(shape)), pixel for pixel under a colour, a
        gradient or an image fill moved by whole pixels (an image fill
        scaled or turned may differ by a few levels where a row's run of
        pixels starts). A rounded rectangle drawn one to one on the device's
        pixels fills what it covers whole between its corners as one
        rectangle: the toolkit's OpenGL renderer draws a path row by row, as
        quads a pixel high, and a panel's fill is hundreds of rows. With a
        solid colour (set as the fill first) the toolkit's OpenGL renderer
        under a clip of rectangles also gets the clip's last column, which
        the path leaves a level short, as one rectangle at that level. */
    static void Fill(juce::Graphics& g, const DrawableShape& shape, std::optional<juce::Colour> solid = {});
    /** g.strokePath(BuildPath(shape), type), pixel for pixel under the same
        fills as Fill. A rounded rectangle's stroke drawn one to one on the
        device's pixels fills the whole pixels of its two upright sides,
        between the rows its corners and their joints take, as one rectangle
        each (the clip's last column aside: see Fill): a box's border is
        otherwise two one-pixel quads a row. */
    static void Stroke(juce::Graphics& g, const DrawableShape& shape, const juce::PathStrokeType& type,
                       std::optional<juce::Colour> solid = {});
    /** Marks the calling thread as the one a toolkit OpenGL context paints
        components on (its render thread, where its renderer is told the
        context was made): Fill and Stroke draw there as that renderer
        draws. */
    static void MarkOpenGLRenderThread();
    /** Whether Fill and Stroke draw the clip's last column as one rectangle
        on the marked thread. They tell the OpenGL renderer there from an
        image's context by that being the toolkit's software renderer, which
        holds only where the toolkit's native images paint with it: its
        Linux, BSD, Windows and Android builds, in the toolkit version whose
        OpenGL renderer's pixels this was worked out against (7). On macOS
        and iOS a native image has a renderer of its own (CoreGraphics), so
        the column stays with the path there, and under any other version. */
#if JUCE_MAJOR_VERSION == 7 && (JUCE_LINUX || JUCE_BSD || JUCE_WINDOWS || JUCE_ANDROID)
    static constexpr bool kSplitsOpenGLLastColumn = true;
#else
    static constexpr bool kSplitsOpenGLLastColumn = false;
#endif
    /** The shape's marked box (roundedBox) when it is a path whose bounds
        are that box, so that Fill and Stroke may take its sides between the
        corners' rows as whole; an empty box otherwise (a box left over from
        another outline, or no box). */
    static juce::Rectangle<float> TrustedBox(const DrawableShape& shape);
    /** The path g.fillRoundedRectangle(box, corner) fills, marked as such. */
    static DrawableShape RoundedRectangle(juce::Rectangle<float> box, float corner);
};
} // namespace Quilvane::JuceQuilvaneLib
