// A kept shape fills the pixels a path fill gives, exactly: the envelope
// editors' loop flags and playhead dot drawn through it look as before.

#include "widgets/painting/KeptShape.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace keptshapetest
{
using Quilvane::JuceQuilvaneLib::KeptShape;

constexpr int kSide = 48;

/** A background of every kind of pixel: colours and opacities vary along both axes. */
juce::Image Background()
{
    juce::Image image(juce::Image::ARGB, kSide, kSide, true);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            image.setPixelAt(x, y,
                             juce::Colour(static_cast<juce::uint8>(x * 5), static_cast<juce::uint8>(y * 5),
                                          static_cast<juce::uint8>((x * y) & 0xFF),
                                          static_cast<juce::uint8>((x + y) % 3 == 0 ? 0xFF : 40 + 4 * x)));
    return image;
}

/** The number of pixels of `a` and `b` that differ, the first one named in `where`. */
int Differences(const juce::Image& a, const juce::Image& b, std::string& where)
{
    int count = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (a.getPixelAt(x, y).getARGB() != b.getPixelAt(x, y).getARGB())
            {
                if (count++ == 0)
                    where = std::to_string(x) + "," + std::to_string(y) + ": " +
                            a.getPixelAt(x, y).toDisplayString(true).toStdString() + " against " +
                            b.getPixelAt(x, y).toDisplayString(true).toStdString();
            }
    return count;
}

struct Case
{
    const char* mName;
    std::function<void(juce::Path&)> mShape;
    juce::uint32 mColour;
    /** The context before the fill: an origin, a clip, a scale. */
    std::function<void(juce::Graphics&)> mContext;
};

void Flags(juce::Path& p)
{
    // A loop's flags as the function editor draws them: 12-pixel pins.
    p.addTriangle(6.0f, 0.0f, 18.0f, 6.0f, 6.0f, 12.0f);
    p.addTriangle(40.0f, 0.0f, 40.0f, 12.0f, 28.0f, 6.0f);
}

TEST(KeptShape, FillsThePixelsAPathFillGivesAndKeepsThemForTheNextPaint)
{
    const auto none = [](juce::Graphics&) {};
    const std::vector<Case> cases = {
        {"flags, opaque", Flags, 0xFFD8DCE0u, none},
        {"flags, translucent, at an origin", Flags, 0x997FB6D9u, [](juce::Graphics& g) { g.setOrigin(3, 7); }},
        {"playhead dot between pixels", [](juce::Path& p) { p.addEllipse(20.3f, 11.7f, 6.4f, 6.4f); }, 0x667FB6D9u,
         none},
        {"large dot, opaque", [](juce::Path& p) { p.addEllipse(4.6f, 9.15f, 31.0f, 27.5f); }, 0xFF7FB6D9u, none},
        {"thin slanted sliver", [](juce::Path& p) { p.addTriangle(2.2f, 1.0f, 44.9f, 40.5f, 3.1f, 3.0f); }, 0xC0FF8020u,
         none},
        {"dot cut by a clip", [](juce::Path& p) { p.addEllipse(10.5f, 10.25f, 20.0f, 20.0f); }, 0xB0204080u,
         [](juce::Graphics& g) { g.reduceClipRegion(17, 3, 20, 21); }},
        {"dot past the left and top edges", [](juce::Path& p) { p.addEllipse(-4.3f, -5.6f, 14.0f, 15.0f); },
         0xE0FFFFFFu, none},
        {"flags in a scaled context", Flags, 0xFFD8DCE0u,
         [](juce::Graphics& g) { g.addTransform(juce::AffineTransform::scale(1.5f)); }},
    };
    for (const Case& c : cases)
    {
        juce::Path path;
        c.mShape(path);
        const auto draw = [&](const std::function<void(juce::Graphics&)>& fill) {
            juce::Image image = Background();
            juce::Graphics g(image);
            c.mContext(g);
            g.setColour(juce::Colour(c.mColour));
            fill(g);
            return image;
        };
        const juce::Image expected = draw([&](juce::Graphics& g) { g.fillPath(path); });
        KeptShape shape;
        // The first paint takes the shape, the second refills what it kept.
        for (const char* paint : {"first", "second"})
        {
            const juce::Image drawn = draw([&](juce::Graphics& g) { shape.Fill(g, path); });
            std::string where;
            EXPECT_EQ(Differences(expected, drawn, where), 0) << c.mName << ", " << paint << " paint: " << where;
        }
        std::string unused;
        EXPECT_NE(Differences(expected, Background(), unused), 0) << c.mName << ": nothing was drawn";
    }
}

TEST(KeptShape, AMovedShapeIsTakenAgain)
{
    // The playhead's dot moves on: the kept shape follows the path it is given.
    KeptShape shape;
    for (const float x : {10.25f, 10.75f, 30.5f})
    {
        juce::Path dot;
        dot.addEllipse(x, 20.4f, 6.4f, 6.4f);
        juce::Image expected = Background();
        juce::Image drawn = Background();
        {
            juce::Graphics g(expected);
            g.setColour(juce::Colour(0x667FB6D9u));
            g.fillPath(dot);
        }
        {
            juce::Graphics g(drawn);
            g.setColour(juce::Colour(0x667FB6D9u));
            shape.Fill(g, dot);
        }
        std::string where;
        EXPECT_EQ(Differences(expected, drawn, where), 0) << "dot at " << x << ": " << where;
    }
}
} // namespace keptshapetest
