#include "graphics/DrawableShape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
thread_local bool tPaintsThroughOpenGL = false;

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

/** Whether the context is the toolkit's OpenGL renderer: a context of the
    thread marked as an OpenGL context's render thread that is not the
    software renderer (an image painted on that thread gets its image type's
    own context, the software renderer's where kSplitsOpenGLLastColumn
    holds). A context that wraps another one is taken for the OpenGL
    renderer there: none paints drawables on that thread. */
bool PaintsThroughOpenGL(juce::Graphics& g)
{
    juce::LowLevelGraphicsContext& context = g.getInternalContext();
    return DrawableShape::kSplitsOpenGLLastColumn && tPaintsThroughOpenGL && !context.isVectorDevice() &&
           dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*>(&context) == nullptr;
}

/** Whether the clip is a list of rectangles rather than a path's or an
    image's coverage: a pixel of the clip's bounds taken out of a rectangle
    list no longer meets the clip, while a coverage clip answers from its
    bounds. */
bool ClipIsRectangles(juce::Graphics& g, juce::Rectangle<int> pixel)
{
    juce::LowLevelGraphicsContext& context = g.getInternalContext();
    context.saveState();
    context.excludeClipRectangle(pixel);
    const bool rectangles = !context.isClipEmpty() && !context.clipRegionIntersects(pixel);
    context.restoreState();
    return rectangles;
}

/** The toolkit's rasteriser moves an edge that reaches the clip's right
    bound a 256th of a pixel in, so a run that covers the clip's last column
    leaves it 255 × 255 / 256 = 254, a level short. The OpenGL renderer draws
    a float rectangle that starts on that column's left and ends within it
    as one quad of its colour at the level its width gives in 256ths, and
    the edge table's pixel as a quad of that colour at the pixel's level:
    a rectangle this wide draws the column's pixels the path's fill does.
    The software renderer blends the two differently; a coverage clip
    (a path's, an image's) turns the rectangle into an edge table of its
    own, a level shorter still. */
constexpr float kLastColumnWidth = 254.0f / 256.0f;

/** Gives back `area` short of the clip's last column, and that column of
    it in `column` when `area` reaches it and is more than a row high: the
    column the solid colour's fill may draw as one rectangle (see
    DrawableColumn). */
juce::Rectangle<int> SplitLastColumn(juce::Rectangle<int> area, juce::Rectangle<int> clip, juce::Rectangle<int>& column)
{
    if (area.isEmpty() || area.getRight() != clip.getRight())
        return area;
    const juce::Rectangle<int> last = area.withLeft(area.getRight() - 1);
    if (last.getHeight() > 1)
        column = last;
    return area.withTrimmedRight(1);
}

/** `column` where a solid colour's fill of it can be drawn as one rectangle
    (see kLastColumnWidth); an empty column, left to the path, otherwise. */
juce::Rectangle<int> DrawableColumn(juce::Graphics& g, juce::Rectangle<int> column, bool solid)
{
    const bool drawable =
        solid && !column.isEmpty() && PaintsThroughOpenGL(g) && ClipIsRectangles(g, column.withHeight(1));
    return drawable ? column : juce::Rectangle<int>();
}

/** The pixels a rounded rectangle covers whole, as its path filled under
    `clip` covers them: within its upright sides, between the rows its
    corners take (the toolkit's rounded rectangle limits their height to half
    the box's). The clip's last column is a level short (see
    kLastColumnWidth). */
juce::Rectangle<int> WholeInterior(juce::Rectangle<float> box, float radius, juce::Rectangle<int> clip)
{
    const float r = std::min(radius, box.getHeight() * 0.5f);
    const auto inside = juce::Rectangle<int>::leftTopRightBottom(
        static_cast<int>(std::ceil(box.getX())), static_cast<int>(std::ceil(box.getY() + r)),
        static_cast<int>(std::floor(box.getRight())), static_cast<int>(std::floor(box.getBottom() - r)));
    return inside.getIntersection(clip);
}

/** Takes `column` out of the clip, as the path is filled under what is
    left, when that leaves the clip's right bound at `right` (or nothing of
    the clip): the rasteriser pulls a path's edge in at the bound of the clip
    it fills under, so a clip whose last column were all `column` would leave
    the path's new last column a level short, where the whole clip's fill
    leaves it whole. Otherwise the column stays with the path: gives back an
    empty column. */
juce::Rectangle<int> ExcludeColumn(juce::Graphics& g, juce::Rectangle<int> column, int right)
{
    if (column.isEmpty())
        return column;
    g.saveState();
    g.excludeClipRegion(column);
    const bool keepsBound = g.isClipEmpty() || g.getClipBounds().getRight() == right;
    g.restoreState();
    if (!keepsBound)
        return {};
    g.excludeClipRegion(column);
    return column;
}

