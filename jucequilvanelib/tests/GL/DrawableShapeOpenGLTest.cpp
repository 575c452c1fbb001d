// A rounded rectangle's fill and stroke drawn by the toolkit's OpenGL
// renderer (Mesa's software GL under a virtual X server): the whole pixels
// DrawableShape draws as rectangles, the clip's last column among them, give
// the frame the pixels the toolkit's own path fill and stroke give it.

#include "GLTestSupport.h"
#include "../TestContexts.h"

#include "graphics/DrawableShape.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#if JUCE_LINUX
// The platform this editor ships on must take the last-column rectangle: a typo in
// the switch's condition would turn it off silently, pixels and all tests intact.
static_assert(Quilvane::JuceQuilvaneLib::DrawableShape::kSplitsOpenGLLastColumn,
              "the last-column rectangle is on where native images paint in software");
#endif

namespace gltest
{
namespace
{
using Quilvane::JuceQuilvaneLib::DrawableShape;

constexpr int kColumnImageSize = 96;

/** Passes every call on to the context it wraps, counting the float
    rectangles narrower than a pixel (the last column's rectangles). */
class NarrowRectCountingContext : public guitest::ForwardingContext
{
public:
    using guitest::ForwardingContext::ForwardingContext;

    int NarrowRectangles() const { return mNarrow; }

