#include "graphics/DrawableShape.h"

#include <algorithm>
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
    const bool marked = shape.kind == Kind::Path && !shape.roundedBox.isEmpty() && shape.cornerRadius >= 0.0f &&
                        shape.path.getBounds() == shape.roundedBox;
    const juce::Rectangle<int> inside =
        marked ? WholeInterior(shape.roundedBox, shape.cornerRadius, g.getClipBounds()) : juce::Rectangle<int>();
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