/** Draws a shape split: `drawPath` under the clip less the whole-pixel
    `rectangles` and the last `column` (where ExcludeColumn takes it), then
    the rectangles and that column filled on their own. */
template <class DrawPath>
void DrawSplit(juce::Graphics& g, const juce::Rectangle<int>* rectangles, std::size_t count,
               juce::Rectangle<int> column, int clipRight, DrawPath&& drawPath)
{
    {
        const juce::Graphics::ScopedSaveState state(g);
        for (std::size_t i = 0; i < count; ++i)
            g.excludeClipRegion(rectangles[i]);
        column = ExcludeColumn(g, column, clipRight);
        drawPath();
    }
    for (std::size_t i = 0; i < count; ++i)
        g.fillRect(rectangles[i]);
    if (!column.isEmpty())
        g.fillRect(column.toFloat().withWidth(kLastColumnWidth));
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
} // namespace

juce::Rectangle<float> DrawableShape::TrustedBox(const DrawableShape& shape)
{
    const bool marked = shape.kind == Kind::Path && !shape.roundedBox.isEmpty() && shape.cornerRadius >= 0.0f &&
                        shape.path.getBounds() == shape.roundedBox;
    return marked ? shape.roundedBox : juce::Rectangle<float>();
}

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

void DrawableShape::Fill(juce::Graphics& g, const DrawableShape& shape, std::optional<juce::Colour> solid)
{
    if (solid)
        g.setColour(*solid);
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
    const juce::Rectangle<int> clip = g.getClipBounds();
    juce::Rectangle<int> column;
    const juce::Rectangle<int> inside =
        box.isEmpty() ? juce::Rectangle<int>()
                      : SplitLastColumn(WholeInterior(box, shape.cornerRadius, clip), clip, column);
    if (inside.getWidth() < 4 || inside.getHeight() < 2 || !DrawsOneToOne(g))
    {
        g.fillPath(BuildPath(shape));
        return;
    }
    column = DrawableColumn(g, column, solid.has_value());
    DrawSplit(g, &inside, 1, column, clip.getRight(), [&] { g.fillPath(shape.path); });
}

void DrawableShape::Stroke(juce::Graphics& g, const DrawableShape& shape, const juce::PathStrokeType& type,
                           std::optional<juce::Colour> solid)
{
    if (solid)
        g.setColour(*solid);
    // The stroke of a closed outline is the ring between its outline moved
    // out and moved in by half the thickness. Along an upright side, between
    // the corners, the ring's edges are that side moved sideways, and a pixel
    // between them is covered whole. What reaches along a side past its
    // corner is the ring's inner edge at a corner tighter than half the line
    // (radius r under half the line, h): there that edge folds back on
    // itself, down to about r + 0.7 (h - r) from the box's top or bottom.
    // The rows kept clear of the corners, r + 1.5 h and a row more, leave
    // that to the path. A box no wider than twice its line and two pixels
    // keeps its path whole: where the line is wider than the box, the sides'
    // bands overlap or the inner edge turns inside out, and the stroke is
    // not two bands.
    const juce::Rectangle<float> box = TrustedBox(shape);
    const float thickness = type.getStrokeThickness();
    const float half = 0.5f * thickness;
    std::array<juce::Rectangle<int>, 2> sides;
    std::size_t count = 0;
    juce::Rectangle<int> column;
    const juce::Rectangle<int> clip = g.getClipBounds();
    if (!box.isEmpty() && thickness > 0.0f && box.getWidth() > 2.0f * thickness + 2.0f)
    {
        const float corner = std::min(shape.cornerRadius, box.getHeight() * 0.5f) + 1.5f * half;
        const int top = static_cast<int>(std::ceil(box.getY() + corner)) + 1;
        const int bottom = static_cast<int>(std::floor(box.getBottom() - corner)) - 1;
        for (const float x : {box.getX(), box.getRight()})
        {
            const juce::Range<int> columns = WholeColumns(x, half);
            auto side = juce::Rectangle<int>::leftTopRightBottom(columns.getStart(), top, columns.getEnd(), bottom)
                            .getIntersection(clip);
            if (side.getHeight() > 1)
                side = SplitLastColumn(side, clip, column);
            if (side.getWidth() > 0 && side.getHeight() > 1)
                sides[count++] = side;
        }
    }
    const bool split = (count > 0 || !column.isEmpty()) && DrawsOneToOne(g);
    column = split ? DrawableColumn(g, column, solid.has_value()) : juce::Rectangle<int>();
    if (!split || (count == 0 && column.isEmpty()))
    {
        g.strokePath(BuildPath(shape), type);
        return;
    }
    DrawSplit(g, sides.data(), count, column, clip.getRight(), [&] { g.strokePath(shape.path, type); });
}

void DrawableShape::MarkOpenGLRenderThread()
{
    tPaintsThroughOpenGL = true;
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