    using guitest::ForwardingContext::fillRect;
    void fillRect(const juce::Rectangle<float>& r) override
    {
        if (r.getWidth() < 1.0f)
            ++mNarrow;
        guitest::ForwardingContext::fillRect(r);
    }

private:
    int mNarrow = 0;
};

/** One drawing: the shape, its fill or stroke, and the clip it is drawn
    under (set on the Graphics before the draw). */
struct ColumnCase
{
    std::string name;
    juce::Rectangle<float> box;
    float corner = 0.0f;
    float thickness = 0.0f; // 0: filled
    std::function<void(juce::Graphics&)> clip;
    int columns = 0; // last-column rectangles the OpenGL renderer draws
};

using ShapeDrawing = std::function<void(juce::Graphics&, const DrawableShape&)>;

/** Every pixel of `image` drawn over an opaque ground by `draw` with the
    clip of `c`; with `narrow`, through a NarrowRectCountingContext, and the narrow
    rectangles the drawing made. */
std::vector<juce::uint32> DrawColumnCase(juce::Image image, const ColumnCase& c, const ShapeDrawing& draw,
                                         int* narrow = nullptr)
{
    const auto paint = [&](juce::Graphics& g) {
        g.fillAll(juce::Colour(0xFF1E3C5A));
        c.clip(g);
        g.setColour(juce::Colours::white); // a fill the drawing must replace
        draw(g, DrawableShape::RoundedRectangle(c.box, c.corner));
    };
    if (narrow != nullptr)
    {
        const std::unique_ptr<juce::LowLevelGraphicsContext> inner = image.createLowLevelContext();
        NarrowRectCountingContext counting(*inner);
        juce::Graphics g(counting);
        paint(g);
        *narrow = counting.NarrowRectangles();
    }
    else
    {
        juce::Graphics g(image);
        paint(g);
    }
    std::vector<juce::uint32> pixels;
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < kColumnImageSize; ++y)
        for (int x = 0; x < kColumnImageSize; ++x)
            pixels.push_back(data.getPixelColour(x, y).getARGB());
    return pixels;
}

int CountDifferingPixels(const std::vector<juce::uint32>& a, const std::vector<juce::uint32>& b)
{
    int differing = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        differing += a[i] != b[i] ? 1 : 0;
    return differing + static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

std::vector<ColumnCase> ColumnCases()
{
    const auto rectangle = [](juce::Rectangle<int> r) { return [r](juce::Graphics& g) { g.reduceClipRegion(r); }; };
    const auto withHole = [](juce::Rectangle<int> r, juce::Rectangle<int> hole) {
        return [r, hole](juce::Graphics& g) {
            g.reduceClipRegion(r);
            g.excludeClipRegion(hole);
        };
    };
    const auto moved = [](juce::Point<int> origin, juce::Rectangle<int> r) {
        return [origin, r](juce::Graphics& g) {
            g.setOrigin(origin);
            g.reduceClipRegion(r);
        };
    };
    const auto pathClip = [](juce::Rectangle<int> r) {
        return [r](juce::Graphics& g) {
            juce::Path p;
            p.addRectangle(r.toFloat());
            p.addEllipse(r.toFloat().withTrimmedLeft(4.0f).withTrimmedTop(2.0f).withWidth(3.0f).withHeight(3.0f));
            g.reduceClipRegion(p);
        };
    };
    const auto columnPathClip = [](juce::Rectangle<int> r) {
        return [r](juce::Graphics& g) {
            juce::Path p;
            p.addRectangle(r.toFloat());
            g.reduceClipRegion(r);
            g.reduceClipRegion(p);
        };
    };
    const auto twoRectangles = [](juce::Rectangle<int> a, juce::Rectangle<int> b) {
        return [a, b](juce::Graphics& g) {
            juce::RectangleList<int> list(a);
            list.add(b);
            g.reduceClipRegion(list);
        };
    };
    const auto imageClip = [](juce::Rectangle<int> r) {
        return [r](juce::Graphics& g) {
            juce::Image mask(juce::Image::SingleChannel, kColumnImageSize, kColumnImageSize, true,
                             juce::SoftwareImageType());
            juce::Graphics(mask).fillAll(juce::Colours::white);
            g.reduceClipRegion(r);
            g.reduceClipRegion(mask, {});
        };
    };
    return {
        // The box's right side is the clip's right bound, or lies past it.
        {"fill, clip flush", {10, 8, 60, 70}, 6.0f, 0.0f, rectangle({0, 0, 70, 90}), 1},
        {"fill, box past the clip", {10, 8, 75, 70}, 6.0f, 0.0f, rectangle({0, 0, 70, 90}), 1},
        {"fill, square corners", {10, 8, 60, 70}, 0.0f, 0.0f, rectangle({0, 0, 70, 90}), 1},
        {"fill, fractional top", {10, 8.4f, 60, 70}, 3.5f, 0.0f, rectangle({0, 0, 70, 90}), 1},
        {"fill, clip with a hole", {10, 8, 60, 70}, 6.0f, 0.0f, withHole({0, 0, 70, 90}, {69, 30, 1, 5}), 1},
        {"fill, clip cut across", {10, 8, 60, 70}, 6.0f, 0.0f, withHole({0, 0, 70, 90}, {0, 40, 96, 3}), 1},
        {"fill, whole-pixel origin", {10, 8, 60, 70}, 6.0f, 0.0f, moved({3, -2}, {0, 0, 70, 90}), 1},
        {"fill, fractional right", {10, 8, 59.5f, 70}, 6.0f, 0.0f, rectangle({0, 0, 70, 90}), 0},
        {"fill, box short of the clip", {10, 8, 50, 70}, 6.0f, 0.0f, rectangle({0, 0, 70, 90}), 0},
        {"fill, path clip", {10, 8, 60, 70}, 6.0f, 0.0f, pathClip({0, 0, 70, 90}), 0},
        {"fill, image clip", {10, 8, 60, 70}, 6.0f, 0.0f, imageClip({0, 0, 70, 90}), 0},
        // A repaint within the box's straight rows: the column is all of the
        // clip's last column there, and taking it out of the path's clip
        // would move that clip's right bound in, where the rasteriser would
        // leave the new last column a level short. Wholly inside the box,
        // nothing of the clip is left to the path.
        {"fill, clip within the rows", {10.25f, 8, 59.75f, 70}, 0.0f, 0.0f, rectangle({4, 30, 66, 10}), 0},
        {"fill, L clip within the rows",
         {10.5f, 8, 59.5f, 70},
         6.0f,
         0.0f,
         twoRectangles({0, 20, 70, 40}, {0, 0, 30, 90}),
         0},
        {"fill, clip inside the box", {10, 8, 60, 70}, 6.0f, 0.0f, rectangle({20, 20, 50, 40}), 1},
        // A border on whole pixels, its right side the clip's last column
        // or cut by the clip.
        {"stroke 1, clip flush", {10.5f, 8.5f, 59, 70}, 4.0f, 1.0f, rectangle({0, 0, 70, 90}), 1},
        {"stroke 2, clip flush", {11, 9, 58, 70}, 4.0f, 2.0f, rectangle({0, 0, 70, 90}), 1},
        {"stroke 2, clip through it", {11, 9, 58.5f, 70}, 0.0f, 2.0f, rectangle({0, 0, 70, 90}), 1},
        {"stroke 1, whole-pixel origin", {10.5f, 8.5f, 59, 70}, 4.0f, 1.0f, moved({-4, 5}, {0, 0, 70, 90}), 1},
        {"stroke 2, clip within the rows", {11, 9, 58.5f, 70}, 0.0f, 2.0f, rectangle({0, 30, 70, 20}), 0},
        {"stroke 1, half a pixel off", {10, 8, 60, 70}, 4.0f, 1.0f, rectangle({0, 0, 70, 90}), 0},
        {"stroke 1, path clip", {10.5f, 8.5f, 59, 70}, 4.0f, 1.0f, pathClip({0, 0, 70, 90}), 0},
        // A path's clip one column wide passes for one to one: the column
        // stays the path's.
        {"stroke 1, one-column path clip", {10.5f, 8.5f, 59, 70}, 4.0f, 1.0f, columnPathClip({69, 0, 1, 90}), 0},
    };
}

/** The toolkit's own fill or stroke of the case's shape, and DrawableShape's. */
ShapeDrawing ToolkitsDrawing(const ColumnCase& c, juce::Colour colour)
{
    return [&c, colour](juce::Graphics& g, const DrawableShape& shape) {
        g.setColour(colour);
        if (c.thickness > 0.0f)
            g.strokePath(shape.path, juce::PathStrokeType(c.thickness));
        else
            g.fillPath(shape.path);
    };
}
ShapeDrawing ShapesDrawing(const ColumnCase& c, juce::Colour colour)
{
    return [&c, colour](juce::Graphics& g, const DrawableShape& shape) {
        if (c.thickness > 0.0f)
            DrawableShape::Stroke(g, shape, juce::PathStrokeType(c.thickness), colour);
        else
            DrawableShape::Fill(g, shape, colour);
    };
}

const std::vector<juce::Colour> kColumnColours{juce::Colour(0xFFD08A37), juce::Colour(0x9F3A7B21),
                                               juce::Colour(0x40FFFFFF), juce::Colour(0xEE2A2A2A)};

TEST(DrawableShapeOpenGL, TheLastColumnAsOneRectangleGivesThePathsPixels)
{
    GLWindow window(kColumnImageSize, kColumnImageSize);
    ASSERT_TRUE(window.Run([&] {
        DrawableShape::MarkOpenGLRenderThread();
        const juce::Image reference(juce::Image::ARGB, kColumnImageSize, kColumnImageSize, true,
                                    juce::OpenGLImageType());
        const juce::Image mine(juce::Image::ARGB, kColumnImageSize, kColumnImageSize, true, juce::OpenGLImageType());
        for (const ColumnCase& c : ColumnCases())
            for (const juce::Colour colour : kColumnColours)
            {
                SCOPED_TRACE(c.name + ", colour " + colour.toString().toStdString());
                int narrow = -1;
                const std::vector<juce::uint32> expected = DrawColumnCase(reference, c, ToolkitsDrawing(c, colour));
                const std::vector<juce::uint32> drawn = DrawColumnCase(mine, c, ShapesDrawing(c, colour), &narrow);
                EXPECT_EQ(CountDifferingPixels(expected, drawn), 0);
                EXPECT_EQ(narrow, DrawableShape::kSplitsOpenGLLastColumn ? c.columns : 0);
            }
    }));
}

TEST(DrawableShapeOpenGL, TheSoftwareRendererAndGradientsKeepThePath)
{
    // On the marked thread an image of the software renderer's draws the
    // column with the path, as does a gradient through the OpenGL renderer.
    GLWindow window(kColumnImageSize, kColumnImageSize);
    ASSERT_TRUE(window.Run([&] {
        DrawableShape::MarkOpenGLRenderThread();
        const juce::Image reference(juce::Image::ARGB, kColumnImageSize, kColumnImageSize, true,
                                    juce::SoftwareImageType());
        const juce::Image mine(juce::Image::ARGB, kColumnImageSize, kColumnImageSize, true, juce::SoftwareImageType());
        for (const ColumnCase& c : ColumnCases())
            for (const juce::Colour colour : kColumnColours)
            {
                SCOPED_TRACE(c.name + ", software, colour " + colour.toString().toStdString());
                EXPECT_EQ(CountDifferingPixels(DrawColumnCase(reference, c, ToolkitsDrawing(c, colour)),
                                               DrawColumnCase(mine, c, ShapesDrawing(c, colour))),
                          0);
            }
        const std::vector<ColumnCase> cases = ColumnCases();
        const ColumnCase& c = cases.front();
        int narrow = -1;
        DrawColumnCase(
            juce::Image(juce::Image::ARGB, kColumnImageSize, kColumnImageSize, true, juce::OpenGLImageType()), c,
            [](juce::Graphics& g, const DrawableShape& shape) {
                g.setGradientFill(
                    juce::ColourGradient(juce::Colour(0x9F3A7B21), 0, 0, juce::Colours::red, 90, 0, false));
                DrawableShape::Fill(g, shape);
            },
            &narrow);
        EXPECT_EQ(narrow, 0);
    }));
}
} // namespace
} // namespace gltest
