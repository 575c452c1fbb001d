// A kept drawing fills, at every paint, exactly the pixels its fills give
// when drawn into the same context; the columns drawn again after an edit
// leave it as a whole new drawing would; drawings it cannot keep are
// refused, and the paint cache shows those as a picture. Each is checked in
// the software renderer itself (clips of one rectangle and of several) and
// through another context in front of it, where the kept drawing fills
// rectangles instead. A paint cache paints at its own opacity whatever
// colour the context was left with.

#include "widgets/painting/KeptDrawing.h"
#include "widgets/painting/PaintCache.h"

#include "../TestContexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace keptdrawingtest
{
using Quilvane::JuceQuilvaneLib::KeptDrawing;
using Quilvane::JuceQuilvaneLib::PaintCache;

constexpr int kWidth = 120;
constexpr int kHeight = 72;

using Drawing = std::function<void(juce::Graphics&)>;

/** A background of every kind of pixel: colours and opacities vary along both axes. */
juce::Image Background()
{
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.setPixelAt(x, y,
                             juce::Colour(static_cast<juce::uint8>(x * 2), static_cast<juce::uint8>(y * 3),
                                          static_cast<juce::uint8>((x * y) & 0xFF),
                                          static_cast<juce::uint8>((x + y) % 3 == 0 ? 0xFF : 40 + x)));
    return image;
}

/** The pixels of `a` and `b` with a premultiplied channel more than
    `tolerance` apart, the first one named in `where`. */
int Differences(const juce::Image& a, const juce::Image& b, std::string& where, int tolerance = 0)
{
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db(b, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const juce::uint8* p = da.getPixelPointer(x, y);
            const juce::uint8* q = db.getPixelPointer(x, y);
            int apart = 0;
            for (int k = 0; k < 4; ++k)
                apart = std::max(apart, std::abs(static_cast<int>(p[k]) - static_cast<int>(q[k])));
            if (apart > tolerance && count++ == 0)
                where = std::to_string(x) + "," + std::to_string(y) + ": " +
                        juce::String::toHexString(static_cast<int>(da.getPixelColour(x, y).getARGB())).toStdString() +
                        " against " +
                        juce::String::toHexString(static_cast<int>(db.getPixelColour(x, y).getARGB())).toStdString();
        }
    return count;
}

/** An envelope's outline through `levels` (0 at the bottom), as the editors
    draw it: a centre line, four wide translucent glow strokes, the outline
    and a translucent fill under it. */
void Outline(juce::Graphics& g, const std::vector<float>& levels)
{
    juce::Path outline;
    for (std::size_t k = 0; k < levels.size(); ++k)
    {
        const float x = 3.3f + 113.0f * static_cast<float>(k) / static_cast<float>(levels.size() - 1);
        const float y = 4.0f + 60.0f * (1.0f - levels[k]);
        if (k == 0)
            outline.startNewSubPath(x, y);
        else
            outline.lineTo(x, y);
    }
    const juce::Colour colour(0xFF7FB6D9u);
    g.setColour(colour.withAlpha(juce::uint8(0x33)));
    g.fillRect(0.0f, 36.0f, static_cast<float>(kWidth), 1.0f);
    static constexpr float kWidths[] = {16.0f, 12.8f, 10.4f, 6.4f};
    static constexpr float kAlphas[] = {0.02f, 0.04f, 0.06f, 0.1f};
    for (int k = 0; k < 4; ++k)
    {
        g.setColour(colour.withMultipliedAlpha(kAlphas[k]));
        g.strokePath(outline,
                     juce::PathStrokeType(kWidths[k], juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    g.setColour(colour);
    g.strokePath(outline, juce::PathStrokeType(2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    juce::Path fill(outline);
    fill.lineTo(116.3f, 80.0f);
    fill.lineTo(3.3f, 80.0f);
    fill.closeSubPath();
    g.setColour(colour.withAlpha(juce::uint8(77)));
    g.fillPath(fill);
}

const std::vector<float> kLevels = {0.1f, 0.8f, 0.3f, 0.95f, 0.05f, 0.6f, 0.4f, 0.7f};

/** Point handles: a translucent disc in a ring, a dot; a square one. */
void Handles(juce::Graphics& g)
{
    g.setColour(juce::Colour(0x4CFFFFFFu));
    g.fillEllipse(10.4f, 10.4f, 9.2f, 9.2f);
    g.setColour(juce::Colour(0xFFD8DCE0u));
    g.fillEllipse(14.1f, 14.1f, 1.8f, 1.8f);
    g.drawEllipse(9.8f, 9.8f, 10.4f, 10.4f, 1.3f);
    g.drawRect(juce::Rectangle<float>(40.25f, 8.5f, 11.0f, 11.0f), 1.5f);
    g.setColour(juce::Colour(0x994080FFu));
    g.fillRect(juce::Rectangle<float>(41.0f, 9.25f, 9.5f, 9.5f));
}

/** Rectangles whole and in parts of pixels, a line, a clip and an origin of its own. */
void Boxes(juce::Graphics& g)
{
    g.setColour(juce::Colour(0xC0FF8020u));
    g.fillRect(5, 40, 30, 12);
    g.fillRect(juce::Rectangle<float>(38.6f, 41.3f, 0.5f, 9.9f));
    g.fillRect(juce::Rectangle<float>(44.2f, 60.7f, 30.3f, 0.4f));
    g.drawLine(60.0f, 5.0f, 110.5f, 30.25f, 1.0f);
    g.drawLine(juce::Line<float>(70.0f, 40.0f, 100.0f, 68.0f));
    juce::Graphics::ScopedSaveState saved(g);
    g.setOrigin(64, 30);
    g.reduceClipRegion(0, 0, 30, 20);
    g.setColour(juce::Colour(0xFF20C040u));
    g.fillEllipse(-6.5f, 3.25f, 24.0f, 24.0f);
}

/** A context that hands every call to the software renderer of an image:
    the same pixels through a context that is not that renderer itself (as
    the OpenGL one is not). */
class Forwarding final
{
public:
    explicit Forwarding(const juce::Image& image) : mRenderer(image), mContext(mRenderer) {}

    juce::LowLevelGraphicsContext& Context() { return mContext; }

private:
    juce::LowLevelGraphicsSoftwareRenderer mRenderer;
    guitest::ForwardingContext mContext;
};

/** Where a widget is painted: its origin, the clip of the paint (in the
    image's pixels, none when empty), a hole cut out of it (so that the clip
    is several rectangles) and whether the image's renderer is reached
    through another context. */
struct Context
{
    const char* mName;
    juce::Point<int> mOrigin;
    juce::Rectangle<int> mClip;
    juce::Rectangle<int> mHole = {};
    bool mForwarded = false;
};

const std::vector<Context> kContexts = {
    {"plain", {}, {}},
    {"at an origin", {7, -3}, {}},
    {"cut by a clip", {}, {13, 9, 61, 40}},
    {"at an origin, cut by a clip", {-4, 5}, {16, 5, 50, 30}},
    {"at an origin, with a hole in its clip", {3, 2}, {}, {30, 20, 41, 27}},
    {"through another context", {}, {}, {}, true},
    {"through another context at an origin, cut by a clip", {-4, 5}, {16, 5, 50, 30}, {}, true},
};

/** The background with `paint` painted over it in `context`. */
juce::Image Painted(const Context& context, const std::function<void(juce::Graphics&)>& paint)
{
    juce::Image image = Background();
    const auto into = [&](juce::Graphics& g) {
        if (!context.mClip.isEmpty())
            g.reduceClipRegion(context.mClip);
        if (!context.mHole.isEmpty())
            g.excludeClipRegion(context.mHole);
        g.setOrigin(context.mOrigin);
        paint(g);
    };
    if (context.mForwarded)
    {
        Forwarding forwarding(image);
        juce::Graphics g(forwarding.Context());
        into(g);
    }
    else
    {
        juce::Graphics g(image);
        into(g);
    }
    return image;
}

/** `drawing` drawn straight onto the background under the area, in the
    area's own coordinates and cut to it, as a picture of the area is drawn,
    where the context's clip lets it through. (Drawn at an origin or cut by
    another clip, the renderer shades some pixels a trace apart: it flattens
    curves after the move, and shades the pixels on a clip's edges as if the
    fill stopped there.) */
juce::Image Drawn(const Context& context, const Drawing& drawing)
{
    const juce::Image background = Background();
    juce::Image area(juce::Image::ARGB, kWidth, kHeight, true);
    const juce::Rectangle<int> under = area.getBounds().getIntersection(background.getBounds() - context.mOrigin);
    {
        const juce::Image::BitmapData from(background, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData into(area, juce::Image::BitmapData::writeOnly);
        for (int y = under.getY(); y < under.getBottom(); ++y)
            for (int x = under.getX(); x < under.getRight(); ++x)
                std::memcpy(into.getPixelPointer(x, y),
                            from.getPixelPointer(x + context.mOrigin.x, y + context.mOrigin.y), 4);
    }
    {
        juce::Graphics g(area);
        drawing(g);
    }
    juce::Image image = Background();
    const juce::Rectangle<int> clip =
        (context.mClip.isEmpty() ? image.getBounds() : context.mClip).getIntersection(under + context.mOrigin);
    const juce::Image::BitmapData from(area, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData into(image, juce::Image::BitmapData::writeOnly);
    for (int y = clip.getY(); y < clip.getBottom(); ++y)
        for (int x = clip.getX(); x < clip.getRight(); ++x)
            if (!context.mHole.contains(x, y))
                std::memcpy(into.getPixelPointer(x, y),
                            from.getPixelPointer(x - context.mOrigin.x, y - context.mOrigin.y), 4);
    return image;
}

/** `drawing` drawn into a picture of the area, then the picture drawn at the context's origin. */
juce::Image PaintedThroughAPicture(const Context& context, const Drawing& drawing)
{
    juce::Image picture(juce::Image::ARGB, kWidth, kHeight, true);
    {
        juce::Graphics g(picture);
        drawing(g);
    }
    return Painted(context, [&](juce::Graphics& g) { g.drawImageAt(picture, 0, 0); });
}

TEST(KeptDrawing, FillsThePixelsItsFillsGiveAtEveryPaint)
{
    const std::vector<std::pair<const char*, Drawing>> drawings = {
        {"an outline with its glow and fill", [](juce::Graphics& g) { Outline(g, kLevels); }},
        {"point handles", Handles},
        {"boxes, lines, a clip and an origin", Boxes},
    };
    for (const auto& [name, drawing] : drawings)
        for (const Context& context : kContexts)
        {
            const std::string label = std::string(name) + ", " + context.mName;
            const juce::Image expected = Drawn(context, drawing);
            KeptDrawing kept;
            ASSERT_TRUE(kept.Take(kWidth, kHeight, drawing)) << label;
            for (const char* paint : {"first", "second"})
            {
                const juce::Image drawn = Painted(context, [&](juce::Graphics& g) { kept.Paint(g); });
                std::string where;
                EXPECT_EQ(Differences(expected, drawn, where), 0) << label << ", " << paint << " paint: " << where;
                // A kept picture of the fills, drawn as one image, rounds
                // each blend once more: a trace apart at most.
                EXPECT_EQ(Differences(PaintedThroughAPicture(context, drawing), drawn, where, 3), 0)
                    << label << ", " << paint << " paint against the picture: " << where;
            }
            std::string unused;
            EXPECT_NE(Differences(expected, Background(), unused), 0) << label << ": nothing was drawn";
        }
}

TEST(KeptDrawing, ColumnsDrawnAgainLeaveThePixelsOfTheWholeNewDrawing)
{
    const std::vector<std::pair<const char*, std::vector<float>>> edits = {
        {"a level inside", {0.1f, 0.8f, 0.3f, 0.5f, 0.05f, 0.6f, 0.4f, 0.7f}},
        {"the first level", {0.9f, 0.8f, 0.3f, 0.95f, 0.05f, 0.6f, 0.4f, 0.7f}},
        {"the last level", {0.1f, 0.8f, 0.3f, 0.95f, 0.05f, 0.6f, 0.4f, 0.2f}},
        {"every level", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
    };
    const Drawing original = [](juce::Graphics& g) { Outline(g, kLevels); };
    for (const auto& [name, levels] : edits)
    {
        const Drawing after = [&levels = levels](juce::Graphics& g) { Outline(g, levels); };
        // The columns where the whole drawings differ over either background
        // below, and those alone.
        int left = kWidth;
        int right = 0;
        for (const Context& context : {kContexts[0], kContexts[3]})
        {
            const juce::Image a = Drawn(context, original);
            const juce::Image b = Drawn(context, after);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    {
                        left = std::min(left, x - context.mOrigin.x);
                        right = std::max(right, x - context.mOrigin.x + 1);
                    }
        }
        ASSERT_LT(left, right) << name;
        for (const Context& context : {kContexts[0], kContexts[3], kContexts[4], kContexts[6]})
        {
            const std::string label = std::string(name) + ", " + context.mName;
            KeptDrawing kept;
            ASSERT_TRUE(kept.Take(kWidth, kHeight, original));
            const juce::Image before = Painted(context, [&](juce::Graphics& g) { kept.Paint(g); });
            ASSERT_TRUE(kept.TakeColumns(left, right, [&after](juce::Graphics& g, juce::Range<int>) { after(g); }))
                << label;
            const juce::Image drawn = Painted(context, [&](juce::Graphics& g) { kept.Paint(g); });
            std::string where;
            EXPECT_EQ(Differences(Drawn(context, after), drawn, where), 0) << label << ": " << where;
            if (context.mClip.isEmpty())
            {
                EXPECT_NE(Differences(before, drawn, where), 0) << label << ": the edit was not drawn";
            }
        }
    }
    // Columns whose drawing has other fills than those kept are refused and
    // leave the kept drawing as it was.
    KeptDrawing kept;
    ASSERT_TRUE(kept.Take(kWidth, kHeight, Handles));
    const juce::Image before = Painted(kContexts[0], [&](juce::Graphics& g) { kept.Paint(g); });
    const std::vector<std::pair<const char*, std::function<void(juce::Graphics&)>>> others = {
        {"one fill more",
         [](juce::Graphics& g) {
             Handles(g);
             g.fillRect(0, 0, 4, 4);
         }},
        {"another colour",
         [](juce::Graphics& g) {
             Handles(g);
             g.setColour(juce::Colour(0xFF000000u));
             g.fillEllipse(10.4f, 10.4f, 9.2f, 9.2f);
         }},
        {"moved by a pixel",
         [](juce::Graphics& g) {
             g.setOrigin(1, 0);
             Handles(g);
         }},
    };
    for (const auto& [name, other] : others)
    {
        EXPECT_FALSE(kept.TakeColumns(0, 30, [&other = other](juce::Graphics& g, juce::Range<int>) { other(g); }))
            << name;
        std::string where;
        EXPECT_EQ(Differences(before, Painted(kContexts[0], [&](juce::Graphics& g) { kept.Paint(g); }), where), 0)
            << name << ": " << where;
    }
}

TEST(KeptDrawing, DrawingsOfMoreThanSolidFillsAreRefusedAndThePaintCacheShowsThemAsAPicture)
{
    juce::Image sprite(juce::Image::ARGB, 8, 8, true);
    sprite.clear(sprite.getBounds(), juce::Colour(0x80FF0000u));
    const std::vector<std::pair<const char*, Drawing>> refused = {
        {"an image", [&sprite](juce::Graphics& g) { g.drawImageAt(sprite, 20, 20); }},
        {"text",
         [](juce::Graphics& g) {
             g.setColour(juce::Colours::white);
             g.drawText("Aq", 4, 4, 60, 30, juce::Justification::centred);
         }},
        {"a gradient",
         [](juce::Graphics& g) {
             g.setGradientFill(juce::ColourGradient(juce::Colours::red, 0.0f, 0.0f, juce::Colours::transparentBlack,
                                                    0.0f, 60.0f, false));
             g.fillEllipse(10.0f, 10.0f, 50.0f, 40.0f);
         }},
        {"a clip to a path",
         [](juce::Graphics& g) {
             juce::Path disc;
             disc.addEllipse(0.0f, 0.0f, 40.0f, 40.0f);
             g.reduceClipRegion(disc);
             g.setColour(juce::Colours::yellow);
             g.fillRect(0, 0, 60, 60);
         }},
        {"a rotation",
         [](juce::Graphics& g) {
             g.addTransform(juce::AffineTransform::rotation(0.3f));
             g.setColour(juce::Colours::yellow);
             g.fillRect(20, 0, 30, 30);
         }},
        {"a transparency layer",
         [](juce::Graphics& g) {
             g.beginTransparencyLayer(0.5f);
             g.setColour(juce::Colours::yellow);
             g.fillRect(20, 0, 30, 30);
             g.endTransparencyLayer();
         }},
    };
    for (const auto& [name, drawing] : refused)
    {
        KeptDrawing kept;
        EXPECT_FALSE(kept.Take(kWidth, kHeight, drawing)) << name;
        PaintCache cache;
        for (const char* paint : {"first", "second"})
        {
            const juce::Image drawn = Painted(
                kContexts[1], [&, &drawing = drawing](juce::Graphics& g) { cache.Paint(g, kWidth, kHeight, drawing); });
            std::string where;
            EXPECT_EQ(Differences(PaintedThroughAPicture(kContexts[1], drawing), drawn, where), 0)
                << name << ", " << paint << " paint: " << where;
        }
    }
    // Solid fills go through the paint cache as drawn, but in a context that
    // scales, where the cache keeps its picture at the context's pixels.
    const Drawing outline = [](juce::Graphics& g) { Outline(g, kLevels); };
    PaintCache cache;
    std::string where;
    for (const char* paint : {"first", "second"})
        EXPECT_EQ(
            Differences(Drawn(kContexts[3], outline),
                        Painted(kContexts[3], [&](juce::Graphics& g) { cache.Paint(g, kWidth, kHeight, outline); }),
                        where),
            0)
            << paint << " paint: " << where;
    const auto scaled = [](juce::Graphics& g) { g.addTransform(juce::AffineTransform::scale(2.0f)); };
    juce::Image picture(juce::Image::ARGB, 2 * kWidth, 2 * kHeight, true);
    {
        juce::Graphics g(picture);
        scaled(g);
        outline(g);
    }
    const juce::Image expected = Painted(kContexts[0], [&](juce::Graphics& g) {
        scaled(g);
        g.drawImageTransformed(picture, juce::AffineTransform::scale(0.5f));
    });
    EXPECT_EQ(Differences(expected,
                          Painted(kContexts[0],
                                  [&](juce::Graphics& g) {
                                      scaled(g);
                                      cache.Paint(g, kWidth, kHeight, outline);
                                  }),
                          where),
              0)
        << "scaled: " << where;
}
} // namespace keptdrawingtest

namespace keptdrawingtest
{
TEST(KeptDrawing, APaintCachePaintsAtItsOwnOpacityWhateverColourTheContextWasLeftWith)
{
    const Drawing outline = [](juce::Graphics& g) { Outline(g, kLevels); };
    juce::Image picture(juce::Image::ARGB, kWidth, kHeight, true);
    {
        juce::Graphics g(picture);
        outline(g);
    }
    for (const Context& context : {kContexts[0], kContexts[3], kContexts[6]})
    {
        PaintCache cache;
        // The colour a widget's drawing before the cache may leave behind.
        const auto paint = [&](juce::Colour left) {
            return Painted(context, [&](juce::Graphics& g) {
                g.setColour(left);
                cache.Paint(g, kWidth, kHeight, outline);
            });
        };
        const juce::Image whole = Drawn(context, outline);
        const juce::Image half = Painted(context, [&](juce::Graphics& g) {
            g.setOpacity(0.5f);
            g.drawImageAt(picture, 0, 0);
        });
        std::string where;
        for (const char* step : {"first", "second"})
        {
            EXPECT_EQ(Differences(whole, paint(juce::Colours::transparentBlack), where), 0)
                << context.mName << ", " << step << " paint left transparent: " << where;
            EXPECT_EQ(Differences(whole, paint(juce::Colour(0x40FFFFFFu)), where), 0)
                << context.mName << ", " << step << " paint left translucent: " << where;
        }
        cache.SetOpacity(0.5f);
        for (const char* step : {"first", "second"})
        {
            for (const juce::Colour left : {juce::Colours::white, juce::Colours::transparentBlack})
                EXPECT_EQ(Differences(half, paint(left), where), 0)
                    << context.mName << ", " << step << " paint at half opacity: " << where;
        }
        EXPECT_NE(Differences(half, whole, where), 0) << context.mName << ": half opacity shows as whole";
        cache.SetOpacity(1.0f);
        EXPECT_EQ(Differences(whole, paint(juce::Colours::transparentBlack), where), 0)
            << context.mName << ", back at full opacity: " << where;
        cache.SetOpacity(0.0f);
        EXPECT_EQ(Differences(Background(), paint(juce::Colours::white), where), 0)
            << context.mName << ", at no opacity: " << where;
    }
}
} // namespace keptdrawingtest

namespace keptdrawingtest
{
TEST(KeptDrawing, APaintCacheDrawingAPictureLeavesTheContextsColourAsItFoundIt)
{
    const Drawing outline = [](juce::Graphics& g) { Outline(g, kLevels); };
    const juce::Colour translucent(0x40FF8020u);
    const juce::Rectangle<int> after(10, 20, 30, 15);
    struct Case
    {
        const char* mName;
        float mOpacity;
        float mScale;
    };
    // The cache draws a picture at a partial opacity and in a context that scales.
    for (const Case& c : {Case{"at half opacity", 0.5f, 1.0f}, Case{"scaled", 1.0f, 2.0f}})
        for (const Context& context : {kContexts[0], kContexts[3], kContexts[6]})
        {
            // A widget's paint: the cache's drawing, then a fill with the colour set before it.
            const auto paint = [&](bool colourFirst) {
                PaintCache cache;
                cache.SetOpacity(c.mOpacity);
                return Painted(context, [&](juce::Graphics& g) {
                    g.addTransform(juce::AffineTransform::scale(c.mScale));
                    if (colourFirst)
                        g.setColour(translucent);
                    cache.Paint(g, kWidth, kHeight, outline);
                    if (!colourFirst)
                        g.setColour(translucent);
                    g.fillRect(after);
                });
            };
            std::string where;
            EXPECT_EQ(Differences(paint(false), paint(true), where), 0)
                << context.mName << ", " << c.mName << ": " << where;
        }
}
} // namespace keptdrawingtest
