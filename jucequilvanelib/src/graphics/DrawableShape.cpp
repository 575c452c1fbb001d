#include "graphics/DrawableShape.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** Whether the context maps the user's pixels one to one on the device's:
    no scale, no turn, whole-pixel offsets (a pixel clipped alone stays that
    one pixel). A context that cannot tell says no, and the shape's path is
    filled whole: an empty clip, and a clip whose bounds' top left pixel
    lies outside it (a path's clip, an L of rectangles). */
bool DrawsOneToOne(juce::Graphics& g)
{
    juce::LowLevelGraphicsContext& context = g.getInternalContext();
    if (context.getPhysicalPixelScaleFactor() != 1.0f)
        return false;
    const juce::Rectangle<int> clip = context.getClipBounds();
    if (clip.isEmpty())
        return false;
    const juce::Rectangle<int> probe(clip.getX(), clip.getY(), 1, 1);
    context.saveState();
    context.clipToRectangle(probe);
    const bool exact = context.getClipBounds() == probe;
    context.restoreState();
    return exact;
}

/** The pixels a rounded rectangle covers whole, as its path filled under
    `clip` covers them: within its upright sides, between the rows its
    corners take (the toolkit's rounded rectangle limits their height to half
    the box's), left of the clip's last column (the toolkit's rasteriser
    moves an edge that reaches the clip's right bound a 256th of a pixel in,
    which leaves that column a level short). */
juce::Rectangle<int> WholeInterior(juce::Rectangle<float> box, float radius, juce::Rectangle<int> clip)
{
    const float r = std::min(radius, box.getHeight() * 0.5f);
    const auto inside = juce::Rectangle<int>::leftTopRightBottom(
        static_cast<int>(std::ceil(box.getX())), static_cast<int>(std::ceil(box.getY() + r)),
        static_cast<int>(std::floor(box.getRight())), static_cast<int>(std::floor(box.getBottom() - r)));
    return inside.getIntersection(clip.withTrimmedRight(1));
}
/** The columns a stroke `half` wide on either side of the upright line at
    `x` covers whole. The toolkit's rasteriser places an edge on a 256th of
    a pixel; an edge within a 1024th of a pixel's boundary (the stroker's
    float offsets, a whole-pixel move of the context) lands on it. */
juce::Range<int> WholeColumns(float x, float half)
{
    constexpr float kSlack = 1.0f / 1024.0f;
    return {static_cast<int>(std::ceil(x - half - kSlack)), static_cast<int>(std::floor(x + half + kSlack))};
}

/** The shape's marked box, when its path is the rounded rectangle of that
    box (see Fill); an empty box otherwise. */
juce::Rectangle<float> TrustedBox(const DrawableShape& shape)
{
    const bool marked = shape.kind == DrawableShape::Kind::Path && !shape.roundedBox.isEmpty() &&
                        shape.cornerRadius >= 0.0f && shape.path.getBounds() == shape.roundedBox;
    return marked ? shape.roundedBox : juce::Rectangle<float>();
}
} // namespace

bool DrawableShape::operator!=(const DrawableShape& other) const
{
    if (kind != other.kind)
        return true;
    if (kind == Kind::Path)
        return path != other.path;
    return bounds != other.bounds;
}

const DrawableShape& DrawableShape::Default()
{
    static const DrawableShape kDefault;
    return kDefault;
}

juce::Path DrawableShape::BuildPath(const DrawableShape& shape)
{
    if (shape.kind == Kind::Path)
        return shape.path;
    juce::Path result;
    if (shape.kind == Kind::Ellipse)
        result.addEllipse(shape.bounds);
    else
    {
        const auto& b = shape.bounds;
        result.addRectangle(b.getX(), b.getY(), b.getWidth(), b.getHeight());
    }
    return result;
}

void DrawableShape::Fill(juce::Graphics& g, const DrawableShape& shape)
{
    if (shape.kind == Kind::Rectangle)
    {
        g.fillRect(shape.bounds);
        return;
    }
    // Inside, a row's coverage comes from the two upright sides alone and is
    // whole: there the rectangle's fill gives each pixel what the path's
    // does, and the path's fill leaves out only whole device pixels. The box
    // is trusted only where it is the path's own bounds: a box left over
    // from another outline (an inset, a moved copy) fills the path.
    const juce::Rectangle<float> box = TrustedBox(shape);
    const juce::Rectangle<int> inside =
        box.isEmpty() ? juce::Rectangle<int>() : WholeInterior(box, shape.cornerRadius, g.getClipBounds());
    if (inside.getWidth() < 4 || inside.getHeight() < 2 || !DrawsOneToOne(g))
    {
        g.fillPath(BuildPath(shape));
        return;
    }
    {
        const juce::Graphics::ScopedSaveState state(g);
        g.excludeClipRegion(inside);
        g.fillPath(shape.path);
    }
    g.fillRect(inside);
}

void DrawableShape::Stroke(juce::Graphics& g, const DrawableShape& shape, const juce::PathStrokeType& type)
{
    // The stroke of a closed outline is the ring between its outline moved
    // out and moved in by half the thickness. Along an upright side, between
    // the corners, the ring's edges are that side moved sideways, and a pixel
    // between them is covered whole. A joint reaches at most half the
    // thickness times the square root of two past its corner (a square
    // corner's mitre; a rounded corner's segments turn less), so the rows
    // kept clear of the corners leave the joints, and a pixel more, to the
    // path.
    const juce::Rectangle<float> box = TrustedBox(shape);
    const float thickness = type.getStrokeThickness();
    const float half = 0.5f * thickness;
    std::array<juce::Rectangle<int>, 2> sides;
    std::size_t count = 0;
    if (!box.isEmpty() && thickness > 0.0f && box.getWidth() > 2.0f * thickness + 2.0f)
    {
        const float corner = std::min(shape.cornerRadius, box.getHeight() * 0.5f) + 1.5f * half;
        const int top = static_cast<int>(std::ceil(box.getY() + corner)) + 1;
        const int bottom = static_cast<int>(std::floor(box.getBottom() - corner)) - 1;
        const juce::Rectangle<int> clip = g.getClipBounds().withTrimmedRight(1);
        for (const float x : {box.getX(), box.getRight()})
        {
            const juce::Range<int> columns = WholeColumns(x, half);
            const auto side =
                juce::Rectangle<int>::leftTopRightBottom(columns.getStart(), top, columns.getEnd(), bottom)
                    .getIntersection(clip);
            if (side.getWidth() > 0 && side.getHeight() > 1)
                sides[count++] = side;
        }
    }
    if (count == 0 || !DrawsOneToOne(g))
    {
        g.strokePath(BuildPath(shape), type);
        return;
    }
    {
        const juce::Graphics::ScopedSaveState state(g);
        for (std::size_t i = 0; i < count; ++i)
            g.excludeClipRegion(sides[i]);
        g.strokePath(shape.path, type);
    }
    for (std::size_t i = 0; i < count; ++i)
        g.fillRect(sides[i]);
}

DrawableShape DrawableShape::RoundedRectangle(juce::Rectangle<float> box, float corner)
{
    DrawableShape shape;
    shape.kind = Kind::Path;
    shape.path.addRoundedRectangle(box, corner);
    shape.bounds = shape.roundedBox = box;
    shape.cornerRadius = corner;
    return shape;
}

} // namespace Quilvane::JuceQuilvaneLib
