// The part base (area, bounds, inheritance, change notification), the fill,
// the stroke and the free line, painted into images.

#include "DrawablesTestSupport.h"
#include "../TestContexts.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <utility>

#include "graphics/ADrawable.h"
#include "graphics/FilledDrawable.h"
#include "graphics/StrokeDrawable.h"

namespace
{
using namespace drawablestest;
using ::testing::HasSubstr;

TEST(DrawablePartBounds, BoundsReadBeforeTheAreaBecomeRelativeWithIt)
{
    const XmlElement node(R"(<w x="10"/>)");
    ui::SShared shared;
    FilledDrawable fill;
    fill.LoadBounds(node.Node(), nullptr, shared, {});
    ASSERT_TRUE(fill.GetAbsoluteBounds().has_value());
    EXPECT_EQ(*fill.GetAbsoluteBounds(), juce::Rectangle<float>(10, 0, -10, 0));
    fill.SetArea({0, 0, 200, 100});
    EXPECT_FALSE(fill.GetAbsoluteBounds().has_value());
    EXPECT_EQ(*fill.GetRelativeBounds(), juce::Rectangle<float>(0.05f, 0, 1, 1));
    EXPECT_EQ(fill.GetPartRect(), juce::Rectangle<float>(10, 0, 200, 100));
    fill.SetArea({0, 0, 400, 50});
    EXPECT_EQ(fill.GetPartRect(), juce::Rectangle<float>(20, 0, 400, 50));
}

TEST(DrawablePartBounds, AnEmptyAreaKeepsAbsoluteBoundsAndNoBoundsMeanTheWholeArea)
{
    FilledDrawable fill;
    fill.SetArea({0, 0, 0, 30});
    fill.SetBounds({1, 2, 3, 4});
    EXPECT_EQ(fill.GetPartRect(), juce::Rectangle<float>(1, 2, 3, 4));
    EXPECT_FALSE(fill.GetRelativeBounds().has_value());
    FilledDrawable whole;
    whole.SetArea({5, 5, 40, 30});
    EXPECT_EQ(whole.GetPartRect(), juce::Rectangle<float>(0, 0, 40, 30));
}

TEST(DrawablePartBounds, NumbersAreExpressionsAndMustFitAFloat)
{
    ui::SShared shared;
    shared.mNumericConstants["MARGIN"] = 4;
    const XmlElement node(R"(<w bg-x="MARGIN*2" bg-w="50"/>)");
    FilledDrawable fill;
    fill.SetArea({0, 0, 100, 100});
    fill.LoadBounds(node.Node(), nullptr, shared, "bg-");
    EXPECT_EQ(fill.GetPartRect(), juce::Rectangle<float>(8, 0, 50, 100));
    const XmlElement huge(R"(<w x="1000000000000000000000 * 1000000000000000000000"/>)");
    EXPECT_THAT(ErrorOf([&] { fill.LoadBounds(huge.Node(), nullptr, shared, {}); }),
                HasSubstr("attribute x too big: inf (max 340282346638528859811704183484516925440.000000)"));
}

TEST(DrawablePartNotification, ChangesReachTheNearestHandlerOnce)
{
    RecordingHandler handler;
    FilledDrawable parent;
    FilledDrawable child;
    parent.SetRepaintHandler(&handler);
    child.SetParent(&parent);
    child.SetColour(kRed);
    child.SetColour(kRed);
    child.SetGradientEnabled(false);
    ASSERT_EQ(handler.mChanged.size(), 2u);
    EXPECT_EQ(handler.mChanged[0], &child);
    // Writes through the gradient accessor notify nobody.
    child.GetGradientForWrite().mSize = 0.5f;
    EXPECT_EQ(handler.mChanged.size(), 2u);
}

TEST(FillPaint, FillsThePartRectangleWithItsColour)
{
    FilledDrawable fill;
    fill.SetArea({0, 0, 40, 20});
    fill.SetBounds({10, 5, 20, 10});
    fill.SetColour(kRed);
    const auto image = Render(fill, 40, 20);
    EXPECT_EQ(CountNear(image, {10, 5, 20, 10}, kRed, 0), 200);
    EXPECT_EQ(CountNear(image, {0, 0, 40, 20}, kClear, 0), 800 - 200);
}

TEST(FillPaint, TransparentOrMissingColourDrawsNothingUnlessTheGradientIsOn)
{
    FilledDrawable fill;
    fill.SetArea({0, 0, 10, 10});
    EXPECT_EQ(CountNear(Render(fill, 10, 10), {0, 0, 10, 10}, kClear, 0), 100);
    fill.SetColour(juce::Colour(0x00FF0000u));
    EXPECT_EQ(CountNear(Render(fill, 10, 10), {0, 0, 10, 10}, kClear, 0), 100);
    fill.GetGradientForWrite().mStops = Gradient::ParseGradientColor("0,FFFF0000;1,FF0000FF", nullptr);
    fill.SetGradientEnabled(true);
    EXPECT_EQ(CountNear(Render(fill, 10, 10), {0, 0, 10, 10}, kClear, 0), 0);
}

TEST(FillPaint, AChildWithoutValuesPaintsLikeItsParentAndShapesReplaceTheRectangle)
{
    FilledDrawable parent;
    parent.SetArea({0, 0, 20, 20});
    parent.SetColour(kBlue);
    FilledDrawable child;
    child.SetParent(&parent);
    const auto inherited = Render(child, 20, 20);
    EXPECT_EQ(CountNear(inherited, {0, 0, 20, 20}, kBlue, 0), 400);

    DrawableShape ellipse;
    ellipse.kind = DrawableShape::Kind::Ellipse;
    ellipse.bounds = {0, 0, 20, 20};
    child.SetShape(ellipse);
    const auto round = Render(child, 20, 20);
    EXPECT_EQ(round.getPixelAt(0, 0), kClear);
    EXPECT_EQ(round.getPixelAt(10, 10), kBlue);
    DrawableShape empty;
    empty.kind = DrawableShape::Kind::Ellipse;
    empty.bounds = {0, 0, 0, 20};
    juce::Image none(juce::Image::ARGB, 20, 20, true);
    juce::Graphics g(none);
    child.FillShape(g, empty);
    EXPECT_EQ(CountNear(none, {0, 0, 20, 20}, kClear, 0), 400);
}

TEST(DrawableShapes, PathsDifferByWindingRectanglesByBounds)
{
    DrawableShape a;
    a.kind = DrawableShape::Kind::Path;
    a.path.addTriangle(0, 0, 10, 0, 0, 10);
    DrawableShape b = a;
    EXPECT_FALSE(a != b);
    b.path.setUsingNonZeroWinding(false);
    EXPECT_TRUE(a != b);
    DrawableShape r1;
    DrawableShape r2;
    r1.bounds = r2.bounds = {1, 2, 3, 4};
    EXPECT_FALSE(r1 != r2);
    r2.kind = DrawableShape::Kind::Ellipse;
    EXPECT_TRUE(r1 != r2);
}

DrawableShape RoundedBox(juce::Rectangle<float> box, float radius, bool roundAll = true)
{
    DrawableShape shape;
    shape.kind = DrawableShape::Kind::Path;
    shape.bounds = shape.roundedBox = box;
    shape.cornerRadius = radius;
    ADrawable::AddRoundedRectangle(shape.path, box, radius,
                                   roundAll ? ADrawable::kAllSides
                                            : ADrawable::Sides(ADrawable::kTop | ADrawable::kLeft));
    return shape;
}

/** The shape filled over an opaque ground, by the path alone or by
    DrawableShape::Fill, under a transform and a clip. */
juce::Image PaintOnGround(juce::Rectangle<int> box, const juce::AffineTransform& transform, int clipCase,
                          const std::function<void(juce::Graphics&)>& paint, int* rectangles = nullptr,
                          bool gradient = false)
{
    juce::Image image(juce::Image::ARGB, 130, 100, true, juce::SoftwareImageType());
    guitest::FillCountingRenderer renderer(image);
    {
        juce::Graphics g(renderer);
        g.fillAll(juce::Colour(0xFF102030u));
        g.addTransform(transform);
        if (clipCase == 1) // the clip's bounds on the box's own
            g.reduceClipRegion(box);
        if (clipCase == 2) // a clip that cuts through the box, with a hole
        {
            g.reduceClipRegion(box.withTrimmedRight(box.getWidth() / 3).withTrimmedBottom(box.getHeight() / 4));
            g.excludeClipRegion(box.reduced(box.getWidth() / 4, box.getHeight() / 3));
        }
        if (clipCase == 3) // an L: the box without its top left quarter
        {
            g.reduceClipRegion(box);
            g.excludeClipRegion(box.withSize(box.getWidth() / 2, box.getHeight() / 2));
        }
        if (gradient)
            g.setGradientFill(
                juce::ColourGradient(juce::Colour(0xD4555555u), 0, 0, juce::Colour(0x80F0C020u), 90, 70, false));
        else
            g.setColour(juce::Colour(0xD4555555u));
        const int before = renderer.Fills();
        paint(g);
        if (rectangles != nullptr)
            *rectangles = renderer.Fills() - before;
    }
    return image;
}

juce::Image FillOnGround(const DrawableShape& shape, const juce::AffineTransform& transform, int clipCase, bool split,
                         int* rectangles = nullptr, bool gradient = false)
{
    return PaintOnGround(
        shape.path.getBounds().getSmallestIntegerContainer(), transform, clipCase,
        [&](juce::Graphics& g) {
            if (split)
                DrawableShape::Fill(g, shape);
            else
                g.fillPath(shape.path);
        },
        rectangles, gradient);
}

TEST(DrawableShapeFill, ARoundedRectangleFilledInTwoMatchesItsPathPixelForPixel)
{
    // Whole and fractional sides, corners taller than half the box, boxes
    // too small to split, one corner rounded (and then a gradient); plain
    // offsets, half-pixel offsets, scales, turns and mirrors; clips on the
    // box's edges, through it with a hole, and an L.
    const std::vector<juce::AffineTransform> transforms{{},
                                                        juce::AffineTransform::translation(3, 2),
                                                        juce::AffineTransform::translation(0.5f, 0.25f),
                                                        juce::AffineTransform::scale(1.5f),
                                                        juce::AffineTransform::rotation(0.3f),
                                                        juce::AffineTransform::scale(-1, 1).translated(125, 0)};
    int compared = 0;
    for (const auto& transform : transforms)
        for (const float x : {3.0f, 3.5f, 3.3f, 10.75f})
            for (const float w : {112.0f, 40.5f, 8.0f, 3.0f})
                for (const float h : {80.0f, 9.0f})
                    for (const float radius : {4.0f, 4.5f, 1.0f, 30.0f})
                        for (const bool roundAll : {true, false})
                            for (int clipCase = 0; clipCase < 4; ++clipCase)
                            {
                                const DrawableShape shape = RoundedBox({x, 3.5f, w, h}, radius, roundAll);
                                const bool gradient = !roundAll;
                                const juce::Image byPath =
                                    FillOnGround(shape, transform, clipCase, false, nullptr, gradient);
                                const juce::Image inTwo =
                                    FillOnGround(shape, transform, clipCase, true, nullptr, gradient);
                                int differing = 0;
                                for (int py = 0; py < byPath.getHeight(); ++py)
                                    for (int px = 0; px < byPath.getWidth(); ++px)
                                        differing += byPath.getPixelAt(px, py) != inTwo.getPixelAt(px, py) ? 1 : 0;
                                ASSERT_EQ(differing, 0) << "box " << x << "," << w << "x" << h << " radius " << radius
                                                        << " clip " << clipCase << " corners " << roundAll;
                                ++compared;
                            }
    EXPECT_EQ(compared, 6 * 4 * 4 * 2 * 4 * 2 * 4);
}

TEST(DrawableShapeFill, AToolkitRoundedRectangleFilledInTwoMatchesItsPathPixelForPixel)
{
    // The toolkit's own rounded rectangle, square corners included, as a
    // slider's track drew it before: on whole pixels at the clip's edges, on
    // fractional ones, under plain and half-pixel offsets. A skin's corner
    // size is taken as written, so negative and NaN corners come too: they
    // fill the path.
    const std::vector<juce::AffineTransform> transforms{
        {}, juce::AffineTransform::translation(3, 2), juce::AffineTransform::translation(0.5f, 0.25f)};
    int compared = 0;
    int split = 0;
    for (const auto& transform : transforms)
        for (const float x : {0.0f, 3.0f, 3.5f})
            for (const float w : {32.0f, 7.5f, 125.0f})
                for (const float h : {90.0f, 9.0f})
                    for (const float radius : {0.0f, 0.5f, 3.0f, 16.0f, -2.0f, std::nanf("")})
                        for (int clipCase = 0; clipCase < 3; ++clipCase)
                        {
                            const juce::Rectangle<float> box(x, 0.0f, w, h);
                            const DrawableShape shape = DrawableShape::RoundedRectangle(box, radius);
                            const auto clipBox = box.getSmallestIntegerContainer();
                            const juce::Image byPath =
                                PaintOnGround(clipBox, transform, clipCase,
                                              [&](juce::Graphics& g) { g.fillRoundedRectangle(box, radius); });
                            int rectangles = 0;
                            const juce::Image inTwo = PaintOnGround(
                                clipBox, transform, clipCase, [&](juce::Graphics& g) { DrawableShape::Fill(g, shape); },
                                &rectangles);
                            if (!(radius >= 0.0f))
                            {
                                EXPECT_EQ(rectangles, 0) << "radius " << radius;
                            }
                            int differing = 0;
                            for (int py = 0; py < byPath.getHeight(); ++py)
                                for (int px = 0; px < byPath.getWidth(); ++px)
                                    differing += byPath.getPixelAt(px, py) != inTwo.getPixelAt(px, py) ? 1 : 0;
                            ASSERT_EQ(differing, 0)
                                << "box " << x << "," << w << "x" << h << " radius " << radius << " clip " << clipCase;
                            split += rectangles;
                            ++compared;
                        }
    EXPECT_EQ(compared, 3 * 3 * 3 * 2 * 6 * 3);
    EXPECT_GT(split, compared / 4);
}

int DifferingPixels(const juce::Image& a, const juce::Image& b)
{
    int differing = 0;
    for (int py = 0; py < a.getHeight(); ++py)
        for (int px = 0; px < a.getWidth(); ++px)
            differing += a.getPixelAt(px, py) != b.getPixelAt(px, py) ? 1 : 0;
    return differing;
}

TEST(DrawableShapeFill, ADrawablesOwnOutlineAndInnerShapeFillAsTheirPaths)
{
    // The outline a drawable paints, inset by its border offset and with
    // its radius following the border, and the inner shape moved in from
    // it: each filled through DrawableShape::Fill gives its path's pixels,
    // and the outline's inside is still one rectangle. An offset that uses
    // the radius up leaves square corners, and the inset box is still one
    // rectangle inside.
    struct Corner
    {
        float mRadius;
        float mOffset;
    };
    for (const Corner corner : {Corner{6, 0}, Corner{6, 1.5f}, Corner{6, 3}, Corner{2, 4}, Corner{1, 6.5f}})
        for (const bool border : {false, true})
            for (const float thickness : {0.5f, 1.0f, 2.5f})
            {
                const float offset = corner.mOffset;
                ADrawable drawable;
                drawable.SetArea({2.5f, 3, 100, 70});
                drawable.SetCornerRadius(corner.mRadius);
                drawable.SetRoundedCorners(ADrawable::kAllSides);
                drawable.SetBorderOffset(offset);
                drawable.SetBorderVisible(border);
                drawable.GetBorder().SetThickness(thickness);
                drawable.GetBorder().SetColour(juce::Colour(0xFF00FF00u));
                const DrawableShape outline = drawable.GetDrawBounds({});
                const DrawableShape inner = drawable.GetInnerShape();
                if (border && corner.mOffset >= corner.mRadius + thickness)
                {
                    EXPECT_EQ(outline.cornerRadius, 0.0f) << "offset " << offset << " border " << border;
                }
                for (int clipCase = 0; clipCase < 3; ++clipCase)
                {
                    int rectangles = 0;
                    EXPECT_EQ(DifferingPixels(FillOnGround(outline, {}, clipCase, false),
                                              FillOnGround(outline, {}, clipCase, true, &rectangles)),
                              0)
                        << "outline, offset " << offset << " border " << border << " thickness " << thickness
                        << " clip " << clipCase;
                    if (clipCase == 0)
                    {
                        EXPECT_EQ(rectangles, 1) << "offset " << offset << " border " << border;
                    }
                    EXPECT_EQ(DifferingPixels(FillOnGround(inner, {}, clipCase, false),
                                              FillOnGround(inner, {}, clipCase, true)),
                              0)
                        << "inner shape, offset " << offset << " border " << border << " thickness " << thickness
                        << " clip " << clipCase;
                }
            }
}

TEST(DrawableShapeFill, ATintOverARoundedDrawableIsItsPathFilledInTwo)
{
    ADrawable drawable;
    drawable.SetArea({2, 3, 100, 70});
    drawable.SetCornerRadius(6);
    drawable.SetRoundedCorners(ADrawable::kAllSides);
    const auto paint = [&](bool tint, int* rectangles) {
        juce::Image image(juce::Image::ARGB, 110, 80, true, juce::SoftwareImageType());
        guitest::FillCountingRenderer renderer(image);
        juce::Graphics g(renderer);
        g.fillAll(juce::Colour(0xFF102030u));
        if (tint)
            drawable.FillShapeWithColour(g, juce::Colour(0x80F0C020u));
        else
        {
            g.setColour(juce::Colour(0x80F0C020u));
            g.fillPath(drawable.GetDrawBounds({}).path);
        }
        *rectangles = renderer.Fills();
        return image;
    };
    int rectangles = 0;
    int tinted = 0;
    const juce::Image byPath = paint(false, &rectangles);
    EXPECT_EQ(DifferingPixels(byPath, paint(true, &tinted)), 0);
    EXPECT_EQ(tinted, rectangles + 1);
}

TEST(DrawableShapeFill, OnlyAOneToOneRoundedRectangleIsFilledInTwo)
{
    // Its inside is one rectangle; a turned or scaled context, a path that
    // is no rounded rectangle and a box without room inside fill the path.
    int rectangles = -1;
    FillOnGround(RoundedBox({3.5f, 3.5f, 112, 80}, 4), {}, 0, true, &rectangles);
    EXPECT_EQ(rectangles, 1);
    FillOnGround(RoundedBox({3.5f, 3.5f, 112, 80}, 4), juce::AffineTransform::translation(7, 1), 0, true, &rectangles);
    EXPECT_EQ(rectangles, 1);
    FillOnGround(RoundedBox({3.5f, 3.5f, 112, 80}, 4), juce::AffineTransform::rotation(0.3f), 0, true, &rectangles);
    EXPECT_EQ(rectangles, 0);
    FillOnGround(RoundedBox({3.5f, 3.5f, 112, 80}, 4), juce::AffineTransform::scale(1.5f), 0, true, &rectangles);
    EXPECT_EQ(rectangles, 0);
    FillOnGround(RoundedBox({3.5f, 3.5f, 112, 80}, 4), juce::AffineTransform::translation(0.5f, 0), 0, true,
                 &rectangles);
    EXPECT_EQ(rectangles, 0);
    FillOnGround(RoundedBox({3.5f, 3.5f, 4, 80}, 4), {}, 0, true, &rectangles);
    EXPECT_EQ(rectangles, 0);
    DrawableShape plain = RoundedBox({3.5f, 3.5f, 112, 80}, 4);
    plain.roundedBox = {};
    FillOnGround(plain, {}, 0, true, &rectangles);
    EXPECT_EQ(rectangles, 0);
    FillOnGround(DrawableShape::RoundedRectangle({0, 0, 32, 90}, 0), {}, 1, true, &rectangles);
    EXPECT_EQ(rectangles, 1);

    // A gradient, under a clip on the box's edges and one through it.
    for (const int clipCase : {1, 2})
    {
        FillOnGround(RoundedBox({3.5f, 3.5f, 112, 80}, 4), {}, clipCase, true, &rectangles, true);
        EXPECT_EQ(rectangles, 1) << "clip " << clipCase;
    }
    // Whole scales, as on a screen of twice the density, and a mirror: the
    // device's pixels are not the user's one to one, so the path is filled.
    // So is a clip whose bounds' top left pixel lies outside it.
    const std::vector<juce::AffineTransform> pathOnly{juce::AffineTransform::scale(2.0f),
                                                      juce::AffineTransform::scale(1.25f),
                                                      juce::AffineTransform::scale(-1, 1).translated(125, 0)};
    for (const auto& transform : pathOnly)
    {
        FillOnGround(RoundedBox({3.5f, 3.5f, 50, 40}, 4), transform, 0, true, &rectangles);
        EXPECT_EQ(rectangles, 0) << transform.mat00;
    }
    FillOnGround(RoundedBox({3.5f, 3.5f, 112, 80}, 4), {}, 3, true, &rectangles);
    EXPECT_EQ(rectangles, 0);
}

bool SamePixels(const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db(b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < da.height; ++y)
        if (std::memcmp(da.getLinePointer(y), db.getLinePointer(y),
                        static_cast<std::size_t>(da.width * da.pixelStride)) != 0)
            return false;
    return true;
}

/** The integer box a stroke of `thickness` along `box` lies in. */
juce::Rectangle<int> StrokeBounds(juce::Rectangle<float> box, float thickness)
{
    return box.expanded(0.5f * thickness).getSmallestIntegerContainer();
}

TEST(DrawableShapeStroke, ARoundedRectanglesStrokeMatchesTheToolkitsPixelForPixel)
{
    // Rings on whole pixels (a 1-pixel line on half pixels, as a border is,
    // a 2-pixel one on whole pixels) and on fractional ones; square, small
    // and large corners, one corner rounded, negative and NaN corners; thin
    // to thick lines; boxes narrower than their line, where the two sides'
    // bands overlap or the ring's inner outline turns inside out and the
    // toolkit's stroke is no longer two bands (a side filled as a rectangle
    // there gives other pixels); plain and half-pixel offsets, scales and
    // turns; clips on the ring's edges (its right side on the clip's last
    // column), through it with a hole, an L. Every other case is a
    // gradient. The reference is the toolkit's own stroke of the same
    // outline.
    const std::vector<juce::AffineTransform> transforms{{},
                                                        juce::AffineTransform::translation(3, 2),
                                                        juce::AffineTransform::translation(0.5f, 0.25f),
                                                        juce::AffineTransform::scale(1.5f),
                                                        juce::AffineTransform::scale(2.0f),
                                                        juce::AffineTransform::rotation(0.3f)};
    // Each box's width with each line, and boxes 0.5 to 5 wide with lines
    // as wide as them or wider.
    std::vector<std::pair<float, float>> lines;
    for (const float w : {111.0f, 40.5f, 8.0f})
        for (const float thickness : {1.0f, 0.5f, 2.0f, 3.5f})
            lines.emplace_back(w, thickness);
    const std::size_t wideLines = lines.size();
    for (const float w : {0.5f, 2.0f, 5.0f})
        for (const float thickness : {2.0f, 5.0f, 6.0f})
            lines.emplace_back(w, thickness);
    int compared = 0;
    int comparedWide = 0;
    int split = 0;
    for (const auto& transform : transforms)
        for (const float x : {0.5f, 3.0f, 2.3f})
            for (const float y : {0.5f, 2.0f})
                for (const auto& line : lines)
                    for (const float h : {90.0f, 9.0f})
                        for (const float radius : {0.0f, 0.5f, 4.5f, 16.0f, -2.0f, std::nanf("")})
                            for (const bool roundAll : {true, false})
                                for (int clipCase = 0; clipCase < 4; ++clipCase)
                                {
                                    const float w = line.first;
                                    const float thickness = line.second;
                                    const juce::Rectangle<float> box(x, y, w, h);
                                    const DrawableShape shape = roundAll ? DrawableShape::RoundedRectangle(box, radius)
                                                                         : RoundedBox(box, radius, false);
                                    const juce::PathStrokeType type(thickness);
                                    const bool gradient = (compared % 2) == 1;
                                    const auto clipBox = StrokeBounds(box, thickness);
                                    const juce::Image byToolkit = PaintOnGround(
                                        clipBox, transform, clipCase,
                                        [&](juce::Graphics& g) {
                                            if (roundAll)
                                                g.drawRoundedRectangle(box, radius, thickness);
                                            else
                                                g.strokePath(shape.path, type);
                                        },
                                        nullptr, gradient);
                                    int rectangles = 0;
                                    const juce::Image inParts = PaintOnGround(
                                        clipBox, transform, clipCase,
                                        [&](juce::Graphics& g) { DrawableShape::Stroke(g, shape, type); }, &rectangles,
                                        gradient);
                                    ASSERT_TRUE(SamePixels(byToolkit, inParts))
                                        << DifferingPixels(byToolkit, inParts) << " px differ: box " << x << "," << w
                                        << "x" << h << " radius " << radius << " thickness " << thickness << " corners "
                                        << roundAll << " clip " << clipCase << " transform " << transform.mat00 << ","
                                        << transform.mat01 << "," << transform.mat02;
                                    if (!(radius >= 0.0f))
                                    {
                                        EXPECT_EQ(rectangles, 0) << "radius " << radius;
                                    }
                                    if (&line - lines.data() < static_cast<std::ptrdiff_t>(wideLines))
                                    {
                                        split += rectangles;
                                        ++comparedWide;
                                    }
                                    ++compared;
                                }
    EXPECT_EQ(compared, 6 * 3 * 2 * static_cast<int>(lines.size()) * 2 * 6 * 2 * 4);
    // Of the wide boxes, only the one-to-one cases on whole pixels split: a
    // few in a dozen.
    EXPECT_GT(split, comparedWide / 16);
}

TEST(DrawableShapeStroke, OnlyAOneToOneRingsWholeSidesAreFilledAsRectangles)
{
    struct Case
    {
        const char* mWhat;
        juce::Rectangle<float> mBox;
        float mThickness;
        juce::AffineTransform mTransform;
        int mClipCase;
        int mRectangles;
    };
    const juce::Rectangle<float> border(3.5f, 3.5f, 111, 80);
    const Case cases[] = {
        {"a 1-pixel border", border, 1, {}, 0, 2},
        {"moved by whole pixels", border, 1, juce::AffineTransform::translation(7, 1), 0, 2},
        {"its right side on the clip's last column", border, 1, {}, 1, 1},
        {"a 2-pixel line on whole pixels", {3, 3, 111, 80}, 2, {}, 0, 2},
        {"a line of half a pixel", border, 0.5f, {}, 0, 0},
        {"a line across pixels", {3.25f, 3.5f, 111, 80}, 1, {}, 0, 0},
        {"moved by half a pixel", border, 1, juce::AffineTransform::translation(0.5f, 0), 0, 0},
        {"scaled", border, 1, juce::AffineTransform::scale(1.5f), 0, 0},
        {"scaled twice", {3.5f, 3.5f, 50, 40}, 1, juce::AffineTransform::scale(2.0f), 0, 0},
        {"turned", border, 1, juce::AffineTransform::rotation(0.3f), 0, 0},
        {"mirrored", border, 1, juce::AffineTransform::scale(-1, 1).translated(125, 0), 0, 0},
        {"an L clip", border, 1, {}, 3, 0},
        {"too narrow for its line", {3.5f, 3.5f, 5, 80}, 2, {}, 0, 0},
    };
    for (const Case& c : cases)
    {
        int rectangles = -1;
        PaintOnGround(
            StrokeBounds(c.mBox, c.mThickness), c.mTransform, c.mClipCase,
            [&](juce::Graphics& g) {
                DrawableShape::Stroke(g, DrawableShape::RoundedRectangle(c.mBox, 4.5f),
                                      juce::PathStrokeType(c.mThickness));
            },
            &rectangles);
        EXPECT_EQ(rectangles, c.mRectangles) << c.mWhat;
    }
    DrawableShape plain = DrawableShape::RoundedRectangle(border, 4.5f);
    plain.roundedBox = {};
    int rectangles = -1;
    PaintOnGround(
        StrokeBounds(border, 1), {}, 0,
        [&](juce::Graphics& g) { DrawableShape::Stroke(g, plain, juce::PathStrokeType(1)); }, &rectangles);
    EXPECT_EQ(rectangles, 0) << "a path that is no rounded rectangle";
}

TEST(DrawableShapeStroke, ADrawablesBorderIsItsOutlineStrokedWithItsSidesAsRectangles)
{
    // The border a drawable paints: square, all-rounded and partly rounded
    // corners, thin to thick lines, under clips. It is the stroke of its
    // outline; with all its sides drawn, on whole pixels and unclipped, its
    // left and right sides are rectangles; a border of some sides only is
    // its path.
    for (const ADrawable::Sides corners :
         {ADrawable::Sides(0), ADrawable::kAllSides, ADrawable::Sides(ADrawable::kTop | ADrawable::kRight)})
        for (const ADrawable::Sides sides :
             {ADrawable::kAllSides, ADrawable::Sides(ADrawable::kLeft | ADrawable::kTop)})
            for (const float thickness : {1.0f, 2.0f, 0.5f})
                for (int clipCase = 0; clipCase < 3; ++clipCase)
                {
                    ADrawable drawable;
                    drawable.SetArea({2, 3, 100, 70});
                    drawable.SetCornerRadius(6);
                    drawable.SetRoundedCorners(corners);
                    drawable.SetBorderSides(sides);
                    drawable.SetBorderVisible(true);
                    drawable.GetBorder().SetThickness(thickness);
                    drawable.GetBorder().SetColour(juce::Colour(0xC000FF40u));
                    const DrawableShape outline = drawable.GetBorderShape({}, {});
                    const juce::Rectangle<int> bounds(2, 3, 100, 70);
                    const juce::Image byPath = PaintOnGround(bounds, {}, clipCase, [&](juce::Graphics& g) {
                        g.setColour(juce::Colour(0xC000FF40u));
                        g.strokePath(outline.path, juce::PathStrokeType(thickness));
                    });
                    int rectangles = 0;
                    const juce::Image painted = PaintOnGround(
                        bounds, {}, clipCase, [&](juce::Graphics& g) { drawable.PaintStroke(g); }, &rectangles);
                    EXPECT_TRUE(SamePixels(byPath, painted))
                        << DifferingPixels(byPath, painted) << " px differ: corners " << corners << " sides " << sides
                        << " thickness " << thickness << " clip " << clipCase;
                    if (clipCase == 0)
                    {
                        const int expected = sides == ADrawable::kAllSides && thickness >= 1.0f ? 2 : 0;
                        EXPECT_EQ(rectangles, expected)
                            << "corners " << corners << " sides " << sides << " thickness " << thickness;
                    }
                }
}

TEST(StrokeLook, ThicknessAndDashLengthFollowTheRenderScale)
{
    ui::QuilvaneContext context;
    context.mRenderScale = 2.0f;
    StrokeDrawable stroke;
    stroke.SetContext(&context);
    const auto& map = stroke.GetAttributesMap();
    map.FindAttribute("thickness").mSetter(stroke, ui::AttributeValue(4.0f));
    EXPECT_EQ(map.FindAttribute("thickness").mGetter(stroke).ToFloat(), 4.0f);
    context.mRenderScale = 1.0f;
    EXPECT_EQ(stroke.GetThickness(), 2.0f);
    const XmlElement node(R"(<w border-thickness="1" border-dash-length="3"/>)");
    ui::SShared shared;
    stroke.InitFromXML(node.Node(), nullptr, shared, "border-", false);
    context.mRenderScale = 2.0f;
    EXPECT_EQ(stroke.GetThickness(), 2.0f);
    EXPECT_EQ(stroke.GetDashLength(), 6.0f);
}

TEST(StrokeLook, InvisibilityFollowsThicknessColourAndGradientStops)
{
    struct Case
    {
        const char* attributes;
        bool invisible;
    };
    const Case cases[] = {
        {R"(l-color="FFFF0000")", true},
        {R"(l-thickness="0" l-color="FFFF0000")", true},
        {R"(l-thickness="0.05" l-color="FFFF0000")", false},
        {R"(l-thickness="1" l-color="00FF0000")", true},
        {R"(l-thickness="1" l-color="FFFF0000")", false},
        {R"(l-thickness="1" l-gradient="true" l-gradient-color="0,00FF0000;1,000000FF")", true},
        {R"(l-thickness="1" l-gradient="true" l-gradient-color="0,00FF0000;1,FF0000FF")", false},
        {R"(l-thickness="1" l-color="FFFF0000" l-gradient="true" l-gradient-color="000000FF")", false},
        {R"(l-thickness="1" l-color="00FF0000" l-gradient="true" l-gradient-color="000000FF")", true},
        {R"(l-thickness="1" l-color="FFFF0000" l-gradient="true")", true},
    };
    ui::SShared shared;
    for (const Case& c : cases)
    {
        const XmlElement node(std::string("<w ") + c.attributes + "/>");
        StrokeDrawable stroke;
        stroke.InitFromXML(node.Node(), nullptr, shared, "l-", false);
        EXPECT_EQ(stroke.IsInvisible(), c.invisible) << c.attributes;
    }
}

TEST(StrokePaint, StrokesThePartRectangleCentredOnItsOutline)
{
    StrokeDrawable stroke;
    stroke.SetArea({0, 0, 20, 20});
    stroke.SetColour(kRed);
    stroke.SetThickness(2.0f);
    const auto image = Render(stroke, 20, 20);
    // Half of the 2-pixel line lies inside the rectangle.
    EXPECT_EQ(image.getPixelAt(0, 10), kRed);
    EXPECT_EQ(image.getPixelAt(10, 19), kRed);
    EXPECT_EQ(image.getPixelAt(1, 10), kClear);
    EXPECT_EQ(image.getPixelAt(10, 10), kClear);
    stroke.SetColour(kClear);
    EXPECT_EQ(CountNear(Render(stroke, 20, 20), {0, 0, 20, 20}, kClear, 0), 400);
}

TEST(StrokePaint, DashesAndGapsHaveTheDashLength)
{
    const XmlElement node(R"(<line x1="0" y1="5" x2="40" y2="5" line-thickness="2" line-color="FF0000FF"
        line-dash-length="4"/>)");
    ui::SShared shared;
    DrawableLine line;
    line.SetArea({0, 0, 40, 10});
    line.InitFromXML(node.Node(), nullptr, shared, {}, false);
    const auto image = Render(line, 40, 10);
    for (int x = 0; x < 40; ++x)
    {
        const bool inDash = (x / 4) % 2 == 0;
        EXPECT_EQ(image.getPixelAt(x, 4) == kBlue, inDash) << x;
    }
}

TEST(LinePaint, EndPointsFollowTheArea)
{
    const XmlElement node(R"(<line x1="0" x2="100" y1="25" y2="25" line-thickness="2" line-color="FFFF0000"/>)");
    ui::SShared shared;
    DrawableLine line;
    line.SetArea({0, 0, 200, 50});
    line.InitFromXML(node.Node(), nullptr, shared, {}, false);
    EXPECT_EQ(line.GetLine(), (std::array<float, 4>{0, 0.5f, 0.5f, 0.5f}));
    const auto small = Render(line, 400, 50);
    EXPECT_EQ(small.getPixelAt(90, 24), kRed);
    EXPECT_EQ(small.getPixelAt(110, 24), kClear);
    line.SetArea({0, 0, 400, 50});
    const auto wide = Render(line, 400, 50);
    EXPECT_EQ(wide.getPixelAt(190, 24), kRed);
    EXPECT_EQ(wide.getPixelAt(210, 24), kClear);
}

TEST(LinePaint, ALineReadWithoutAreaIsEmpty)
{
    const XmlElement node(R"(<line x1="0" x2="100" line-thickness="2" line-color="FFFF0000"/>)");
    ui::SShared shared;
    DrawableLine line;
    line.InitFromXML(node.Node(), nullptr, shared, {}, false);
    EXPECT_EQ(line.GetLine(), (std::array<float, 4>{0, 0, 0, 0}));
    line.SetArea({0, 0, 200, 50});
    EXPECT_EQ(CountNear(Render(line, 200, 50), {0, 0, 200, 50}, kClear, 0), 200 * 50);
}
} // namespace
